#include "tests/support/graphics/recording_canvas.h"

#include <utility>

#include "foundation/format.h"

namespace ovr::fakes {

TRecordingCanvas::TRecordingCanvas(std::shared_ptr<TCanvasRecord> record, std::string name)
    : FRecord(record ? std::move(record) : std::make_shared<TCanvasRecord>()),
      FName(std::move(name)) {}

TRecordingCanvas::~TRecordingCanvas() {
  Add("Free");
}

std::string TRecordingCanvas::MatrixText(const TMatrix& m) {
  return Format("Matrix(%g, %g, %g, %g, %g, %g)", m.m11, m.m12, m.m21, m.m22, m.m31, m.m32);
}

void TRecordingCanvas::Add(const std::string& line) {
  FRecord->push_back(FName.empty() ? line : FName + ": " + line);
}

void TRecordingCanvas::DoMatrixChanged(const TMatrix& matrix) {
  Add(MatrixText(matrix));
}

void TRecordingCanvas::DoBeginPaint() {
  Add("BeginPaint");
}

void TRecordingCanvas::DoEndPaint() {
  Add("EndPaint");
}

}  // namespace ovr::fakes
