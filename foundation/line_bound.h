// A bound on the lines that one run writes where its input can make a line
// per element (an SVG reader's messages, an assets configuration's failed
// items): the input's size would otherwise set the size of the log. The
// first lines pass, the one after them is replaced by a line that says no
// more pass, and the rest are dropped. What hears every line (a handler)
// is told apart from what keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovr {

/// The lines a reader of outside input writes as they are in one run.
inline constexpr size_t kLinesWrittenPerRun = 10000;

/// What becomes of the next line of a run.
enum class TLineFate : uint8_t {
  Write,      ///< within the bound: written as it is
  WriteLast,  ///< the first beyond it: the line that says no more are written instead
  Drop        ///< beyond it: not written
};

/// Counts the lines of one run against its bound.
class TLineBound {
 public:
  explicit constexpr TLineBound(size_t limit) noexcept : FLimit(limit) {}

  /// The fate of the next line, which is counted.
  TLineFate Next() noexcept {
    if (FCount < FLimit) {
      ++FCount;
      return TLineFate::Write;
    }
    if (FCount == FLimit) {
      ++FCount;
      return TLineFate::WriteLast;
    }
    return TLineFate::Drop;
  }
  /// A new run: no line counted.
  void Reset() noexcept { FCount = 0; }
  /// How many lines are written as they are.
  size_t Limit() const noexcept { return FLimit; }
  /// For the text of the last line: the bound as the formatter's integer.
  int64_t LimitForText() const noexcept { return static_cast<int64_t>(FLimit); }

 private:
  size_t FLimit;
  size_t FCount = 0;
};

}  // namespace ovr
