/*
 * Implements the recording canvas. Each Do override that the base canvas calls formats its
 * arguments into one line and hands it to Add. Add prefixes the canvas name and appends the line
 * to the record list, which other canvases may share. The helpers in the anonymous namespace fix
 * how rectangles, points and colours are written, so expected lines can be compared exactly. Take
 * reads back only this canvas's lines and empties the list. The destructor's "Free" line is
 * written while the canvas is being destroyed, and a shared record keeps it afterwards.
 */
#include "tests/support/graphics/recording_canvas.h"

#include <utility>

#include "foundation/format.h"
#include "foundation/types_color.h"

namespace ovr::fakes {

namespace {

// Float rectangles are printed with %g, so whole values show no decimals: Left 0, Top 0, Right
// 10.5, Bottom 10.5 gives "0, 0, 10.5, 10.5".
std::string RectText(const TRectF& r) {
  return Format("%g, %g, %g, %g", r.Left, r.Top, r.Right, r.Bottom);
}

// Pixel rectangles, such as bitmap source rectangles, are printed as plain integers in Left, Top,
// Right, Bottom order.
std::string RectText(const TRect& r) {
  return Format("%d, %d, %d, %d", r.Left, r.Top, r.Right, r.Bottom);
}

std::string PointText(TPointF p) {
  return Format("%g, %g", p.X, p.Y);
}

std::string Hex(TAlphaColor color) {
  return TovAlphaColorHelper::ToHexString(color, '#');
}

}  // namespace

// A null record is replaced by a fresh list of its own, so FRecord is never null and Add, Take and
// Record dereference it without checks.
TRecordingCanvas::TRecordingCanvas(std::shared_ptr<TCanvasRecord> record, std::string name)
    : FRecord(record ? std::move(record) : std::make_shared<TCanvasRecord>()),
      FName(std::move(name)) {}

TRecordingCanvas::~TRecordingCanvas() {
  // Goes through Add, so a named canvas writes "name: Free", and with a shared record the line is
  // still there after the canvas is gone.
  Add("Free");
}

std::vector<std::string> TRecordingCanvas::Take() {
  std::vector<std::string> lines;
  // With no name the prefix is empty, so every line in the list matches, including lines from
  // other canvases sharing it; with the name "#1", the line "#1: EndPaint" comes back as
  // "EndPaint".
  const std::string prefix = FName.empty() ? std::string() : FName + ": ";
  for (const std::string& line : *FRecord)
    if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
  // Clears the whole list, not only the matched lines, so lines from other canvases sharing the
  // record are dropped as well.
  FRecord->clear();
  return lines;
}

std::string TRecordingCanvas::BrushText(const TovBrush& brush) {
  switch (brush.Kind()) {
    case TovBrushKind::None:
      return "None";
    case TovBrushKind::Solid:
      return "Solid " + Hex(brush.Color());
    case TovBrushKind::Gradient:
      // A gradient leaves the switch and is formatted below, which dereferences Gradient() for
      // that kind.
      break;
  }
  const TovGradient& gradient = *brush.Gradient();
  std::string text =
      gradient.Style() == TovGradientStyle::Radial ? "Gradient Radial [" : "Gradient Linear [";
  // Each stop is written as "offset colour", with ", " before every stop after the first; a radial
  // gradient with stops at 0 and 0.5 gives "Gradient Radial [0 #FFFF0000, 0.5 #FF0000FF]".
  for (int32_t i = 0; i < gradient.Count(); ++i)
    text += Format("%s%g %s", i == 0 ? "" : ", ", gradient.Offsets(i), Hex(gradient.Colors(i)));
  return text + "]";
}

std::string TRecordingCanvas::MatrixText(const TMatrix& m) {
  return Format("Matrix(%g, %g, %g, %g, %g, %g)", m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}

void TRecordingCanvas::Add(const std::string& line) {
  // This must produce the same "name: " prefix that Take strips, or Take would not find this
  // canvas's lines.
  FRecord->push_back(FName.empty() ? line : FName + ": " + line);
}

void TRecordingCanvas::DoFillChanged(TovBrush& fill) {
  Add("Fill(" + BrushText(fill) + ")");
}

void TRecordingCanvas::DoStrokeChanged(TovStrokeBrush& stroke) {
  Add(Format("Stroke(%s, %g)", BrushText(stroke), stroke.Thickness()));
}

void TRecordingCanvas::DoFontChanged(TovFont& font) {
  Add(Format("Font(%s, %g)", font.Family(), font.Size()));
}

void TRecordingCanvas::DoMatrixChanged(const TMatrix& matrix) {
  Add(MatrixText(matrix));
}

void TRecordingCanvas::DoDrawPoint(TPointF point) {
  Add("DrawPoint(" + PointText(point) + ")");
}

void TRecordingCanvas::DoDrawPoints(const TovPoints& points) {
  // Only the number of points is recorded, not their coordinates; DrawLines and FillPolygon do the
  // same.
  Add(Format("DrawPoints(%d)", points.size()));
}

void TRecordingCanvas::DoDrawLine(TPointF point1, TPointF point2) {
  Add("DrawLine(" + PointText(point1) + ", " + PointText(point2) + ")");
}

void TRecordingCanvas::DoDrawLines(const TovPoints& points) {
  Add(Format("DrawLines(%d)", points.size()));
}

void TRecordingCanvas::DoDrawRect(const TRectF& rect) {
  Add("DrawRect(" + RectText(rect) + ")");
}

void TRecordingCanvas::DoDrawEllipse(const TRectF& rect) {
  Add("DrawEllipse(" + RectText(rect) + ")");
}

void TRecordingCanvas::DoDrawArc(const TRectF& rect, float startAngle, float sweepAngle) {
  Add(Format("DrawArc(%s, %g, %g)", RectText(rect), startAngle, sweepAngle));
}

void TRecordingCanvas::DoDrawCircle(TPointF center, float radius) {
  Add(Format("DrawCircle(%s, %g)", PointText(center), radius));
}

// The bitmap itself is not recorded, only the source pixel rectangle and the destination
// rectangle; the mask variant below does the same for the mask.
void TRecordingCanvas::DoDrawBitmap(TovBitmap&, const TRect& sourceRectPx, const TRectF& destRect) {
  Add("DrawBitmap(" + RectText(sourceRectPx) + " -> " + RectText(destRect) + ")");
}

void TRecordingCanvas::DoDrawPath(const TovPath& path) {
  // Uses the path's own text form, so any change to TovPath::ToString changes every expected
  // DrawPath and FillPath line.
  Add("DrawPath(" + path.ToString() + ")");
}

void TRecordingCanvas::DoDrawBitmapWithMask(TovBitmap&, const TRect& sourceRectPx,
                                            const TRectF& destRect, TovBitmap&,
                                            const TRect& maskSourceRectPx,
                                            const TRectF& maskDestRect) {
  Add("DrawBitmapWithMask(" + RectText(sourceRectPx) + " -> " + RectText(destRect) + ", " +
      RectText(maskSourceRectPx) + " -> " + RectText(maskDestRect) + ")");
}

void TRecordingCanvas::DoFillColor(TAlphaColor color) {
  Add("FillColor(" + Hex(color) + ")");
}

void TRecordingCanvas::DoFillPolygon(const TovPoints& points) {
  Add(Format("FillPolygon(%d)", points.size()));
}

void TRecordingCanvas::DoFillRect(const TRectF& rect) {
  Add("FillRect(" + RectText(rect) + ")");
}

void TRecordingCanvas::DoFillRoundRect(const TRectF& rect, float radiusX, float radiusY) {
  Add(Format("FillRoundRect(%s, %g, %g)", RectText(rect), radiusX, radiusY));
}

void TRecordingCanvas::DoFillCircle(TPointF center, float radius) {
  Add(Format("FillCircle(%s, %g)", PointText(center), radius));
}

void TRecordingCanvas::DoFillEllipse(const TRectF& rect) {
  Add("FillEllipse(" + RectText(rect) + ")");
}

void TRecordingCanvas::DoFillPath(const TovPath& path) {
  Add("FillPath(" + path.ToString() + ")");
}

void TRecordingCanvas::DoFillText(const TRectF& rect, const std::string& text, bool wordWrap,
                                  TovHorizontalAlignment, TovVerticalAlignment) {
  // The two alignments are not written, so two calls that differ only in alignment record the same
  // line.
  Add(Format("FillText(%s, \"%s\", %s)", RectText(rect), text, wordWrap ? "wrap" : "no wrap"));
}

TSizeF TRecordingCanvas::DoMeasureText(const std::string& text, TSizeF maxSize, bool wordWrap) {
  Add(Format("MeasureText(\"%s\", %g, %g, %s)", text, maxSize.cx, maxSize.cy,
             wordWrap ? "wrap" : "no wrap"));
  // Returns MeasuredSize, which is zero unless the test set it, whatever the text, limits or
  // wrapping.
  return MeasuredSize;
}

void TRecordingCanvas::DoBeginPaint() {
  // BeginPaint and EndPaint are written as bare words without parentheses, unlike the drawing
  // calls.
  Add("BeginPaint");
}

void TRecordingCanvas::DoEndPaint() {
  Add("EndPaint");
}

}  // namespace ovr::fakes
