/*
 * Stores each class name once, as an offset into the kept sheet text or into a separate store of
 * decoded names, and maps names to classes with a linear-probing slot table. Add grows the slots,
 * probes, then records a new class; Find probes the same way; Clear releases all memory.
 */
#include "vectorimage/svg_css_classes.h"

#include <functional>

#include "foundation/seeded_hash.h"

namespace ovr {

std::string_view TsvgCssClasses::Keep(std::string_view text) {
  const size_t start = FText.size();
  FText.append(text);
  return std::string_view(FText).substr(start);
}

// The slot count is a power of two, so masking wraps the probe; as the table stays at most half
// full, a free slot always ends the loop.
size_t TsvgCssClasses::Slot(std::string_view name) const noexcept {
  const size_t mask = FSlots.size() - 1;
  size_t slot = static_cast<size_t>(SeededHash(name)) & mask;
  while (FSlots[slot] != 0 && NameOf(FClasses[FSlots[slot] - 1]) != name) slot = (slot + 1) & mask;
  return slot;
}

const TsvgCssClass* TsvgCssClasses::Find(std::string_view name) const noexcept {
  if (FSlots.empty()) return nullptr;
  const uint32_t index = FSlots[Slot(name)];
  return index ? &FClasses[index - 1] : nullptr;
}

TsvgCssClass& TsvgCssClasses::Add(std::string_view name, uint32_t params, bool& made) {
  // Grows before inserting: the ninth class finds 16 slots, 2 * 9 > 16, so 32 slots are made and
  // every class is placed anew.
  if (2 * (FClasses.size() + 1) > FSlots.size()) {
    std::vector<uint32_t> slots(FSlots.empty() ? 16 : 2 * FSlots.size(), 0);
    FSlots.swap(slots);
    for (uint32_t index = 1; index <= FClasses.size(); ++index)
      FSlots[Slot(NameOf(FClasses[index - 1]))] = index;
  }
  const size_t slot = Slot(name);
  made = FSlots[slot] == 0;
  if (!made) return FClasses[FSlots[slot] - 1];
  // Texts are below 2 GiB: offsets and sizes fit.
  const std::less<const char*> before;
  // std::less orders even unrelated pointers, telling whether the name lies inside FText; if so it
  // is stored by offset, else copied to FDecoded.
  const bool kept = !before(name.data(), FText.data()) &&
                    !before(FText.data() + FText.size(), name.data() + name.size());
  if (kept) {
    FClasses.push_back({static_cast<uint32_t>(name.data() - FText.data()),
                        static_cast<uint32_t>(name.size()), params, false});
  } else {
    FClasses.push_back(
        {static_cast<uint32_t>(FDecoded.size()), static_cast<uint32_t>(name.size()), params, true});
    FDecoded.append(name);
  }
  FSlots[slot] = static_cast<uint32_t>(FClasses.size());
  return FClasses.back();
}

void TsvgCssClasses::Clear() noexcept {
  std::string().swap(FText);
  std::string().swap(FDecoded);
  std::deque<TsvgCssClass>().swap(FClasses);
  std::vector<uint32_t>().swap(FSlots);
}

}  // namespace ovr
