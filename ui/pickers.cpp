#include "ui/pickers.h"

#include "ui/application.h"
#include "ui/controls.h"

namespace ovr {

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
  TObject* const owner = FOwner;
  try {
    // A copy: the callback may replace itself or free the picker that holds it.
    if (const TovCallback call = callback) call();
    if (!alive.Alive()) return;
    (*event)(owner);
  } catch (...) {
    HandleApplicationException(alive.Alive() ? this : nullptr);
  }
}

}  // namespace ovr
