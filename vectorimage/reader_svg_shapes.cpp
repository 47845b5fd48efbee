// Basic shapes and paths: each checks the attributes it needs, becomes one
// path text, and is drawn as a group with the element's paint.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_path_data.h"
#include "vectorimage/svg_shape_path.h"

namespace ovr {

void TovVectorReaderSVG::ReadShape(TXmlInputNode node, TsvgNodeKind kind) {
  // The shape's own transform is a group around it, which its snippet
  // records too, so that a copy is drawn where and as large as the shape.
  // The group stays when the shape draws nothing (and records nothing).
  TovVectorTransform transform;
  const bool wrapped = node.HasAttribute("transform");
  const bool transformed = wrapped && ReadTransform(node, transform);
  TShapePath shape;
  const bool draws = ReadShapePath(node, kind, shape);
  TovSnippet* snippet = draws ? CreateSnippet(node) : nullptr;
  if (wrapped) {
    DoBeginGroup();
    if (transformed) DoSetTransform(transform);
  }
  if (draws) DrawShape(node, shape);
  if (wrapped) DoEndGroup();
  StopRecording(snippet);
}

bool TovVectorReaderSVG::ReadShapePath(TXmlInputNode node, TsvgNodeKind kind, TShapePath& shape) {
  switch (kind) {
    case TsvgNodeKind::Circle:
      return ReadCircle(node, shape);
    case TsvgNodeKind::Ellipse:
      return ReadEllipse(node, shape);
    case TsvgNodeKind::Line:
      return ReadLine(node, shape);
    case TsvgNodeKind::Rect:
      return ReadRect(node, shape);
    case TsvgNodeKind::Path:
      return ReadPath(node, shape);
    case TsvgNodeKind::Polygon:
      return ReadPoints(node, true, shape);
    case TsvgNodeKind::Polyline:
      return ReadPoints(node, false, shape);
    default:
      return false;
  }
}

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

bool TovVectorReaderSVG::ReadCircle(TXmlInputNode node, TShapePath& shape) {
  float v[3];
  if (!ReadShapeLengths(node, {{"cx"}, {"cy"}, {"r", true, true}}, v)) return false;
  const long double cx = v[0], cy = v[1], r = v[2];
  // A zero radius disables the element (a stroke would be drawn otherwise).
  if (r == 0 || !FitsPathText(node, "r", {cx - r, cx + r, cy - r, cy + r, 2 * r})) return false;
  shape = {CirclePath(cx, cy, r),
           {static_cast<float>(cx - r), static_cast<float>(cy - r), static_cast<float>(cx + r),
            static_cast<float>(cy + r)},
           true};
  return true;
}

bool TovVectorReaderSVG::ReadEllipse(TXmlInputNode node, TShapePath& shape) {
  // SVG 2 reads a missing radius, one written "auto" and a negative one (an
  // error) as the other radius, as renderers draw them: an icon that sets
  // only rx is a circle. With neither radius usable nothing is drawn.
  std::string_view rxText, ryText;
  const bool rxPresent = node.TryGetAttribute("rx", rxText);
  const bool ryPresent = node.TryGetAttribute("ry", ryText);
  const bool rxGiven = rxPresent && rxText != "auto";
  const bool ryGiven = ryPresent && ryText != "auto";
  if (!rxGiven && !ryGiven) {
    if (!rxPresent || !ryPresent) LogMissingAttribute(node, rxPresent ? "ry" : "rx");
    return false;
  }
  float v[4];
  const bool read = rxGiven && ryGiven
                        ? ReadShapeLengths(node, {{"cx"}, {"cy"}, {"rx", true}, {"ry", true}}, v)
                    : rxGiven ? ReadShapeLengths(node, {{"cx"}, {"cy"}, {"rx", true}}, v)
                              : ReadShapeLengths(node, {{"cx"}, {"cy"}, {"ry", true}}, v);
  if (!read) return false;
  const long double cx = v[0], cy = v[1];
  long double rx = rxGiven ? v[2] : -1, ry = ryGiven ? v[rxGiven ? 3 : 2] : -1;
  if (rxGiven && rx < 0) LogBadAttribute(node, "rx", rxText);
  if (ryGiven && ry < 0) LogBadAttribute(node, "ry", ryText);
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  if (rx < 0) return false;
  if (rx == 0 || ry == 0 ||
      !FitsPathText(node, rxGiven ? "rx" : "ry", {cx - rx, cx + rx, 2 * rx}) ||
      !FitsPathText(node, ryGiven ? "ry" : "rx", {cy - ry, cy + ry}))
    return false;
  shape = {EllipsePath(cx, cy, rx, ry),
           {static_cast<float>(cx - rx), static_cast<float>(cy - ry), static_cast<float>(cx + rx),
            static_cast<float>(cy + ry)},
           true};
  return true;
}

bool TovVectorReaderSVG::ReadLine(TXmlInputNode node, TShapePath& shape) {
  float v[4];
  if (!ReadShapeLengths(node, {{"x1"}, {"y1"}, {"x2"}, {"y2"}}, v)) return false;
  shape = {LinePath(v[0], v[1], v[2], v[3]),
           {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])},
           true};
  return true;
}

bool TovVectorReaderSVG::ReadRect(TXmlInputNode node, TShapePath& shape) {
  float v[4];
  if (!ReadShapeLengths(node, {{"width", true, true}, {"height", true, true}, {"x"}, {"y"}}, v))
    return false;
  const long double width = v[0], height = v[1], x = v[2], y = v[3];
  if (width == 0 || height == 0 || !FitsPathText(node, "width", {x + width}) ||
      !FitsPathText(node, "height", {y + height}))
    return false;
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
  shape.Box = {v[2], v[3], static_cast<float>(x + width), static_cast<float>(y + height)};
  shape.HasBox = true;
  shape.Path = rx <= 0 || ry <= 0 ? RectPath(x, y, width, height)
                                  : RoundedRectPath(x, y, width, height, rx, ry);
  return true;
}

bool TovVectorReaderSVG::ReadPath(TXmlInputNode node, TShapePath& shape) {
  std::string_view data;
  if (!node.TryGetAttribute("d", data)) {
    LogMissingAttribute(node, "d");
    return false;
  }
  // SVG draws path data up to its first error; Android refuses the whole
  // file for data its parser cannot read, so it gets what SVG draws.
  bool failed = false;
  shape.Path = AndroidPathData(data, failed);
  if (failed) LogBadAttribute(node, "d", data);
  return !shape.Path.empty();
}

bool TovVectorReaderSVG::ReadPoints(TXmlInputNode node, bool close, TShapePath& shape) {
  std::string_view points;
  if (!node.TryGetAttribute("points", points)) {
    LogMissingAttribute(node, "points");
    return false;
  }
  // SVG draws the points up to the first error, drops an odd last number
  // and needs two points for a line.
  bool failed = false;
  const std::vector<float> numbers = ReadPointNumbers(points, failed);
  if (failed) LogBadAttribute(node, "points", points);
  if (numbers.size() / 2 < 2) return false;
  shape.Path = PointsPath(numbers, close, shape.Box);
  shape.HasBox = true;
  return true;
}

void TovVectorReaderSVG::DrawShape(TXmlInputNode node, TShapePath& shape) {
  TsvgPaintingParams params;
  ComputeStyle(node, params);
  DoBeginGroup();
  if (params.Color.HasValue()) ++FColorSets;
  std::string inheritedColor = ElementColor(params);
  FCurrentColor.swap(inheritedColor);
  TResolvedPaint paint = ResolveShapePaint(params, shape.HasBox ? &shape.Box : nullptr, shape.Path);
  FCurrentColor.swap(inheritedColor);
  EmitPaint(paint);
  DoDrawPath(std::move(shape.Path));
  DoEndGroup();
}

}  // namespace ovr
