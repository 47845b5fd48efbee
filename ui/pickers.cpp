#include "ui/pickers.h"

#include "foundation/format.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace ovr {

TovBasePicker::TovBasePicker(TObject* owner) : FOwner(owner) {
  if (IsDestructionBegun(owner)) throw EovException(Format(SControlDestroying, owner->ToString()));
  FOwnerObservable = dynamic_cast<IOVRNotificationObservable<TovNotificationType>*>(owner);
  if (FOwnerObservable)
    FOwnerObservable->SubscribeOnNotification(this, TovNotificationType::Destroying);
}

TovBasePicker::~TovBasePicker() {
  // The owner outlives this picker: it must not tell a freed one of its end.
  if (FOwnerObservable)
    FOwnerObservable->UnsubscribeOnNotification(this, TovNotificationType::Destroying);
}

void TovBasePicker::OnNotification(TObject* sender, TovNotificationType notificationType) {
  if (notificationType != TovNotificationType::Destroying || !FOwner || sender != FOwner) return;
  FOwnerObservable = nullptr;
  FOwner = nullptr;
  FOwnerGone = true;
}

TovControl* TovBasePicker::Control() const noexcept {
  return dynamic_cast<TovControl*>(FOwner);
}

void TovBasePicker::SetTitle(const std::string& value) {
  if (FTitle == value) return;
  FTitle = value;
  DoTitleChanged();
}

void TovBasePicker::SetMessage(const std::string& value) {
  if (FMessage == value) return;
  FMessage = value;
  DoMessageChanged();
}

void TovBasePicker::SetIsCancellable(bool value) {
  if (FIsCancellable == value) return;
  FIsCancellable = value;
  DoIsCancellableChanged();
}

void TovBasePicker::DoShow() noexcept {
  Notify(FOnShowCallback, &FOnShow);
}

void TovBasePicker::DoHide() noexcept {
  Notify(FOnHideCallback, &FOnHide);
}

void TovBasePicker::DoCancel() noexcept {
  Notify(FOnCancelCallback, &FOnCancel);
}

void TovBasePicker::Notify(const TovCallback& callback, const TNotifyEvent* event) noexcept {
  TLivenessGuard alive(FLiveness);
  try {
    // A copy: the callback may replace itself or free the picker that holds it.
    if (const TovCallback call = callback) call();
    // The owner is read afterwards: the callback may have freed it, and the
    // picker heard of that.
    if (!alive.Alive() || FOwnerGone) return;
    (*event)(FOwner);
  } catch (...) {
    HandleApplicationException(alive.Alive() ? this : nullptr);
  }
}

}  // namespace ovr
