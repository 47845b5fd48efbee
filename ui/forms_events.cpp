// Forms: their settings, the platform's messages and key events, what the
// form manager asks of them, and the design-time hook.

#include <algorithm>
#include <cstddef>

#include "foundation/asserts.h"
#include "foundation/format.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "foundation/screen.h"
#include "ui/forms.h"

namespace ovr {

// --- Settings --------------------------------------------------------------------

TovControlLayoutDirection TovCustomForm::LayoutDirection() const noexcept {
  return Alignment()->Direction();
}

void TovCustomForm::SetLayoutDirection(TovControlLayoutDirection value) {
  Alignment()->SetDirection(value);
}

void TovCustomForm::SetFullScreen(bool value) {
  if (value == FFullScreen) return;
  const TLivenessGuard alive(FLiveness);
  if ((!FFullScreen && !FLeavingFullScreen) ||
      ComponentState().Contains(TComponentStateFlag::Designing)) {
    // The bounds query runs user code, which may free the form or settle its
    // full screen itself: that newer request stands.
    const TRectF frame = Bounds();
    if (!alive.Alive() || value == FFullScreen) return;
    FSavedFrame = frame;
  }
  FFullScreen = value;
  const uint32_t bounds = BoundsRequests();
  const bool leaving = !value;
  if (leaving) FLeavingFullScreen = true;
  try {
    SendMessage(TovControlMessage::FullScreen, value);
  } catch (...) {
    if (alive.Alive() && leaving) FLeavingFullScreen = false;
    throw;
  }
  if (!alive.Alive()) return;
  if (leaving) FLeavingFullScreen = false;
  // The presentation's code may have set bounds of its own, or taken the
  // form back to full screen: the newer request keeps its frame.
  if (leaving && !FFullScreen && !HasParent() && BoundsRequests() == bounds) SetBounds(FSavedFrame);
}

void TovCustomForm::SetSystemStatusBar(TovSystemStatusBar* value) {
  FSystemStatusBar->Assign(value);
}

void TovCustomForm::SetToolbar(IOVRToolBar* value) {
  if (value == FToolBar) return;
  // A link to or from what is torn down would outlive it.
  auto* const observable = dynamic_cast<IOVRNotificationObservable<TovNotificationType>*>(value);
  if (value) {
    const auto* object = dynamic_cast<const TObject*>(value);
    if (IsTearingDown() || IsDestructionBegun(object))
      throw EovException(
          Format(SControlDestroying, IsTearingDown() ? ToString() : object->ToString()));
    // Nothing would tell the form, or the form manager that reads it on the
    // next stack change, that such a toolbar went.
    if (!observable) throw EovException(Format(SFormToolbarNotObservable, ToString()));
  }
  if (FToolBarObservable)
    FToolBarObservable->UnsubscribeOnNotification(this, TovNotificationType::Destroying);
  FToolBar = value;
  FToolBarObservable = observable;
  if (FToolBarObservable)
    FToolBarObservable->SubscribeOnNotification(this, TovNotificationType::Destroying);
  if (!IsLoading()) SendToolbar();
}

void TovCustomForm::OnNotification(TObject* sender, TovNotificationType notificationType) {
  // The toolbar is going: the form and the form manager must not reach it.
  if (notificationType == TovNotificationType::Destroying && FToolBar && sender &&
      dynamic_cast<IOVRToolBar*>(sender) == FToolBar) {
    FToolBarObservable = nullptr;
    FToolBar = nullptr;
    const TLivenessGuard alive(FLiveness);
    if (!IsLoading() && !IsTearingDown()) SendToolbar();
    if (!alive.Alive()) return;
  }
  TovCustomLayout::OnNotification(sender, notificationType);
}

void TovCustomForm::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  // The presentation draws the background again, now with or without it.
  if (!IsLoading()) SendMessage(TovControlMessage::Background, BackgroundLink()->Asset());
}

void TovCustomForm::SetThemeName(const TovThemeName& value) {
  // The given text is compared, not its normal form: setting a name with
  // dropped characters again stores the same name and broadcasts again.
  if (value == FThemeName) return;
  FThemeName = NormalizeThemeName(value);
  const TovThemeName effective = FThemeName.empty() ? TovThemeName("Theme") : FThemeName;
  const TLivenessGuard alive(FLiveness);
  const TovThemeName stored = FThemeName;
  BackgroundLink()->SetDefaultPrefixName(effective);
  // The link's listeners may have set another theme, which broadcast itself.
  if (!alive.Alive() || FThemeName != stored) return;
  // A subscriber may free the form, or set another theme, which broadcasts
  // itself: the later ones then hear nothing more of this one, which would
  // reach them after the newer theme.
  TMessageManager::DefaultManager().Send(this, TovThemeChangedMessage{this, effective}, alive,
                                         [&] { return FThemeName == stored; });
}

void TovCustomForm::SystemStatusBarChanged(TObject* sender) {
  (void)sender;
  SendSystemStatusBar();
}

// --- Firing ------------------------------------------------------------------------

void TovCustomForm::DoCreate() {
  FOnCreate(this);
}

void TovCustomForm::DoShow() {
  // A handler that hides or shows the form anew made a newer request, which
  // did its own steps: `OnShow` would tell of a show that no longer stands.
  const uint64_t request = FVisibilityRequests;
  const TLivenessGuard alive(FLiveness);
  const auto current = [&] { return alive.Alive() && FVisibilityRequests == request; };
  DoSafeAreaChanged(TovScreenManager::Main().SafeAreaPadding);
  if (!current()) return;
  {
    const Owned<TovSystemAppearance> appearance = Make<TovSystemAppearance>();
    DoSystemAppearanceChanged(appearance.get());
  }
  if (!current()) return;
  FOnShow(this);
}

void TovCustomForm::DoHide() {
  FOnHide(this);
}

void TovCustomForm::DoActivate() {
  if (FIsActivated) return;
  FIsActivated = true;
  FOnActivate(this);
}

void TovCustomForm::DoDeactivate() {
  if (!FIsActivated) return;
  FIsActivated = false;
  FOnDeactivate(this);
}

void TovCustomForm::DoInterfaceOrientationChanged(TovInterfaceOrientationMode previousOrientation,
                                                  TovInterfaceOrientationMode newOrientation) {
  FOnInterfaceOrientationChanged(this, previousOrientation, newOrientation);
}

void TovCustomForm::DoSafeAreaChanged(const TRectF& screenInsets) {
  FOnSafeAreaChanged(this, screenInsets);
}

void TovCustomForm::DoVirtualKeyboardBeginFrameChanging(
    const TRectF& frame, const TovVirtualKeyboardAnimationParams& animationParams) {
  FOnVirtualKeyboardBeginFrameChanging(this, frame, animationParams);
}

void TovCustomForm::DoVirtualKeyboardFrameChanged(const TRectF& frame) {
  FOnVirtualKeyboardFrameChanged(this, frame);
}

void TovCustomForm::DoKey(const TovKey& key, bool& handled) {
  FOnKey(this, key, handled);
}

void TovCustomForm::DoSystemAppearanceChanged(TovSystemAppearance* appearance) {
  FOnSystemAppearanceChanged(this, appearance);
}

// --- Platform messages -------------------------------------------------------------

namespace {

TovInterfaceOrientationMode OrientationMode(TovScreenOrientation orientation) {
  switch (orientation) {
    case TovScreenOrientation::Unknown:
      return TovInterfaceOrientationMode::Unknown;
    case TovScreenOrientation::Portrait:
      return TovInterfaceOrientationMode::Portrait;
    case TovScreenOrientation::Landscape:
      return TovInterfaceOrientationMode::Landscape;
  }
  RaiseUnknownValue("TovScreenOrientation");
}

}  // namespace

void TovCustomForm::ScreenOrientationChanged(const TovOnScreenOrientationChangedMessage& message) {
  if (!Visible()) return;
  DoInterfaceOrientationChanged(OrientationMode(message.OldOrientation),
                                OrientationMode(message.NewOrientation));
}

void TovCustomForm::VirtualKeyboardBeginFrameChanging(
    const TovOnVirtualKeyboardBeginFrameChangingMessage& message) {
  if (Visible() && !IsCreating() && !IsLoading())
    DoVirtualKeyboardBeginFrameChanging(message.Value, message.AnimationParams);
}

void TovCustomForm::VirtualKeyboardFrameChanged(
    const TovOnVirtualKeyboardFrameChangedMessage& message) {
  if (Visible() && !IsCreating() && !IsLoading()) DoVirtualKeyboardFrameChanged(message.Value);
}

void TovCustomForm::SafeAreaChanged(const TovOnSafeAreaChangedMessage& message) {
  DoSafeAreaChanged(message.Value);
}

void TovCustomForm::SystemAppearanceChanged(const TovSystemAppearanceChangedMessage& message) {
  DoSystemAppearanceChanged(message.Value.get());
}

// --- The tree of forms -------------------------------------------------------------

namespace {

// The forms of `control`'s subtree in search order: children last to first,
// each control's subtree before the control itself. That is the walk that
// visits each control before its children, first child first, read
// backwards; made over a stack, so that a subtree of any depth is searched.
void CollectFormsOf(TovControl& control, std::vector<TovCustomForm*>& forms) {
  const size_t first = forms.size();
  std::vector<TovControl*> stack{&control};
  while (!stack.empty()) {
    TovControl* const next = stack.back();
    stack.pop_back();
    if (auto* form = dynamic_cast<TovCustomForm*>(next)) forms.push_back(form);
    stack.insert(stack.end(), next->Controls().rbegin(), next->Controls().rend());
  }
  std::reverse(forms.begin() + static_cast<ptrdiff_t>(first), forms.end());
}

}  // namespace

void TovCustomForm::CollectForms(std::vector<IOVRManagedForm*>& forms) {
  std::vector<TovCustomForm*> found;
  CollectFormsOf(*this, found);
  forms.insert(forms.end(), found.begin(), found.end());
}

void TovCustomForm::DispatchKeyEvent(const TovKey& key, bool& handled) {
  std::vector<TovCustomForm*> forms;
  CollectFormsOf(*this, forms);
  // A handler may free forms of the list, this one included, or take one out
  // of this form's tree: each is called only while it lives and is still ours.
  std::vector<std::unique_ptr<TLivenessGuard>> alive;
  for (TovCustomForm* form : forms)
    alive.push_back(std::make_unique<TLivenessGuard>(form->FLiveness));
  const auto stillBelowThis = [this](const TovControl* control) {
    while (control && control != this) control = control->Parent();
    return control != nullptr;
  };
  const size_t self = forms.size() - 1;  // the form itself is collected last
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!alive[i]->Alive()) continue;
    if (!alive[self]->Alive()) return;
    if (!stillBelowThis(forms[i])) continue;
    forms[i]->DoKey(key, handled);
    if (handled) return;
  }
}

void TovCustomForm::SendToolbar() {
  SendMessage(TovControlMessage::Toolbar, FToolBar ? FToolBar->GetObject() : nullptr);
}

void TovCustomForm::SendSystemStatusBar() {
  SendMessage(TovControlMessage::SystemStatusBar);
}

// --- Tree and bounds ---------------------------------------------------------------

void TovCustomForm::DoParentChanged() {
  TovCustomLayout::DoParentChanged();
  if (!HasParent()) return;
  // Off the stack first: the toolbar is then the new top form's.
  FormManager().RemoveNestedForm(this);
  FormManager().UpdateCurrentToolbar();
}

void TovCustomForm::DoAdjustBounds(TRectF& bounds) {
  if (FFullScreen) TovCustomLayout::DoAdjustBounds(bounds);
}

TSizeF TovCustomForm::GetDefaultSize() const {
  return {360, 640};
}

std::string TovCustomForm::GetPresentationClassName() const {
  return "TovForm";
}

// --- Services ----------------------------------------------------------------------

TPointF TovCustomForm::ScreenToForm(const TPointF& screenPoint) {
  return RequireService<IOVRFormService>()->ScreenToForm(this, screenPoint);
}

TPointF TovCustomForm::FormToScreen(const TPointF& formPoint) {
  return RequireService<IOVRFormService>()->FormToScreen(this, formPoint);
}

// --- Design-time hook --------------------------------------------------------------

void TovCustomForm::Notification(TComponent* component, TOperation operation) noexcept {
  // The form's own components hear it first, and may free the form.
  const TLivenessGuard alive(FLiveness);
  TovCustomLayout::Notification(component, operation);
  if (!alive.Alive()) return;
  if (const std::shared_ptr<IOVRDesignerHook> designer = FDesigner) {
    try {
      designer->Notification(component, operation);
    } catch (...) {
      // Notifications must not raise: removals are reported while freeing.
    }
  }
}

void TovCustomForm::ValidateRename(TComponent* component, const std::string& currentName,
                                   const std::string& newName) {
  TovCustomLayout::ValidateRename(component, currentName, newName);
  if (const std::shared_ptr<IOVRDesignerHook> designer = FDesigner)
    designer->ValidateRename(component, currentName, newName);
}

void* TovCustomForm::QueryInterface(const TGUID& iid) noexcept {
  if (FDesigner)
    if (void* answer = FDesigner->QueryInterface(iid)) return answer;
  return TovCustomLayout::QueryInterface(iid);
}

}  // namespace ovr
