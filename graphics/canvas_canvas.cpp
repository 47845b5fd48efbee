#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/numbers.h"
#include "graphics/canvas.h"

namespace ovr {

namespace {

int32_t RoundToInt32(long double value) noexcept {
  const int64_t rounded = RoundHalfEven(value);
  return static_cast<int32_t>(std::clamp<int64_t>(rounded, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

TovCanvas::TovCanvas() : FPaintState(Make<TovStateValue>()) {
  // Bound to the virtual operations, so the implementation's overrides run.
  FPaintState->SetOnBeginUpdate(
      TovStateValue::TovUpdateEvent::Bind<&TovCanvas::DoBeginPaint>(this));
  FPaintState->SetOnEndUpdate(TovStateValue::TovUpdateEvent::Bind<&TovCanvas::DoEndPaint>(this));
}

TovCanvas::~TovCanvas() = default;

int32_t TovCanvas::PhysicalWidth() const {
  return RoundToInt32(static_cast<long double>(Width()) * DefaultScale());
}

int32_t TovCanvas::PhysicalHeight() const {
  return RoundToInt32(static_cast<long double>(Height()) * DefaultScale());
}

void TovCanvas::SetMatrix(const TMatrix& value) {
  FMatrix = value;
  DoMatrixChanged(FMatrix);
}

void TovCanvas::BeginPaint() {
  FPaintState->BeginUpdate();
}

void TovCanvas::EndPaint() {
  FPaintState->EndUpdate();
}

}  // namespace ovr
