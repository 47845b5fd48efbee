// The SVG colour-name table (unit SVG.Colors): colour keywords to the
// "#AARRGGBB" texts that a VectorDrawable understands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ovr {

class TsvgColors {
 public:
  /// Looks `name` up with ASCII letters lower-cased (no trimming); on a hit sets
  /// `color` to "#AARRGGBB" and returns true, else leaves `color` empty.
  static bool TryGetValue(std::string_view name, std::string& color);
  /// Number of entries: the 147 SVG 1.1 keywords and "none".
  static size_t Count() noexcept;
};

}  // namespace ovr
