// Controls: the observers of a control's tree and lifetime, and the
// notifications they are told.
#include <functional>

#include "ui/controls.h"

namespace ovr {

// Observers

void TovControl::SubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                         TovNotificationType notificationType) {
  if (FObservers) FObservers->SubscribeOnNotification(observer, notificationType);
}

void TovControl::SubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                         TovNotificationTypes notificationTypes) {
  for (int type = 0; type < 64; ++type)
    if (notificationTypes.Contains(static_cast<TovNotificationType>(type)))
      SubscribeOnNotification(observer, static_cast<TovNotificationType>(type));
}

void TovControl::UnsubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                           TovNotificationType notificationType) {
  if (FObservers) FObservers->UnsubscribeOnNotification(observer, notificationType);
}

void TovControl::UnsubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                           TovNotificationTypes notificationTypes) {
  for (int type = 0; type < 64; ++type)
    if (notificationTypes.Contains(static_cast<TovNotificationType>(type)))
      UnsubscribeOnNotification(observer, static_cast<TovNotificationType>(type));
}

void TovControl::Notify(TObject* sender, TovNotificationType notificationType) {
  if (!FObservers) return;
  // An observer may free the control the notification is about (a child
  // removed, say): the observers after it are not handed it.
  TovControl* const about = sender ? dynamic_cast<TovControl*>(sender) : this;
  // An observer may also undo what the notification tells: put a child that
  // was inserted elsewhere, or one that was removed back. That change told
  // every observer itself, and the older notification must not follow it.
  const auto inside = [this, about] { return about->FParent == this; };
  std::function<bool()> current;
  if (about && about != this) {
    if ((notificationType == TovNotificationType::ChildInserted ||
         notificationType == TovNotificationType::ChildIndexChanged) &&
        inside())
      current = inside;
    else if (notificationType == TovNotificationType::ChildRemoved && !inside())
      current = [inside] { return !inside(); };
  }
  FObservers->Notify(sender ? sender : this, notificationType, about ? &about->FLiveness : nullptr,
                     current);
}

void TovControl::OnNotification(TObject* sender, TovNotificationType notificationType) {
  DoNotification(sender, notificationType);
}

}  // namespace ovr
