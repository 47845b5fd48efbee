// A canvas that draws nothing and records every operation it receives as one
// line of text, for tests of whatever paints through a canvas.
//
// The lines go to a list that the canvas may share with others (the fake
// bitmap service gives all its canvases one list), so that they can be read
// after the canvas is gone.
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

  /// What `GetWidth`, `GetHeight` and `GetDefaultScale` answer.
  TSizeF LogicalSize{100, 100};
  float Scale = 1;

  /// "Matrix(m11, m12, m21, m22, m31, m32)" with "%g" numbers.
  static std::string MatrixText(const TMatrix& matrix);

 protected:
  void DoMatrixChanged(const TMatrix& matrix) override;
  float GetHeight() const override { return LogicalSize.cy; }
  float GetWidth() const override { return LogicalSize.cx; }
  float GetDefaultScale() const override { return Scale; }
  void DoBeginPaint() override;
  void DoEndPaint() override;

  /// Appends one line, prefixed with the canvas's name.
  void Add(const std::string& line);

 private:
  std::shared_ptr<TCanvasRecord> FRecord;
  std::string FName;
};

}  // namespace ovr::fakes
