// Pickers (unit OVR.Pickers): the base of everything that pops up over a form
// (dialogs, input queries): title, message, whether the user may cancel it,
// and the show, hide and cancel notifications.
//
// A notification runs user code, which may free the picker: it copies what it
// needs before each call and touches nothing of the picker afterwards unless
// the picker is still alive. Exceptions raised inside go to the application's
// exception handling and never reach the caller.
//
// The owner is the sender of the events. An owner that tells its observers of
// its destruction (a control or a form) is watched: once it goes, the picker
// forgets it, and no event is handed it again (a notification whose callback
// freed it ends after the callback; later ones run only their callbacks). An
// owner whose destruction has begun is refused (EovException
// `SControlDestroying`): nothing would tell the picker when it ends. Any other
// owner must outlive the picker.
#pragma once

#include <memory>
#include <string>

#include "foundation/delegate.h"
#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/types.h"
#include "ui/controls_types.h"
#include "ui/types_observer.h"

namespace ovr {

class TovControl;

class TovBasePicker : public TObject, public IOVRNotificationObserver<TovNotificationType> {
  OVR_CLASS(TovBasePicker)

 public:
  /// `owner` (not owned; may be null) is the sender of the events.
  explicit TovBasePicker(TObject* owner);
  ~TovBasePicker() override;

  /// The owner; null once a watched owner has gone.
  TObject* Owner() const noexcept { return FOwner; }
  /// The owner when it is a control, else null.
  TovControl* Control() const noexcept;
  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& value);
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(const std::string& value);
  /// True from construction.
  bool IsCancellable() const noexcept { return FIsCancellable; }
  void SetIsCancellable(bool value);
  /// Whether the picker is on screen; never in the base.
  bool IsShown() const { return GetIsShown(); }
  /// Expires when the picker is destroyed: for whoever holds the picker
  /// beyond any one call (a platform callback made before user code ran).
  std::weak_ptr<const void> Presence() const noexcept { return FPresence; }

  const TovCallback& OnShowCallback() const noexcept { return FOnShowCallback; }
  void SetOnShowCallback(TovCallback callback) { FOnShowCallback = std::move(callback); }
  const TovCallback& OnHideCallback() const noexcept { return FOnHideCallback; }
  void SetOnHideCallback(TovCallback callback) { FOnHideCallback = std::move(callback); }
  const TovCallback& OnCancelCallback() const noexcept { return FOnCancelCallback; }
  void SetOnCancelCallback(TovCallback callback) { FOnCancelCallback = std::move(callback); }
  const TNotifyEvent& OnShow() const noexcept { return FOnShow; }
  void SetOnShow(TNotifyEvent event) noexcept { FOnShow = event; }
  const TNotifyEvent& OnHide() const noexcept { return FOnHide; }
  void SetOnHide(TNotifyEvent event) noexcept { FOnHide = event; }
  const TNotifyEvent& OnCancel() const noexcept { return FOnCancel; }
  void SetOnCancel(TNotifyEvent event) noexcept { FOnCancel = event; }

  /// Puts the picker on screen; the platform's subclass does it.
  virtual void Show() = 0;
  /// Takes it off screen.
  virtual void Hide() = 0;

  // Called by the platform's subclass. Each calls its callback, then (if the
  // picker survived) its event with the owner as sender.
  virtual void DoShow() noexcept;
  virtual void DoHide() noexcept;
  virtual void DoCancel() noexcept;

  /// Forgets the owner when it tells of its destruction.
  void OnNotification(TObject* sender, TovNotificationType notificationType) override;

 protected:
  /// Hooks for the platform's subclass; empty in the base.
  virtual void DoIsCancellableChanged() {}
  virtual void DoMessageChanged() {}
  virtual void DoTitleChanged() {}
  virtual bool GetIsShown() const { return false; }

  /// Calls `callback`, then the event `*event` (read afterwards, as the
  /// callback may change it) while the picker is alive; exceptions go to the
  /// application's handling.
  void Notify(const TovCallback& callback, const TNotifyEvent* event) noexcept;

  /// Marks the guards of calls into user code when the picker goes.
  TLiveness FLiveness;

 private:
  TObject* FOwner;
  /// The owner's side that tells of its destruction; null when it cannot, or went.
  IOVRNotificationObservable<TovNotificationType>* FOwnerObservable = nullptr;
  /// A watched owner went: the events have no sender left to be handed.
  bool FOwnerGone = false;
  std::string FTitle;
  std::string FMessage;
  bool FIsCancellable = true;
  TovCallback FOnShowCallback;
  TovCallback FOnHideCallback;
  TovCallback FOnCancelCallback;
  TNotifyEvent FOnShow;
  TNotifyEvent FOnHide;
  TNotifyEvent FOnCancel;
  std::shared_ptr<const char> FPresence = std::make_shared<const char>('\0');
};

}  // namespace ovr
