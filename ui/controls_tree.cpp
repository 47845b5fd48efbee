// Controls: construction and teardown, the tree of children, the form link
// and the realign bracket.
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "ui/animations.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/flex_manager.h"

namespace ovr {

constinit const TClassInfo TovControl::StaticClassInfo =
    DescribeClass<TovControl, TComponent>("OVR.Controls");

TovControl::TovControl(TComponent* owner) noexcept : TComponent(owner) {}

namespace {

// The controls standing outside their parent's list while its removal pass
// runs user code, innermost last; a freed one leaves an empty slot. They and
// their subtrees still link to their form, which that code may free.
std::vector<TovControl*> gLeaving;

// Counts every control's moves: see `TreeMoves`.
uint64_t gTreeMoves = 0;

// Keeps a control on that list for the length of a scope.
class TLeaving {
 public:
  explicit TLeaving(TovControl* control) { gLeaving.push_back(control); }
  ~TLeaving() { gLeaving.pop_back(); }
  TLeaving(const TLeaving&) = delete;
  TLeaving& operator=(const TLeaving&) = delete;
};

}  // namespace

TovControl::~TovControl() {
  ForgetPendingFree();
  ForgetToldOrder();
  LinkForm(nullptr);
  ForgetFormLinks();
  std::replace(gLeaving.begin(), gLeaving.end(), this, static_cast<TovControl*>(nullptr));
}

void TovControl::LinkForm(TovControl* form) {
  if (FForm == form) return;
  if (FForm) FForm->FFormLinks.erase(this);
  FForm = nullptr;
  if (form) form->FFormLinks.insert(this);
  FForm = form;
}

void TovControl::ForgetFormLinks() noexcept {
  for (TovControl* control : FFormLinks)
    if (control->FForm == this) control->FForm = nullptr;
  FFormLinks.clear();
}

void TovControl::Construct() {
  TComponent::Construct();
  FObservers = Make<TovObservable<TovNotificationType>>(this);
  FIsCreating = true;
  FHandle = TovNativeControlFactory::CreatePresentation(GetPresentationClassName(), this);
  FRealignState = TovStateValue::CreateWithEvent(
      TovStateValue::TovUpdateEvent::Bind<&TovControl::RealignStateEnded>(this));
  FRealignState->BeginUpdate();
  FAnimationManager = Make<TovAnimationManager>(this);
  FPositionMode = TovPositionMode::Absolute;
  FPosition = Make<TovPosition>(this, TNotifyEvent::Bind<&TovControl::PositionChanged>(this));
  FRelativePosition = Make<TovRelativePosition>(
      this, TNotifyEvent::Bind<&TovControl::RelativePositionChanged>(this));
  FSize = Make<TovSize>(this, TNotifyEvent::Bind<&TovControl::SizeChanged>(this));
  FSize->SetSizeF(GetDefaultSize());
  FAutosize = {};
  FConstraints =
      Make<TovConstraints>(this, TNotifyEvent::Bind<&TovControl::LayoutSettingChanged>(this));
  FMargins = Make<TovMargins>(this, TNotifyEvent::Bind<&TovControl::LayoutSettingChanged>(this));
  FAlignWithMargins = true;
  FAlignment =
      Make<TovControlAlignment>(this, TNotifyEvent::Bind<&TovControl::LayoutSettingChanged>(this));
  FBackgroundLink = Make<TovAssetLink>(
      TovAssetLink::TovAssetLinkChangedEvent::Bind<&TovControl::BackgroundChanged>(this));
  FlexManager().AddControl(this);
  FInFlexManager = true;
  FStyleLink = Make<TovAssetStyleLink>(
      TovAssetLink::TovAssetLinkChangedEvent::Bind<&TovControl::StyleChanged>(this));
  FThemeSubscription = TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
      [this](TObject*, const TovThemeChangedMessage& message) { ThemeChanged(message); });
}

namespace {

// What user code raises in a teardown cannot leave it: it goes to the
// application's handling, and the teardown takes its next step.
template <class TStep>
void HandledStep(TObject* sender, TStep&& step) noexcept {
  try {
    step();
  } catch (...) {
    HandleApplicationException(sender);
  }
}

}  // namespace

void TovControl::AbortConstruction() noexcept {
  // The children a construction hung under the control (a form's resource
  // makes them) go while the control is whole: they leave their parent
  // through its virtual operations. As in a teardown, the control is marked
  // as destroying first, so that it hears nothing of them.
  Destroying();
  // Those that took note of the control while it was made (a form manager
  // that stacked a form shown then) forget it, as they would a freed one.
  HandledStep(this, [&] {
    if (FObservers) FObservers->Notify(this, TovNotificationType::Destroying);
  });
  // User code run by the construction may have hung the control under a
  // parent: it leaves it as a freed control does, or that parent's list
  // would name freed memory.
  HandledStep(this, [&] { SetParent(nullptr); });
  DeleteControls();
  // Only the registrations outlive the members: the members go with the object.
  FThemeSubscription.Unsubscribe();
  if (std::exchange(FInFlexManager, false))
    if (TovFlexManager* manager = ExistingFlexManager()) manager->RemoveControl(this);
  TComponent::AbortConstruction();
}

void TovControl::AfterConstruction() {
  // The owner's components hear of the insertion, and may free this control.
  TLivenessGuard alive(FLiveness);
  TComponent::AfterConstruction();
  if (!alive.Alive()) return;
  FIsCreating = false;
  EndUpdate();
  if (!alive.Alive() || IsLoading()) return;
  FlexManager().ApplyControlSettings(this, false);
  if (!alive.Alive()) return;
  SendMessage(TovControlMessage::Inited);
  if (alive.Alive()) FIsInited = true;
}

void TovControl::BeforeDestruction() noexcept {
  // Observers and handlers run user code; what they raise cannot leave a
  // destruction, so it goes to the application's handling.
  HandledStep(this, [&] {
    if (FObservers) FObservers->Notify(this, TovNotificationType::Destroying);
  });
  HandledStep(this, [&] { DoDestroy(); });
  HandledStep(this, [&] { SetParent(nullptr); });
  TComponent::BeforeDestruction();
}

void TovControl::Teardown() noexcept {
  // Animations stop while every member they may touch is still there: the
  // manager's own, then those held elsewhere.
  FAnimationManager.reset();
  TovAnimation::ControlGoing(this);
  FThemeSubscription.Unsubscribe();
  DeleteControls();
  if (std::exchange(FInFlexManager, false))
    if (TovFlexManager* manager = ExistingFlexManager()) manager->RemoveControl(this);
  ForgetFormLinks();
  LinkForm(nullptr);
  TComponent::Teardown();
}

void TovControl::Loaded() {
  TComponent::Loaded();
  TLivenessGuard alive(FLiveness);
  FlexManager().ApplyControlSettings(this, false);
  if (!alive.Alive()) return;
  FlexManager().AsyncRecalculateLayout(this);
  SendMessage(TovControlMessage::Inited);
  if (alive.Alive()) FIsInited = true;
}

// State

bool TovControl::IsLoading() const noexcept {
  if (ComponentState().Contains(TComponentStateFlag::Loading)) return true;
  const TComponent* owner = OwnerOrJoining();
  return owner && owner->ComponentState().Contains(TComponentStateFlag::Loading);
}

bool TovControl::IsDestroying() const noexcept {
  return ComponentState().Contains(TComponentStateFlag::Destroying);
}

bool TovControl::IsUpdating() const noexcept {
  return FRealignState && FRealignState->IsUpdating();
}

bool TovControl::CanRealign() const {
  return !IsDestroying() && !FIsCreating && !IsLoading() && !IsUpdating() && FVisible;
}

uint64_t TovControl::TreeMoves() noexcept {
  return gTreeMoves;
}

bool TovControl::IsChild(const TovControl* child) const noexcept {
  if (!child) return false;
  for (const TovControl* parent = child->FParent; parent; parent = parent->FParent)
    if (parent == this) return true;
  return false;
}

// Tree

void TovControl::SetParent(TovControl* parent) {
  // Counted before anything else: a move whose old parent's pass runs user
  // code learns that this code asked for the control, even to stay out.
  ++FParentRequests;
  if (parent == FParent) return;
  // A cycle would make every walk up or down the tree endless. A control
  // without children is nobody's ancestor: the walk to the root is spared for
  // it, so that a chain grows in linear time.
  if (parent && (parent == this || (!FControls.empty() && IsChild(parent))))
    throw EovException(Format(SControlParentCycle, ToString(), parent->ToString()));
  // A link made while either side is torn down would outlive it: the parent's
  // walk over its children has passed, or the control is about to go.
  if (parent && (IsTearingDown() || parent->IsTearingDown()))
    throw EovException(Format(SControlDestroying, (IsTearingDown() ? this : parent)->ToString()));
  const uint32_t placement = ++FPlacements;
  ++gTreeMoves;
  TLivenessGuard alive(FLiveness);
  TovControl* const oldParent = FParent;
  std::optional<TLivenessGuard> oldAlive, newAlive;
  if (oldParent) oldAlive.emplace(oldParent->FLiveness);
  if (parent) newAlive.emplace(parent->FLiveness);
  if (oldParent) {
    // Detached before the old parent's pass, so that the siblings take the
    // space the control leaves behind; its new place comes afterwards.
    FlexManager().RemoveFromParent(this);
    // A pass of the old parent runs user code. The control is out of the
    // old parent's list, so it names no parent meanwhile: that code may free
    // the old parent or move the control without leaving it half linked.
    FParent = nullptr;
    const uint32_t requests = FParentRequests;
    {
      const TLeaving leaving(this);
      oldParent->DoRemoveControl(this);
    }
    if (!alive.Alive()) return;
    if (FParent) {
      // A handler moved the control; the old parent still hears it left.
      if (FParent != oldParent && oldAlive->Alive() && !oldParent->IsDestroying())
        oldParent->Notify(this, TovNotificationType::ChildRemoved);
      return;
    }
    // A handler that asked for the control meanwhile has the last word: a
    // request to stay out of the tree makes this move a removal.
    if (requests != FParentRequests) parent = nullptr;
    // Outside the tree the control was nobody's descendant: the handlers may
    // have hung the new parent below it, and the move would close a cycle.
    if (parent && (!newAlive->Alive() || parent->IsTearingDown() || IsChild(parent))) {
      parent = nullptr;
      FlexManager().RemoveFromParent(this);
    }
  }
  FParent = parent;
  if (parent) {
    parent->DoInsertControl(this, parent->ControlsCount());
    // The hook is the parent's own code: it may free the control or the
    // parent, or move the control on, which then told everything itself.
    if (!alive.Alive()) return;
    if (!newAlive->Alive() || FParent != parent) {
      // A parent freed without having taken the control in left it no way out.
      // By the count of moves too: a new control made where the freed
      // parent lived, which a handler moved this one into, has its address.
      if (FParent == parent && placement == FPlacements) LostParent();
      // A control moved back into the old parent did not leave it.
      if (alive.Alive() && oldParent && FParent != oldParent && oldAlive->Alive() &&
          !oldParent->IsDestroying())
        oldParent->Notify(this, TovNotificationType::ChildRemoved);
      return;
    }
  }
  TellPlaced(oldParent, oldAlive ? &*oldAlive : nullptr, parent, newAlive ? &*newAlive : nullptr);
}

void TovControl::TellPlaced(TovControl* oldParent, const TLivenessGuard* oldAlive,
                            TovControl* parent, const TLivenessGuard* newAlive) {
  TLivenessGuard alive(FLiveness);
  const auto tellLeft = [&] {
    if (oldParent && oldAlive->Alive() && !oldParent->IsDestroying())
      oldParent->Notify(this, TovNotificationType::ChildRemoved);
  };
  // Every step runs user code, which may move the control on: that newer
  // move told the presentation, the form links and its parents itself, and
  // this one's later steps would be older news after it. The old parent
  // still hears that the control left, unless the control is back in it.
  const auto movedOn = [&] {
    if (!alive.Alive()) return true;
    if (FParent == parent) return false;
    if (FParent != oldParent) tellLeft();
    return true;
  };
  TellParent(parent);
  if (movedOn()) return;
  TovControl* form = nullptr;
  if (FParent) form = Supports<IOVRForm>(FParent) ? FParent : FParent->FForm;
  SetForm(form);
  if (movedOn()) return;
  DoParentChanged();
  if (movedOn()) return;
  tellLeft();
  if (!alive.Alive() || FParent != parent) return;
  if (parent && newAlive->Alive() && !parent->IsDestroying())
    parent->Notify(this, TovNotificationType::ChildInserted);
  if (!alive.Alive() || FParent != parent) return;
  if (CanRealign()) FlexManager().ApplyControlSettings(this, false);
  if (!alive.Alive() || FParent != parent) return;
  FlexManager().SynchronizeTreeFor(this, CanRealign());
}

void TovControl::LostParent() {
  // The parent was freed by user code while this control stood outside its
  // list: the control becomes a root of its own. Its presentation may still
  // sit in the parent it had before the move, which is told it left.
  FParent = nullptr;
  TLivenessGuard alive(FLiveness);
  if (FToldParent) {
    TellParent(nullptr);
    if (!alive.Alive()) return;
  }
  SetForm(nullptr);
  if (alive.Alive()) FlexManager().SynchronizeTreeFor(this, false);
}

int32_t TovControl::Index() const noexcept {
  if (!FParent) return 0;
  // From the end: a control just added, whose node is hung by its index, is last.
  const auto& siblings = FParent->FControls;
  const auto found = std::find(siblings.rbegin(), siblings.rend(), this);
  return found == siblings.rend() ? 0 : static_cast<int32_t>(siblings.rend() - found - 1);
}

void TovControl::SetIndex(int32_t index) {
  TovControl* const parent = FParent;
  if (!parent) return;
  // A control outside its parent's list is leaving it: putting it back would
  // leave it in a list that no longer expects it.
  const auto& siblings = parent->FControls;
  if (std::find(siblings.rbegin(), siblings.rend(), this) == siblings.rend()) return;
  if (IsTearingDown() || parent->IsTearingDown())
    throw EovException(Format(SControlDestroying, (IsTearingDown() ? this : parent)->ToString()));
  const int32_t current = Index();
  if (index == current) return;
  // The own entry goes first, so a later insertion point moves down by one.
  const int32_t target = index > current ? index - 1 : index;
  const uint32_t placement = ++FPlacements;
  ++gTreeMoves;
  TLivenessGuard alive(FLiveness);
  TLivenessGuard parentAlive(parent->FLiveness);
  BeginUpdate();
  try {
    [&] {
      // Out of the list while the parent's pass runs user code, as when
      // leaving: that code finds the control without a parent.
      FParent = nullptr;
      const uint32_t requests = FParentRequests;
      {
        const TLeaving leaving(this);
        parent->DoRemoveControl(this);
      }
      if (!alive.Alive()) return;
      if (FParent) {
        // A handler moved the control; the parent still hears it left.
        if (FParent != parent && parentAlive.Alive() && !parent->IsDestroying())
          parent->Notify(this, TovNotificationType::ChildRemoved);
        return;
      }
      // A handler that asked meanwhile for the control to stay out of the
      // tree has the last word: the move ends as that removal.
      if (requests != FParentRequests)
        return TellPlaced(parentAlive.Alive() ? parent : nullptr, &parentAlive, nullptr, nullptr);
      if (!parentAlive.Alive()) return LostParent();
      // The handlers hung the parent below the control, or began to free it:
      // the control stays out, and its presentation and the parent hear it.
      if (parent->IsTearingDown() || IsChild(parent))
        return TellPlaced(parent, &parentAlive, nullptr, nullptr);
      FParent = parent;
      parent->DoInsertControl(this, target);
      // The hook may free either side or move the control on.
      if (!alive.Alive()) return;
      if (!parentAlive.Alive())
        return FParent == parent && placement == FPlacements ? LostParent() : void();
      if (FParent != parent) return;
      // User code run while the control stood outside the list may have
      // linked the parent to another form, which the parent's walk could
      // not pass on to it.
      if (TovControl* const form = Supports<IOVRForm>(parent) ? parent : parent->FForm;
          form != FForm) {
        SetForm(form);
        if (!alive.Alive() || FParent != parent) return;
      }
      // That code found a form without a parent, which may have shown itself
      // as a form of its own then: back in the list, it hears of its parent
      // as a form given one does, and leaves the form stack.
      if (Supports<IOVRForm>(this)) {
        DoParentChanged();
        if (!alive.Alive() || FParent != parent) return;
      }
      FlexManager().SynchronizeTreeFor(this, true);
      if (!alive.Alive()) return;
      // A move asked for meanwhile told the presentation its own place, after
      // this one was taken: the older index would overwrite it.
      if (placement == FPlacements && FParent == parent) TellIndex(index);
      if (!alive.Alive() || !parentAlive.Alive() || parent->IsDestroying()) return;
      parent->Notify(this, TovNotificationType::ChildIndexChanged);
    }();
  } catch (...) {
    if (alive.Alive()) EndUpdate();
    throw;
  }
  if (parentAlive.Alive()) parent->TellOrder();
  if (alive.Alive()) EndUpdate();
}

void TovControl::AddControl(TovControl* child) {
  if (child) child->SetParent(this);
}

void TovControl::InsertControl(TovControl* child) {
  AddControl(child);
}

void TovControl::InsertControl(TovControl* child, int32_t index) {
  if (!child) return;
  TLivenessGuard alive(FLiveness);
  TLivenessGuard childAlive(child->FLiveness);
  // The insertion runs user code (hooks, observers), which may hand the
  // child on or place it itself: that newer request keeps. The index is
  // this list's, and applies only while the child is in it and no move came
  // after the insertion's own.
  const uint32_t placements = child->FPlacements;
  AddControl(child);
  if (!alive.Alive() || !childAlive.Alive() || child->FParent != this) return;
  if (child->FPlacements - placements > 1) return;
  child->SetIndex(index);
}

void TovControl::RemoveControl(TovControl* child) {
  if (child) child->SetParent(nullptr);
}

void TovControl::BringToFront() {
  SetIndex(FParent ? FParent->ControlsCount() : 0);
}

void TovControl::SendToBack() {
  SetIndex(0);
}

TovControl* TovControl::RootForm() const noexcept {
  TovControl* form = FForm;
  // A form's own form link points to the form around it.
  while (form && form->FForm) form = form->FForm;
  return form;
}

void TovControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TComponent::GetChildren(proc, root);
  // The callback may free or move children, or this control: a child of
  // the copy is handed on only while the list still holds it (one still in
  // its place needs no search).
  const TLivenessGuard alive(FLiveness);
  const std::vector<TovControl*> children = FControls;
  for (size_t i = 0; i < children.size() && alive.Alive(); ++i) {
    TovControl* const child = children[i];
    if ((i >= FControls.size() || FControls[i] != child) &&
        std::find(FControls.begin(), FControls.end(), child) == FControls.end())
      continue;
    if (child->FStored) proc(child);
  }
  for (int32_t i = 0; alive.Alive() && i < ComponentCount(); ++i) {
    TComponent* component = Components(i);
    if (!dynamic_cast<TovControl*>(component) && !component->HasParent()) proc(component);
  }
}

void TovControl::SetParentComponent(TComponent* parent) {
  SetParent(dynamic_cast<TovControl*>(parent));
}

IOVRFlexControl* TovControl::FlexChild(int32_t index) const {
  if (index < 0 || index >= ControlsCount()) rtl::RaiseListIndexError(index);
  return FControls[static_cast<size_t>(index)];
}

void TovControl::FlexChildBoundsChanged(IOVRFlexControl* child) {
  DoChildBoundsChanged(child ? dynamic_cast<TovControl*>(&child->FlexObject()) : nullptr);
}

void TovControl::DoRemoveControl(TovControl* child) {
  // The child `DeleteControls` took out already: the first removal it asks
  // for is done; any later one (user code putting it back) searches again.
  if (child == FDeletedChild) {
    FDeletedChild = nullptr;
    return;
  }
  // From the end: trees are freed and children moved from the last one back.
  const auto found = std::find(FControls.rbegin(), FControls.rend(), child);
  if (found == FControls.rend()) return;
  const bool relative = child->FPositionMode == TovPositionMode::Relative;
  FControls.erase(std::next(found).base());
  if (relative && CanRealign()) FlexManager().RecalculateLayoutAfterChange(this);
}

void TovControl::DoInsertControl(TovControl* child, int32_t index) {
  index = std::clamp(index, 0, ControlsCount());
  FControls.insert(FControls.begin() + index, child);
}

// Form link

void TovControl::SetForm(TovControl* form) {
  // Depth first over an explicit stack, so that a subtree of any depth is
  // linked: each control takes the link and the theme, then its children do,
  // then it hears of the change. Every step runs user code; a control that
  // went, or that a nested change linked elsewhere meanwhile, ends its part.
  struct TFrame {
    explicit TFrame(TovControl& control) : Control(&control), Alive(control.FLiveness) {}
    TovControl* Control;
    TLivenessGuard Alive;
    std::vector<TovControl*> Children;
    size_t Next = 0;
  };
  TovThemeName theme;
  if (auto* themed = Supports<IOVRThemeSupported>(form)) theme = themed->GetThemeName();
  // User code may free the form itself while the walk links to it: then the
  // walk ends (the form's going let go of what it had linked).
  std::optional<TLivenessGuard> formAlive;
  if (form) formAlive.emplace(form->FLiveness);
  const auto formGone = [&formAlive] { return formAlive && !formAlive->Alive(); };
  std::vector<std::unique_ptr<TFrame>> stack;
  const auto enter = [&](TovControl& control) {
    control.LinkForm(form);
    auto frame = std::make_unique<TFrame>(control);
    control.UpdateTheme(theme);
    if (!frame->Alive.Alive()) return;
    // A nested form keeps its own children's link.
    if (!Supports<IOVRForm>(&control)) frame->Children = control.FControls;
    stack.push_back(std::move(frame));
  };
  enter(*this);
  while (!stack.empty() && !formGone()) {
    TFrame& top = *stack.back();
    TovControl* const control = top.Control;
    if (!top.Alive.Alive() || control->FForm != form) {
      stack.pop_back();
      continue;
    }
    if (top.Next < top.Children.size()) {
      // A child that user code took out meanwhile is skipped; one still in
      // its place needs no search.
      const size_t i = top.Next++;
      TovControl* const child = top.Children[i];
      const auto& children = control->FControls;
      if ((i >= children.size() || children[i] != child) &&
          std::find(children.begin(), children.end(), child) == children.end())
        continue;
      // A child that links to the form already has its subtree linked too:
      // freeing a tree, each level going to no form, would otherwise walk
      // every subtree again.
      if (child->FForm != form) enter(*child);
      continue;
    }
    stack.pop_back();
    control->DoFormChanged();
  }
  // A form freed meanwhile has let go of every control that named it; the
  // frames left go innermost first, as their guards joined.
  while (!stack.empty()) stack.pop_back();
}

// Realign bracket

void TovControl::BeginUpdate() {
  if (FRealignState) FRealignState->BeginUpdate();
}

void TovControl::EndUpdate() {
  if (FRealignState) FRealignState->EndUpdate();
}

void TovControl::RealignStateEnded() {
  Realign();
}

void TovControl::Realign() {
  if (!CanRealign()) return;
  TLivenessGuard alive(FLiveness);
  FlexManager().ApplyControlSettings(this, false);
  // The presentation's answers ran user code, which may have opened a
  // bracket or hidden the control. Inside a bracket, the control's or one
  // above it, the bracket's end lays the tree out instead.
  if (alive.Alive() && CanRealign()) FlexManager().RecalculateLayoutAfterChange(this);
}

void TovControl::RequestRealign() {
  if (CanRealign()) FlexManager().ApplyControlSettings(this, true);
}

}  // namespace ovr
