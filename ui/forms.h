// Forms (unit OVR.Forms): the top-level screens of an application. A form is
// a flex container that is shown and hidden as a whole, stacked by the form
// manager, carries the status bar and toolbar of its screen, owns the theme
// its controls follow, and receives the platform's screen and key events.
// A form placed inside another control is nested: it keeps its theme and
// events but never joins the stack.
//
// `TovForm` is the class applications derive their forms from; its
// construction reads the component resources of its classes from the
// resource store. Forms belong to the main thread: constructing one on any
// other thread raises, and construction takes no lock, so a form streamed
// inside another form's resource cannot deadlock.
//
// Calls out: the form's events, the platform messages it hears, the
// notifications of its components, the designer hook and what its resource
// read runs (setters, parent links, `Loaded`) are user code, which may free,
// add or remove anything, the form itself included. After each call the form
// goes on only while it is alive (liveness guards) and over what is still
// there; a form that such code frees while it is made is undone, and `Make`
// hands back null instead of it.
//
// A form whose destruction has begun refuses, before anything changes, to be
// shown (EovException `SFormManagerFormDestroying`) or linked anew (a parent,
// a child, a toolbar: `SControlDestroying`), so that it never stays on the
// form manager's stack or in a tree after its teardown. A toolbar must tell
// its observers of its destruction (a control does): the form forgets it when
// it goes, and refuses one that cannot tell (`SFormToolbarNotObservable`).
//
// `Show` and `Hide` are requests of which the newest wins: a handler that
// hides or closes the form while it is being shown, or shows it while it is
// being hidden, ends the outer call at its next step, so that the form's place
// on the stack and its activation follow its visibility. Forms that the user
// code of a show shows are newer requests and stay above the form; a show
// takes back the free that an earlier `Close` left to the main queue; and the
// first form of the process shows itself only while its creation's user code
// has neither shown nor hidden it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/delegate.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "ui/controls.h"
#include "ui/form_manager.h"
#include "ui/forms_types.h"
#include "ui/layout.h"
#include "ui/virtual_keyboard.h"

namespace ovr {

/// "Cannot load the form. No resources found for [%s]." with the class name.
inline constexpr const char* SFormResourceNotFound =
    "Не могу загрузить форму. Не найти ресурсы для [%s].";
/// "A form may be created on the main thread only. [%s]" with the class name.
inline constexpr const char* SFormOffMainThread =
    "Форму можно создать только в главном потоке. [%s]";
/// A toolbar that does not tell of its destruction, with the form's text.
inline constexpr const char* SFormToolbarNotObservable =
    "The toolbar cannot be given to the form %s: it does not tell of its destruction";

OVR_ENUM_NAMES(TovControlLayoutDirection, "TovControlLayoutDirection", "Inherit", "LeftToRight",
               "RightToLeft");
OVR_ENUM_NAMES(TovFormCloseAction, "TovFormCloseAction", "None", "Hide", "Free");

enum class TovKeyAction : uint8_t { Down = 0, Up = 1 };

/// A key event as the platform reports it.
struct TovKey {
  TovKeyAction Action = TovKeyAction::Down;
  int32_t Code = 0;
  int32_t NativeCode = 0;
  char16_t Character = 0;

  static constexpr TovKey Create(TovKeyAction action, int32_t code, int32_t nativeCode,
                                 char16_t character) noexcept {
    return {action, code, nativeCode, character};
  }
};

enum class TovInterfaceOrientationMode : uint8_t { Unknown = 0, Portrait = 1, Landscape = 2 };

class TovCustomForm;

/// Broadcast with the form as value and sender at the end of its construction.
struct TovAfterFormCreatedMessage {
  TovCustomForm* Value = nullptr;
};
/// Broadcast at the end of `Show`.
struct TovAfterShowFormMessage {
  TovCustomForm* Value = nullptr;
};
/// Broadcast at the end of `Hide`.
struct TovAfterHideFormMessage {
  TovCustomForm* Value = nullptr;
};

using TovCloseEvent = TDelegate<void(TObject* sender, TovFormCloseAction& action)>;
using TovKeyEvent = TDelegate<void(TObject* sender, const TovKey& key, bool& handled)>;
using TovInterfaceOrientationChangedEvent =
    TDelegate<void(TObject* sender, TovInterfaceOrientationMode previousOrientation,
                   TovInterfaceOrientationMode newOrientation)>;
using TovVirtualKeyboardBeginFrameChangingEvent =
    TDelegate<void(TObject* sender, const TRectF& frame,
                   const TovVirtualKeyboardAnimationParams& animationParams)>;
using TovVirtualKeyboardFrameChangedEvent = TDelegate<void(TObject* sender, const TRectF& frame)>;
using TovSafeAreaChangedEvent = TDelegate<void(TObject* sender, const TRectF& screenInsets)>;
using TovSystemAppearanceChangedEvent =
    TDelegate<void(TObject* sender, TovSystemAppearance* appearance)>;

/// A design-time hook: told of the form's component notifications and renames.
class IOVRDesignerHook : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BCD9A5A3-D0F7-4E5D-98C8-104F723F2BEC}");
  static constexpr const char* Name = "IOVRDesignerHook";
  virtual void Notification(TComponent* component, TOperation operation) = 0;
  virtual void ValidateRename(TComponent* component, const std::string& currentName,
                              const std::string& newName) = 0;
};

/// Converts points between the screen and a form.
class IOVRFormService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CA80F618-47B4-4967-A610-35568AEE6922}");
  static constexpr const char* Name = "IOVRFormService";
  virtual TPointF ScreenToForm(TovCustomForm* form, const TPointF& screenPoint) = 0;
  virtual TPointF FormToScreen(TovCustomForm* form, const TPointF& formPoint) = 0;
};

/// Prepares the platform before a form becomes visible; optional. (Its first
/// operation is not used by the framework and is not declared.)
class IOVRFormShowService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1A449A47-C122-44B9-B5FD-DCA7ACC07DB2}");
  static constexpr const char* Name = "IOVRFormShowService";
  virtual void BeforeShow() = 0;
};

class TovCustomForm : public TovCustomLayout,
                      public IOVRToolbarOwner,
                      public IOVRThemeSupported,
                      public IOVRForm,
                      public IOVRManagedForm {
  OVR_PERSISTENT(TovCustomForm)

 public:
  explicit TovCustomForm(TComponent* owner) noexcept;
  ~TovCustomForm() override;
  /// The component's name, not the interfaces' names.
  using TovCustomLayout::Name;

  /// Raises EovException off the main thread. Subscribes to the screen and
  /// keyboard messages, builds the layout, and reads the resources of every
  /// class from `TovCustomForm` down (none for `TovCustomForm` itself, nor
  /// while designing): EResNotFound `SFormResourceNotFound` when no class has
  /// one. An exception goes to the application's handling and is raised again.
  void Construct() override;
  /// Joins the form manager, fires `OnCreate`, broadcasts its creation and,
  /// as the first form of the process, shows itself.
  void AfterConstruction() override;
  /// Leaves the form manager's list of all forms.
  void BeforeDestruction() noexcept override;
  /// A making that fails lets go of the toolbar that user code gave the
  /// form meanwhile.
  void AbortConstruction() noexcept override;
  /// Full-screen size from the presentation, the descendants' settings and
  /// their layout roots, then the control's own end of loading; a form that
  /// showed itself before the stream hid it is hidden.
  void Loaded() override;

  /// Makes the form visible and puts it on top of the stack, below the forms
  /// that its own user code showed. EovException `SFormManagerFormDestroying`
  /// once the form's destruction has begun. Ends at the step where it finds
  /// the form hidden, or shown or hidden again, by the user code of an
  /// earlier step. A free pending from an earlier `Close` is taken back.
  void Show();
  /// Takes the form off the stack and makes it invisible. Ends at the step
  /// where it finds the form shown or hidden again by user code.
  void Hide();
  /// Does what `DoClose` answers: nothing, `Hide`, or `Hide` and a free later
  /// on the main thread. EovAssertError for any other answer.
  void Close();
  /// The close action: `DefaultCloseAction`, as `OnClose` may change it.
  TovFormCloseAction DoClose() override;

  /// Through the form service; EovPlatformService without one.
  TPointF ScreenToForm(const TPointF& screenPoint);
  TPointF FormToScreen(const TPointF& formPoint);

  /// The platform's entry for key events: the forms of the subtree, deepest
  /// of the last branch first and this form last, until one handles it.
  virtual void DispatchKeyEvent(const TovKey& key, bool& handled);

  // Properties

  const std::shared_ptr<IOVRDesignerHook>& Designer() const noexcept { return FDesigner; }
  void SetDesigner(std::shared_ptr<IOVRDesignerHook> value) noexcept {
    FDesigner = std::move(value);
  }
  bool CloseOnHardwareBack() const noexcept { return FCloseOnHardwareBack; }
  void SetCloseOnHardwareBack(bool value) noexcept { FCloseOnHardwareBack = value; }
  TovControlLayoutDirection LayoutDirection() const noexcept;
  void SetLayoutDirection(TovControlLayoutDirection value);
  bool FullScreen() const noexcept { return FFullScreen; }
  void SetFullScreen(bool value);
  TovSystemStatusBar* SystemStatusBar() const noexcept { return FSystemStatusBar.get(); }
  /// Copies the given settings into the own object.
  void SetSystemStatusBar(TovSystemStatusBar* value);
  /// The toolbar (not owned), or null.
  IOVRToolBar* Toolbar() const noexcept { return FToolBar; }
  /// The toolbar is watched, and forgotten when it is destroyed. EovException,
  /// before anything changes: `SFormToolbarNotObservable` for a toolbar that
  /// is not an observable of `TovNotificationType` (it could go unseen and
  /// leave the form and the form manager naming freed memory);
  /// `SControlDestroying` for a toolbar given to a form, or a toolbar (of
  /// any kind), whose destruction has begun.
  void SetToolbar(IOVRToolBar* value);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool value);
  /// The theme as stored; empty means "Theme".
  const TovThemeName& ThemeName() const noexcept { return FThemeName; }
  void SetThemeName(const TovThemeName& value) override;
  TovThemeName GetThemeName() const override { return FThemeName; }
  TovFormCloseAction DefaultCloseAction() const noexcept { return FDefaultCloseAction; }
  void SetDefaultCloseAction(TovFormCloseAction value) noexcept { FDefaultCloseAction = value; }
  /// The form was the first of the process, and shows itself when made.
  bool IsMainFormOnStartup() const noexcept { return FIsMainFormOnStratup; }
  bool IsActivated() const noexcept { return FIsActivated; }

  IOVRToolBar* GetToolbar() override { return FToolBar; }

  // Events

  const TNotifyEvent& OnCreate() const noexcept { return FOnCreate; }
  void SetOnCreate(TNotifyEvent value) noexcept { FOnCreate = value; }
  const TNotifyEvent& OnShow() const noexcept { return FOnShow; }
  void SetOnShow(TNotifyEvent value) noexcept { FOnShow = value; }
  const TNotifyEvent& OnHide() const noexcept { return FOnHide; }
  void SetOnHide(TNotifyEvent value) noexcept { FOnHide = value; }
  const TovCloseEvent& OnClose() const noexcept { return FOnClose; }
  void SetOnClose(TovCloseEvent value) noexcept { FOnClose = value; }
  const TovKeyEvent& OnKey() const noexcept { return FOnKey; }
  void SetOnKey(TovKeyEvent value) noexcept { FOnKey = value; }
  const TovInterfaceOrientationChangedEvent& OnInterfaceOrientationChanged() const noexcept {
    return FOnInterfaceOrientationChanged;
  }
  void SetOnInterfaceOrientationChanged(TovInterfaceOrientationChangedEvent value) noexcept {
    FOnInterfaceOrientationChanged = value;
  }
  const TovVirtualKeyboardBeginFrameChangingEvent& OnVirtualKeyboardBeginFrameChanging()
      const noexcept {
    return FOnVirtualKeyboardBeginFrameChanging;
  }
  void SetOnVirtualKeyboardBeginFrameChanging(
      TovVirtualKeyboardBeginFrameChangingEvent value) noexcept {
    FOnVirtualKeyboardBeginFrameChanging = value;
  }
  const TovVirtualKeyboardFrameChangedEvent& OnVirtualKeyboardFrameChanged() const noexcept {
    return FOnVirtualKeyboardFrameChanged;
  }
  void SetOnVirtualKeyboardFrameChanged(TovVirtualKeyboardFrameChangedEvent value) noexcept {
    FOnVirtualKeyboardFrameChanged = value;
  }
  const TovSafeAreaChangedEvent& OnSafeAreaChanged() const noexcept { return FOnSafeAreaChanged; }
  void SetOnSafeAreaChanged(TovSafeAreaChangedEvent value) noexcept { FOnSafeAreaChanged = value; }
  const TNotifyEvent& OnActivate() const noexcept { return FOnActivate; }
  void SetOnActivate(TNotifyEvent value) noexcept { FOnActivate = value; }
  const TNotifyEvent& OnDeactivate() const noexcept { return FOnDeactivate; }
  void SetOnDeactivate(TNotifyEvent value) noexcept { FOnDeactivate = value; }
  const TovSystemAppearanceChangedEvent& OnSystemAppearanceChanged() const noexcept {
    return FOnSystemAppearanceChanged;
  }
  void SetOnSystemAppearanceChanged(TovSystemAppearanceChangedEvent value) noexcept {
    FOnSystemAppearanceChanged = value;
  }

  // What the form manager sees of the form.

  TObject& FormObject() noexcept override { return *this; }
  TLiveness& FormLiveness() noexcept override { return FLiveness; }
  bool FormIsNested() const noexcept override { return HasParent(); }
  IOVRNotificationObservable<TovNotificationType>& FormObservable() noexcept override {
    return *this;
  }
  void CollectForms(std::vector<IOVRManagedForm*>& forms) override;
  bool HasToolbar() const noexcept override { return FToolBar != nullptr; }
  void SendToolbar() override;
  void SendSystemStatusBar() override;
  /// Once per activation: fires `OnActivate`.
  void DoActivate() override;
  /// Once per deactivation: fires `OnDeactivate`.
  void DoDeactivate() override;

  void* QueryInterface(const TGUID& iid) noexcept override;
  /// Forgets the toolbar when it tells of its destruction; then as a control.
  void OnNotification(TObject* sender, TovNotificationType notificationType) override;

 protected:
  virtual void DoCreate();
  /// The safe area of the main screen, a fresh system appearance, then `OnShow`.
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoInterfaceOrientationChanged(TovInterfaceOrientationMode previousOrientation,
                                             TovInterfaceOrientationMode newOrientation);
  virtual void DoSafeAreaChanged(const TRectF& screenInsets);
  virtual void DoVirtualKeyboardBeginFrameChanging(
      const TRectF& frame, const TovVirtualKeyboardAnimationParams& animationParams);
  virtual void DoVirtualKeyboardFrameChanged(const TRectF& frame);
  virtual void DoKey(const TovKey& key, bool& handled);
  virtual void DoSystemAppearanceChanged(TovSystemAppearance* appearance);

  /// Leaves the stack when the form got a parent, then updates the toolbar.
  void DoParentChanged() override;
  /// Asks the presentation only while full screen.
  void DoAdjustBounds(TRectF& bounds) override;
  /// 360 x 640.
  TSizeF GetDefaultSize() const override;
  /// "TovForm", for every form class.
  std::string GetPresentationClassName() const override;
  /// The screen and keyboard subscriptions end, the form leaves the stack and
  /// its toolbar, then the layout's teardown.
  void Teardown() noexcept override;
  /// Lets go of the toolbar: it outlives the form, and its observers would
  /// name it.
  void ForgetToolbar() noexcept;
  void Notification(TComponent* component, TOperation operation) noexcept override;
  void ValidateRename(TComponent* component, const std::string& currentName,
                      const std::string& newName) override;

 private:
  void SystemStatusBarChanged(TObject* sender);
  void ScreenOrientationChanged(const TovOnScreenOrientationChangedMessage& message);
  void VirtualKeyboardBeginFrameChanging(
      const TovOnVirtualKeyboardBeginFrameChangingMessage& message);
  void VirtualKeyboardFrameChanged(const TovOnVirtualKeyboardFrameChangedMessage& message);
  void SafeAreaChanged(const TovOnSafeAreaChangedMessage& message);
  void SystemAppearanceChanged(const TovSystemAppearanceChangedMessage& message);
  /// The steps of the construction inside the application's exception handling.
  void ConstructForm();
  /// `Show`, below the forms pushed after `TovFormManager::Pushes()` was
  /// `pushes`: requests newer than the one that began this show.
  void ShowBelowNewer(uint64_t pushes);
  /// Runs `step` unless the form is gone; answers whether it still is.
  template <class Step>
  bool WhileAlive(Step&& step);
  /// Runs `step` of the `Show` or `Hide` numbered `request`; answers whether
  /// the form lives, no newer request came, and it is `visible` as wanted.
  template <class Step>
  bool WhileRequested(uint64_t request, bool visible, Step&& step);

  Owned<TovSystemStatusBar> FSystemStatusBar;
  IOVRToolBar* FToolBar = nullptr;  ///< not owned
  /// The toolbar as the observable the form listens to for its destruction.
  IOVRNotificationObservable<TovNotificationType>* FToolBarObservable = nullptr;
  bool FIsMainFormOnStratup = false;
  bool FIsActivated = false;
  /// Counts the calls of `Show` and `Hide`: one that finds it changed after
  /// a call out knows that a newer request took over.
  uint64_t FVisibilityRequests = 0;
  TRectF FSavedFrame;
  bool FFullScreen = true;
  /// Set while the presentation hears that the form leaves full screen and
  /// the saved frame is not yet back: the bounds then are the screen's.
  bool FLeavingFullScreen = false;
  bool FCloseOnHardwareBack = true;
  TovThemeName FThemeName;
  bool FTransparent = false;
  std::shared_ptr<IOVRDesignerHook> FDesigner;
  TovFormCloseAction FDefaultCloseAction = TovFormCloseAction::Hide;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnShow;
  TNotifyEvent FOnHide;
  TovCloseEvent FOnClose;
  TovKeyEvent FOnKey;
  TovInterfaceOrientationChangedEvent FOnInterfaceOrientationChanged;
  TovVirtualKeyboardBeginFrameChangingEvent FOnVirtualKeyboardBeginFrameChanging;
  TovVirtualKeyboardFrameChangedEvent FOnVirtualKeyboardFrameChanged;
  TovSafeAreaChangedEvent FOnSafeAreaChanged;
  TNotifyEvent FOnActivate;
  TNotifyEvent FOnDeactivate;
  TovSystemAppearanceChangedEvent FOnSystemAppearanceChanged;
  /// The five platform messages, subscribed first in the construction: a
  /// construction that fails part way leaves none of them behind.
  TMessageSubscription FOrientationSubscription;
  TMessageSubscription FKeyboardBeginSubscription;
  TMessageSubscription FKeyboardChangedSubscription;
  TMessageSubscription FSafeAreaSubscription;
  TMessageSubscription FAppearanceSubscription;
};

/// The form class applications derive from: publishes the form's properties.
class TovForm : public TovCustomForm {
  OVR_PERSISTENT(TovForm)

 public:
  using TovCustomForm::TovCustomForm;
  static const TPropInfo PublishedProperties[];
};

/// Start-up registers `TovForm` with the class storage; shut-down frees the
/// form manager (not the forms).
extern const TUnitEntry FormsUnit;

}  // namespace ovr
