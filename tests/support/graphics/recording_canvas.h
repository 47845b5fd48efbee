// A canvas that draws nothing and records every operation it receives as one
// line of text, for tests of whatever paints through a canvas.
//
// The lines go to a list that the canvas may share with others (the fake
// bitmap service gives all its canvases one list), so that they can be read
// after the canvas is gone. Numbers are written with "%g"; colours as
// #AARRGGBB; paths in their text form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"

namespace ovr::fakes {

/// What the recording canvases write to.
using TCanvasRecord = std::vector<std::string>;

class TRecordingCanvas : public TovCanvas {
  OVR_CLASS(TRecordingCanvas)

 public:
  /// Records into `record`, or into a list of its own when it is null.
  /// `name` starts every line when not empty ("#1: DrawPath(...)").
  explicit TRecordingCanvas(std::shared_ptr<TCanvasRecord> record = nullptr, std::string name = {});
  /// Records "Free".
  ~TRecordingCanvas() override;

  const TCanvasRecord& Record() const noexcept { return *FRecord; }
  const std::shared_ptr<TCanvasRecord>& SharedRecord() const noexcept { return FRecord; }
  /// The lines recorded so far without the canvas's name, which forgets them.
  std::vector<std::string> Take();

  /// What `GetWidth`, `GetHeight` and `GetDefaultScale` answer.
  TSizeF LogicalSize{100, 100};
  float Scale = 1;
  /// What `DoMeasureText` answers.
  TSizeF MeasuredSize{};

  /// "Solid #FFFF0000", "None", or "Gradient Linear [0 #FFFFFFFF, 1 #FF000000]".
  static std::string BrushText(const TovBrush& brush);
  /// "Matrix(m11, m12, m21, m22, m31, m32)".
  static std::string MatrixText(const TMatrix& matrix);

 protected:
  /// "Fill(<brush>)".
  void DoFillChanged(TovBrush& fill) override;
  /// "Stroke(<brush>, <thickness>)".
  void DoStrokeChanged(TovStrokeBrush& stroke) override;
  /// "Font(<family>, <size>)".
  void DoFontChanged(TovFont& font) override;
  void DoMatrixChanged(const TMatrix& matrix) override;
  float GetHeight() const override { return LogicalSize.cy; }
  float GetWidth() const override { return LogicalSize.cx; }
  float GetDefaultScale() const override { return Scale; }
  void DoDrawPoint(TPointF point) override;
  /// "DrawPoints(<count>)".
  void DoDrawPoints(const TovPoints& points) override;
  void DoDrawLine(TPointF point1, TPointF point2) override;
  void DoDrawLines(const TovPoints& points) override;
  void DoDrawRect(const TRectF& rect) override;
  void DoDrawEllipse(const TRectF& rect) override;
  void DoDrawArc(const TRectF& rect, float startAngle, float sweepAngle) override;
  void DoDrawCircle(TPointF center, float radius) override;
  /// "DrawBitmap(<source> -> <destination>)".
  void DoDrawBitmap(TovBitmap& bitmap, const TRect& sourceRectPx, const TRectF& destRect) override;
  void DoDrawPath(const TovPath& path) override;
  void DoDrawBitmapWithMask(TovBitmap& bitmap, const TRect& sourceRectPx, const TRectF& destRect,
                            TovBitmap& mask, const TRect& maskSourceRectPx,
                            const TRectF& maskDestRect) override;
  void DoFillColor(TAlphaColor color) override;
  void DoFillPolygon(const TovPoints& points) override;
  void DoFillRect(const TRectF& rect) override;
  void DoFillRoundRect(const TRectF& rect, float radiusX, float radiusY) override;
  void DoFillCircle(TPointF center, float radius) override;
  void DoFillEllipse(const TRectF& rect) override;
  void DoFillPath(const TovPath& path) override;
  /// "FillText(<rect>, "<text>", <wrap>)".
  void DoFillText(const TRectF& rect, const std::string& text, bool wordWrap,
                  TovHorizontalAlignment horizontalAlign,
                  TovVerticalAlignment verticalAlign) override;
  TSizeF DoMeasureText(const std::string& text, TSizeF maxSize, bool wordWrap) override;
  void DoBeginPaint() override;
  void DoEndPaint() override;

  /// Appends one line, prefixed with the canvas's name.
  void Add(const std::string& line);

 private:
  std::shared_ptr<TCanvasRecord> FRecord;
  std::string FName;
};

}  // namespace ovr::fakes
