#include "vectorimage/svg_shape_path.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "foundation/numbers.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

// A shape's path text from literal parts and numbers, each number byte for
// byte as Format's "%g" (TGeneral) or, where that loses nothing, "%f"
// (TFixed) writes it, or as the shortest text of the single it narrows to
// (TSingle, as AppendPathNumber writes it), without a format to parse or a text per number. A
// number that comes again is the same text again (TSame, by its place among the numbers written, 0
// for the first): it is copied, not formatted anew.
struct TGeneral {
  long double Value;
};
// Two decimals where they read back as the same single (so what was always
// written stays), else the "%g" form: a coordinate finer than a hundredth
// keeps its place.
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
  float written = 0, exact = 0;
  const std::string_view text = std::string_view(path.Text).substr(start);
  double parsed = 0;
  if (!(ScanNumber(text, parsed) == TNumberScan::Ok && TryNarrowToSingle(parsed, written) &&
        TryNarrowToSingle(static_cast<double>(number.Value), exact) && written == exact)) {
    path.Text.resize(start);
    AppendGeneral(path.Text, number.Value, 15);
  }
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

}  // namespace

std::string CirclePath(long double cx, long double cy, long double r) {
  // The radius is above zero: -r is written as "-" and the text of r.
  return PathText("M", TGeneral{cx}, ",", TGeneral{cy}, "m-", TGeneral{r}, ",0a", TSame{2}, ",",
                  TSame{2}, " 0,1 1,", TGeneral{2 * r}, " 0a", TSame{2}, ",", TSame{2}, " 0,1 1,-",
                  TSame{3}, " 0");
}

std::string EllipsePath(long double cx, long double cy, long double rx, long double ry) {
  return PathText("M", TGeneral{cx - rx}, ",", TGeneral{cy}, "a", TGeneral{rx}, ",", TGeneral{ry},
                  " 0 1,0 ", TGeneral{2 * rx}, ",0a", TSame{2}, ",", TSame{3}, " 0 1,0 -", TSame{4},
                  ",0");
}

std::string LinePath(long double x1, long double y1, long double x2, long double y2) {
  return PathText("M", TFixed{x1}, ", ", TFixed{y1}, ", L", TFixed{x2}, ", ", TFixed{y2});
}

std::string RectPath(long double x, long double y, long double width, long double height) {
  return PathText("M", TFixed{x}, ", ", TFixed{y}, " L", TFixed{x + width}, ", ", TSame{1}, " ",
                  TSame{2}, ", ", TFixed{y + height}, " ", TSame{0}, ", ", TSame{3}, " Z");
}

std::string RoundedRectPath(long double x, long double y, long double width, long double height,
                            long double rx, long double ry) {
  // Every value lies within the rectangle, which fits the single range. The
  // radii come four times each, most corner coordinates two or three times.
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

std::string PointsPath(const std::vector<float>& numbers, bool close, TRectF& box) {
  const size_t count = numbers.size() / 2;
  std::string path;
  path.reserve(count * 16 + 2);
  TsvgPathSegment segment;
  segment.Count = 2;
  box = {numbers[0], numbers[1], numbers[0], numbers[1]};
  for (size_t i = 0; i < count; ++i) {
    segment.Command = i == 0 ? 'M' : 'L';
    segment.Values[0] = numbers[2 * i];
    segment.Values[1] = numbers[2 * i + 1];
    AppendPathSegment(path, segment);
    box = {std::min(box.Left, segment.Values[0]), std::min(box.Top, segment.Values[1]),
           std::max(box.Right, segment.Values[0]), std::max(box.Bottom, segment.Values[1])};
  }
  if (close) path += " Z";
  return path;
}

}  // namespace ovr
