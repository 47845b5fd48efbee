// A fake of the dialog service and of the platform's dialog class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs_types.h"

namespace ovr::fakes {

/// The platform's dialog: counts shows and hides, records the buttons that
/// changed, and counts its own destruction in a counter that outlives it.
class TFakeDialog : public TovDialog {
  OVR_CLASS(TFakeDialog)

 public:
  TFakeDialog(TObject* owner, std::shared_ptr<int> frees, bool failButtonChanges,
              bool failShow = false)
      : TovDialog(owner),
        FFrees(std::move(frees)),
        FFailButtonChanges(failButtonChanges),
        FFailShow(failShow) {}
  ~TFakeDialog() override {
    if (FFrees) ++*FFrees;
  }

  /// Raises EovException "The dialog cannot show" when told to fail.
  void Show() override;
  void Hide() override { ++Hides; }

  int Shows = 0;
  int Hides = 0;
  std::vector<TovDialogButtonKind> ButtonChanges;

 protected:
  /// Raises EovException "The button cannot change" when told to fail.
  void DoButtonChanged(TovDialogButton* button) override;

 private:
  std::shared_ptr<int> FFrees;
  bool FFailButtonChanges;
  bool FFailShow;
};

/// Makes `TFakeDialog`s and records input queries; the test plays the
/// platform's part by answering queries and finishing dialogs.
class TFakeDialogService : public TInterfacedObject<IOVRDialogService> {
 public:
  using TInterface = IOVRDialogService;
  struct TQuery {
    std::string Message;
    std::vector<std::string> Captions;
    std::vector<std::string> Defaults;
    TovInputQueryResultCallback Callback;
  };
  struct TMade {
    TFakeDialog* Dialog;  ///< not owned; may be gone
    TObject* Owner;
    TovDialogReleaseCallback Release;
  };

  void InputQuery(const std::string& message, const std::vector<std::string>& captions,
                  const std::vector<std::string>& defaults,
                  TovInputQueryResultCallback callback) override;
  Owned<TovDialog> CreateDialog(TObject* owner, TovDialogReleaseCallback release) override;

  /// Calls the release callback of the `index`-th dialog, as the platform
  /// does once a dialog is finished with.
  void Finish(size_t index);
  /// How many of the dialogs made have been destroyed.
  int Frees() const noexcept { return *FFrees; }

  std::vector<TQuery> Queries;
  std::vector<TMade> Dialogs;
  /// Dialogs made from now on raise when a button changes.
  bool FailButtonChanges = false;
  /// Dialogs made from now on raise when they are shown.
  bool FailShows = false;

 private:
  std::shared_ptr<int> FFrees = std::make_shared<int>(0);
};

}  // namespace ovr::fakes
