// The virtual keyboard's messages (unit OVR.VirtualKeyboard): the platform
// announces through the default message manager that the on-screen keyboard
// is about to move and that it has moved; forms receive them. Nothing in the
// system sends them.
#pragma once

#include <cstdint>

#include "foundation/geometry.h"
#include "ui/animations_types.h"

namespace ovr {

/// How the keyboard moves to its new frame.
struct TovVirtualKeyboardAnimationParams {
  /// Milliseconds.
  int32_t Duration = 0;
  TovAnimationCurveKind CurveKind = TovAnimationCurveKind::Linear;
};

/// The keyboard is about to move to the frame `Value`.
struct TovOnVirtualKeyboardBeginFrameChangingMessage {
  TRectF Value;
  TovVirtualKeyboardAnimationParams AnimationParams;
};

/// The keyboard now covers the frame `Value`.
struct TovOnVirtualKeyboardFrameChangedMessage {
  TRectF Value;
};

}  // namespace ovr
