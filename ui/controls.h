// Controls (unit OVR.Controls): the base of every visual element, its tree of
// children, its lifecycle, the numbered messages it exchanges with its native
// presentation, and its properties, events, themes, styles, snapshot and copy.
//
// A control is a component: its owner frees it. On top of ownership it keeps
// a tree of its own (a parent, ordered children, the form it belongs to); the
// parent frees its children when it goes, also those another component owns
// (each leaves its owner first). Every visible effect reaches the presentation
// as a numbered message through `Handle`; the flex manager lays the tree out.
//
// Construction is two-phase: the presentation, settings objects, links and
// registrations are made in `Construct`, which undoes exactly the steps it
// took when one fails (on this platform the presentation step always does,
// for want of an allocator). The teardown that needs the whole control runs
// in `BeforeDestruction`: observers, `OnDestroy`, leaving the parent, then,
// once the destroying flag is set, animations, children and the flex entry.
//
// Calls out: handlers, observers, presentations, the notifications of the
// owner's components and the streams of a copy run user code, which may free,
// add or remove anything, the control, its parent or its children included.
// Every operation that calls them goes on afterwards only while what it
// touches is alive (liveness guards); a walk over the children re-reads the
// list after each call and skips what went. A control that such code frees while it is made, or
// frees again while it is being freed, goes once, and is not handed out. The
// tree never becomes cyclic: a parent that is the control itself or one of
// its descendants is refused before anything changes.
//
// A control whose destruction has begun (its `Free` runs, or its owner's
// does) refuses, before anything changes, every call that would link it
// anew: a parent for it, a child for it, a new place among its siblings
// (EovException `SControlDestroying`). Leaving a parent is always allowed.
// A control leaving its parent names no parent while the old parent's
// removal runs user code, so that code never finds it half in the tree.
// Freeing a tree frees deep levels in turn rather than nested, so a chain
// of any depth is freed in bounded stack. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_style.h"
#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/delegate.h"
#include "foundation/liveness.h"
#include "foundation/message_manager.h"
#include "foundation/messaging.h"
#include "foundation/types_state_value.h"
#include "ui/controls_factory.h"
#include "ui/controls_presentation_messages.h"
#include "ui/controls_types.h"
#include "ui/flex_control.h"
#include "ui/types_observer.h"

namespace ovr {

class TovAnimationManager;
class TovBitmap;
class TReader;
class TovCanvas;
class TovControl;

/// "A control cannot become a child of itself or of one of its
/// descendants": the control, then the parent it was given (their texts).
inline constexpr const char* SControlParentCycle =
    "Контрол %s не может стать дочерним для самого себя или своего потомка %s.";

/// "The control cannot be linked: its destruction has begun": the control
/// whose destruction has begun (its text).
inline constexpr const char* SControlDestroying =
    "The control %s cannot be linked: its destruction has begun";

/// `object` is being freed, or is a component whose destruction has begun
/// (with its owner's): linked now, whatever it is, it would never tell of
/// its end, as it has told its observers already.
inline bool IsDestructionBegun(const TObject* object) noexcept {
  const auto* component = dynamic_cast<const TComponent*>(object);
  return object &&
         (object->IsFreeing() ||
          (component && component->ComponentState().Contains(TComponentStateFlag::Destroying)));
}

/// A snapshot whose sides are no bitmap sides: the products of width and
/// height with the screen's scale, as computed.
inline constexpr const char* SSnapshotSizeInvalid =
    "The snapshot size (%g, %g) is not a bitmap size";

/// A control that fires a tap event.
class IOVRTapSupported : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{838DD136-74E2-436D-99E1-BD75AD412820}");
  static constexpr const char* Name = "IOVRTapSupported";
  virtual const TNotifyEvent& GetOnTap() const = 0;
  virtual void SetOnTap(TNotifyEvent value) = 0;
};

/// The mark of a control meant to hold children.
class IOVRContainer : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1282B1F6-7FF9-4C37-B3FE-25372AF13AF9}");
  static constexpr const char* Name = "IOVRContainer";
};

/// A form: the controls inside it link to it.
class IOVRForm : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2DBFC2C7-25D8-4DC6-9882-19630BF4913B}");
  static constexpr const char* Name = "IOVRForm";
  /// What closing the form does.
  virtual TovFormCloseAction DoClose() = 0;
};

/// An object with a theme of its own (a form).
class IOVRThemeSupported : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E372767E-D52F-4068-B22D-4AE330403ED1}");
  static constexpr const char* Name = "IOVRThemeSupported";
  /// The theme name as stored; empty means "Theme".
  virtual TovThemeName GetThemeName() const = 0;
  virtual void SetThemeName(const TovThemeName& value) = 0;
};

/// Broadcast through the default message manager when the theme of `Value`
/// (usually a form) changed; every control of that form follows it.
struct TovThemeChangedMessage {
  TObject* Value = nullptr;  ///< not owned
  TovThemeName ThemeName;
};

/// The base of all controls, layouts and forms.
class TovControl : public TComponent,
                   public TovMessageReceiver,
                   public IOVRFlexControl,
                   public IOVRTapSupported,
                   public IOVRNotificationObserver<TovNotificationType>,
                   public IOVRNotificationObservable<TovNotificationType> {
  OVR_PERSISTENT(TovControl)

 public:
  /// The component's name (the interfaces have names of their own).
  using TComponent::Name;

  /// Only fields; `Construct` makes the rest.
  explicit TovControl(TComponent* owner) noexcept;
  ~TovControl() override;

  /// The construction steps in order; a failed step undoes the earlier ones
  /// (`AbortConstruction`). Raises EovPresentation without an allocator for
  /// `GetPresentationClassName`.
  void Construct() override;
  void AbortConstruction() noexcept override;
  /// Ends creating and the constructor's update; unless loading, applies the
  /// settings and tells the presentation the control is complete (1054).
  void AfterConstruction() override;
  /// Observers hear Destroying, `OnDestroy` fires and the control leaves its
  /// parent, then the component's teardown runs (see `Teardown`).
  void BeforeDestruction() noexcept override;
  /// Applies the settings, asks for one coalesced layout pass and tells the
  /// presentation the control is complete (1054).
  void Loaded() override;
  /// "TovControl{Self=\"0x…\"}", with ", Name=\"…\"" when named.
  std::string ToString() const override;

  // State

  bool IsCreating() const noexcept { return FIsCreating; }
  bool IsInited() const noexcept { return FIsInited; }
  /// Loading itself, or owned by a component that is loading.
  bool IsLoading() const noexcept;
  bool IsDestroying() const noexcept;
  /// Being freed, or marked as destroying by its owner's: takes no new links.
  bool IsTearingDown() const noexcept { return IsFreeing() || IsDestroying(); }
  /// Inside a `BeginUpdate`; false for a control without a realign state.
  bool IsUpdating() const noexcept;
  /// Not destroying, creating, loading or updating, and visible.
  virtual bool CanRealign() const;
  bool HasParent() const noexcept override { return FParent != nullptr; }
  /// `child` lies below this control (a strict ancestor; never itself).
  bool IsChild(const TovControl* child) const noexcept;

  // Tree

  TovControl* Parent() const noexcept { return FParent; }
  /// Moves the control under `parent` (null: out of the tree), appended last.
  /// EovException `SControlParentCycle` for the control itself or one of its
  /// descendants, `SControlDestroying` when `parent` or the control is
  /// tearing down, before anything changes.
  void SetParent(TovControl* parent);
  /// The position among the parent's children; 0 without a parent.
  int32_t Index() const noexcept;
  /// Moves the control to the insertion point `index` among its siblings
  /// (clamped); message 1037 carries `index` as given. Nothing for a control
  /// outside its parent's list (one that is leaving it); EovException
  /// `SControlDestroying` when the control or its parent is tearing down.
  void SetIndex(int32_t index);
  void AddControl(TovControl* child);
  void InsertControl(TovControl* child);
  void InsertControl(TovControl* child, int32_t index);
  /// Takes `child` out of the tree; it stays alive.
  void RemoveControl(TovControl* child);
  /// Detaches and frees every child, last first; stops when user code frees
  /// the control itself. Levels deeper than a fixed nesting are freed in
  /// turn, each after the level above it has gone, rather than nested.
  void DeleteControls() noexcept;
  void BringToFront();
  void SendToBack();
  const std::vector<TovControl*>& Controls() const noexcept { return FControls; }
  int32_t ControlsCount() const noexcept { return static_cast<int32_t>(FControls.size()); }
  /// The nearest form around the control (none without a parent).
  TovControl* Form() const noexcept { return FForm; }
  /// The outermost form around the control.
  TovControl* RootForm() const noexcept;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  TComponent* GetParentComponent() const noexcept override { return FParent; }
  void SetParentComponent(TComponent* parent) override;

  // Observers

  void SubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                               TovNotificationType notificationType) override;
  void SubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                               TovNotificationTypes notificationTypes);
  void UnsubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                 TovNotificationType notificationType) override;
  void UnsubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                 TovNotificationTypes notificationTypes);
  /// Tells the observers, with `sender` (null: the control itself).
  void Notify(TObject* sender, TovNotificationType notificationType) override;
  void Notify(TovNotificationType notificationType) { Notify(this, notificationType); }
  /// The observer side of the control: `DoNotification`.
  void OnNotification(TObject* sender, TovNotificationType notificationType) override;

  // Layout

  void BeginUpdate();
  /// The outermost one realigns.
  void EndUpdate();
  /// Applies the settings and lays the tree out, when the control can realign.
  void Realign();
  /// Applies the settings, laying out at once, when the control can realign.
  void RequestRealign();

  // Messages to the presentation; nothing goes out without a handle.

  void SendMessage(TovControlMessage message);
  template <class T>
  void SendMessage(TovControlMessage message, const T& value) {
    if (FHandle) FHandle->SendMessage(MessageId(message), value);
  }
  /// A query: `value` comes back as the presentation left it.
  template <class T>
  void SendQuery(TovControlMessage message, T& value) {
    if (FHandle) FHandle->SendQuery(MessageId(message), value);
  }
  /// Offers a message from the presentation to the control's handlers.
  void Dispatch(TovMessageRef message) override;

  // Properties

  TovNativeControlHandle* Handle() const noexcept { return FHandle.get(); }
  TovAnimationManager* AnimationManager() const noexcept { return FAnimationManager.get(); }
  TovAssetLink* BackgroundLink() const noexcept { return FBackgroundLink.get(); }
  TovAssetStyleLink* StyleLink() const noexcept { return FStyleLink.get(); }

  /// Position and size in the parent, as the presentation adjusts them (1026).
  TRectF Bounds();
  void SetBounds(const TRectF& bounds);
  TRectF LocalBounds();
  float Width();
  void SetWidth(float value);
  float Height();
  void SetHeight(float value);

  bool Stored() const noexcept { return FStored; }
  void SetStored(bool value) noexcept { FStored = value; }
  /// While set, the flex manager only sends the control its bounds.
  TObject* TagObject() const noexcept { return FTagObject; }
  void SetTagObject(TObject* value) noexcept { FTagObject = value; }
  TovSizeDimensions Autosize() const noexcept { return FAutosize; }
  void SetAutosize(TovSizeDimensions value);
  bool Locked() const noexcept { return FLocked; }
  void SetLocked(bool value) noexcept { FLocked = value; }
  TovPositionMode PositionMode() const noexcept { return FPositionMode; }
  void SetPositionMode(TovPositionMode value);
  // Settings objects: the setters copy the given values into the own object.
  TovControlAlignment* Alignment() const noexcept { return FAlignment.get(); }
  void SetAlignment(TovControlAlignment* value);
  TovPosition* Position() const noexcept { return FPosition.get(); }
  void SetPosition(TovPosition* value);
  TovRelativePosition* RelativePosition() const noexcept { return FRelativePosition.get(); }
  void SetRelativePosition(TovRelativePosition* value);
  TovSize* Size() const noexcept { return FSize.get(); }
  void SetSize(TovSize* value);
  TovConstraints* Constraints() const noexcept { return FConstraints.get(); }
  void SetConstraints(TovConstraints* value);
  TovMargins* Margins() const noexcept { return FMargins.get(); }
  void SetMargins(TovMargins* value);
  bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
  void SetAlignWithMargins(bool value);
  bool ClipChildren() const noexcept { return FClipChildren; }
  void SetClipChildren(bool value);
  std::string StyleName() const;
  void SetStyleName(const std::string& value);
  TovGestureKinds GestureKinds() const noexcept { return FGestureKinds; }
  void SetGestureKinds(TovGestureKinds value);
  const std::string& LookupName() const noexcept { return FLookupName; }
  void SetLookupName(const std::string& value) { FLookupName = value; }
  float Opacity() const noexcept { return FOpacity; }
  /// Clamped to 0..1; a NaN changes nothing.
  void SetOpacity(float value);
  std::string BackgroundName() const;
  void SetBackgroundName(const std::string& value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value);
  /// Enabled, and so are all the ancestors.
  bool AbsoluteEnabled() const noexcept;
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool value);
  bool HitTest() const noexcept { return FHitTest; }
  void SetHitTest(bool value);

  // Stored tests of the properties written only when not at their defaults.
  bool IsAlignmentStored() const;
  bool IsPositionStored() const;
  bool IsConstraintsStored() const;
  bool IsMarginsStored() const;
  bool IsOpacityStored() const noexcept;

  // Events

  const TNotifyEvent& OnTap() const noexcept { return FOnTap; }
  void SetOnTap(TNotifyEvent value) noexcept override { FOnTap = value; }
  const TNotifyEvent& GetOnTap() const noexcept override { return FOnTap; }
  const TovDoubleTapEvent& OnDoubleTap() const noexcept { return FOnDoubleTap; }
  void SetOnDoubleTap(TovDoubleTapEvent value) noexcept { FOnDoubleTap = value; }
  const TovLongTapEvent& OnLongTap() const noexcept { return FOnLongTap; }
  void SetOnLongTap(TovLongTapEvent value) noexcept { FOnLongTap = value; }
  const TovZoomEvent& OnZoom() const noexcept { return FOnZoom; }
  void SetOnZoom(TovZoomEvent value) noexcept { FOnZoom = value; }
  const TovRotateEvent& OnRotate() const noexcept { return FOnRotate; }
  void SetOnRotate(TovRotateEvent value) noexcept { FOnRotate = value; }
  const TNotifyEvent& OnDestroy() const noexcept { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent value) noexcept { FOnDestroy = value; }
  const TovPaintEvent& OnPaint() const noexcept { return FOnPaint; }
  /// A handler of another method or object sends 1048.
  void SetOnPaint(TovPaintEvent value);
  const TovTouchEvent& OnTouch() const noexcept { return FOnTouch; }
  void SetOnTouch(TovTouchEvent value) noexcept { FOnTouch = value; }
  const TovResizedEvent& OnResized() const noexcept { return FOnResized; }
  void SetOnResized(TovResizedEvent value) noexcept { FOnResized = value; }
  const TovPositionChangedEvent& OnPositionChanged() const noexcept { return FOnPositionChanged; }
  void SetOnPositionChanged(TovPositionChangedEvent value) noexcept { FOnPositionChanged = value; }
  const TNotifyEvent& OnEnter() const noexcept { return FOnEnter; }
  void SetOnEnter(TNotifyEvent value) noexcept { FOnEnter = value; }
  const TNotifyEvent& OnExit() const noexcept { return FOnExit; }
  void SetOnExit(TNotifyEvent value) noexcept { FOnExit = value; }

  // Geometry, focus, measuring, painting

  /// The point lies in the control: left and top edges in, right and bottom out.
  virtual bool HitTestPoint(const TPointF& localPoint);
  /// The topmost visible descendant at the point, or the control itself, or
  /// null outside it. `ignoreStored` is not consulted.
  TovControl* ControlAtPoint(const TPointF& localPoint, bool ignoreStored = false);
  /// The point in the coordinates of the topmost ancestor (a form's position included).
  TPointF LocalToForm(const TPointF& localPoint) const;
  TPointF GetFormPosition() const { return LocalToForm({0, 0}); }
  TRectF GetFormBounds();
  void SetFocus();
  bool ResetFocus();
  bool IsFocused();
  /// The content size the presentation measures (1062); (0, 0) without one.
  TSizeF MeasureSize(TovMeasuringSpecification widthSpec, float width,
                     TovMeasuringSpecification heightSpec, float height);
  /// Lets the presentation draw the control on `canvas` inside a paint bracket.
  void PaintTo(TovCanvas* canvas);
  /// Message 1049.
  virtual void Invalidate();
  /// `ApplyTheme` with `themeName`, or "Theme" when it is empty.
  void UpdateTheme(const TovThemeName& themeName);
  /// A bitmap of the control at the main screen's scale; the caller owns it.
  /// EovPlatformService without a screen service; EovBitmap for a size
  /// (`Width` or `Height` times the scale) that is not finite, is negative
  /// or beyond the bitmap's range. Null when the presentation's answer to
  /// the bounds query freed the control.
  Owned<TovBitmap> CreateSnapshot();
  /// A copy made through component streaming, without name and parent, with
  /// copies of the children; the caller owns it. With `storeEvents` the copy
  /// calls the very handlers of this control; without, events follow the
  /// streaming rules (handlers published by the control re-bind by name).
  Owned<TovControl> Clone(bool storeEvents);

 protected:
  /// Counts the changes of bounds, asked or heard: one that finds it changed
  /// after a call out knows that a newer size or place took over.
  uint32_t BoundsRequests() const noexcept { return FBoundsRequests; }
  /// What the presentation allocator is looked up by: the class name.
  virtual std::string GetPresentationClassName() const;
  /// The size a new control has: 50 x 50.
  virtual TSizeF GetDefaultSize() const;
  /// Where a child's position (0, 0) lies inside the control.
  virtual TPointF GetContentOffset() const;
  virtual void DoRemoveControl(TovControl* child);
  virtual void DoInsertControl(TovControl* child, int32_t index);
  virtual void DoParentChanged() {}
  virtual void DoFormChanged();
  /// Query 1026 with `bounds`.
  virtual void DoAdjustBounds(TRectF& bounds);
  virtual void DoResized();
  virtual void DoPositionChanged();
  virtual void DoChildBoundsChanged(TovControl* child) { (void)child; }
  virtual void DoBoundsChanged() {}
  /// `DoEnter` or `DoExit`; their exceptions go to the application's handling.
  virtual void DoFocusChanged(bool focused);
  /// Hands the focus of `child` on to the parent. The climb is one loop:
  /// calling the base lets it go on to the parent once this hook returns.
  virtual void DoChildFocused(TovControl* child);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void DoDestroy();
  virtual void DoTouch(const TovTouches& touches, TovTouchAction action, bool& handled);
  virtual void DoTap();
  virtual void DoDoubleTap(const TovTouch& touchDown);
  virtual void DoLongTap(const TovTouch& touchDown);
  virtual void DoZoom(const TovZoomInfo& zoomInfo);
  virtual void DoRotate(const TovRotateInfo& rotateInfo);
  virtual void DoPaint(TovCanvas* canvas);
  /// The control's own drawing, before `DoPaint`; nothing in the base.
  virtual void Paint(TovCanvas* canvas) { (void)canvas; }
  /// Sets the background link's default prefix, then message 1063.
  virtual void ApplyTheme(const TovThemeName& themeName);
  virtual void DoNotification(TObject* sender, TovNotificationType notificationType) {
    (void)sender;
    (void)notificationType;
  }

  void DefineProperties(TFiler& filer) override;
  /// Animations, theme, children and flex entry, once the destroying flag is set.
  void Teardown() noexcept override;

  // What the flex manager sees of the control.
  TObject& FlexObject() noexcept override { return *this; }
  std::string FlexName() const override { return Name(); }
  IOVRFlexControl* FlexParent() const noexcept override { return FParent; }
  int32_t FlexIndex() const noexcept override { return Index(); }
  int32_t FlexChildCount() const noexcept override { return ControlsCount(); }
  IOVRFlexControl* FlexChild(int32_t index) const override;
  bool FlexCanRealign() const override { return CanRealign(); }
  bool FlexUpdating() const noexcept override { return IsUpdating(); }
  bool FlexVisible() const noexcept override { return FVisible; }
  TObject* FlexTagObject() const noexcept override { return FTagObject; }
  TovPositionMode FlexPositionMode() const noexcept override { return FPositionMode; }
  bool FlexAlignWithMargins() const noexcept override { return FAlignWithMargins; }
  const TovMargins& FlexMargins() const noexcept override { return *FMargins; }
  const TovControlAlignment& FlexAlignment() const noexcept override { return *FAlignment; }
  const TovRelativePosition& FlexRelativePosition() const noexcept override {
    return *FRelativePosition;
  }
  const TovConstraints& FlexConstraints() const noexcept override { return *FConstraints; }
  TovSize& FlexSize() noexcept override { return *FSize; }
  TovPosition& FlexPosition() noexcept override { return *FPosition; }
  TovSizeDimensions FlexAutosize() const noexcept override { return FAutosize; }
  TSizeF FlexMeasureSize(TovMeasuringSpecification widthSpec, float width,
                         TovMeasuringSpecification heightSpec, float height) override {
    return MeasureSize(widthSpec, width, heightSpec, height);
  }
  TRectF FlexBounds() override { return Bounds(); }
  uint32_t FlexBoundsRequests() const noexcept override { return FBoundsRequests; }
  void FlexSendBounds(const TRectF& bounds) override {
    SendMessage(TovControlMessage::Bounds, bounds);
  }
  void FlexResized() override { DoResized(); }
  void FlexPositionChanged() override { DoPositionChanged(); }
  void FlexChildBoundsChanged(IOVRFlexControl* child) override;
  void FlexBoundsChanged() override { DoBoundsChanged(); }

 private:
  /// The handler of each message from the presentation.
  static std::span<const TovMessageHandler<TovControl>> MessageHandlers();
  // Handlers of the messages from the presentation.
  void HandlePaint(TovMessage<TovCanvas*>& message);
  void HandleTouch(TovMessage<TovTouchMessageValue>& message);
  void HandleFocusChanged(TovMessage<bool>& message);
  void HandleTap(TovMessage<void>& message);
  void HandleLongTap(TovMessage<TovTouch>& message);
  void HandleDoubleTap(TovMessage<TovTouch>& message);
  void HandleZoom(TovMessage<TovZoomInfo>& message);
  void HandleRotate(TovMessage<TovRotateInfo>& message);

  /// Hands `child`'s focus to `ancestor`'s `DoChildFocused`, then up to each
  /// parent for as long as the hooks call the base.
  static void ClimbFocus(TovControl* ancestor, TovControl* child);
  /// Counts the moves of every control (parent or index), so that a walk up
  /// or down the tree that called out learns whether its path may have changed.
  static uint64_t TreeMoves() noexcept;
  /// Sets the form link and passes it on to the children (a form keeps its own).
  void SetForm(TovControl* form);
  /// The parent went while the control stood outside its list.
  void LostParent();
  /// Tells the presentation, the form links, the hook and the observers of
  /// a place taken, then lays the control out; the guards watch the parents.
  void TellPlaced(TovControl* oldParent, const TLivenessGuard* oldAlive, TovControl* parent,
                  const TLivenessGuard* newAlive);
  // What the presentations were told of the tree. Each child's presentation
  // takes the place it is told among the children its parent's presentation
  // holds, which differ from the list while user code runs between a change
  // of the list and its message: a new index is told against what they hold.
  /// Sends the parent message, and the control takes its place among those
  /// the new parent's presentation holds: after the nearest sibling before
  /// it in the list that it holds.
  void TellParent(TovControl* parent);
  /// Sends the index message for a move the caller asked as `index`.
  void TellIndex(int32_t index);
  /// The place the control takes among those `parent`'s presentation holds.
  size_t HeldPlace(const TovControl& parent) const;
  /// After a move that ran user code: a child told its place meanwhile may
  /// have taken it beside the mover's old place, which the presentation
  /// held then; each child out of step is told its index anew.
  void TellOrder();
  void ForgetToldOrder() noexcept;
  // The list of detached controls waiting to be freed (deep trees): join
  // it, leave it as the control goes, free from it while the nesting allows.
  void PendFree() noexcept;
  void ForgetPendingFree() noexcept;
  static void FreePendingControls() noexcept;
  /// Names `form` as the control's form, and the form keeps the control
  /// among those that name it.
  void LinkForm(TovControl* form);
  /// A form that goes: every control that still names it lets go of it.
  void ForgetFormLinks() noexcept;
  /// Keeps the absolute anchors in step with the position and size.
  void UpdateRelativePosition();
  // Change callbacks of the settings objects and the realign state.
  void PositionChanged(TObject* sender);
  void RelativePositionChanged(TObject* sender);
  void SizeChanged(TObject* sender);
  /// What a change of position or size does, ending with `hook`, the
  /// handler of that change.
  void BoundsSettingChanged(void (TovControl::*hook)());
  void LayoutSettingChanged(TObject* sender);
  void RealignStateEnded();
  // Link and message manager handlers.
  void BackgroundChanged(TObject* sender, TovAsset* asset);
  void StyleChanged(TObject* sender, TovAsset* asset);
  void ThemeChanged(const TovThemeChangedMessage& message);
  /// Reading and writing the saved size, a value of its own in streams.
  void ReadSavedWidth(TReader& reader);
  void ReadSavedHeight(TReader& reader);

  // Owned members are freed last to first: links and the realign state go
  // before the settings objects, the observers last.
  TovControl* FParent = nullptr;  ///< not owned
  TovControl* FForm = nullptr;    ///< not owned
  /// When the control is a form, the controls whose `FForm` names it: user
  /// code can free a form while controls outside its tree still name it.
  std::unordered_set<TovControl*> FFormLinks;
  std::vector<TovControl*> FControls;  ///< not owned: `DeleteControls` frees them
  /// The parent the presentation was last told of, and the children told
  /// of this control as their parent, in the order their presentations hold.
  TovControl* FToldParent = nullptr;       ///< not owned
  std::vector<TovControl*> FToldControls;  ///< not owned
  /// The child `DeleteControls` has taken out of `FControls` and lets go of.
  TovControl* FDeletedChild = nullptr;
  /// Its place on the list of controls waiting to be freed, plus one; or 0.
  size_t FPendingSlot = 0;
  /// Counts the calls of `SetParent`, so that a move learns of nested ones.
  uint32_t FParentRequests = 0;
  /// Counts the moves that tell the presentation a new place (parent or
  /// index), so that a move learns of a later one made by its call-outs.
  uint32_t FPlacements = 0;
  /// Counts the themes applied, so that one learns of a later one applied
  /// by its call-outs.
  uint32_t FThemeRequests = 0;
  /// Counts the changes of position or size, so that `SetBounds` learns of a
  /// later one made by its handlers.
  uint32_t FBoundsRequests = 0;
  Owned<TovObservable<TovNotificationType>> FObservers;
  Owned<TovAnimationManager> FAnimationManager;
  Owned<TovPosition> FPosition;
  Owned<TovSize> FSize;
  Owned<TovNativeControlHandle> FHandle;
  Owned<TovConstraints> FConstraints;
  Owned<TovMargins> FMargins;
  Owned<TovControlAlignment> FAlignment;
  Owned<TovRelativePosition> FRelativePosition;
  Owned<TovAssetLink> FBackgroundLink;
  Owned<TovStateValue> FRealignState;
  Owned<TovAssetStyleLink> FStyleLink;
  TMessageSubscription FThemeSubscription;
  /// The flex manager holds an entry for the control.
  bool FInFlexManager = false;
  bool FAlignWithMargins = true;
  TovPositionMode FPositionMode = TovPositionMode::Absolute;
  TovSizeDimensions FAutosize;
  float FOpacity = 1;
  bool FVisible = true;
  bool FEnabled = true;
  bool FHitTest = true;
  bool FStored = true;
  bool FLocked = false;
  bool FIsCreating = true;
  bool FIsInited = false;
  std::string FLookupName;
  bool FClipChildren = true;
  TovGestureKinds FGestureKinds;
  TObject* FTagObject = nullptr;  ///< not owned
  TNotifyEvent FOnTap;
  TovDoubleTapEvent FOnDoubleTap;
  TovLongTapEvent FOnLongTap;
  TovZoomEvent FOnZoom;
  TovRotateEvent FOnRotate;
  TNotifyEvent FOnDestroy;
  TovPaintEvent FOnPaint;
  TovTouchEvent FOnTouch;
  TovResizedEvent FOnResized;
  TovPositionChangedEvent FOnPositionChanged;
  TNotifyEvent FOnEnter;
  TNotifyEvent FOnExit;
};

/// The event handlers a copy of a control is written with, by position: each
/// is written as the reference "#" and its position, which no published
/// method name can be, and read back only from this table. A number in a
/// stream is looked up, never turned into a call.
class TovCloneEvents {
 public:
  /// Keeps `method` and answers its reference.
  std::string Reference(const TMethod& method);
  /// The handler of `reference`; false for a name that is no reference. A
  /// reference whose position is not an integer raises EConvertError
  /// `SInvalidInteger`, one outside the table `SUnknownMethodReference`.
  bool Find(const std::string& reference, TMethod& method) const;

 private:
  std::vector<TMethod> FMethods;
};

}  // namespace ovr
