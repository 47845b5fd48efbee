#include "foundation/types_color.h"

#include "foundation/format.h"

namespace ovr {

std::string TovAlphaColorHelper::ToHexString(TAlphaColor color, char prefix) {
  return Format("%s%.2x%.2x%.2x%.2x", prefix, (color >> 24) & 0xFF, (color >> 16) & 0xFF,
                (color >> 8) & 0xFF, color & 0xFF);
}

}  // namespace ovr
