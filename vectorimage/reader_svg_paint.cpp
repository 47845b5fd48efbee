// Painting parameters, CSS classes and brushes. Every presentation property
// the reader knows is one row of one table: its name, how its value is
// read, where it may come from and what an error in it does. The same rows
// read an element's "style", its attributes and the bodies of CSS rules
// into the same record, which a brush is then made of.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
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

TRead ReadPaintValue(std::string_view text, TsvgPaintHandle& into) {
  TsvgPaint paint;
  switch (ReadPaint(text, paint)) {
    case TsvgPaintRead::Read:
      into = std::make_shared<const TsvgPaint>(std::move(paint));
      return TRead::Set;
    case TsvgPaintRead::ReadWithoutFallback:
      into = std::make_shared<const TsvgPaint>(std::move(paint));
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
TRead UsableOpacity(float opacity, TovNullable<float>& into) {
  if (std::isnan(opacity)) return TRead::Invalid;
  into = std::clamp(opacity, 0.0f, 1.0f);
  return TRead::Set;
}

// Every opacity may be a percentage, as in SVG 2 and CSS: 50% is 0.5.
TRead ReadOpacity(std::string_view text, TsvgPaintingParams& params) {
  float opacity = 0;
  if (!TryParseLength(Trim(text), opacity) && !TryReadPercent(text, opacity))
    return TRead::Unreadable;
  return UsableOpacity(opacity, params.Opacity);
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

// Read where the stop is read, against the stop's colour.
TRead ReadStopColorText(std::string_view text, TsvgPaintingParams& params) {
  params.StopColor = std::make_shared<const std::string>(Trim(text));
  return TRead::Set;
}

// As an offset: a number or a percentage; one that is neither leaves the
// stop opaque, as it always has.
TRead ReadStopOpacity(std::string_view text, TsvgPaintingParams& params) {
  float opacity = 1;
  if (!TryParseLength(Trim(text), opacity) && !TryReadPercent(text, opacity)) opacity = 1;
  params.StopOpacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
  return TRead::Set;
}

struct TPropertyRow {
  std::string_view Name;
  TRead (*Read)(std::string_view text, TsvgPaintingParams& params);
  uint8_t Sources;
  TOnUnreadable OnUnreadable;
};

// The presentation properties, one field of TsvgPaintingParams each, in the
// order in which the attributes are read (and their errors logged).
constexpr TPropertyRow kProperties[] = {
    {"fill", ReadFill, kFromAnywhere, TOnUnreadable::Warn},
    {"opacity", ReadOpacity, kFromAnywhere, TOnUnreadable::Warn},
    {"fill-opacity", ReadFillOpacity, kFromAnywhere, TOnUnreadable::RaiseVariantInAttribute},
    {"stroke", ReadStroke, kFromAnywhere, TOnUnreadable::Warn},
    {"stroke-width", ReadStrokeWidth, kFromAnywhere, TOnUnreadable::Warn},
    {"stroke-opacity", ReadStrokeOpacity, kFromAnywhere, TOnUnreadable::RaiseVariantInAttribute},
    {"fill-rule", ReadFillRule, kFromAnywhere, TOnUnreadable::Warn},
    {"color", ReadColor, kFromAnywhere, TOnUnreadable::Warn},
    {"stop-color", ReadStopColorText, kFromAnywhere, TOnUnreadable::Warn},
    {"stop-opacity", ReadStopOpacity, kFromAnywhere, TOnUnreadable::Warn},
};
static_assert(std::size(kProperties) == kSvgPropertyCount);
static_assert(kSvgPropertyCount <= 16, "one bit of TsvgPaintingParams::Decided per property");

// The row of a property name (ASCII letter case ignored), or -1.
int PropertyIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kProperties); ++i)
    if (SameText(name, kProperties[i].Name)) return static_cast<int>(i);
  return -1;
}

// Copies one property's field from `from` (empty for "inherit").
void CopyProperty(TsvgPaintingParams& into, const TsvgPaintingParams& from, size_t property) {
  switch (property) {
    case 0:
      into.Fill = from.Fill;
      break;
    case 1:
      into.Opacity = from.Opacity;
      break;
    case 2:
      into.FillOpacity = from.FillOpacity;
      break;
    case 3:
      into.Stroke = from.Stroke;
      break;
    case 4:
      into.StrokeWidth = from.StrokeWidth;
      break;
    case 5:
      into.StrokeOpacity = from.StrokeOpacity;
      break;
    case 6:
      into.FillRule = from.FillRule;
      break;
    case 7:
      into.Color = from.Color;
      break;
    case 8:
      into.StopColor = from.StopColor;
      break;
    case 9:
      into.StopOpacity = from.StopOpacity;
      break;
    default:
      break;
  }
}

// One property's field emptied: the later "inherit" of a block undoes what
// an earlier declaration of that block set.
void ClearProperty(TsvgPaintingParams& params, size_t property) {
  static const TsvgPaintingParams kEmpty;
  CopyProperty(params, kEmpty, property);
}

bool IsInherit(std::string_view text) {
  return SameText(Trim(text), "inherit");
}

// The rule with the higher rank gives each property of a merge.
void MergeDeclarations(TsvgCssDeclarations& into, const TsvgCssDeclarations& from) {
  for (size_t property = 0; property < kSvgPropertyCount; ++property) {
    const uint16_t bit = static_cast<uint16_t>(1u << property);
    if ((from.Normal.Decided & bit) &&
        (!(into.Normal.Decided & bit) || from.NormalRank[property] >= into.NormalRank[property])) {
      CopyProperty(into.Normal, from.Normal, property);
      into.Normal.Decided |= bit;
      into.NormalRank[property] = from.NormalRank[property];
    }
    if ((from.Important.Decided & bit) &&
        (!(into.Important.Decided & bit) ||
         from.ImportantRank[property] >= into.ImportantRank[property])) {
      CopyProperty(into.Important, from.Important, property);
      into.Important.Decided |= bit;
      into.ImportantRank[property] = from.ImportantRank[property];
    }
  }
}

}  // namespace

void TsvgPaintingParams::ResetToDefault() {
  *this = TsvgPaintingParams();
}

void TovVectorReaderSVG::ReadProperty(TXmlInputNode node, size_t property, std::string_view text,
                                      TValueSource source, TsvgPaintingParams& params) {
  const TPropertyRow& row = kProperties[property];
  const uint16_t bit = static_cast<uint16_t>(1u << property);
  // "inherit" takes the enclosing element's value for every property; what
  // an earlier declaration of the same block set gives way to it.
  if (IsInherit(text)) {
    ClearProperty(params, property);
    params.Decided |= bit;
    return;
  }
  switch (row.Read(text, params)) {
    case TRead::Set:
      params.Decided |= bit;
      return;
    case TRead::Inherit:
      ClearProperty(params, property);
      params.Decided |= bit;
      return;
    case TRead::Corrected:
      params.Decided |= bit;
      break;
    case TRead::Invalid:
      break;
    case TRead::Unreadable:
      if (row.OnUnreadable == TOnUnreadable::RaiseVariantInAttribute &&
          source == TValueSource::Attribute && !FQuiet) {
        // A percentage of a number beyond the range overflows like the number.
        const std::string_view trimmed = Trim(text);
        const std::string_view number =
            trimmed.ends_with('%') ? Trim(trimmed.substr(0, trimmed.size() - 1)) : text;
        double value = 0;
        rtl::RaiseVariantTextToDouble(ScanNumber(number, value) == TNumberScan::Overflow);
      }
      break;
  }
  if (!FQuiet) LogBadAttribute(node, row.Name, text);
}

void TovVectorReaderSVG::ComputeStyle(TXmlInputNode node, TsvgPaintingParams& style, bool quiet) {
  const bool wasQuiet = FQuiet;
  FQuiet = quiet;
  // The "style" attribute: within each of its two levels the last valid
  // declaration of a property wins.
  TsvgPaintingParams styleNormal, styleImportant;
  std::string_view text;
  std::string uncommented;
  if (node.TryGetAttribute("style", text)) {
    // CSS comments may stand anywhere in it, as in a sheet.
    if (text.find("/*") != std::string_view::npos) {
      uncommented = WithoutCssComments(text);
      text = uncommented;
    }
    size_t position = 0;
    TsvgStyleItem item;
    while (NextStyleItem(text, position, item)) {
      const int property = PropertyIndex(item.Name);
      if (property < 0 || !(kProperties[property].Sources & kFromStyle)) continue;
      ReadProperty(node, static_cast<size_t>(property), item.Value, TValueSource::Style,
                   item.Important ? styleImportant : styleNormal);
    }
  }
  TsvgPaintingParams attributes;
  for (size_t property = 0; property < std::size(kProperties); ++property) {
    const TPropertyRow& row = kProperties[property];
    if ((row.Sources & kFromAttribute) && node.TryGetAttribute(row.Name, text))
      ReadProperty(node, property, text, TValueSource::Attribute, attributes);
  }
  FQuiet = wasQuiet;

  // The rules of the element's classes: for each property the declaration
  // of the highest rank, found by pointer, so that a long list of names
  // copies no value per name. The list is walked, not split into a copy.
  const TsvgPaintingParams* sheetNormal[kSvgPropertyCount] = {};
  const TsvgPaintingParams* sheetImportant[kSvgPropertyCount] = {};
  uint64_t normalRank[kSvgPropertyCount] = {}, importantRank[kSvgPropertyCount] = {};
  if (!FCSSClasses.Empty() && node.TryGetAttribute("class", text)) {
    constexpr std::string_view kBlanks = " \t\r\n";
    size_t position = 0;
    while (position < text.size()) {
      const size_t start = text.find_first_not_of(kBlanks, position);
      if (start == std::string_view::npos) break;
      size_t end = text.find_first_of(kBlanks, start);
      if (end == std::string_view::npos) end = text.size();
      position = end;
      const TsvgCssClass* found = FCSSClasses.Find(text.substr(start, end - start));
      if (!found) continue;
      const TsvgCssDeclarations& rules = FCssParams[found->Params];
      for (size_t property = 0; property < kSvgPropertyCount; ++property) {
        const uint16_t bit = static_cast<uint16_t>(1u << property);
        if ((rules.Normal.Decided & bit) &&
            (!sheetNormal[property] || rules.NormalRank[property] > normalRank[property])) {
          sheetNormal[property] = &rules.Normal;
          normalRank[property] = rules.NormalRank[property];
        }
        if ((rules.Important.Decided & bit) &&
            (!sheetImportant[property] ||
             rules.ImportantRank[property] > importantRank[property])) {
          sheetImportant[property] = &rules.Important;
          importantRank[property] = rules.ImportantRank[property];
        }
      }
    }
  }

  // The cascade, highest first; each property copied once, from its winner.
  style.ResetToDefault();
  for (size_t property = 0; property < kSvgPropertyCount; ++property) {
    const uint16_t bit = static_cast<uint16_t>(1u << property);
    const TsvgPaintingParams* sources[] = {&styleImportant, sheetImportant[property], &styleNormal,
                                           sheetNormal[property], &attributes};
    for (const TsvgPaintingParams* source : sources) {
      if (!source || !(source->Decided & bit)) continue;
      CopyProperty(style, *source, property);
      style.Decided |= bit;
      break;
    }
  }
  // "opacity" is not inherited, so its "inherit" is no empty value but the
  // enclosing element's own opacity.
  constexpr uint16_t kOpacityBit = 1u << 1;
  if ((style.Decided & kOpacityBit) && !style.Opacity.HasValue()) {
    style.Opacity = FOpacity.Own;
    style.OpacityInherited = true;
  }
}

std::string TovVectorReaderSVG::ElementColor(const TsvgPaintingParams& params) const {
  return params.Color.GetOr(FCurrentColor);
}

void TovVectorReaderSVG::ReadCssClasses(TXmlInputNode node) {
  // The sheet is its text and CDATA children one after another; comments,
  // processing instructions and elements among them are no part of it.
  std::string text;
  for (const TXmlInputNode child : node.Children())
    if (child.IsTextOrCData()) text += child.Text();
  // Class names view into the kept sheet; a rule's properties are kept once
  // for all the classes it names.
  const std::string_view css = FCSSClasses.Keep(WithoutCssComments(text));
  size_t rulePosition = 0;
  TsvgCssRule rule;
  std::string decoded;
  while (NextCssRule(css, rulePosition, rule)) {
    size_t namePosition = 0;
    std::string_view name;
    uint32_t specificity = 0;
    // One selector that CSS cannot read drops the whole rule.
    if (!IsValidSelectorList(rule.Selectors) ||
        !NextSelectorClass(rule.Selectors, namePosition, name, decoded, specificity))
      continue;
    // Later items of the body over earlier ones, as in CSS; each property
    // ranked by the selector's specificity, then by the rule's place.
    TsvgCssDeclarations params;
    size_t position = 0;
    TsvgStyleItem item;
    while (NextStyleItem(rule.Body, position, item)) {
      const int property = PropertyIndex(item.Name);
      if (property >= 0 && (kProperties[property].Sources & kFromCss))
        ReadProperty(node, static_cast<size_t>(property), item.Value, TValueSource::Css,
                     item.Important ? params.Important : params.Normal);
    }
    ++FCssRuleCount;
    // A rule that sets nothing changes no class.
    if (params.Normal.Decided == 0 && params.Important.Decided == 0) continue;
    const uint64_t rank = uint64_t{specificity} << 32 | FCssRuleCount;
    std::fill(std::begin(params.NormalRank), std::end(params.NormalRank), rank);
    std::fill(std::begin(params.ImportantRank), std::end(params.ImportantRank), rank);
    KeepCssParams(std::move(params));
    const auto ruleParams = static_cast<uint32_t>(FCssParams.size() - 1);
    // Rules that name the same class add up, as in CSS. The classes of this
    // rule that an earlier rule named share one merge per earlier entry: a
    // long list naming the same classes again makes no copy per class. A
    // selector of another specificity in the same list makes a rule of its
    // own.
    std::unordered_map<uint32_t, uint32_t> merged;
    uint32_t ruleSpecificity = specificity;
    uint32_t ownParams = ruleParams;
    do {
      if (specificity != ruleSpecificity) {
        TsvgCssDeclarations other = FCssParams[ruleParams];
        const uint64_t otherRank = uint64_t{specificity} << 32 | FCssRuleCount;
        std::fill(std::begin(other.NormalRank), std::end(other.NormalRank), otherRank);
        std::fill(std::begin(other.ImportantRank), std::end(other.ImportantRank), otherRank);
        KeepCssParams(std::move(other));
        ownParams = static_cast<uint32_t>(FCssParams.size() - 1);
        ruleSpecificity = specificity;
        merged.clear();
      }
      bool made = false;
      TsvgCssClass& entry = FCSSClasses.Add(name, ownParams, made);
      if (made) continue;
      const auto [at, fresh] = merged.try_emplace(entry.Params, 0);
      if (fresh) {
        TsvgCssDeclarations sum = FCssParams[entry.Params];
        MergeDeclarations(sum, FCssParams[ownParams]);
        KeepCssParams(std::move(sum));
        at->second = static_cast<uint32_t>(FCssParams.size() - 1);
      }
      entry.Params = at->second;
    } while (NextSelectorClass(rule.Selectors, namePosition, name, decoded, specificity));
  }
}

void TovVectorReaderSVG::KeepCssParams(TsvgCssDeclarations params) {
  // Each kept set of properties is some hundred bytes, and a rule that makes
  // one can be a dozen bytes of the file: charged before it is kept.
  if (FCssParams.size() >= FCssParamsLimit)
    throw Exception(Format(SStyleLimitExceeded, static_cast<int64_t>(FCssParamsLimit)));
  FCssParams.push_back(std::move(params));
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::BrushOf(const TsvgPaintingParams& params,
                                                               TsvgPaintHandle (&paints)[2]) {
  TResolvedPaint paint;
  // Opacities multiply down the tree: the element's fill (stroke) opacity,
  // its own or inherited, times its "opacity" and every enclosing one. The
  // brush states them where the element changes them; elsewhere what the
  // enclosing brush states holds already.
  const float alpha = FOpacity.Alpha * params.Opacity.GetOr(1.0f);
  if (params.FillOpacity.HasValue() || params.Opacity.HasValue())
    paint.Brush.FillOpacity = params.FillOpacity.GetOr(FOpacity.Fill) * alpha;
  if (params.StrokeOpacity.HasValue() || params.Opacity.HasValue())
    paint.Brush.StrokeOpacity = params.StrokeOpacity.GetOr(FOpacity.Stroke) * alpha;
  paint.Brush.FillRule = params.FillRule;
  paint.Brush.StrokeWidth = params.StrokeWidth;
  paints[0] = params.Fill;
  paints[1] = params.Stroke;
  // A reference to a gradient that is not there paints its fallback; one
  // without a fallback paints nothing, with a warning.
  for (TsvgPaintHandle& own : paints) {
    if (!own || own->Kind != TsvgPaint::TKind::Reference || GradientOf(own)) continue;
    const TsvgPaint& reference = *own;
    if (!reference.Fallback.HasValue()) {
      // Many elements may name one long id: the message quotes its start.
      LogWarning(Format(SMissingPaintReference, QuotedStart(reference.Id)));
      own = std::make_shared<const TsvgPaint>(TsvgPaint{TsvgPaint::TKind::None, {}, {}, {}});
      continue;
    }
    own = std::make_shared<const TsvgPaint>(
        TsvgPaint{reference.Fallback.Get(), reference.Color, {}, {}});
  }
  return paint;
}

void TovVectorReaderSVG::EnterOpacity(const TsvgPaintingParams& params) {
  FOpacity.Alpha *= params.Opacity.GetOr(1.0f);
  FOpacity.Own = params.Opacity.GetOr(1.0f);
  if (params.FillOpacity.HasValue()) FOpacity.Fill = params.FillOpacity.Get();
  if (params.StrokeOpacity.HasValue()) FOpacity.Stroke = params.StrokeOpacity.Get();
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveGroupPaint(
    const TsvgPaintingParams& params) {
  TsvgPaintHandle paints[2];
  TResolvedPaint paint = BrushOf(params, paints);
  // A paint ends what the group inherited. currentColor is inherited as
  // itself, so each shape paints with its own colour. A gradient in user
  // space is the same for every shape and goes out once; one laid onto
  // bounding boxes goes to each shape.
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  for (int i = 0; i < 2; ++i) {
    if (!paints[i]) continue;
    const TsvgPaint& own = *paints[i];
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
        ++FColorReads;
        break;
      case TsvgPaint::TKind::Reference: {
        const TsvgGradientDefinition& definition = *GradientOf(paints[i]);
        if (definition.UserSpace) {
          LayGradient(definition, nullptr, i == 0, &own, paint);
        } else {
          inherited[i]->Gradient = &definition;
          inherited[i]->Reference = paints[i];
        }
        break;
      }
    }
  }
  return paint;
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveShapePaint(
    const TsvgPaintingParams& params, const TRectF* box, std::string_view path) {
  TsvgPaintHandle paints[2];
  TResolvedPaint paint = BrushOf(params, paints);
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  const TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  // The fill's box serves the stroke too, as in SVG; found once, when needed.
  TRectF bounds;
  bool hasBounds = box != nullptr;
  if (box) bounds = *box;
  bool boundsSought = hasBounds;
  for (int i = 0; i < 2; ++i) {
    const TsvgGradientDefinition* gradient = nullptr;
    const TsvgPaint* reference = nullptr;
    if (paints[i]) {
      // The element's scope has set its colour (FCurrentColor) before.
      const TsvgPaint& own = *paints[i];
      switch (own.Kind) {
        case TsvgPaint::TKind::None:
          *colours[i] = std::string(kNone);
          break;
        case TsvgPaint::TKind::Color:
          *colours[i] = own.Color;
          break;
        case TsvgPaint::TKind::CurrentColor:
          *colours[i] = FCurrentColor;
          ++FColorReads;
          break;
        case TsvgPaint::TKind::Reference:
          gradient = GradientOf(paints[i]);
          reference = &own;
          break;
      }
    } else {
      // The group wrote its own colour already; a shape of another colour
      // states its own.
      const std::string& groupColor = inherited[i]->CurrentColor;
      if (!groupColor.empty()) {
        ++FColorReads;
        if (groupColor != FCurrentColor) *colours[i] = FCurrentColor;
      }
      gradient = inherited[i]->Gradient;
      reference = inherited[i]->Reference.get();
    }
    if (!gradient) continue;
    const TsvgGradientDefinition& definition = *gradient;
    if (!definition.UserSpace && !boundsSought) {
      hasBounds = TryGetPathDataBounds(path, bounds);
      boundsSought = true;
    }
    const TRectF degenerate{};
    LayGradient(definition,
                definition.UserSpace ? nullptr
                : hasBounds          ? &bounds
                                     : &degenerate,
                i == 0, reference, paint);
  }
  return paint;
}

void TovVectorReaderSVG::EmitPaint(TResolvedPaint& paint) {
  if (paint.FillGradient) DoSetGradient(std::move(paint.FillGradient), true);
  if (paint.StrokeGradient) DoSetGradient(std::move(paint.StrokeGradient), false);
  DoSetBrush(paint.Brush);
}

}  // namespace ovr
