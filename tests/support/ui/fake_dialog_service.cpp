/*
 * Implements the fake dialog and its service. The service builds each dialog with the shared free
 * counter and the failure switches as they stand at that moment, and keeps an unowned record of it
 * with its release callback, so the test can later call Finish to run that callback as the
 * platform would. Queries are only stored; a test answers one by calling its stored callback.
 */
#include "tests/support/ui/fake_dialog_service.h"

#include "foundation/types.h"

namespace ovr::fakes {

void TFakeDialog::Show() {
  ++Shows;
  // Shows is counted before the failure check, so a show that raises still counts.
  if (FFailShow) throw EovException("The dialog cannot show");
}

void TFakeDialog::DoButtonChanged(TovDialogButton* button) {
  ButtonChanges.push_back(button->Kind());
  if (FFailButtonChanges) throw EovException("The button cannot change");
}

void TFakeDialogService::InputQuery(const std::string& message,
                                    const std::vector<std::string>& captions,
                                    const std::vector<std::string>& defaults,
                                    TovInputQueryResultCallback callback) {
  Queries.push_back({message, captions, defaults, std::move(callback)});
}

Owned<TovDialog> TFakeDialogService::CreateDialog(TObject* owner,
                                                  TovDialogReleaseCallback release) {
  // The switches are read here, so changing FailButtonChanges or FailShows later affects only
  // dialogs made after the change.
  Owned<TFakeDialog> dialog = Make<TFakeDialog>(owner, FFrees, FailButtonChanges, FailShows);
  Dialogs.push_back({dialog.get(), owner, std::move(release)});
  return dialog;
}

void TFakeDialogService::Finish(size_t index) {
  TMade& made = Dialogs.at(index);
  // An empty callback is skipped; a set one gets the stored pointer as it is, even if that dialog
  // has since been freed.
  if (const TovDialogReleaseCallback release = made.Release) release(made.Dialog);
}

}  // namespace ovr::fakes
