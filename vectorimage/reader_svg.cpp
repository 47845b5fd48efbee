#include "vectorimage/reader_svg.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "foundation/types_color.h"
#include "vectorimage/svg_colors.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

// Blanks of every kind and commas: what separates numbers in lists.
constexpr std::string_view kBlanksAndCommas = " ,\t\r\n";

// Presentation properties that the reader reads, by index.
enum : int {
  kFill,
  kOpacity,
  kFillOpacity,
  kStroke,
  kStrokeWidth,
  kStrokeOpacity,
  kFillRule,
  kColor
};
constexpr std::string_view kPaintProperties[] = {"fill",      "opacity",      "fill-opacity",
                                                 "stroke",    "stroke-width", "stroke-opacity",
                                                 "fill-rule", "color"};

// What a paint of currentColor holds until the element's colour is known:
// no colour text the reader makes looks like it.
constexpr const char* kCurrentColor = "currentColor";
// SVG's initial colour.
constexpr const char* kBlack = "#FF000000";

int PaintPropertyIndex(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kPaintProperties)); ++i)
    if (SameText(name, kPaintProperties[i])) return i;
  return -1;
}

// Calls `visit(name, value)` for each "name:value" item of a style text or
// CSS body, both trimmed; a trailing "!important" is dropped from the value.
template <class TVisit>
void ForEachStyleItem(std::string_view style, TVisit&& visit) {
  size_t start = 0;
  while (start <= style.size()) {
    size_t stop = style.find(';', start);
    if (stop == std::string_view::npos) stop = style.size();
    const std::string_view item = style.substr(start, stop - start);
    const size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = Trim(item.substr(colon + 1));
      constexpr std::string_view important = "!important";
      if (value.size() >= important.size() &&
          SameText(value.substr(value.size() - important.size()), important))
        value = Trim(value.substr(0, value.size() - important.size()));
      visit(Trim(item.substr(0, colon)), value);
    }
    start = stop + 1;
  }
}

bool TryGetStyleValue(std::string_view style, std::string_view name, std::string_view& value) {
  bool found = false;
  ForEachStyleItem(style, [&](std::string_view itemName, std::string_view itemValue) {
    if (found || !SameText(itemName, name)) return;
    found = true;
    value = itemValue;
  });
  return found;
}

std::string WithoutCssComments(std::string_view css) {
  std::string text;
  text.reserve(css.size());
  size_t position = 0;
  while (position < css.size()) {
    const size_t open = css.find("/*", position);
    if (open == std::string_view::npos) {
      text.append(css.substr(position));
      break;
    }
    text.append(css.substr(position, open - position));
    const size_t close = css.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    text += ' ';
    position = close + 2;
  }
  return text;
}

// A number of the reader's grammar, narrowed to single without failing on
// the range: beyond it the value is clamped.
bool TryReadNumber(std::string_view text, float& value) {
  double wide = 0;
  if (ScanNumber(text, wide) != TNumberScan::Ok) return false;
  float narrow = 0;
  if (!TryNarrowToSingle(wide, narrow))
    narrow = wide < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  value = narrow;
  return true;
}

// A length, or a percentage read as a fraction (offsets and opacities).
bool TryReadNumberOrPercent(std::string_view text, float& value) {
  text = Trim(text);
  if (TryParseLength(text, value)) return true;
  if (!text.ends_with('%')) return false;
  float percent = 0;
  if (!TryReadNumber(Trim(text.substr(0, text.size() - 1)), percent)) return false;
  value = static_cast<float>(static_cast<double>(percent) / 100);
  return true;
}

// "fill-opacity" and "stroke-opacity": the reader's own number grammar in
// every locale; a text that is not a number fails as a variant conversion.
float ReadOpacityNumber(std::string_view text) {
  double wide = 0;
  switch (ScanNumber(text, wide)) {
    case TNumberScan::NotANumber:
      rtl::RaiseVariantTextToDouble(false);
    case TNumberScan::Overflow:
      rtl::RaiseVariantTextToDouble(true);
    case TNumberScan::Ok:
      break;
  }
  float narrow = 0;
  // Beyond the single range (but within the double's) the value is clamped,
  // which any opacity beyond 1 means anyway.
  if (!TryNarrowToSingle(wide, narrow))
    narrow = wide < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return narrow;
}

// Only a rule that is named sets one: SVG inherits the fill rule.
void ReadFillRule(std::string_view value, TovNullable<TovFillRule>& rule) {
  value = Trim(value);
  if (SameText(value, "evenodd"))
    rule = TovFillRule::EvenOdd;
  else if (SameText(value, "nonzero"))
    rule = TovFillRule::NonZero;
}

// The id inside "url(...)": blanks, quotes and a leading "#" removed.
std::string_view ReferenceId(std::string_view paint) {
  std::string_view id = paint.substr(paint.find("url(") + 4);
  id = Trim(id.substr(0, id.find(')')));
  if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
    id = Trim(id.substr(1, id.size() - 2));
  if (id.starts_with('#')) id.remove_prefix(1);
  return id;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char UpperHex(char c) {
  return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "#RGB" and "#RRGGBB" as written (VectorDrawable reads them); CSS's
// "#RGBA" and "#RRGGBBAA" reordered to "#AARRGGBB".
bool TryReadHexPaint(std::string_view text, std::string& color) {
  const std::string_view digits = text.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) return false;
  switch (digits.size()) {
    case 3:
    case 6:
      color = std::string(text);
      return true;
    case 4:
      color = "#";
      for (const char c : {digits[3], digits[0], digits[1], digits[2]})
        color.append(2, UpperHex(c));
      return true;
    case 8:
      color = "#";
      for (const size_t i : {6, 0, 2, 4}) {
        color += UpperHex(digits[i]);
        color += UpperHex(digits[i + 1]);
      }
      return true;
    default:
      return false;
  }
}

// One colour channel of rgb(): 0..255 or a percentage.
bool TryReadRgbChannel(std::string_view text, long double& value) {
  const bool percent = text.ends_with('%');
  double number = 0;
  if (ScanNumber(percent ? text.substr(0, text.size() - 1) : text, number) != TNumberScan::Ok)
    return false;
  value = percent ? static_cast<long double>(number) * 255 / 100 : number;
  return true;
}

// rgb() and rgba(): integers or percentages, an optional alpha as 0..1 or a
// percentage, commas or blanks (and "/" before the alpha) between them.
bool TryReadRgb(std::string_view text, std::string& color) {
  if (!text.ends_with(')')) return false;
  const size_t open = text.find('(');
  const auto parts = SplitNonEmpty(text.substr(open + 1, text.size() - open - 2), " ,/\t\r\n");
  if (parts.size() != 3 && parts.size() != 4) return false;
  long double channels[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < 3; ++i)
    if (!TryReadRgbChannel(parts[i], channels[i])) return false;
  if (parts.size() == 4) {
    const bool percent = parts[3].ends_with('%');
    double alpha = 0;
    if (ScanNumber(percent ? parts[3].substr(0, parts[3].size() - 1) : parts[3], alpha) !=
        TNumberScan::Ok)
      return false;
    channels[3] = static_cast<long double>(alpha) * (percent ? 255.0L / 100 : 255.0L);
  }
  static const char hex[] = "0123456789ABCDEF";
  color = "#";
  for (const int i : {3, 0, 1, 2}) {
    // RoundToByte clamps into 0..255 and reads NaN as 0.
    const uint8_t byte = RoundToByte(channels[i]);
    color += hex[byte >> 4];
    color += hex[byte & 15];
  }
  return true;
}

// A stop colour as a 32-bit colour. "#" texts keep their raising reading;
// any other text goes through the paint colours; a missing or unreadable
// one is SVG's initial stop colour, black.
TAlphaColor ReadStopColor(std::string_view text, const std::string& currentColor) {
  text = Trim(text);
  TAlphaColor color = 0xFF000000;
  std::string resolved;
  if (SameText(text, kCurrentColor)) {
    TryParseHexColor(currentColor, color);
    return color;
  }
  if (text.starts_with('#')) {
    if ((text.size() == 5 || text.size() == 9) && TryReadHexPaint(text, resolved))
      TryParseHexColor(resolved, color);
    else
      TryParseHexColor(text, color);
    return color;
  }
  if (TovVectorReaderSVG::TryReadColor(text, resolved)) TryParseHexColor(resolved, color);
  return color;
}

struct TNodeKindName {
  std::string_view Name;
  TsvgNodeKind Kind;
};

constexpr TNodeKindName kNodeKinds[] = {
    {"circle", TsvgNodeKind::Circle},
    {"ellipse", TsvgNodeKind::Ellipse},
    {"line", TsvgNodeKind::Line},
    {"path", TsvgNodeKind::Path},
    {"polygon", TsvgNodeKind::Polygon},
    {"polyline", TsvgNodeKind::Polyline},
    {"rect", TsvgNodeKind::Rect},
    {"g", TsvgNodeKind::Group},
    {"radialgradient", TsvgNodeKind::RadialGradient},
    {"lineargradient", TsvgNodeKind::LinearGradient},
    {"style", TsvgNodeKind::Style},
    {"defs", TsvgNodeKind::Defs},
    {"use", TsvgNodeKind::Use},
    {"title", TsvgNodeKind::Ignored},
    {"metadata", TsvgNodeKind::Ignored},
    {"text", TsvgNodeKind::Ignored},
    {"desc", TsvgNodeKind::Ignored},
};

// A shape's path text from literal parts and numbers, each number byte for
// byte as Format's "%g" (TGeneral) or "%f" (TFixed) writes it, or as the
// shortest text of the single it narrows to (TSingle, as AppendPathNumber
// writes it), without a format to parse or a text per number. A number that
// comes again is the
// same text again (TSame, by its place among the numbers written, 0 for the
// first): it is copied, not formatted anew.
struct TGeneral {
  long double Value;
};
struct TFixed {
  long double Value;
};
struct TSingle {
  long double Value;
};
struct TSame {
  size_t Number;
};
struct TPathText {
  static constexpr size_t kMaxNumbers = 12;
  std::string Text;
  std::pair<size_t, size_t> Numbers[kMaxNumbers];  // where each number written starts and ends
  size_t Count = 0;
};
void AppendPart(TPathText& path, std::string_view literal) {
  path.Text += literal;
}
void AppendPart(TPathText& path, TGeneral number) {
  const size_t start = path.Text.size();
  AppendGeneral(path.Text, number.Value, 15);
  path.Numbers[path.Count++] = {start, path.Text.size()};
}
void AppendPart(TPathText& path, TFixed number) {
  const size_t start = path.Text.size();
  AppendFixed(path.Text, number.Value, 2);
  path.Numbers[path.Count++] = {start, path.Text.size()};
}
void AppendPart(TPathText& path, TSingle number) {
  const size_t start = path.Text.size();
  AppendPathNumber(path.Text, static_cast<float>(number.Value));
  path.Numbers[path.Count++] = {start, path.Text.size()};
}
void AppendPart(TPathText& path, TSame same) {
  const auto [start, end] = path.Numbers[same.Number];
  path.Text.append(path.Text, start, end - start);
}
template <class... TParts>
std::string PathText(const TParts&... parts) {
  static_assert(((std::is_same_v<TParts, TGeneral> || std::is_same_v<TParts, TFixed> ||
                          std::is_same_v<TParts, TSingle>
                      ? 1
                      : 0) +
                 ... + 0) <= TPathText::kMaxNumbers);
  TPathText path;
  path.Text.reserve(192);
  (AppendPart(path, parts), ...);
  return std::move(path.Text);
}

// A value that the root's size rules count as zero.
bool IsZeroSize(float value) {
  return std::fabs(value) <= 0.0001f;
}

// Sides and corner arcs clockwise from the top left corner's end, as
// AppendPathSegment writes segments ("M1 2 H3 A4 5 0 0 1 6 7 ... Z"); every
// value lies within the rectangle, which fits the single range. The radii
// come four times each, most corner coordinates two or three times.
std::string RoundedRectPath(long double x, long double y, long double width, long double height,
                            long double rx, long double ry) {
  const long double right = x + width, bottom = y + height;
  // Numbers 0 to 9 by their place: x + rx, y, right - rx, rx, ry, right,
  // y + ry, bottom - ry, bottom, x.
  return PathText("M", TSingle{x + rx}, " ", TSingle{y}, " H", TSingle{right - rx}, " A",
                  TSingle{rx}, " ", TSingle{ry}, " 0 0 1 ", TSingle{right}, " ", TSingle{y + ry},
                  " V", TSingle{bottom - ry}, " A", TSame{3}, " ", TSame{4}, " 0 0 1 ", TSame{2},
                  " ", TSingle{bottom}, " H", TSame{0}, " A", TSame{3}, " ", TSame{4}, " 0 0 1 ",
                  TSingle{x}, " ", TSame{7}, " V", TSame{6}, " A", TSame{3}, " ", TSame{4},
                  " 0 0 1 ", TSame{0}, " ", TSame{1}, " Z");
}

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

// A double as a single; beyond the single range an infinity, which the
// transform reader refuses like any value that is not finite.
float Single(double value) {
  float result = 0;
  if (TryNarrowToSingle(value, result)) return result;
  return value < 0 ? -std::numeric_limits<float>::infinity()
                   : std::numeric_limits<float>::infinity();
}

// An affine map as the steps a group can hold: translate, rotate, scale,
// rotate, which applied right to left (the last first) give the map. Every
// 2 x 2 linear map is a rotation, a scale and a rotation (its singular
// value decomposition); a reflection comes out as a negative scale. Steps
// that change nothing are left out.
std::vector<TovVectorTransformStep> AffineSteps(const TMatrix& m) {
  using TKind = TovVectorTransformStep::TKind;
  // x' = a x + c y + e, y' = b x + d y + f.
  const double a = m.m11, b = m.m12, c = m.m21, d = m.m22;
  const double e = (a + d) / 2, f = (a - d) / 2, g = (b + c) / 2, h = (b - c) / 2;
  const double q = std::hypot(e, h), r = std::hypot(f, g);
  const double a2 = std::atan2(h, e);
  // Without a stretch the scale is uniform and one rotation does.
  const double a1 = r == 0 ? a2 : std::atan2(g, f);
  constexpr double kDegrees = 57.29577951308232;
  const float first = Single((a2 - a1) / 2 * kDegrees), last = Single((a2 + a1) / 2 * kDegrees);
  const float sx = Single(q + r), sy = Single(q - r);
  std::vector<TovVectorTransformStep> steps;
  if (m.m31 != 0 || m.m32 != 0) steps.push_back({TKind::Translate, m.m31, m.m32});
  if (last != 0) steps.push_back({TKind::Rotate, last, 0});
  if (sx != 1 || sy != 1) steps.push_back({TKind::Scale, sx, sy});
  if (first != 0) steps.push_back({TKind::Rotate, first, 0});
  return steps;
}

bool IsFiniteMatrix(const TMatrix& m) {
  for (const float value : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33})
    if (!std::isfinite(value)) return false;
  return true;
}

bool IsUsableSize(float value) {
  return std::isfinite(value) && value > 0;
}

// Its edges and its size finite, its size not negative: a viewBox of zero
// size is absent anyway by the root's rules.
bool IsUsableViewBox(const TRectF& box) {
  return std::isfinite(box.Left) && std::isfinite(box.Top) && std::isfinite(box.Right) &&
         std::isfinite(box.Bottom) && std::isfinite(box.Width()) && std::isfinite(box.Height()) &&
         box.Width() >= 0 && box.Height() >= 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and loading

TovVectorReaderSVG::TovVectorReaderSVG(TovVectorDocument& document)
    : FVectorDocument(document), FInput(Make<TXmlInputDocument>()) {}

TovVectorReaderSVG::~TovVectorReaderSVG() = default;

void TovVectorReaderSVG::LoadFromFile(const std::string& fileName) {
  Reset();
  {
    // The text is dropped once parsed: the tree keeps what the passes read.
    const std::string content = ReadFileContent(fileName);
    FDataLimit = kBaseDataBytes + kDataBytesPerInputByte * static_cast<int64_t>(content.size());
    FInput->LoadFromMemory(content);
  }
  Parse();
}

void TovVectorReaderSVG::LoadFromMemory(std::string_view content) {
  Reset();
  FDataLimit = kBaseDataBytes + kDataBytesPerInputByte * static_cast<int64_t>(content.size());
  FInput->LoadFromMemory(content);
  Parse();
}

TovResultParsing TovVectorReaderSVG::LoadFromFile(TovVectorDocument& document,
                                                  const std::string& fileName) {
  try {
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(document);
    reader->LoadFromFile(fileName);
    return reader->Result();
  } catch (const std::exception& e) {
    TovLog::Error(std::string_view(e.what()));
    return TovResultParsing::Failed;
  }
}

TovResultParsing TovVectorReaderSVG::Check(const std::string& fileName) {
  if (!FileExists(fileName)) return TovResultParsing::Failed;
  try {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromFile(fileName);
    return reader->Result();
  } catch (const std::exception& e) {
    TovLog::Error(std::string_view(e.what()));
    return TovResultParsing::Failed;
  }
}

TovResultParsing TovVectorReaderSVG::CheckContent(std::string_view content) {
  std::string hint;
  return CheckContent(content, hint);
}

TovResultParsing TovVectorReaderSVG::CheckContent(std::string_view content, std::string& hint) {
  hint.clear();
  try {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromMemory(content);
    std::string lines;
    for (const std::string& line : reader->Logs()) {
      lines += line;
      lines += "\r\n";
    }
    if (!lines.empty()) lines.resize(lines.size() - 2);
    hint = std::move(lines);
    return reader->Result();
  } catch (const std::exception& e) {
    TovLog::Error(std::string_view(e.what()));
    return TovResultParsing::Failed;
  }
}

void TovVectorReaderSVG::Reset() {
  FGradients.clear();
  FCSSClasses.clear();
  // A load that raised leaves its recorders open; a second load must neither
  // broadcast into them nor see the first file's ids.
  FCreatingSnippets.clear();
  FSnippets.clear();
  FLogs.clear();
  FVectorDocument.Clear();
  FWasFailed = false;
  FIsParsingDefs = false;
  FInheritedFill = {};
  FInheritedStroke = {};
  FCurrentColor = kBlack;
  FCommandCount = 0;
  FDataBytes = 0;
}

bool TovVectorReaderSVG::Parse() {
  // The budget and the input's size belong to the load, which set them.
  const int64_t limit = FDataLimit;
  Reset();
  FDataLimit = limit;
  FResult = TovResultParsing::Success;
  const TXmlInputNode root = FInput->DocumentElement();
  if (!root || !ReadRoot(root)) return false;
  // The root's paint applies to everything, as a group's does (icon sets put
  // fill="none" stroke="currentColor" there). Its gradients may lie among
  // its children, so the definitions pass comes before the paint. Its
  // colour comes before both, for the stops of those gradients; only what
  // its classes give, read with the definitions, comes after.
  TsvgPaintingParams params;
  ReadPaintingParams(root, params);
  FCurrentColor = ElementColor(root, params);
  ReadDefinitions(root);
  FCurrentColor = ElementColor(root, params);
  TResolvedPaint paint = ResolveGroupPaint(root, params);
  const bool painted = paint.FillGradient || paint.StrokeGradient || !paint.Brush.IsEmpty();
  if (painted) {
    DoBeginGroup();
    EmitPaint(paint);
  }
  DrawChildren(root);
  if (painted) DoEndGroup();
  return !FWasFailed;
}

bool TovVectorReaderSVG::ReadRoot(TXmlInputNode root) {
  // A size that cannot size a drawing (negative, NaN, infinite) counts as
  // absent, so that the viewBox may still supply it.
  float width = 0, height = 0;
  std::string_view text;
  if (root.TryGetAttribute("width", text) && (!TryParseLength(text, width) || !IsUsableSize(width)))
    width = 0;
  if (root.TryGetAttribute("height", text) &&
      (!TryParseLength(text, height) || !IsUsableSize(height)))
    height = 0;
  FViewportRect = {};
  if (root.TryGetAttribute("viewBox", text) && TryParseViewBox(text, FViewportRect) &&
      !IsUsableViewBox(FViewportRect))
    FViewportRect = {};

  const std::string name = root.LocalName();
  if (IsZeroSize(width) && IsZeroSize(FViewportRect.Width())) {
    LogError(Format(SRequiredAttributeMissing, name, "width"));
    LogError(Format(SRequiredAttributeMissing, name, "viewBox"));
    return false;
  }
  if (IsZeroSize(height) && IsZeroSize(FViewportRect.Height())) {
    LogError(Format(SRequiredAttributeMissing, name, "height"));
    LogError(Format(SRequiredAttributeMissing, name, "viewBox"));
    return false;
  }
  if (!IsZeroSize(width) && IsZeroSize(FViewportRect.Width()))
    FViewportRect.Right = FViewportRect.Left + width;
  else if (IsZeroSize(width) && !IsZeroSize(FViewportRect.Width()))
    width = FViewportRect.Width();
  if (!IsZeroSize(height) && IsZeroSize(FViewportRect.Height()))
    FViewportRect.Bottom = FViewportRect.Top + height;
  else if (IsZeroSize(height) && !IsZeroSize(FViewportRect.Height()))
    height = FViewportRect.Height();
  FVectorDocument.Size = {width, height};
  FVectorDocument.ViewportRect = FViewportRect;
  return true;
}

bool TovVectorReaderSVG::ReadNodeKind(TXmlInputNode node, TsvgNodeKind& kind) {
  // Every name of the table is short and has no prefix: a prefixed or long
  // name is unknown without building its lower-cased copy.
  std::string_view name;
  if (!node.TryGetUnprefixedName(name) || name.size() > 16) return false;
  char lower[16];
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lower, name.size());
  for (const TNodeKindName& entry : kNodeKinds) {
    // The first letter tells most names apart without a call to compare.
    if (entry.Name.size() == key.size() && entry.Name[0] == key[0] && entry.Name == key) {
      kind = entry.Kind;
      return true;
    }
  }
  return false;
}

void TovVectorReaderSVG::ReadDefinitions(TXmlInputNode parent) {
  for (const TXmlInputNode child : parent.Children()) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(child, kind)) {
      LogUnknownNode(child);
      continue;
    }
    switch (kind) {
      case TsvgNodeKind::RadialGradient:
        ReadRadialGradient(child);
        break;
      case TsvgNodeKind::LinearGradient:
        ReadLinearGradient(child);
        break;
      case TsvgNodeKind::Style:
        ReadCssClasses(child);
        break;
      case TsvgNodeKind::Defs:
        ReadDefs(child);
        break;
      default:
        break;
    }
  }
}

void TovVectorReaderSVG::ReadChildren(TXmlInputNode parent) {
  ReadDefinitions(parent);
  DrawChildren(parent);
}

void TovVectorReaderSVG::DrawChildren(TXmlInputNode parent) {
  for (const TXmlInputNode child : parent.Children()) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(child, kind)) {
      LogUnknownNode(child);
      continue;
    }
    switch (kind) {
      case TsvgNodeKind::RadialGradient:
      case TsvgNodeKind::LinearGradient:
      case TsvgNodeKind::Style:
      case TsvgNodeKind::Defs:
        continue;
      default:
        break;
    }
    if (kind != TsvgNodeKind::Group && child.HasAttribute("transform")) {
      DoBeginGroup();
      ApplyTransform(child);
      ReadElement(child, kind);
      DoEndGroup();
    } else {
      ReadElement(child, kind);
    }
  }
}

void TovVectorReaderSVG::ReadElement(TXmlInputNode node, TsvgNodeKind kind) {
  switch (kind) {
    case TsvgNodeKind::Circle:
      return ReadCircle(node);
    case TsvgNodeKind::Ellipse:
      return ReadEllipse(node);
    case TsvgNodeKind::Line:
      return ReadLine(node);
    case TsvgNodeKind::Path:
      return ReadPath(node);
    case TsvgNodeKind::Polygon:
      return ReadPolygon(node);
    case TsvgNodeKind::Polyline:
      return ReadPolyline(node);
    case TsvgNodeKind::Rect:
      return ReadRect(node);
    case TsvgNodeKind::Group:
      return ReadGroup(node);
    case TsvgNodeKind::Use:
      return ReadUse(node);
    default:
      return;
  }
}

void TovVectorReaderSVG::ReadGroup(TXmlInputNode node) {
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  TovSnippet* snippet = CreateSnippet(node);
  DoBeginGroup();
  // The group's colour and gradients reach its content until the group ends.
  const TInheritedPaint inheritedFill = FInheritedFill;
  const TInheritedPaint inheritedStroke = FInheritedStroke;
  const std::string inheritedColor = FCurrentColor;
  FCurrentColor = ElementColor(node, params);
  TResolvedPaint paint = ResolveGroupPaint(node, params);
  EmitPaint(paint);
  ApplyTransform(node);
  ReadChildren(node);
  FInheritedFill = inheritedFill;
  FInheritedStroke = inheritedStroke;
  FCurrentColor = inheritedColor;
  DoEndGroup();
  StopRecording(snippet);
}

void TovVectorReaderSVG::ReadDefs(TXmlInputNode node) {
  const bool wasParsingDefs = FIsParsingDefs;
  FIsParsingDefs = true;
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  const std::string inheritedColor = FCurrentColor;
  FCurrentColor = ElementColor(node, params);
  TovSnippet* snippet = CreateSnippet(node);
  DoBeginGroup();
  ApplyTransform(node);
  ReadChildren(node);
  DoEndGroup();
  StopRecording(snippet);
  FCurrentColor = inheritedColor;
  FIsParsingDefs = wasParsingDefs;
}

// ---------------------------------------------------------------------------
// The log

void TovVectorReaderSVG::Log(const std::string& message, TovLogType type) {
  if (type == TovLogType::Warning && !FWasFailed) FResult = TovResultParsing::SuccessWithWarnings;
  if (!FWasFailed) {
    FWasFailed = type == TovLogType::Error;
    if (FWasFailed) FResult = TovResultParsing::Failed;
  }
  FLogs.push_back("- " + message);
  if (FOnLog) {
    const TovLogEvent handler = FOnLog;
    handler(*this, message, type);
  }
}

void TovVectorReaderSVG::LogWarning(const std::string& message) {
  Log(message, TovLogType::Warning);
}

void TovVectorReaderSVG::LogError(const std::string& message) {
  Log(message, TovLogType::Error);
}

void TovVectorReaderSVG::LogUnknownNode(TXmlInputNode node) {
  LogWarning(Format(SUnknownXmlNode, node.NodeName()));
}

void TovVectorReaderSVG::LogMissingAttribute(TXmlInputNode node, std::string_view attribute) {
  LogWarning(Format(SRequiredAttributeMissing, node.NodeName(), attribute));
}

void TovVectorReaderSVG::LogBadAttribute(TXmlInputNode node, std::string_view attribute,
                                         std::string_view value) {
  LogWarning(Format(SCannotParseAttributeValue, node.NodeName(), attribute, value));
}

// ---------------------------------------------------------------------------
// The broadcast

size_t TovVectorReaderSVG::ReceiverCount() const noexcept {
  return (FIsParsingDefs ? 0 : 1) + FCreatingSnippets.size();
}

void TovVectorReaderSVG::Spend(int64_t commands, int64_t dataBytes) {
  if (commands > kMaxCommands - FCommandCount)
    throw Exception(Format(SCommandLimitExceeded, kMaxCommands));
  if (dataBytes > FDataLimit - FDataBytes) throw Exception(Format(SDataLimitExceeded, FDataLimit));
  FCommandCount += commands;
  FDataBytes += dataBytes;
}

void TovVectorReaderSVG::DoBeginGroup() {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.BeginGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->BeginGroup();
}

void TovVectorReaderSVG::DoEndGroup() {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.EndGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->EndGroup();
}

void TovVectorReaderSVG::DoDrawPath(std::string path) {
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto bytes = static_cast<int64_t>(path.size());
  Spend(receivers, receivers * bytes);
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->DrawPath(path);
    snippet->DataBytes += bytes;
  }
  if (!FIsParsingDefs) FVectorDocument.DrawPath(std::move(path));
}

void TovVectorReaderSVG::DoSetBrush(const TovVectorBrush& brush) {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.SetBrush(brush);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetBrush(brush);
}

void TovVectorReaderSVG::DoSetGradient(Owned<TovVectorGradient> gradient, bool isFill) {
  const size_t receivers = ReceiverCount();
  if (receivers == 0) return;  // the gradient is freed here
  const auto bytes = static_cast<int64_t>(gradient->Points.size() * sizeof(TovVectorGradientPoint));
  Spend(static_cast<int64_t>(receivers), static_cast<int64_t>(receivers) * bytes);
  // Every receiver owns its gradient alone: one copy per receiver beyond the
  // first, all made before anything is handed over.
  std::vector<Owned<TovVectorGradient>> copies;
  copies.reserve(receivers - 1);
  for (size_t i = 1; i < receivers; ++i) copies.push_back(gradient->Clone());
  size_t next = 0;
  if (!FIsParsingDefs) {
    FVectorDocument.SetGradient(std::move(gradient), isFill);
  } else {
    copies.push_back(std::move(gradient));
  }
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->SetGradient(std::move(copies[next++]), isFill);
    snippet->DataBytes += bytes;
  }
}

void TovVectorReaderSVG::DoSetTransform(const TovVectorTransform& transform) {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.SetTransform(transform);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetTransform(transform);
}

// ---------------------------------------------------------------------------
// Snippets and use

TovSnippet* TovVectorReaderSVG::CreateSnippet(TXmlInputNode node) {
  std::string_view id;
  if (!node.TryGetAttribute("id", id)) return nullptr;
  auto [it, added] = FSnippets.try_emplace(std::string(id));
  if (!added) rtl::RaiseDuplicateItem();
  it->second = Make<TovSnippet>(std::string(id));
  FCreatingSnippets.push_back(it->second.get());
  return it->second.get();
}

void TovVectorReaderSVG::StopRecording(TovSnippet* snippet) noexcept {
  if (!snippet) return;
  const auto it = std::find(FCreatingSnippets.rbegin(), FCreatingSnippets.rend(), snippet);
  if (it != FCreatingSnippets.rend()) FCreatingSnippets.erase(std::next(it).base());
}

void TovVectorReaderSVG::ReadUse(TXmlInputNode node) {
  std::string_view reference;
  // SVG 2 drops the xlink prefix; files written since use a plain href.
  if (!node.TryGetAttribute("xlink:href", reference) && !node.TryGetAttribute("href", reference))
    return;
  if (reference.starts_with("#")) reference.remove_prefix(1);
  if (reference.empty()) return;
  const auto found = FSnippets.find(std::string(reference));
  if (found == FSnippets.end()) return;
  TovSnippet& source = *found->second;

  TsvgPaintingParams params;
  ReadPaintingParams(node, params);

  DoBeginGroup();
  // Copies are counted before they are made: a `use` of its own ancestor
  // doubles the commands each time.
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto count = static_cast<int64_t>(source.Commands().size());
  const int64_t bytes = source.DataBytes;
  Spend(receivers * count, receivers * bytes);
  if (!FIsParsingDefs) FVectorDocument.AddCopiesFrom(source.Commands());
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->AddCopiesFrom(source.Commands());
    snippet->DataBytes += bytes;
  }
  DoEndGroup();
}

// ---------------------------------------------------------------------------
// Painting parameters, CSS classes and brushes

void TsvgPaintingParams::ResetToDefault() {
  *this = TsvgPaintingParams();
}

std::string_view TovVectorReaderSVG::GetStyleValue(std::string_view style, std::string_view name) {
  std::string_view value;
  TryGetStyleValue(style, name, value);
  return value;
}

bool TovVectorReaderSVG::TryReadColor(std::string_view text, std::string& color) {
  text = Trim(text);
  if (text.starts_with('#')) return TryReadHexPaint(text, color);
  if (StartsText("rgb(", text) || StartsText("rgba(", text)) return TryReadRgb(text, color);
  if (SameText(text, "currentColor")) {
    // No colour is inherited into a VectorDrawable; SVG's initial colour is black.
    color = "#FF000000";
    return true;
  }
  if (SameText(text, "transparent")) {
    color = "#00000000";
    return true;
  }
  return TsvgColors::TryGetValue(text, color);
}

std::string TovVectorReaderSVG::ResolveColorName(std::string_view text) {
  // A "#" text is final: reading "#AARRGGBB" again as CSS's "#RRGGBBAA"
  // would turn it around.
  std::string color;
  if (!text.starts_with('#') && TryReadColor(text, color)) return color;
  return std::string(text);
}

void TovVectorReaderSVG::ReadPaintText(TXmlInputNode node, std::string_view attribute,
                                       std::string_view text, TovNullable<std::string>& color,
                                       bool& isReference) {
  const std::string_view paint = Trim(text);
  if (paint.find("url(") != std::string_view::npos) {
    const std::string_view id = ReferenceId(paint);
    if (id.empty()) {
      // A reference to nothing: no gradient can be meant, so the paint is not set.
      LogBadAttribute(node, attribute, text);
      return;
    }
    color = std::string(id);
    isReference = true;
    return;
  }
  // "inherit" sets nothing here: the enclosing group's paint stays in force.
  if (SameText(paint, "inherit")) return;
  // currentColor is the element's colour, known when its brush is built.
  if (SameText(paint, kCurrentColor)) {
    color = std::string(kCurrentColor);
    isReference = false;
    return;
  }
  std::string resolved;
  if (!TryReadColor(paint, resolved)) {
    LogBadAttribute(node, attribute, text);
    return;
  }
  color = std::move(resolved);
  isReference = false;
}

void TovVectorReaderSVG::ReadPaintingParams(TXmlInputNode node, TsvgPaintingParams& params) {
  params.ResetToDefault();
  std::string_view text;
  if (node.TryGetAttribute("style", text)) {
    // The first item of each name counts; editors write all paint here.
    unsigned seen = 0;
    ForEachStyleItem(text, [&](std::string_view name, std::string_view value) {
      const int property = PaintPropertyIndex(name);
      if (property < 0 || (seen & (1u << property))) return;
      seen |= 1u << property;
      ReadPaintProperty(node, property, value, params);
    });
  }
  // The presentation attributes override the style, in this order.
  for (const int property :
       {kFill, kOpacity, kFillOpacity, kStroke, kStrokeWidth, kStrokeOpacity, kFillRule, kColor}) {
    if (node.TryGetAttribute(kPaintProperties[property], text))
      ReadPaintProperty(node, property, text, params);
  }
}

void TovVectorReaderSVG::ReadPaintProperty(TXmlInputNode node, int property, std::string_view value,
                                           TsvgPaintingParams& params) {
  float number = 0;
  switch (property) {
    case kFill:
      ReadPaintText(node, "fill", value, params.FillColor, params.IsCustomFillColor);
      break;
    case kStroke:
      ReadPaintText(node, "stroke", value, params.StrokeColor, params.IsCustomStrokeColor);
      break;
    case kOpacity:
      if (TryParseLength(Trim(value), number) && UsableOpacity(node, property, value, number)) {
        params.FillOpacity = number;
        params.StrokeOpacity = number;
      }
      break;
    case kFillOpacity:
      number = ReadOpacityNumber(value);
      if (UsableOpacity(node, property, value, number)) params.FillOpacity = number;
      break;
    case kStrokeOpacity:
      number = ReadOpacityNumber(value);
      if (UsableOpacity(node, property, value, number)) params.StrokeOpacity = number;
      break;
    case kStrokeWidth:
      if (TryParseLength(Trim(value), number) && UsableStrokeWidth(node, value, number))
        params.StrokeWidth = number;
      break;
    case kFillRule:
      ReadFillRule(value, params.FillRule);
      break;
    case kColor:
      ReadColorProperty(node, value, params.Color);
      break;
  }
}

void TovVectorReaderSVG::ReadColorProperty(TXmlInputNode node, std::string_view text,
                                           TovNullable<std::string>& color) {
  // "inherit" and currentColor in the colour itself both mean the
  // enclosing element's colour: nothing is set.
  const std::string_view value = Trim(text);
  if (SameText(value, "inherit") || SameText(value, kCurrentColor)) return;
  std::string resolved;
  if (!TryReadColor(value, resolved)) {
    LogBadAttribute(node, "color", text);
    return;
  }
  color = std::move(resolved);
}

TovNullable<std::string> TovVectorReaderSVG::OwnColor(TXmlInputNode node) {
  TovNullable<std::string> color;
  std::string_view text;
  if (TryGetStyleValue(node.Attribute("style"), "color", text))
    ReadColorProperty(node, text, color);
  if (node.TryGetAttribute("color", text)) ReadColorProperty(node, text, color);
  return color;
}

std::string TovVectorReaderSVG::ElementColor(TXmlInputNode node,
                                             const TsvgPaintingParams& params) const {
  if (params.Color.HasValue()) return params.Color.Get();
  std::string_view classText;
  std::string color = FCurrentColor;
  if (!FCSSClasses.empty() && node.TryGetAttribute("class", classText)) {
    for (const std::string_view name : SplitNonEmpty(classText, " \t\r\n")) {
      const auto found = FCSSClasses.find(LowerCase(name));
      if (found != FCSSClasses.end() && found->second->Color.HasValue())
        color = found->second->Color.Get();
    }
  }
  return color;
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
  const std::string css = WithoutCssComments(text);
  const std::string_view rest(css);
  size_t position = 0;
  while (position < rest.size()) {
    const size_t open = rest.find('{', position);
    if (open == std::string_view::npos) break;
    size_t close = rest.find('}', open + 1);
    if (close == std::string_view::npos) close = rest.size();
    std::string_view selectors = rest.substr(position, open - position);
    // A stray "}" before the selectors belongs to nothing.
    const size_t stray = selectors.rfind('}');
    if (stray != std::string_view::npos) selectors.remove_prefix(stray + 1);
    ReadCssRule(node, selectors, rest.substr(open + 1, close - open - 1));
    position = close + 1;
  }
}

void TovVectorReaderSVG::ReadCssRule(TXmlInputNode node, std::string_view selectors,
                                     std::string_view body) {
  // Only simple class selectors (".name"), alone or in a comma list.
  for (const std::string_view piece : SplitNonEmpty(selectors, ",")) {
    const std::string_view selector = Trim(piece);
    if (selector.size() < 2 || selector[0] != '.') continue;
    const std::string_view name = selector.substr(1);
    if (name.find_first_of(" \t\r\n.#:[]>+~*()") != std::string_view::npos) continue;
    Owned<TsvgCssClass>& entry = FCSSClasses[LowerCase(name)];
    // Rules that name the same class add up, as in CSS; later values win.
    if (!entry) {
      entry = Make<TsvgCssClass>();
      entry->Name = std::string(name);
    }
    TsvgCssClass& cssClass = *entry;
    ForEachStyleItem(body, [&](std::string_view property, std::string_view value) {
      float number = 0;
      const int index = PaintPropertyIndex(property);
      switch (index) {
        case kFill:
          ReadPaintText(node, "fill", value, cssClass.Fill, cssClass.IsCustomFill);
          break;
        case kStroke:
          ReadPaintText(node, "stroke", value, cssClass.Stroke, cssClass.IsCustomStroke);
          break;
        case kOpacity:
          if (TryParseLength(value, number) && UsableOpacity(node, index, value, number))
            cssClass.Opacity = number;
          break;
        case kFillOpacity:
        case kStrokeOpacity:
          if (!TryReadNumber(value, number)) {
            LogBadAttribute(node, kPaintProperties[index], value);
            break;
          }
          if (UsableOpacity(node, index, value, number))
            (index == kFillOpacity ? cssClass.FillOpacity : cssClass.StrokeOpacity) = number;
          break;
        case kStrokeWidth:
          if (TryParseLength(value, number) && UsableStrokeWidth(node, value, number))
            cssClass.StrokeWidth = number;
          break;
        case kFillRule:
          ReadFillRule(value, cssClass.FillRule);
          break;
        case kColor:
          ReadColorProperty(node, value, cssClass.Color);
          break;
        default:
          break;
      }
    });
  }
}

bool TovVectorReaderSVG::UsableOpacity(TXmlInputNode node, int property, std::string_view text,
                                       float& opacity) {
  // SVG clamps an opacity into 0..1, infinities included; NaN has no place
  // in that range.
  if (std::isnan(opacity)) {
    LogBadAttribute(node, kPaintProperties[property], text);
    return false;
  }
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  return true;
}

bool TovVectorReaderSVG::UsableStrokeWidth(TXmlInputNode node, std::string_view text,
                                           float& width) {
  // A negative width is an error in SVG, which renderers draw as no stroke;
  // NaN and infinities draw nothing sensible and are dropped.
  if (std::isfinite(width) && width >= 0) return true;
  LogBadAttribute(node, "stroke-width", text);
  if (!(width < 0) || std::isinf(width)) return false;
  width = 0;
  return true;
}

const TsvgGradientDefinition& TovVectorReaderSVG::FindGradient(const std::string& id) const {
  const auto found = FGradients.find(id);
  if (found == FGradients.end()) rtl::RaiseItemNotFound();
  return found->second;
}

TovVectorBrush TovVectorReaderSVG::BuildBrush(TXmlInputNode node, const TsvgPaintingParams& params,
                                              std::string& fillGradient,
                                              std::string& strokeGradient) {
  fillGradient.clear();
  strokeGradient.clear();
  // What the element's classes give, later names over earlier ones.
  TovNullable<std::string> classFill, classStroke;
  bool classFillIsReference = false, classStrokeIsReference = false;
  TovNullable<float> fillOpacity, strokeOpacity, strokeWidth;
  TovNullable<TovFillRule> fillRule;
  std::string_view classText;
  if (!FCSSClasses.empty() && node.TryGetAttribute("class", classText)) {
    for (const std::string_view name : SplitNonEmpty(classText, " \t\r\n")) {
      const auto found = FCSSClasses.find(LowerCase(name));
      if (found == FCSSClasses.end()) continue;
      const TsvgCssClass& cssClass = *found->second;
      if (cssClass.Fill.HasValue()) {
        classFill = cssClass.Fill;
        classFillIsReference = cssClass.IsCustomFill;
      }
      if (cssClass.Stroke.HasValue()) {
        classStroke = cssClass.Stroke;
        classStrokeIsReference = cssClass.IsCustomStroke;
      }
      if (cssClass.Opacity.HasValue()) fillOpacity = strokeOpacity = cssClass.Opacity;
      if (cssClass.FillOpacity.HasValue()) fillOpacity = cssClass.FillOpacity;
      if (cssClass.StrokeOpacity.HasValue()) strokeOpacity = cssClass.StrokeOpacity;
      if (cssClass.StrokeWidth.HasValue()) strokeWidth = cssClass.StrokeWidth;
      if (cssClass.FillRule.HasValue()) fillRule = cssClass.FillRule;
    }
  }

  TovVectorBrush brush;
  // Colours (resolved when they were read): the element wins over its
  // class. A reference names a gradient and leaves the colour that the
  // class gave. An unknown gradient ends the load.
  if (classFill.HasValue() && !classFillIsReference) brush.FillColor = classFill;
  if (params.FillColor.HasValue()) {
    if (!params.IsCustomFillColor)
      brush.FillColor = params.FillColor;
    else
      fillGradient = params.FillColor.Get();
  } else if (classFill.HasValue() && classFillIsReference) {
    fillGradient = classFill.Get();
  }
  if (classStroke.HasValue() && !classStrokeIsReference) brush.StrokeColor = classStroke;
  if (params.StrokeColor.HasValue()) {
    if (!params.IsCustomStrokeColor)
      brush.StrokeColor = params.StrokeColor;
    else
      strokeGradient = params.StrokeColor.Get();
  } else if (classStroke.HasValue() && classStrokeIsReference) {
    strokeGradient = classStroke.Get();
  }
  if (!fillGradient.empty()) FindGradient(fillGradient);
  if (!strokeGradient.empty()) FindGradient(strokeGradient);
  // Widths, opacities and the fill rule: the class wins over the element.
  brush.StrokeWidth = strokeWidth.HasValue() ? strokeWidth : params.StrokeWidth;
  brush.FillOpacity = fillOpacity.HasValue() ? fillOpacity : params.FillOpacity;
  brush.StrokeOpacity = strokeOpacity.HasValue() ? strokeOpacity : params.StrokeOpacity;
  brush.FillRule = fillRule.HasValue() ? fillRule : params.FillRule;
  return brush;
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveGroupPaint(
    TXmlInputNode node, const TsvgPaintingParams& params) {
  TResolvedPaint paint;
  std::string gradients[2];
  paint.Brush = BuildBrush(node, params, gradients[0], gradients[1]);
  // A colour ends what the group inherited. currentColor is inherited as
  // itself, so each shape paints with its own colour. A gradient in user
  // space is the same for every shape and goes out once; one laid onto
  // bounding boxes goes to each shape.
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  for (int i = 0; i < 2; ++i) {
    if (colours[i]->HasValue()) {
      *inherited[i] = {};
      if (colours[i]->Get() == kCurrentColor) {
        *colours[i] = FCurrentColor;
        inherited[i]->CurrentColor = FCurrentColor;
      }
    } else if (!gradients[i].empty()) {
      *inherited[i] = {};
      const TsvgGradientDefinition& definition = FindGradient(gradients[i]);
      if (definition.UserSpace)
        LayGradient(definition, nullptr, i == 0, paint);
      else
        inherited[i]->Gradient = gradients[i];
    }
  }
  return paint;
}

TovVectorReaderSVG::TResolvedPaint TovVectorReaderSVG::ResolveShapePaint(
    TXmlInputNode node, const TsvgPaintingParams& params, const TRectF* box,
    std::string_view path) {
  TResolvedPaint paint;
  std::string gradients[2];
  paint.Brush = BuildBrush(node, params, gradients[0], gradients[1]);
  TovNullable<std::string>* colours[2] = {&paint.Brush.FillColor, &paint.Brush.StrokeColor};
  const TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  // The fill's box serves the stroke too, as in SVG; found once, when needed.
  TRectF bounds;
  bool hasBounds = box != nullptr;
  if (box) bounds = *box;
  bool boundsSought = hasBounds;
  for (int i = 0; i < 2; ++i) {
    // The element's scope has set its colour (FCurrentColor) before.
    const bool own = colours[i]->HasValue() || !gradients[i].empty();
    if (own && *colours[i] == TovNullable<std::string>(kCurrentColor)) *colours[i] = FCurrentColor;
    // The group wrote its own colour already; a shape of another colour
    // states its own.
    const std::string& groupColor = inherited[i]->CurrentColor;
    if (!own && !groupColor.empty() && groupColor != FCurrentColor) *colours[i] = FCurrentColor;
    const std::string& id = own ? gradients[i] : inherited[i]->Gradient;
    if (id.empty()) continue;
    const TsvgGradientDefinition& definition = FindGradient(id);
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

// ---------------------------------------------------------------------------
// Gradients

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
  ReadGradientStops(node, *definition.Gradient);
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
  ReadGradientStops(node, *definition.Gradient);
  AddGradient(std::move(definition));
}

void TovVectorReaderSVG::ReadGradientTransform(TXmlInputNode node, TMatrix& matrix) {
  std::string_view text;
  if (!node.TryGetAttribute("gradientTransform", text)) return;
  TovVectorTransform transform;
  if (ReadTransformList(node, "gradientTransform", text, transform)) matrix = transform.Matrix;
}

void TovVectorReaderSVG::LayGradient(const TsvgGradientDefinition& definition, const TRectF* box,
                                     bool isFill, TResolvedPaint& paint) const {
  // Where SVG paints one colour or nothing, the brush gets that colour and
  // no gradient goes out.
  auto paintColor = [&](std::string color) {
    (isFill ? paint.Brush.FillColor : paint.Brush.StrokeColor) = std::move(color);
  };
  constexpr const char* kNone = "#00000000";
  const std::vector<TovVectorGradientPoint>& points = definition.Gradient->Points;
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
      return paintColor(kNone);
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

  Owned<TovVectorGradient> gradient = definition.Gradient->Clone();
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

void TovVectorReaderSVG::ParseMatrix(std::string_view text, TMatrix& matrix) {
  const std::vector<std::string_view> pieces = SplitNonEmpty(text, kBlanksAndCommas);
  // A missing number reads as the empty text, which is no number.
  auto piece = [&pieces](size_t i) { return i < pieces.size() ? pieces[i] : std::string_view(); };
  matrix.m11 = ParseFloat(piece(0));
  matrix.m12 = ParseFloat(piece(1));
  matrix.m21 = ParseFloat(piece(2));
  matrix.m22 = ParseFloat(piece(3));
  matrix.m31 = ParseFloat(piece(4));
  matrix.m32 = ParseFloat(piece(5));
}

void TovVectorReaderSVG::ReadGradientStops(TXmlInputNode node, TovVectorGradient& gradient) {
  const std::string gradientColor = OwnColor(node).GetOr(FCurrentColor);
  for (const TXmlInputNode child : node.Children()) {
    // Comments and other elements are no stops: each would add a
    // transparent black stop at offset 0.
    std::string_view name;
    if (!child.TryGetUnprefixedName(name) || !SameText(name, "stop")) continue;
    const std::string_view style = child.Attribute("style");
    auto value = [&child, style](const char* property) {
      std::string_view text;
      if (!child.TryGetAttribute(property, text)) TryGetStyleValue(style, property, text);
      return text;
    };
    TovVectorGradientPoint point;
    float offset = 0;
    // SVG clamps an offset into 0..1 and never lets it go below an earlier
    // stop's; NaN reads as an unreadable offset.
    if (!TryReadNumberOrPercent(value("offset"), offset) || std::isnan(offset)) offset = 0;
    offset = std::clamp(offset, 0.0f, 1.0f);
    point.Offset =
        gradient.Points.empty() ? offset : std::max(offset, gradient.Points.back().Offset);
    // A stop's colour is its own, else its gradient's, else inherited.
    point.Color = ReadStopColor(value("stop-color"), OwnColor(child).GetOr(gradientColor));
    float opacity = 1;
    if (!TryReadNumberOrPercent(value("stop-opacity"), opacity)) opacity = 1;
    // Clamped first: an opacity beyond 0..1 or NaN has no byte to round to.
    const double clamped =
        std::isnan(opacity) ? 0.0 : std::clamp(static_cast<double>(opacity), 0.0, 1.0);
    const double alpha = static_cast<double>(point.Color >> 24) * clamped;
    point.Color = (point.Color & 0x00FFFFFFu) | static_cast<TAlphaColor>(RoundToByte(alpha)) << 24;
    gradient.Points.push_back(point);
  }
  // A gradient without stops of its own takes those of the gradient that it
  // names (editors keep the stops once and refer to them).
  if (!gradient.Points.empty()) return;
  std::string_view reference;
  if (!node.TryGetAttribute("xlink:href", reference) && !node.TryGetAttribute("href", reference))
    return;
  if (reference.starts_with('#')) reference.remove_prefix(1);
  const auto found = FGradients.find(std::string(reference));
  if (found != FGradients.end()) gradient.Points = found->second.Gradient->Points;
}

// ---------------------------------------------------------------------------
// Transforms

bool TovVectorReaderSVG::ReadTransform(TXmlInputNode node, TovVectorTransform& transform) {
  std::string_view text;
  return node.TryGetAttribute("transform", text) &&
         ReadTransformList(node, "transform", text, transform);
}

bool TovVectorReaderSVG::ReadTransformList(TXmlInputNode node, std::string_view attribute,
                                           std::string_view text, TovVectorTransform& transform) {
  transform = TovVectorTransform();
  TMatrix matrix;
  using TKind = TovVectorTransformStep::TKind;
  auto note = [&](const TovVectorTransformStep& step) {
    switch (step.Kind) {
      case TKind::Translate:
        transform.Translate = {step.X, step.Y};
        transform.Order += 'T';
        break;
      case TKind::Rotate:
        transform.Rotate = step.X;
        transform.Order += 'R';
        break;
      case TKind::Scale:
        transform.Scale = {step.X, step.Y};
        transform.Order += 'S';
        break;
    }
    transform.Steps.push_back(step);
  };
  auto apply = [&](TKind kind, float x, float y) {
    note({kind, x, y});
    switch (kind) {
      case TKind::Translate:
        matrix = TMatrix::CreateTranslation(x, y) * matrix;
        break;
      case TKind::Rotate:
        matrix = TMatrix::CreateRotation(static_cast<float>(x * 0.017453292519943295)) * matrix;
        break;
      case TKind::Scale:
        matrix = TMatrix::CreateScaling(x, y) * matrix;
        break;
    }
  };
  // Any other map: its own matrix, and as steps a group can hold.
  auto applyMatrix = [&](const TMatrix& step) {
    for (const TovVectorTransformStep& part : AffineSteps(step)) note(part);
    matrix = step * matrix;
  };
  auto skew = [&](std::string_view angleText, bool alongX) {
    float angle = 0;
    if (!TryParseAngle(Trim(angleText), angle)) return;
    TMatrix step;
    const float slope = Single(std::tan(angle * 0.017453292519943295));
    (alongX ? step.m21 : step.m12) = slope;
    applyMatrix(step);
  };

  for (const std::string_view cut : SplitNonEmpty(Trim(text), ")")) {
    std::string piece(cut);
    for (char& c : piece)
      if (c == ',' || c == '\t' || c == '\r' || c == '\n') c = ' ';
    piece = LowerCase(Trim(piece));
    const std::string_view p(piece);
    if (p.starts_with("translate(")) {
      const auto args = SplitNonEmpty(p.substr(10), " ");
      const float tx = ParseFloat(args.empty() ? std::string_view() : args[0]);
      const float ty = args.size() > 1 ? ParseFloat(args[1]) : 0;
      apply(TKind::Translate, tx, ty);
    } else if (p.starts_with("translatex(")) {
      apply(TKind::Translate, ParseFloat(p.substr(11)), 0);
    } else if (p.starts_with("translatey(")) {
      apply(TKind::Translate, 0, ParseFloat(p.substr(11)));
    } else if (p.starts_with("rotate(")) {
      const std::string_view rest = p.substr(7);
      const auto args = SplitNonEmpty(rest, " ");
      float angle = 0, cx = 0, cy = 0;
      if (args.size() == 3) {
        // About a point: there, turn, and back.
        if (TryParseAngle(args[0], angle) && TryReadNumber(args[1], cx) &&
            TryReadNumber(args[2], cy)) {
          apply(TKind::Translate, cx, cy);
          apply(TKind::Rotate, angle, 0);
          apply(TKind::Translate, -cx, -cy);
        }
      } else if (TryParseAngle(rest, angle)) {
        apply(TKind::Rotate, angle, 0);
      }
    } else if (p.starts_with("scale(")) {
      const auto args = SplitNonEmpty(p.substr(6), " ");
      const float sx = ParseFloat(args.empty() ? std::string_view() : args[0]);
      const float sy = args.size() > 1 ? ParseFloat(args[1]) : sx;
      apply(TKind::Scale, sx, sy);
    } else if (p.starts_with("scalex(")) {
      apply(TKind::Scale, ParseFloat(p.substr(7)), 1);
    } else if (p.starts_with("scaley(")) {
      apply(TKind::Scale, 1, ParseFloat(p.substr(7)));
    } else if (p.starts_with("matrix(")) {
      TMatrix step;
      ParseMatrix(p.substr(7), step);
      applyMatrix(step);
    } else if (p.starts_with("skewx(")) {
      skew(p.substr(6), true);
    } else if (p.starts_with("skewy(")) {
      skew(p.substr(6), false);
    }
  }
  transform.Matrix = matrix;
  // One value that is not finite, or a product that left the range, makes
  // the whole list unusable: SVG ignores a transform in error.
  const bool finite = std::all_of(transform.Steps.begin(), transform.Steps.end(),
                                  [](const TovVectorTransformStep& step) {
                                    return std::isfinite(step.X) && std::isfinite(step.Y);
                                  }) &&
                      IsFiniteMatrix(matrix);
  if (!finite) {
    LogBadAttribute(node, attribute, text);
    return false;
  }
  return true;
}

void TovVectorReaderSVG::ApplyTransform(TXmlInputNode node) {
  TovVectorTransform transform;
  if (ReadTransform(node, transform)) DoSetTransform(transform);
}

// ---------------------------------------------------------------------------
// Shapes

bool TovVectorReaderSVG::ReadShapeLengths(TXmlInputNode node,
                                          std::initializer_list<TShapeLength> lengths,
                                          float* values) {
  // Presence first, then values: at most one message per element.
  std::string_view texts[4];
  size_t i = 0;
  for (const TShapeLength& length : lengths) {
    if (!node.TryGetAttribute(length.Name, texts[i])) {
      if (length.Required) {
        LogMissingAttribute(node, length.Name);
        return false;
      }
      // SVG's default for a position: 0.
      texts[i] = "0";
    }
    ++i;
  }
  i = 0;
  for (const TShapeLength& length : lengths) {
    // NaN and infinities are numbers to the grammar, but no shape has them.
    if (!TryParseLength(texts[i], values[i]) || !std::isfinite(values[i]) ||
        (length.Size && values[i] < 0)) {
      LogBadAttribute(node, length.Name, texts[i]);
      return false;
    }
    ++i;
  }
  return true;
}

bool TovVectorReaderSVG::FitsPathText(TXmlInputNode node, const char* attribute,
                                      std::initializer_list<long double> values) {
  // Sums of single values may leave the single range, and Android reads
  // path numbers as singles: such a number would refuse the whole file.
  for (const long double value : values) {
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
      LogBadAttribute(node, attribute, node.Attribute(attribute));
      return false;
    }
  }
  return true;
}

void TovVectorReaderSVG::ReadCircle(TXmlInputNode node) {
  float v[3];
  if (!ReadShapeLengths(node, {{"cx"}, {"cy"}, {"r", true, true}}, v)) return;
  const long double cx = v[0], cy = v[1], r = v[2];
  // A zero radius disables the element (a stroke would be drawn otherwise).
  if (r == 0 || !FitsPathText(node, "r", {cx - r, cx + r, cy - r, cy + r, 2 * r})) return;
  const TRectF box{static_cast<float>(cx - r), static_cast<float>(cy - r),
                   static_cast<float>(cx + r), static_cast<float>(cy + r)};
  // The radius is above zero: -r is written as "-" and the text of r.
  DrawShape(node,
            PathText("M", TGeneral{cx}, ",", TGeneral{cy}, "m-", TGeneral{r}, ",0a", TSame{2}, ",",
                     TSame{2}, " 0,1 1,", TGeneral{2 * r}, " 0a", TSame{2}, ",", TSame{2},
                     " 0,1 1,-", TSame{3}, " 0"),
            &box);
}

void TovVectorReaderSVG::ReadEllipse(TXmlInputNode node) {
  float v[4];
  if (!ReadShapeLengths(node, {{"cx"}, {"cy"}, {"rx", true}, {"ry", true}}, v)) return;
  long double cx = v[0], cy = v[1], rx = v[2], ry = v[3];
  // A negative radius is an error, which SVG 2 reads as "auto": the other
  // radius, as renderers draw it. With both negative nothing is drawn.
  if (rx < 0) {
    LogBadAttribute(node, "rx", node.Attribute("rx"));
    rx = ry;
  }
  if (ry < 0) {
    LogBadAttribute(node, "ry", node.Attribute("ry"));
    ry = rx;
  }
  if (rx < 0) return;
  if (rx == 0 || ry == 0 || !FitsPathText(node, "rx", {cx - rx, cx + rx, 2 * rx}) ||
      !FitsPathText(node, "ry", {cy - ry, cy + ry}))
    return;
  const TRectF box{static_cast<float>(cx - rx), static_cast<float>(cy - ry),
                   static_cast<float>(cx + rx), static_cast<float>(cy + ry)};
  DrawShape(node,
            PathText("M", TGeneral{cx - rx}, ",", TGeneral{cy}, "a", TGeneral{rx}, ",",
                     TGeneral{ry}, " 0 1,0 ", TGeneral{2 * rx}, ",0a", TSame{2}, ",", TSame{3},
                     " 0 1,0 -", TSame{4}, ",0"),
            &box);
}

void TovVectorReaderSVG::ReadLine(TXmlInputNode node) {
  float v[4];
  if (!ReadShapeLengths(node, {{"x1"}, {"y1"}, {"x2"}, {"y2"}}, v)) return;
  const long double x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
  const TRectF box{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                   std::max(v[1], v[3])};
  DrawShape(node, PathText("M", TFixed{x1}, ", ", TFixed{y1}, ", L", TFixed{x2}, ", ", TFixed{y2}),
            &box);
}

void TovVectorReaderSVG::ReadRect(TXmlInputNode node) {
  float v[4];
  if (!ReadShapeLengths(node, {{"width", true, true}, {"height", true, true}, {"x"}, {"y"}}, v))
    return;
  const long double width = v[0], height = v[1], x = v[2], y = v[3];
  if (width == 0 || height == 0 || !FitsPathText(node, "width", {x + width}) ||
      !FitsPathText(node, "height", {y + height}))
    return;
  // Corner radii by SVG's rules: a missing or unusable one (negative, not
  // finite, unreadable) is "auto" and takes the other; each is then clamped
  // to half the side it rounds.
  long double rx = -1, ry = -1;
  auto readRadius = [&](const char* name, long double& radius) {
    std::string_view text;
    if (!node.TryGetAttribute(name, text)) return;
    float value = 0;
    if (TryParseLength(text, value) && std::isfinite(value) && value >= 0)
      radius = value;
    else
      LogBadAttribute(node, name, text);
  };
  readRadius("rx", rx);
  readRadius("ry", ry);
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  rx = std::min(rx, width / 2);
  ry = std::min(ry, height / 2);
  const TRectF box{v[2], v[3], static_cast<float>(x + width), static_cast<float>(y + height)};
  if (rx <= 0 || ry <= 0) {
    DrawShape(
        node,
        PathText("M", TFixed{x}, ", ", TFixed{y}, " L", TFixed{x + width}, ", ", TSame{1}, " ",
                 TSame{2}, ", ", TFixed{y + height}, " ", TSame{0}, ", ", TSame{3}, " Z"),
        &box);
    return;
  }
  DrawShape(node, RoundedRectPath(x, y, width, height, rx, ry), &box);
}

void TovVectorReaderSVG::ReadPath(TXmlInputNode node) {
  std::string_view data;
  if (!node.TryGetAttribute("d", data)) {
    LogMissingAttribute(node, "d");
    return;
  }
  // SVG draws path data up to its first error; Android refuses the whole
  // file for data its parser cannot read, so it gets what SVG draws.
  bool failed = false;
  std::string path = AndroidPathData(data, failed);
  if (failed) LogBadAttribute(node, "d", data);
  if (path.empty()) return;
  DrawShape(node, std::move(path), nullptr);
}

void TovVectorReaderSVG::ReadPoints(TXmlInputNode node, bool close) {
  std::string_view points;
  if (!node.TryGetAttribute("points", points)) {
    LogMissingAttribute(node, "points");
    return;
  }
  // SVG draws the points up to the first error, drops an odd last number
  // and needs two points for a line.
  bool failed = false;
  const std::vector<float> numbers = ReadPointNumbers(points, failed);
  if (failed) LogBadAttribute(node, "points", points);
  const size_t count = numbers.size() / 2;
  if (count < 2) return;
  std::string path;
  path.reserve(points.size() + count * 2 + 2);
  TsvgPathSegment segment;
  segment.Count = 2;
  TRectF box{numbers[0], numbers[1], numbers[0], numbers[1]};
  for (size_t i = 0; i < count; ++i) {
    segment.Command = i == 0 ? 'M' : 'L';
    segment.Values[0] = numbers[2 * i];
    segment.Values[1] = numbers[2 * i + 1];
    AppendPathSegment(path, segment);
    box = {std::min(box.Left, segment.Values[0]), std::min(box.Top, segment.Values[1]),
           std::max(box.Right, segment.Values[0]), std::max(box.Bottom, segment.Values[1])};
  }
  if (close) path += " Z";
  DrawShape(node, std::move(path), &box);
}

void TovVectorReaderSVG::ReadPolygon(TXmlInputNode node) {
  ReadPoints(node, true);
}

void TovVectorReaderSVG::ReadPolyline(TXmlInputNode node) {
  ReadPoints(node, false);
}

void TovVectorReaderSVG::DrawShape(TXmlInputNode node, std::string path, const TRectF* box) {
  TovSnippet* snippet = CreateSnippet(node);
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  DoBeginGroup();
  const std::string inheritedColor = FCurrentColor;
  FCurrentColor = ElementColor(node, params);
  TResolvedPaint paint = ResolveShapePaint(node, params, box, path);
  FCurrentColor = inheritedColor;
  EmitPaint(paint);
  DoDrawPath(std::move(path));
  DoEndGroup();
  StopRecording(snippet);
}

}  // namespace ovr
