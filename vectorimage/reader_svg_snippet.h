// What each receiver of the SVG reader's broadcast keeps beside its
// commands for the reader's budgets (the output it will write), and the
// snippet: the receiver that records an element with an id for `use`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/object.h"
#include "vectorimage/vector_image.h"

namespace ovr {

/// a * b for counts and sizes that are not negative, INT64_MAX where the
/// product would pass it: a least text that large passes any bound.
inline int64_t CappedProduct(int64_t a, int64_t b) noexcept {
  if (a <= 0 || b <= 0) return 0;
  return a > INT64_MAX / b ? INT64_MAX : a * b;
}

/// a + b for values that are not negative, capped as above.
inline int64_t CappedSum(int64_t a, int64_t b) noexcept {
  return a > INT64_MAX - b ? INT64_MAX : a + b;
}

/// What the writer will make of the commands that one receiver of the
/// reader's broadcast holds (the document, or a snippet being recorded),
/// counted as the commands come, for the output bound.
struct TsvgOutputCost {
  /// The least text the commands write.
  int64_t Bytes = 0;
  /// A snippet's paths drawn while no fill (stroke) of its own was set: a
  /// copy paints them with the fill (stroke) of the place it is copied to.
  int64_t InheritedFillPaths = 0;
  int64_t InheritedStrokePaths = 0;
  /// The level of groups inside which the receiver's commands are: a paint
  /// set in a group at this level or above is not its own. The document's
  /// is -1: every paint is its own.
  int64_t Level = -1;
};

/// The commands that an element with an id emitted, for `use`.
class TovSnippet : public TovVectorDocument {
  OVR_CLASS(TovSnippet)
 public:
  explicit TovSnippet(std::string id) : ID(std::move(id)) {}
  std::string ID;
  /// Path and gradient bytes recorded so far, kept by the reader for its budget.
  int64_t DataBytes = 0;
  /// The command budget's items recorded so far (commands and transform
  /// steps): what a copy costs.
  int64_t Items = 0;
  /// What the recorded commands write, for the output bound.
  TsvgOutputCost Output;
  /// The product of the opacities around its element where it was read:
  /// every opacity its brushes set holds it, and a copy elsewhere trades it
  /// for the product there.
  float Alpha = 1;
  /// The "color" its element inherits where it was read, and whether its
  /// commands hold a colour taken from it (currentColor): a copy where
  /// another colour is inherited is read anew.
  std::string Color;
  bool ReadsColor = false;
  uint64_t ColorReadsBefore = 0;
  /// Whether an element it holds names its own "color": a currentColor
  /// that a use passes on paints that element in its own colour, which the
  /// use's paint does not write.
  bool SetsColor = false;
  uint64_t ColorSetsBefore = 0;
  /// The enclosing element's own "opacity" where its element was read, and
  /// whether its element's "opacity" is "inherit": a copy takes the use's.
  float ParentOpacity = 1;
  bool InheritsOpacity = false;
  /// While its element is being read: a use inside it names an ancestor.
  bool Recording = false;
  /// Its place among the snippets being recorded while it records (0: the
  /// outermost).
  size_t Depth = 0;
  /// An element being read when this one ended that this one's uses lead
  /// to, through uses skipped as circular: while it is being read a use of
  /// this one is circular too. The outermost such element, since the inner
  /// ones end first. Null: none. While recording, the outermost one found so
  /// far, handed on to the enclosing recorder when this one ends.
  TovSnippet* Guard = nullptr;
};

}  // namespace ovr
