// Gradients: `linearGradient` and `radialGradient` read by the definitions
// pass into definitions kept by id, and laid onto what they paint (a
// shape's bounding box, or user space) when a paint names them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "foundation/types_color.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_color_text.h"
#include "vectorimage/svg_names.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_style_text.h"
#include "vectorimage/svg_transform.h"

namespace ovr {
namespace {

// The bits of "stop-color" and "stop-opacity" among the properties a
// declaration decided.
constexpr uint16_t kStopColorBit = 1u << 8;
constexpr uint16_t kStopOpacityBit = 1u << 9;

struct TPoint2D {
  double X = 0, Y = 0;
};

// An affine map in double, x' = a x + c y + e and y' = b x + d y + f, for
// laying gradients out: sums of singles may leave the single range.
struct TAffine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // TMatrix maps row vectors: (x, y) to (x m11 + y m21 + m31, x m12 + y m22 + m32).
  static TAffine From(const TMatrix& m) { return {m.m11, m.m12, m.m21, m.m22, m.m31, m.m32}; }
  // This map first, then `next`.
  TAffine Then(const TAffine& next) const {
    return {next.a * a + next.c * b,          next.b * a + next.d * b,
            next.a * c + next.c * d,          next.b * c + next.d * d,
            next.a * e + next.c * f + next.e, next.b * e + next.d * f + next.f};
  }
  TPoint2D Map(TPoint2D p) const { return {a * p.X + c * p.Y + e, b * p.X + d * p.Y + f}; }
  TPoint2D MapVector(TPoint2D v) const { return {a * v.X + c * v.Y, b * v.X + d * v.Y}; }
  double Determinant() const { return a * d - b * c; }
};

bool Narrow(TPoint2D point, TPointF& result) {
  return std::isfinite(point.X) && std::isfinite(point.Y) && TryNarrowToSingle(point.X, result.X) &&
         TryNarrowToSingle(point.Y, result.Y);
}

// An offset or a stop opacity: a length, or a percentage as its fraction.
bool TryReadLengthOrPercent(std::string_view text, float& value) {
  return TryParseLength(Trim(text), value) || TryReadPercent(text, value);
}

}  // namespace

void TovVectorReaderSVG::AddGradient(TsvgGradientDefinition definition) {
  // Nothing can refer to a gradient without an id; two of them must not
  // fail the load as duplicates.
  const std::string& id = definition.Gradient->Id;
  if (id.empty()) return;
  auto [it, added] = FGradients.try_emplace(id);
  if (!added) rtl::RaiseDuplicateItem();
  it->second = std::move(definition);
}

void TovVectorReaderSVG::ReadGradientUnits(TXmlInputNode node, TsvgGradientDefinition& definition) {
  std::string_view units;
  definition.UserSpace =
      node.TryGetAttribute("gradientUnits", units) && Trim(units) == "userSpaceOnUse";
}

void TovVectorReaderSVG::ReadGradientLength(TXmlInputNode node, const char* name,
                                            TsvgGradientLength& length) {
  // A value that cannot place a gradient counts as absent: SVG's default.
  std::string_view text;
  if (!node.TryGetAttribute(name, text)) return;
  const std::string_view trimmed = Trim(text);
  float value = 0;
  bool percent = false;
  if (!TryParseLength(trimmed, value)) {
    percent =
        trimmed.ends_with('%') && TryReadNumber(Trim(trimmed.substr(0, trimmed.size() - 1)), value);
    if (!percent) {
      LogBadAttribute(node, name, text);
      return;
    }
    value /= 100;
  }
  if (!std::isfinite(value) || (std::string_view(name) == "r" && value < 0)) {
    LogBadAttribute(node, name, text);
    return;
  }
  length = {value, percent};
}

void TovVectorReaderSVG::ReadLinearGradient(TXmlInputNode node) {
  TsvgGradientDefinition definition;
  definition.Gradient = Make<TovVectorLinearGradient>();
  definition.Gradient->Id = std::string(node.Attribute("id"));
  ReadGradientUnits(node, definition);
  ReadGradientTransform(node, definition.Transform);
  ReadGradientLength(node, "x1", definition.X1);
  ReadGradientLength(node, "y1", definition.Y1);
  ReadGradientLength(node, "x2", definition.X2);
  ReadGradientLength(node, "y2", definition.Y2);
  ReadGradientStops(node, definition);
  AddGradient(std::move(definition));
}

void TovVectorReaderSVG::ReadRadialGradient(TXmlInputNode node) {
  TsvgGradientDefinition definition;
  definition.Gradient = Make<TovVectorRadialGradient>();
  definition.Gradient->Id = std::string(node.Attribute("id"));
  ReadGradientUnits(node, definition);
  ReadGradientTransform(node, definition.Transform);
  ReadGradientLength(node, "cx", definition.Cx);
  ReadGradientLength(node, "cy", definition.Cy);
  ReadGradientLength(node, "r", definition.R);
  ReadGradientStops(node, definition);
  AddGradient(std::move(definition));
}

void TovVectorReaderSVG::ReadGradientTransform(TXmlInputNode node, TMatrix& matrix) {
  std::string_view text;
  if (!node.TryGetAttribute("gradientTransform", text)) return;
  if (!TryReadTransformMatrix(text, matrix)) LogBadAttribute(node, "gradientTransform", text);
}

void TovVectorReaderSVG::LayGradient(const TsvgGradientDefinition& definition, const TRectF* box,
                                     bool isFill, const TsvgPaint* reference,
                                     TResolvedPaint& paint) {
  // Where SVG paints one colour or nothing, the brush gets that colour and
  // no gradient goes out.
  auto paintColor = [&](std::string color) {
    (isFill ? paint.Brush.FillColor : paint.Brush.StrokeColor) = std::move(color);
  };
  constexpr const char* kNone = "#00000000";
  // Where the gradient cannot paint, the colour after its reference does.
  auto paintFallback = [&] {
    if (!reference || !reference->Fallback.HasValue()) return paintColor(kNone);
    switch (reference->Fallback.Get()) {
      case TsvgPaint::TKind::Color:
        return paintColor(reference->Color);
      case TsvgPaint::TKind::CurrentColor:
        ++FColorReads;
        return paintColor(FCurrentColor);
      default:
        return paintColor(kNone);
    }
  };
  if (definition.HrefLoop) return paintFallback();
  const std::vector<TovVectorGradientPoint>& points = definition.Stops();
  if (points.empty()) return paintColor(kNone);
  const std::string lastColor = TovAlphaColorHelper::ToHexString(points.back().Color, '#');
  if (points.size() == 1) return paintColor(lastColor);

  // Gradient space to user space: the gradient's transform, then for
  // bounding-box units the box (whose empty extent SVG paints with nothing).
  TAffine map = TAffine::From(definition.Transform);
  double width = FViewportRect.Width(), height = FViewportRect.Height();
  if (box) {
    const double left = box->Left, top = box->Top;
    width = box->Width();
    height = box->Height();
    if (!(width > 0 && height > 0 && std::isfinite(left) && std::isfinite(top) &&
          std::isfinite(width) && std::isfinite(height)))
      return paintFallback();
    map = map.Then({width, 0, 0, height, left, top});
  }
  const double determinant = map.Determinant();
  if (!(determinant != 0 && std::isfinite(determinant))) return paintColor(kNone);
  // A percentage in bounding-box units is the fraction it names; in user
  // space it is of the viewport's width, height or normalised diagonal.
  auto length = [&](const TsvgGradientLength& value, double extent) {
    return value.Percent && !box ? value.Value * extent : static_cast<double>(value.Value);
  };
  const double diagonal = std::sqrt((width * width + height * height) / 2);

  // Each shape that a gradient paints holds a copy of its stops.
  Spend(0, CappedProduct(static_cast<int64_t>(points.size()), sizeof(TovVectorGradientPoint)));
  Owned<TovVectorGradient> gradient = definition.Gradient->Clone();
  if (definition.SharedStops) gradient->Points = points;
  bool laid = false;
  if (auto* linear = dynamic_cast<TovVectorLinearGradient*>(gradient.get())) {
    const TPoint2D p1{length(definition.X1, width), length(definition.Y1, height)};
    const TPoint2D p2{length(definition.X2, width), length(definition.Y2, height)};
    const TPoint2D along{p2.X - p1.X, p2.Y - p1.Y};
    if (along.X == 0 && along.Y == 0) return paintColor(lastColor);
    // The colour is constant across the gradient's direction. A map that
    // stretches or skews keeps those lines parallel but not square to the
    // mapped direction, so the end is moved along its line until the
    // direction is square to them again.
    const TPoint2D start = map.Map(p1), end = map.Map(p2);
    const TPoint2D across = map.MapVector({-along.Y, along.X});
    const double normal = across.X * across.X + across.Y * across.Y;
    const double t = ((end.X - start.X) * across.Y - (end.Y - start.Y) * across.X) / normal;
    laid = Narrow(start, linear->P1) &&
           Narrow({start.X + t * across.Y, start.Y - t * across.X}, linear->P2);
  } else if (auto* radial = dynamic_cast<TovVectorRadialGradient*>(gradient.get())) {
    const double r = length(definition.R, diagonal);
    if (r == 0) return paintColor(lastColor);
    // A circle stays a circle only under a uniform scale; otherwise the
    // radius keeps the area's scale and the ellipse is lost.
    laid = Narrow(map.Map({length(definition.Cx, width), length(definition.Cy, height)}),
                  radial->Center) &&
           TryNarrowToSingle(r * std::sqrt(std::fabs(determinant)), radial->Radius) &&
           std::isfinite(radial->Radius) && radial->Radius > 0;
  }
  if (!laid) return paintColor(kNone);
  (isFill ? paint.FillGradient : paint.StrokeGradient) = std::move(gradient);
}

void TovVectorReaderSVG::ReadGradientStops(TXmlInputNode node, TsvgGradientDefinition& definition) {
  TovVectorGradient& gradient = *definition.Gradient;
  TsvgPaintingParams gradientStyle;
  ComputeStyle(node, gradientStyle);
  const std::string gradientColor = ElementColor(gradientStyle);
  for (const TXmlInputNode child : node.Children()) {
    // Comments and other elements are no stops: each would add a
    // transparent black stop at offset 0.
    std::string_view name;
    if (!TryGetSvgName(child, name) || !SameText(name, "stop")) continue;
    // The offset is an attribute (or, as some editors write it, in style);
    // colour and opacity come through the cascade, class rules included.
    std::string_view offsetText;
    if (!child.TryGetAttribute("offset", offsetText))
      TryGetStyleValue(child.Attribute("style"), "offset", offsetText);
    TsvgPaintingParams style;
    ComputeStyle(child, style);
    TovVectorGradientPoint point;
    float offset = 0;
    // SVG clamps an offset into 0..1 and never lets it go below an earlier
    // stop's; NaN reads as an unreadable offset.
    if (!TryReadLengthOrPercent(offsetText, offset) || std::isnan(offset)) offset = 0;
    offset = std::clamp(offset, 0.0f, 1.0f);
    point.Offset =
        gradient.Points.empty() ? offset : std::max(offset, gradient.Points.back().Offset);
    // A stop's colour is its own, else its gradient's, else inherited.
    // "inherit" takes the gradient's stop colour, which is not inherited
    // otherwise.
    const std::shared_ptr<const std::string>& stopColor =
        style.StopColor || !(style.Decided & kStopColorBit) ? style.StopColor
                                                            : gradientStyle.StopColor;
    point.Color = ReadStopColor(stopColor ? std::string_view(*stopColor) : std::string_view(),
                                style.Color.HasValue() ? style.Color.Get() : gradientColor);
    // So does its opacity's.
    const float opacity = (style.StopOpacity.HasValue() || !(style.Decided & kStopOpacityBit)
                               ? style.StopOpacity
                               : gradientStyle.StopOpacity)
                              .GetOr(1.0f);
    // Clamped first: an opacity beyond 0..1 or NaN has no byte to round to.
    const double clamped =
        std::isnan(opacity) ? 0.0 : std::clamp(static_cast<double>(opacity), 0.0, 1.0);
    const double alpha = static_cast<double>(point.Color >> 24) * clamped;
    point.Color = (point.Color & 0x00FFFFFFu) | static_cast<TAlphaColor>(RoundToByte(alpha)) << 24;
    gradient.Points.push_back(point);
  }
  // A gradient without stops of its own takes those of the gradient that it
  // names (editors keep the stops once and refer to them), wherever that
  // one stands: the name is kept, and resolved once every gradient is read.
  // It shares them, so that many gradients naming one cost no more than
  // their own elements.
  if (!gradient.Points.empty()) return;
  std::string_view reference;
  const char* attribute;
  if (!TryGetSvgHref(node, reference, attribute)) return;
  if (reference.starts_with('#')) reference.remove_prefix(1);
  definition.Href = std::string(reference);
}

const TsvgGradientDefinition* TovVectorReaderSVG::GradientOf(const TsvgPaintHandle& paint) {
  const auto found = FPaintGradients.find(paint.get());
  if (found != FPaintGradients.end()) return found->second.second;
  const TsvgGradientDefinition* gradient = FindGradient(paint->Id);
  // A read anew makes a paint of its own each time, as the first read did:
  // keeping each would keep its id once per read. Its lookup is part of the
  // weight the read paid for.
  if (FReadingUsed.empty()) FPaintGradients.try_emplace(paint.get(), paint, gradient);
  return gradient;
}

void TovVectorReaderSVG::KeepRulePaints() {
  // The rules' paints are kept from the start: an element read anew that a
  // rule paints looks up the rule's id once for the whole load, not once
  // for each read, whose weight holds the class name and not the id.
  for (const TsvgCssDeclarations& rules : FCssParams)
    for (const TsvgPaintingParams* params : {&rules.Normal, &rules.Important})
      for (const TsvgPaintHandle* paint : {&params->Fill, &params->Stroke})
        if (*paint && (*paint)->Kind == TsvgPaint::TKind::Reference) GradientOf(*paint);
}

const TsvgGradientDefinition* TovVectorReaderSVG::FindGradient(std::string_view id) const {
  const auto found = FGradients.find(id);
  return found == FGradients.end() ? nullptr : &found->second;
}

}  // namespace ovr
