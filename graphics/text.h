// Text placement (unit OVR.Text): how the canvas places text inside its
// rectangle.
#pragma once

#include <cstdint>

namespace ovr {

enum class TovHorizontalAlignment : uint8_t { Center = 0, Left = 1, Right = 2 };
enum class TovVerticalAlignment : uint8_t { Center = 0, Top = 1, Bottom = 2 };

}  // namespace ovr
