// Controls: the order of the children as their presentations were told it,
// against which a new index is told.
#include <algorithm>
#include <vector>

#include "ui/controls.h"

namespace ovr {
namespace {

// From the back: children are added and freed at the end of the list.
std::vector<TovControl*>::iterator FindFromBack(std::vector<TovControl*>& list,
                                                const TovControl* control) {
  const auto found = std::find(list.rbegin(), list.rend(), control);
  return found == list.rend() ? list.end() : std::prev(found.base());
}

}  // namespace

size_t TovControl::HeldPlace(const TovControl& parent) const {
  const std::vector<TovControl*>& held = parent.FToldControls;
  // A control that names another parent now has no place in this list to
  // keep: it goes last.
  if (FParent != &parent) return held.size();
  const auto& siblings = parent.FControls;
  auto before = std::find(siblings.rbegin(), siblings.rend(), this);
  if (before == siblings.rend())
    before = siblings.rbegin();
  else
    ++before;
  for (; before != siblings.rend(); ++before) {
    // The sibling before it is usually the last one held.
    if (!held.empty() && held.back() == *before) return held.size();
    const auto found = std::find(held.rbegin(), held.rend(), *before);
    if (found != held.rend()) return static_cast<size_t>(held.rend() - found);
  }
  return 0;
}

void TovControl::TellParent(TovControl* parent) {
  if (Handle()) {
    if (FToldParent) {
      std::vector<TovControl*>& held = FToldParent->FToldControls;
      if (const auto found = FindFromBack(held, this); found != held.end()) held.erase(found);
      FToldParent = nullptr;
    }
    if (parent) {
      std::vector<TovControl*>& held = parent->FToldControls;
      held.insert(held.begin() + static_cast<ptrdiff_t>(HeldPlace(*parent)), this);
      FToldParent = parent;
    }
  }
  SendMessage(TovControlMessage::Parent, parent);
}

void TovControl::TellIndex(int32_t index) {
  int32_t told = index;
  if (Handle() && FToldParent) {
    std::vector<TovControl*>& held = FToldParent->FToldControls;
    const auto found = FindFromBack(held, this);
    if (found != held.end()) {
      const size_t was = static_cast<size_t>(found - held.begin());
      held.erase(found);
      // The place the caller's value names among what the presentation
      // holds, its own entry taken out first as in the list.
      size_t named = index < 0 ? 0 : static_cast<size_t>(index);
      if (named > was) --named;
      named = std::min(named, held.size());
      // Where no call-out changed the lists meanwhile, the value goes as
      // given; otherwise as the place after the sibling it now follows.
      const size_t place = HeldPlace(*FToldParent);
      if (named != place) told = static_cast<int32_t>(place >= was ? place + 1 : place);
      held.insert(held.begin() + static_cast<ptrdiff_t>(place), this);
    }
  }
  SendMessage(TovControlMessage::Index, told);
}

void TovControl::TellOrder() {
  // In step when the children held appear in the list's order.
  const auto inStep = [this] {
    auto held = FToldControls.begin();
    for (TovControl* child : FControls) {
      if (child->FToldParent != this) continue;
      while (held != FToldControls.end() && (*held)->FParent != this) ++held;
      if (held == FToldControls.end() || *held != child) return false;
      ++held;
    }
    return true;
  };
  if (inStep()) return;
  const TLivenessGuard alive(FLiveness);
  // Front to back, each after the sibling before it, which is in its place.
  // The presentations run user code, which may change the list or free
  // children: after a message, a child of the copy is read only while the
  // list still holds it (one still in its place needs no search).
  const std::vector<TovControl*> children = FControls;
  bool calledOut = false;
  for (size_t i = 0; i < children.size(); ++i) {
    TovControl* const child = children[i];
    if (calledOut && (i >= FControls.size() || FControls[i] != child) &&
        std::find(FControls.begin(), FControls.end(), child) == FControls.end())
      continue;
    if (child->FParent != this || child->FToldParent != this || !child->Handle()) continue;
    const auto found = FindFromBack(FToldControls, child);
    if (found == FToldControls.end()) continue;
    const size_t was = static_cast<size_t>(found - FToldControls.begin());
    FToldControls.erase(found);
    const size_t place = child->HeldPlace(*this);
    FToldControls.insert(FToldControls.begin() + static_cast<ptrdiff_t>(place), child);
    if (place == was) continue;
    // The presentation may run user code, which may change the lists: the
    // walk goes on over the children still here.
    child->SendMessage(TovControlMessage::Index,
                       static_cast<int32_t>(place > was ? place + 1 : place));
    if (!alive.Alive()) return;
    calledOut = true;
  }
}

void TovControl::ForgetToldOrder() noexcept {
  if (FToldParent) {
    std::vector<TovControl*>& held = FToldParent->FToldControls;
    if (const auto found = FindFromBack(held, this); found != held.end()) held.erase(found);
    FToldParent = nullptr;
  }
  for (TovControl* child : FToldControls)
    if (child->FToldParent == this) child->FToldParent = nullptr;
  FToldControls.clear();
}

}  // namespace ovr
