// Painting parameters, CSS classes and brushes. Every presentation property
// the reader knows is one row of one table: its name, how its value is
// read, where it may come from and what an error in it does. The same rows
// read an element's "style", its attributes and the bodies of CSS rules
// into the same record, which a brush is then made of.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_color_text.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_path_data.h"
#include "vectorimage/svg_style_text.h"

namespace ovr {
namespace {

// The colour text of a paint of none.
constexpr const char* kNone = "#00000000";

// How reading one value went.
enum class TRead : uint8_t {
  Set,         // the record holds it
  Corrected,   // in error, yet the record holds what SVG makes of it: warned
  Inherit,     // a value that sets nothing: the enclosing one stays
  Invalid,     // a value of the property's form that no drawing can use: warned
  Unreadable,  // not of the property's form: as the row says
};

// What an unreadable value does. A value in error is ignored with the
// unit's warning, the same in attributes, "style" and CSS; only the opacity
// attributes, which are converted as variants, keep the variant conversion
// error that ends the load for a text that is no number.
enum class TOnUnreadable : uint8_t { Warn, RaiseVariantInAttribute };

// Where a property may come from.
constexpr uint8_t kFromAttribute = 1, kFromStyle = 2, kFromCss = 4;
constexpr uint8_t kFromAnywhere = kFromAttribute | kFromStyle | kFromCss;

TRead ReadPaintValue(std::string_view text, TovNullable<TsvgPaint>& into) {
  TsvgPaint paint;
  switch (ReadPaint(text, paint)) {
    case TsvgPaintRead::Read:
      into = std::move(paint);
      return TRead::Set;
    case TsvgPaintRead::ReadWithoutFallback:
      into = std::move(paint);
      return TRead::Corrected;
    case TsvgPaintRead::Inherit:
      return TRead::Inherit;
    case TsvgPaintRead::Invalid:
      break;
  }
  return TRead::Unreadable;
}

TRead ReadFill(std::string_view text, TsvgPaintingParams& params) {
  return ReadPaintValue(text, params.Fill);
}

TRead ReadStroke(std::string_view text, TsvgPaintingParams& params) {
  return ReadPaintValue(text, params.Stroke);
}

// SVG clamps an opacity into 0..1, infinities included; NaN has no place in
// that range.
TRead UsableOpacity(float opacity, TovNullable<float>& into, TovNullable<float>* also = nullptr) {
  if (std::isnan(opacity)) return TRead::Invalid;
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  into = opacity;
  if (also) *also = opacity;
  return TRead::Set;
}

// Every opacity may be a percentage, as in SVG 2 and CSS: 50% is 0.5.
TRead ReadOpacity(std::string_view text, TsvgPaintingParams& params) {
  float opacity = 0;
  if (!TryParseLength(Trim(text), opacity) && !TryReadPercent(text, opacity))
    return TRead::Unreadable;
  return UsableOpacity(opacity, params.FillOpacity, &params.StrokeOpacity);
}

TRead ReadFillOpacity(std::string_view text, TsvgPaintingParams& params) {
  float opacity = 0;
  if (!TryReadNumber(text, opacity) && !TryReadPercent(text, opacity)) return TRead::Unreadable;
  return UsableOpacity(opacity, params.FillOpacity);
}

TRead ReadStrokeOpacity(std::string_view text, TsvgPaintingParams& params) {
  float opacity = 0;
  if (!TryReadNumber(text, opacity) && !TryReadPercent(text, opacity)) return TRead::Unreadable;
  return UsableOpacity(opacity, params.StrokeOpacity);
}

TRead ReadStrokeWidth(std::string_view text, TsvgPaintingParams& params) {
  float width = 0;
  if (!TryParseLength(Trim(text), width)) return TRead::Unreadable;
  if (std::isfinite(width) && width >= 0) {
    params.StrokeWidth = width;
    return TRead::Set;
  }
  // A negative width is an error in SVG, which renderers draw as no stroke;
  // NaN and infinities draw nothing sensible and are dropped.
  if (!std::isfinite(width)) return TRead::Invalid;
  params.StrokeWidth = 0.0f;
  return TRead::Corrected;
}

// Only a rule that is named sets one: SVG inherits the fill rule.
TRead ReadFillRule(std::string_view text, TsvgPaintingParams& params) {
  text = Trim(text);
  if (SameText(text, "evenodd"))
    params.FillRule = TovFillRule::EvenOdd;
  else if (SameText(text, "nonzero"))
    params.FillRule = TovFillRule::NonZero;
  else
    return SameText(text, "inherit") ? TRead::Inherit : TRead::Unreadable;
  return TRead::Set;
}

TRead ReadColor(std::string_view text, TsvgPaintingParams& params) {
  // "inherit" and currentColor in the colour itself both mean the
  // enclosing element's colour: nothing is set.
  text = Trim(text);
  if (SameText(text, "inherit") || SameText(text, "currentColor")) return TRead::Inherit;
  std::string color;
  if (!TryReadColor(text, color)) return TRead::Unreadable;
  params.Color = std::move(color);
  return TRead::Set;
}

struct TPropertyRow {
  std::string_view Name;
  TRead (*Read)(std::string_view text, TsvgPaintingParams& params);
  uint8_t Sources;
  TOnUnreadable OnUnreadable;
};

// The presentation properties, in the order in which the attributes are
// read (a later one overrides what an earlier one set: "fill-opacity" after
// "opacity").
constexpr TPropertyRow kProperties[] = {
    {"fill", ReadFill, kFromAnywhere, TOnUnreadable::Warn},
    {"opacity", ReadOpacity, kFromAnywhere, TOnUnreadable::Warn},
    {"fill-opacity", ReadFillOpacity, kFromAnywhere, TOnUnreadable::RaiseVariantInAttribute},
    {"stroke", ReadStroke, kFromAnywhere, TOnUnreadable::Warn},
    {"stroke-width", ReadStrokeWidth, kFromAnywhere, TOnUnreadable::Warn},
    {"stroke-opacity", ReadStrokeOpacity, kFromAnywhere, TOnUnreadable::RaiseVariantInAttribute},
    {"fill-rule", ReadFillRule, kFromAnywhere, TOnUnreadable::Warn},
    {"color", ReadColor, kFromAnywhere, TOnUnreadable::Warn},
};
constexpr size_t kColorProperty = 7;
static_assert(kProperties[kColorProperty].Name == "color");

// The row of a property name (ASCII letter case ignored), or -1.
int PropertyIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kProperties); ++i)
    if (SameText(name, kProperties[i].Name)) return static_cast<int>(i);
  return -1;
}

// `from`'s values over `into`'s.
void Overlay(TsvgPaintingParams& into, const TsvgPaintingParams& from) {
  if (from.Fill.HasValue()) into.Fill = from.Fill;
  if (from.FillOpacity.HasValue()) into.FillOpacity = from.FillOpacity;
  if (from.Stroke.HasValue()) into.Stroke = from.Stroke;
  if (from.StrokeWidth.HasValue()) into.StrokeWidth = from.StrokeWidth;
  if (from.StrokeOpacity.HasValue()) into.StrokeOpacity = from.StrokeOpacity;
  if (from.FillRule.HasValue()) into.FillRule = from.FillRule;
  if (from.Color.HasValue()) into.Color = from.Color;
}

bool HasAnyValue(const TsvgPaintingParams& params) {
  return params.Fill.HasValue() || params.FillOpacity.HasValue() || params.Stroke.HasValue() ||
         params.StrokeWidth.HasValue() || params.StrokeOpacity.HasValue() ||
         params.FillRule.HasValue() || params.Color.HasValue();
}

template <class T>
const TovNullable<T>& Either(const TovNullable<T>& first, const TovNullable<T>& second) {
  return first.HasValue() ? first : second;
}

}  // namespace

void TsvgPaintingParams::ResetToDefault() {
  *this = TsvgPaintingParams();
}

void TovVectorReaderSVG::ReadProperty(TXmlInputNode node, size_t property, std::string_view text,
                                      TValueSource source, TsvgPaintingParams& params) {
  const TPropertyRow& row = kProperties[property];
  switch (row.Read(text, params)) {
    case TRead::Set:
    case TRead::Inherit:
      return;
    case TRead::Corrected:
    case TRead::Invalid:
      break;
    case TRead::Unreadable:
      if (row.OnUnreadable == TOnUnreadable::RaiseVariantInAttribute &&
          source == TValueSource::Attribute) {
        // A percentage of a number beyond the range overflows like the number.
        const std::string_view trimmed = Trim(text);
        const std::string_view number =
            trimmed.ends_with('%') ? Trim(trimmed.substr(0, trimmed.size() - 1)) : text;
        double value = 0;
        rtl::RaiseVariantTextToDouble(ScanNumber(number, value) == TNumberScan::Overflow);
      }
      break;
  }
  LogBadAttribute(node, row.Name, text);
}

void TovVectorReaderSVG::ReadPaintingParams(TXmlInputNode node, TsvgPaintingParams& params) {
  params.ResetToDefault();
  std::string_view text;
  if (node.TryGetAttribute("style", text)) {
    // The first item of each name counts; editors write all paint here.
    unsigned seen = 0;
    size_t position = 0;
    TsvgStyleItem item;
    while (NextStyleItem(text, position, item)) {
      const int property = PropertyIndex(item.Name);
      if (property < 0 || (seen & (1u << property)) ||
          !(kProperties[property].Sources & kFromStyle))
        continue;
      seen |= 1u << property;
      ReadProperty(node, static_cast<size_t>(property), item.Value, TValueSource::Style, params);
    }
  }
  // The presentation attributes override the style.
  for (size_t property = 0; property < std::size(kProperties); ++property) {
    const TPropertyRow& row = kProperties[property];
    if ((row.Sources & kFromAttribute) && node.TryGetAttribute(row.Name, text))
      ReadProperty(node, property, text, TValueSource::Attribute, params);
  }
}

TsvgPaintingParams TovVectorReaderSVG::WithCssClasses(TXmlInputNode node,
                                                      const TsvgPaintingParams& own) const {
  std::string_view classText;
  if (FCSSClasses.Empty() || !node.TryGetAttribute("class", classText)) return own;
  // What the element's classes give, later names over earlier ones.
  TsvgPaintingParams classes;
  for (const std::string_view name : SplitNonEmpty(classText, " \t\r\n")) {
    if (const TsvgCssClass* found = FCSSClasses.Find(name))
      Overlay(classes, FCssParams[found->Params]);
  }
  // Paints and the colour: the element's own win over its classes'. Widths,
  // opacities and the fill rule: the classes' win over the element's.
  TsvgPaintingParams result;
  result.Fill = Either(own.Fill, classes.Fill);
  result.Stroke = Either(own.Stroke, classes.Stroke);
  result.Color = Either(own.Color, classes.Color);
  result.FillOpacity = Either(classes.FillOpacity, own.FillOpacity);
  result.StrokeOpacity = Either(classes.StrokeOpacity, own.StrokeOpacity);
  result.StrokeWidth = Either(classes.StrokeWidth, own.StrokeWidth);
  result.FillRule = Either(classes.FillRule, own.FillRule);
  return result;
}

TovNullable<std::string> TovVectorReaderSVG::OwnColor(TXmlInputNode node) {
  TsvgPaintingParams params;
  std::string_view text;
  if (TryGetStyleValue(node.Attribute("style"), "color", text))
    ReadProperty(node, kColorProperty, text, TValueSource::Style, params);
  if (node.TryGetAttribute("color", text))
    ReadProperty(node, kColorProperty, text, TValueSource::Attribute, params);
  return params.Color;
}

std::string TovVectorReaderSVG::ElementColor(const TsvgPaintingParams& params) const {
  return params.Color.GetOr(FCurrentColor);
}

void TovVectorReaderSVG::ReadCssClasses(TXmlInputNode node) {
  std::string_view text;
  const TXmlInputChildren children = node.Children();
  const size_t count = children.Count();
  if (count == 1 && (*children.begin()).IsTextOrCData()) {
    text = (*children.begin()).Text();
  } else if (count != 0) {
    throw EXMLDocError(Format(SStyleNotSingleText, "style"));
  }
  // Class names view into the kept sheet; a rule's properties are kept once
  // for all the classes it names.
  const std::string_view css = FCSSClasses.Keep(WithoutCssComments(text));
  size_t rulePosition = 0;
  TsvgCssRule rule;
  while (NextCssRule(css, rulePosition, rule)) {
    size_t namePosition = 0;
    std::string_view name;
    if (!NextSelectorClass(rule.Selectors, namePosition, name)) continue;
    // Later items of the body over earlier ones, as in CSS.
    TsvgPaintingParams params;
    size_t position = 0;
    TsvgStyleItem item;
    while (NextStyleItem(rule.Body, position, item)) {
      const int property = PropertyIndex(item.Name);
      if (property >= 0 && (kProperties[property].Sources & kFromCss))
        ReadProperty(node, static_cast<size_t>(property), item.Value, TValueSource::Css, params);
    }
    // A rule that sets nothing changes no class.
    if (!HasAnyValue(params)) continue;
    KeepCssParams(std::move(params));
    const auto ruleParams = static_cast<uint32_t>(FCssParams.size() - 1);
    // Rules that name the same class add up, as in CSS; later values win.
    // The classes of this rule that an earlier rule named share one merge
    // per earlier entry: a long list naming the same classes again makes
    // no copy per class.
    std::unordered_map<uint32_t, uint32_t> merged;
    do {
      bool made = false;
      TsvgCssClass& entry = FCSSClasses.Add(name, ruleParams, made);
      if (made) continue;
      const auto [at, fresh] = merged.try_emplace(entry.Params, 0);
      if (fresh) {
        TsvgPaintingParams sum = FCssParams[entry.Params];
        Overlay(sum, FCssParams[ruleParams]);
        KeepCssParams(std::move(sum));
        at->second = static_cast<uint32_t>(FCssParams.size() - 1);
      }
      entry.Params = at->second;
    } while (NextSelectorClass(rule.Selectors, namePosition, name));
  }
}

void TovVectorReaderSVG::KeepCssParams(TsvgPaintingParams params) {
  // Each kept set of properties is some hundred bytes, and a rule that makes
  // one can be a dozen bytes of the file: charged before it is kept.
  if (FCssParams.size() >= FCssParamsLimit)
    throw Exception(Format(SStyleLimitExceeded, static_cast<int64_t>(FCssParamsLimit)));
  FCssParams.push_back(std::move(params));
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::BrushOf(
    const TsvgPaintingParams& params, TovNullable<TsvgPaint> (&paints)[2]) {
  TResolvedPaint paint;
  paint.Brush.FillOpacity = params.FillOpacity;
  paint.Brush.FillRule = params.FillRule;
  paint.Brush.StrokeWidth = params.StrokeWidth;
  paint.Brush.StrokeOpacity = params.StrokeOpacity;
  paints[0] = params.Fill;
  paints[1] = params.Stroke;
  // A reference to a gradient that is not there paints its fallback; one
  // without a fallback ends the load.
  for (TovNullable<TsvgPaint>& own : paints) {
    if (!own.HasValue() || own.Get().Kind != TsvgPaint::TKind::Reference ||
        FindGradient(own.Get().Id))
      continue;
    const TsvgPaint& reference = own.Get();
    if (!reference.Fallback.HasValue()) rtl::RaiseItemNotFound();
    own = TsvgPaint{reference.Fallback.Get(), reference.Color, {}, {}};
  }
  return paint;
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveGroupPaint(
    const TsvgPaintingParams& params) {
  TovNullable<TsvgPaint> paints[2];
  TResolvedPaint paint = BrushOf(params, paints);
  // A paint ends what the group inherited. currentColor is inherited as
  // itself, so each shape paints with its own colour. A gradient in user
  // space is the same for every shape and goes out once; one laid onto
  // bounding boxes goes to each shape.
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  for (int i = 0; i < 2; ++i) {
    if (!paints[i].HasValue()) continue;
    const TsvgPaint& own = paints[i].Get();
    *inherited[i] = {};
    switch (own.Kind) {
      case TsvgPaint::TKind::None:
        *colours[i] = std::string(kNone);
        break;
      case TsvgPaint::TKind::Color:
        *colours[i] = own.Color;
        break;
      case TsvgPaint::TKind::CurrentColor:
        *colours[i] = FCurrentColor;
        inherited[i]->CurrentColor = FCurrentColor;
        break;
      case TsvgPaint::TKind::Reference: {
        const TsvgGradientDefinition& definition = *FindGradient(own.Id);
        if (definition.UserSpace)
          LayGradient(definition, nullptr, i == 0, paint);
        else
          inherited[i]->Gradient = own.Id;
        break;
      }
    }
  }
  return paint;
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveShapePaint(
    const TsvgPaintingParams& params, const TRectF* box, std::string_view path) {
  TovNullable<TsvgPaint> paints[2];
  TResolvedPaint paint = BrushOf(params, paints);
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  const TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  // The fill's box serves the stroke too, as in SVG; found once, when needed.
  TRectF bounds;
  bool hasBounds = box != nullptr;
  if (box) bounds = *box;
  bool boundsSought = hasBounds;
  for (int i = 0; i < 2; ++i) {
    std::string id;
    if (paints[i].HasValue()) {
      // The element's scope has set its colour (FCurrentColor) before.
      const TsvgPaint& own = paints[i].Get();
      switch (own.Kind) {
        case TsvgPaint::TKind::None:
          *colours[i] = std::string(kNone);
          break;
        case TsvgPaint::TKind::Color:
          *colours[i] = own.Color;
          break;
        case TsvgPaint::TKind::CurrentColor:
          *colours[i] = FCurrentColor;
          break;
        case TsvgPaint::TKind::Reference:
          id = own.Id;
          break;
      }
    } else {
      // The group wrote its own colour already; a shape of another colour
      // states its own.
      const std::string& groupColor = inherited[i]->CurrentColor;
      if (!groupColor.empty() && groupColor != FCurrentColor) *colours[i] = FCurrentColor;
      id = inherited[i]->Gradient;
    }
    if (id.empty()) continue;
    const TsvgGradientDefinition& definition = *FindGradient(id);
    if (!definition.UserSpace && !boundsSought) {
      hasBounds = TryGetPathDataBounds(path, bounds);
      boundsSought = true;
    }
    const TRectF degenerate{};
    LayGradient(definition,
                definition.UserSpace ? nullptr
                : hasBounds          ? &bounds
                                     : &degenerate,
                i == 0, paint);
  }
  return paint;
}

void TovVectorReaderSVG::EmitPaint(TResolvedPaint& paint) {
  if (paint.FillGradient) DoSetGradient(std::move(paint.FillGradient), true);
  if (paint.StrokeGradient) DoSetGradient(std::move(paint.StrokeGradient), false);
  DoSetBrush(paint.Brush);
}

}  // namespace ovr
