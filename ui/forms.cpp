// Forms: construction from the resources, the life of a form on the stack
// (show, hide, close), and end of loading.

#include "ui/forms.h"

#include <utility>

#include "foundation/asserts.h"
#include "foundation/component_streaming.h"
#include "foundation/format.h"
#include "foundation/main_queue.h"
#include "foundation/screen.h"
#include "foundation/types_autorelease_pool.h"
#include "ui/application.h"
#include "ui/class_storage.h"
#include "ui/controls_published.h"
#include "ui/flex_manager.h"

namespace ovr {

TovCustomForm::TovCustomForm(TComponent* owner) noexcept : TovCustomLayout(owner) {
  // Unlike other controls, a form passes notifications on to its designer.
  SetHearsNotifications(true);
}

TovCustomForm::~TovCustomForm() = default;

template <class Step>
bool TovCustomForm::WhileAlive(Step&& step) {
  const TLivenessGuard alive(FLiveness);
  step();
  return alive.Alive();
}

template <class Step>
bool TovCustomForm::WhileRequested(uint64_t request, bool visible, Step&& step) {
  const TLivenessGuard alive(FLiveness);
  step();
  return alive.Alive() && FVisibilityRequests == request && Visible() == visible;
}

// --- Construction ----------------------------------------------------------------

void TovCustomForm::Construct() {
  // The form manager, the message manager and the class registry belong to
  // the main thread; a form made elsewhere would race with all three.
  if (!TMainQueue::IsMainThread()) throw EovException(Format(SFormOffMainThread, ClassName()));
  // Only a form of its own, not one streamed into another form's resource or
  // placed inside a control, is the main form of the process.
  const TComponent* const owner = OwnerOrJoining();
  FIsMainFormOnStratup = FormManager().AllForms().empty() &&
                         !(owner && owner->ComponentState().Contains(TComponentStateFlag::Loading));
  // The tokens end the subscriptions however the construction ends.
  TMessageManager& messages = TMessageManager::DefaultManager();
  FOrientationSubscription = messages.Subscribe<TovOnScreenOrientationChangedMessage>(
      [this](TObject*, const TovOnScreenOrientationChangedMessage& message) {
        ScreenOrientationChanged(message);
      });
  FKeyboardBeginSubscription = messages.Subscribe<TovOnVirtualKeyboardBeginFrameChangingMessage>(
      [this](TObject*, const TovOnVirtualKeyboardBeginFrameChangingMessage& message) {
        VirtualKeyboardBeginFrameChanging(message);
      });
  FKeyboardChangedSubscription = messages.Subscribe<TovOnVirtualKeyboardFrameChangedMessage>(
      [this](TObject*, const TovOnVirtualKeyboardFrameChangedMessage& message) {
        VirtualKeyboardFrameChanged(message);
      });
  FSafeAreaSubscription = messages.Subscribe<TovOnSafeAreaChangedMessage>(
      [this](TObject*, const TovOnSafeAreaChangedMessage& message) { SafeAreaChanged(message); });
  FAppearanceSubscription = messages.Subscribe<TovSystemAppearanceChangedMessage>(
      [this](TObject*, const TovSystemAppearanceChangedMessage& message) {
        SystemAppearanceChanged(message);
      });
  try {
    ConstructForm();
  } catch (...) {
    HandleApplicationException(this);
    throw;
  }
  // Layouts start without hit testing; the form is still creating, so this
  // reaches no presentation.
  SetHitTest(true);
}

void TovCustomForm::ConstructForm() {
  TovCustomLayout::Construct();
  Alignment()->SetDirection(TovControlLayoutDirection::LeftToRight);
  // Column is a form's default, so that streaming leaves it out.
  AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  AlignmentChildren()->SetDefaultDirection(TovFlexDirection::Column);
  BackgroundLink()->SetDefault("Theme", "Background");
  FSystemStatusBar = Make<TovSystemStatusBar>(
      this, TNotifyEvent::Bind<&TovCustomForm::SystemStatusBarChanged>(this));
  // The sides come from the presentation, whose answers run user code: what
  // that code sets (a theme, say) stays, as the other settings start with
  // their initial values already.
  FSavedFrame = TRectF{0, 0, Width(), Height()};
  if (ClassInfo() != &TovCustomForm::StaticClassInfo &&
      !ComponentState().Contains(TComponentStateFlag::Designing)) {
    // No lock around the read: forms are made on the main thread only, so a
    // form in the resource of another is read by the same thread, in turn.
    if (!InitInheritedComponent(*this, TovCustomForm::StaticClassInfo))
      throw EResNotFound(Format(SFormResourceNotFound, ClassName()));
  }
}

void TovCustomForm::AfterConstruction() {
  // Joining its owner is heard by user code, which may free the form.
  // The creation's user code may show, hide or close the form: that newer
  // request stands over the first form's own show. The forms it shows are
  // newer too, and stay above this one.
  const uint64_t request = FVisibilityRequests;
  const uint64_t pushes = TovFormManager::Pushes();
  if (!WhileAlive([this] { TovCustomLayout::AfterConstruction(); })) return;
  FormManager().AddForm(this);
  if (!WhileAlive([this] { DoCreate(); })) return;
  // A listener may free the form: the later ones hear nothing of it.
  if (!WhileAlive([this] {
        const TLivenessGuard alive(FLiveness);
        TMessageManager::DefaultManager().Send(this, TovAfterFormCreatedMessage{this}, alive);
      }))
    return;
  if (FIsMainFormOnStratup && !HasParent() && FVisibilityRequests == request)
    ShowBelowNewer(pushes);
}

// --- Destruction -----------------------------------------------------------------

void TovCustomForm::BeforeDestruction() noexcept {
  FormManager().RemoveForm(this);
  TovCustomLayout::BeforeDestruction();
}

void TovCustomForm::Teardown() noexcept {
  FAppearanceSubscription.Unsubscribe();
  FSafeAreaSubscription.Unsubscribe();
  FKeyboardChangedSubscription.Unsubscribe();
  FKeyboardBeginSubscription.Unsubscribe();
  FOrientationSubscription.Unsubscribe();
  // The dying form is deactivated and the form below it activated; their
  // handlers' exceptions stay with the application.
  FormManager().PopForm(this);
  ForgetToolbar();
  TovCustomLayout::Teardown();
}

void TovCustomForm::AbortConstruction() noexcept {
  // A form shown while it was made was stacked and activated: it leaves the
  // stack as a freed form does, which activates the form below it again.
  // Marked as destroying first, so that no handler stacks it anew.
  Destroying();
  FormManager().PopForm(this);
  ForgetToolbar();
  TovCustomLayout::AbortConstruction();
}

void TovCustomForm::ForgetToolbar() noexcept {
  // The toolbar outlives the form here: it would tell its destruction to it.
  if (auto* toolbar = std::exchange(FToolBarObservable, nullptr))
    toolbar->UnsubscribeOnNotification(this, TovNotificationType::Destroying);
  FToolBar = nullptr;
}

// --- End of loading --------------------------------------------------------------

namespace {

// The descendants of `control`, depth first, each before its children; any depth.
void CollectDescendants(const TovControl& control, std::vector<TovControl*>& descendants) {
  std::vector<TovControl*> stack(control.Controls().rbegin(), control.Controls().rend());
  while (!stack.empty()) {
    TovControl* const child = stack.back();
    stack.pop_back();
    descendants.push_back(child);
    stack.insert(stack.end(), child->Controls().rbegin(), child->Controls().rend());
  }
}

}  // namespace

void TovCustomForm::Loaded() {
  // The presentation's answer to the bounds query and the layout passes'
  // handlers run user code, which may free the form.
  const TLivenessGuard alive(FLiveness);
  if (FFullScreen) {
    const TRectF bounds = Bounds();
    if (!alive.Alive()) return;
    Size()->SetSizeFWithoutChange(bounds.Width(), bounds.Height());
  }
  TovFlexManager& flex = FlexManager();
  std::vector<TovControl*> descendants;
  CollectDescendants(*this, descendants);
  for (TovControl* control : descendants) flex.ApplyControlSettings(control, false);
  if (!alive.Alive()) return;
  // A layout pass runs resize handlers, which may free controls: each one is
  // laid out only while the flex manager still holds it.
  for (TovControl* control : descendants) {
    if (!flex.HasControl(control)) continue;
    TovControl* const parent = control->Parent();
    if (parent && Supports<IOVRFlexContainer>(parent)) continue;
    flex.RecalculateLayout(control);
    if (!alive.Alive()) return;
  }
  TovCustomLayout::Loaded();
  // A root read from a stream (a copy) shows itself as the process's first
  // form before the stream's properties come: a stream that hides it has the
  // last word, and a hidden form must not stay stacked and active, at the
  // bottom of the stack too.
  if (!alive.Alive() || Visible()) return;
  if (FormManager().IsStacked(this)) Hide();
}

// --- Show, hide, close -----------------------------------------------------------

void TovCustomForm::Show() {
  ShowBelowNewer(TovFormManager::Pushes());
}

void TovCustomForm::ShowBelowNewer(uint64_t pushes) {
  // A form being torn down has left the stack for good.
  if (IsTearingDown()) throw EovException(Format(SFormManagerFormDestroying, ToString()));
  // Each step's user code may hide, close or show the form again: that newer
  // request has done its own steps, and going on would stack and activate a
  // hidden form.
  const uint64_t request = ++FVisibilityRequests;
  // A free that an earlier close left to the main queue would take away a
  // form shown since: the show is the newer request.
  TovAutoreleasePool::Exclude(this);
  if (const auto service = TovPlatformServicesManager::RequestService<IOVRFormShowService>())
    if (!WhileAlive([&] { service->BeforeShow(); }) || FVisibilityRequests != request) return;
  if (!WhileRequested(request, true, [this] {
        if (Visible())
          SendMessage(TovControlMessage::Shown);
        else
          SetVisible(true);
      }))
    return;
  if (!WhileRequested(request, true, [this] { DoShow(); })) return;
  if (!WhileRequested(request, true, [&] { FormManager().PushForm(this, pushes); })) return;
  // A listener may free the form, or hide it, which tells the later ones
  // itself: they hear nothing more of this show.
  const TLivenessGuard alive(FLiveness);
  TMessageManager::DefaultManager().Send(this, TovAfterShowFormMessage{this}, alive,
                                         [&] { return FVisibilityRequests == request; });
}

void TovCustomForm::Hide() {
  // The mirror of `Show`: a handler that shows the form again wins.
  const uint64_t request = ++FVisibilityRequests;
  const TLivenessGuard alive(FLiveness);
  FormManager().PopForm(this);
  if (!alive.Alive() || FVisibilityRequests != request) return;
  if (!WhileRequested(request, false, [this] {
        if (Visible())
          SetVisible(false);
        else
          SendMessage(TovControlMessage::Hidden);
      }))
    return;
  if (!WhileRequested(request, false, [this] { DoHide(); })) return;
  TMessageManager::DefaultManager().Send(this, TovAfterHideFormMessage{this}, alive,
                                         [&] { return FVisibilityRequests == request; });
}

TovFormCloseAction TovCustomForm::DoClose() {
  TovFormCloseAction action = FDefaultCloseAction;
  FOnClose(this, action);
  return action;
}

void TovCustomForm::Close() {
  const TLivenessGuard alive(FLiveness);
  const TovFormCloseAction action = DoClose();
  if (!alive.Alive()) return;
  switch (action) {
    case TovFormCloseAction::None:
      return;
    case TovFormCloseAction::Hide:
      Hide();
      return;
    case TovFormCloseAction::Free:
      Hide();
      // Freed later on the main thread; a form freed elsewhere first leaves
      // the pool as it goes, so it is never freed twice. One that the hide's
      // handlers showed again is a newer request, which the free would undo.
      if (alive.Alive() && !Visible()) TovAutoreleasePool::Release(this);
      return;
  }
  RaiseUnknownValue("TovFormCloseAction");
}

// --- The form classes --------------------------------------------------------------

constinit const TClassInfo TovCustomForm::StaticClassInfo =
    DescribeClass<TovCustomForm, TovCustomLayout>("OVR.Forms");

namespace {

using F = TovCustomForm;

constexpr TPropInfo kFormProperties[] = {
    Published<&F::AlignmentChildren, &F::SetAlignmentChildren, &F::IsAlignmentChildrenStored>(
        "AlignmentChildren"),
    control_published::BackgroundName,
    control_published::Position,
    Published<&F::Padding, static_cast<void (TovCustomLayout::*)(TovPadding*)>(&F::SetPadding),
              &F::IsPaddingStored>("Padding"),
    control_published::Size,
    control_published::GestureKinds,
    control_published::HitTest,
    control_published::Opacity,
    control_published::Visible,
    Published<&F::CloseOnHardwareBack, &F::SetCloseOnHardwareBack>("CloseOnHardwareBack", 1),
    Published<&F::LayoutDirection, &F::SetLayoutDirection>(
        "LayoutDirection", static_cast<int32_t>(TovControlLayoutDirection::LeftToRight)),
    Published<&F::FullScreen, &F::SetFullScreen>("FullScreen", 1),
    Published<&F::SystemStatusBar, &F::SetSystemStatusBar>("SystemStatusBar"),
    Published<&F::Transparent, &F::SetTransparent>("Transparent", 0),
    Published<&F::ThemeName, &F::SetThemeName>("ThemeName"),
    Published<&F::DefaultCloseAction, &F::SetDefaultCloseAction>(
        "DefaultCloseAction", static_cast<int32_t>(TovFormCloseAction::Hide)),
};

constexpr TEventInfo kFormEvents[] = {
    control_published::OnDestroy,
    control_published::OnResized,
    control_published::OnLongTap,
    control_published::OnZoom,
    control_published::OnRotate,
    control_published::OnPositionChanged,
    control_published::OnTouch,
    control_published::OnTap,
    PublishedEvent<&F::OnActivate, &F::SetOnActivate>("OnActivate"),
    PublishedEvent<&F::OnDeactivate, &F::SetOnDeactivate>("OnDeactivate"),
    PublishedEvent<&F::OnCreate, &F::SetOnCreate>("OnCreate"),
    PublishedEvent<&F::OnKey, &F::SetOnKey>("OnKey"),
    PublishedEvent<&F::OnShow, &F::SetOnShow>("OnShow"),
    PublishedEvent<&F::OnHide, &F::SetOnHide>("OnHide"),
    PublishedEvent<&F::OnClose, &F::SetOnClose>("OnClose"),
    PublishedEvent<&F::OnInterfaceOrientationChanged, &F::SetOnInterfaceOrientationChanged>(
        "OnInterfaceOrientationChanged"),
    PublishedEvent<&F::OnVirtualKeyboardBeginFrameChanging,
                   &F::SetOnVirtualKeyboardBeginFrameChanging>(
        "OnVirtualKeyboardBeginFrameChanging"),
    PublishedEvent<&F::OnVirtualKeyboardFrameChanged, &F::SetOnVirtualKeyboardFrameChanged>(
        "OnVirtualKeyboardFrameChanged"),
    PublishedEvent<&F::OnSafeAreaChanged, &F::SetOnSafeAreaChanged>("OnSafeAreaChanged"),
    PublishedEvent<&F::OnSystemAppearanceChanged, &F::SetOnSystemAppearanceChanged>(
        "OnSystemAppearanceChanged"),
};

}  // namespace

constinit const TClassInfo TovForm::StaticClassInfo =
    DescribeClass<TovForm, TovCustomForm>("OVR.Forms", kFormProperties, kFormEvents);

const TUnitEntry FormsUnit = {
    "OVR.Forms",
    [] { TovClassStorage::RegisterClass(TovForm::StaticClassInfo); },
    [] { FreeFormManager(); },
};

}  // namespace ovr
