// Colour helpers (unit OVR.Types.Color): channel access, luminance, grayscale,
// opacity and the hexadecimal text of a `TAlphaColor`.
#pragma once

#include <string>

#include "foundation/types.h"

namespace ovr {

class TovAlphaColorHelper {
 public:
  /// The prefix followed by alpha, red, green and blue as two upper-case hex digits each.
  static std::string ToHexString(TAlphaColor color, char prefix);
};

}  // namespace ovr
