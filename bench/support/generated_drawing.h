// Generated drawings for the benchmarks and the whole-process measurements:
// deterministic, with the mix of a real icon set or illustration (paths with
// packed path data, circles, rects, ellipses, lines, polylines, groups with
// transforms, fills and strokes, a few gradients and CSS classes), so that
// every stage of the road sees work of realistic shape at any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object.h"
#include "vectorimage/vector_image.h"

namespace kestrin::bench {

/// A small deterministic generator; the same seed gives the same drawing on
/// every platform (std::uniform_*_distribution is not portable).
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
  /// The next 64 bits.
  uint64_t Next();
  /// A whole number in [0, bound).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  /// A number in [low, high) rounded to `decimals` decimals.
  double Between(double low, double high, int decimals);

 private:
  uint64_t FState;
};

/// Path data as icon sets write it: absolute and relative commands, numbers
/// with up to two decimals, leading zeros and separators left out where the
/// grammar allows ("c-1.1 0-2 .9-2 2").
std::string MakePathData(TRandom& random, int commands);

/// An SVG document of exactly `shapes` drawing elements in a 200 by 200 view.
std::string MakeSvg(size_t shapes, uint64_t seed = 1);
/// `MakeSvg(shapes)`, made once per size and kept for the program's life, so
/// that repeated runs of a benchmark time the work, not the generator.
const std::string& CachedSvg(size_t shapes);

/// An SVG document of the same mix with at least `bytes` bytes.
std::string MakeSvgOfSize(size_t bytes, uint64_t seed = 1);

/// The document the SVG reader records for a drawing of the same mix, built
/// directly, so the writer can be measured apart from the reader.
ovr::Owned<ovr::TovVectorDocument> MakeDocument(size_t shapes, uint64_t seed = 1);

/// Number texts as SVG attributes and path data hold them.
std::vector<std::string> MakeNumberTexts(size_t count, uint64_t seed = 1);

/// Coordinates, opacities and angles as the writer formats them.
std::vector<float> MakeNumbers(size_t count, uint64_t seed = 1);

}  // namespace kestrin::bench
