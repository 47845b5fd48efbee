// The classes that the `style` elements of one SVG file define. A long
// selector list is outside input that multiplies: each class costs a dozen
// bytes and a few slots here, whatever its rule holds, and no copy of its
// name.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ovr {

/// One class of `style` elements: where the kept sheets write its name, and
/// which of the reader's stored properties (merged over every rule that
/// names it) it takes.
struct TsvgCssClass {
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint32_t Params = 0;
  bool Decoded = false;  ///< the name is kept apart, its escapes decoded
};

/// Classes by name, letter case and all, as CSS matches them. Open
/// addressing under the process's random hash key: class names come from the
/// file, so they cannot be made to collide.
class TsvgCssClasses {
 public:
  /// Keeps a style sheet's text for the names of its classes, and returns
  /// it; the view holds until the next `Keep`.
  std::string_view Keep(std::string_view text);
  /// The class so named, or null.
  const TsvgCssClass* Find(std::string_view name) const noexcept;
  /// The class so named; a new one takes `params`, and `made` tells which.
  /// `name` views into the text that the last `Keep` returned, or is a name
  /// decoded from it, which a new class keeps a copy of (no longer than
  /// three halves of the text it was decoded from).
  TsvgCssClass& Add(std::string_view name, uint32_t params, bool& made);
  bool Empty() const noexcept { return FClasses.empty(); }
  void Clear() noexcept;

 private:
  std::string_view NameOf(const TsvgCssClass& entry) const noexcept {
    return std::string_view(entry.Decoded ? FDecoded : FText).substr(entry.Offset, entry.Size);
  }
  size_t Slot(std::string_view name) const noexcept;

  std::string FText;     ///< the kept sheets, one after another
  std::string FDecoded;  ///< the names that escapes made, one after another
  std::deque<TsvgCssClass> FClasses;
  /// Index + 1 into the classes, 0 for free; at most half full.
  std::vector<uint32_t> FSlots;
};

}  // namespace ovr
