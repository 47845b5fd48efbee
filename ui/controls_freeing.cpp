// Controls: freeing the children, in bounded stack at any depth.
#include <algorithm>
#include <deque>
#include <iterator>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"

namespace ovr {

namespace {

// Freeing a child runs its teardown, which frees its own children: nested,
// one frame group per level. Beyond this many nested frees a child is put on
// the pending list instead, which the innermost free below the limit works
// off once it has returned, so that a chain of any depth is freed in bounded
// stack. Trees within the limit are freed exactly as nested frees would.
constexpr int kNestedFreesLimit = 64;
int gNestedFrees = 0;
/// Detached children waiting to be freed, the next one last; not owned. A
/// pending control freed by anyone else empties its slot as it goes.
std::vector<TovControl*> gPendingFrees;

}  // namespace

void TovControl::PendFree() noexcept {
  gPendingFrees.push_back(this);
  FPendingSlot = gPendingFrees.size();
}

void TovControl::ForgetPendingFree() noexcept {
  if (FPendingSlot == 0) return;
  if (FPendingSlot <= gPendingFrees.size() && gPendingFrees[FPendingSlot - 1] == this)
    gPendingFrees[FPendingSlot - 1] = nullptr;
  FPendingSlot = 0;
}

void TovControl::FreePendingControls() noexcept {
  while (!gPendingFrees.empty() && gNestedFrees < kNestedFreesLimit) {
    TovControl* const control = gPendingFrees.back();
    gPendingFrees.pop_back();
    if (!control) continue;
    control->FPendingSlot = 0;
    ++gNestedFrees;
    Free(control);
    --gNestedFrees;
  }
}

void TovControl::DeleteControls() noexcept {
  // Most controls are leaves: they make no list of guards.
  if (FControls.empty()) return;
  // User code run by a child's leaving or freeing may free this control.
  const TLivenessGuard alive(FLiveness);
  const bool pend = gNestedFrees >= kNestedFreesLimit;
  const size_t firstPending = gPendingFrees.size();
  // That code may also free children (a child frees those it owns), move
  // them or add new ones anywhere in the list: the walk frees the children
  // the list held when it began, last first, each while it lives and is
  // still in the list. One added meanwhile stays; a deque keeps each guard
  // where it was made, and the guards go innermost first.
  struct TChild {
    explicit TChild(TovControl& control) : Control(&control), Alive(control.FLiveness) {}
    TovControl* Control;
    TLivenessGuard Alive;
  };
  struct TChildren : std::deque<TChild> {
    ~TChildren() {
      while (!empty()) pop_back();
    }
  } children;
  for (TovControl* child : FControls) children.emplace_back(*child);
  for (size_t next = children.size(); next-- > 0;) {
    if (!children[next].Alive.Alive()) continue;
    TovControl* const child = children[next].Control;
    // From the end: the child is usually the last one left.
    const auto found = std::find(FControls.rbegin(), FControls.rend(), child);
    if (found == FControls.rend()) continue;
    FControls.erase(std::next(found).base());
    // The child is out of the list already: its leaving need not search for it.
    FDeletedChild = child;
    // Its leaving runs user code, which may free it.
    const TLivenessGuard childAlive(child->FLiveness);
    try {
      child->SetParent(nullptr);
    } catch (...) {
      HandleApplicationException(alive.Alive() ? this : nullptr);
    }
    if (!alive.Alive()) {
      if (childAlive.Alive()) Free(child);
      break;
    }
    FDeletedChild = nullptr;
    if (!childAlive.Alive()) continue;
    if (pend) {
      child->PendFree();
      continue;
    }
    ++gNestedFrees;
    Free(child);
    --gNestedFrees;
    FreePendingControls();
    if (!alive.Alive()) break;
  }
  // The pending list is worked off from its end: the children just put there
  // are turned round, so that the last child still goes first.
  if (pend && firstPending <= gPendingFrees.size()) {
    std::reverse(gPendingFrees.begin() + static_cast<ptrdiff_t>(firstPending), gPendingFrees.end());
    for (size_t slot = firstPending; slot < gPendingFrees.size(); ++slot)
      if (TovControl* control = gPendingFrees[slot]) control->FPendingSlot = slot + 1;
  }
}

}  // namespace ovr
