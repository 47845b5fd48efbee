// Dialog types (unit OVR.Dialogs.Types): a dialog with up to three buttons
// filled from the standard dialog buttons, and the dialog service that makes
// dialogs and input queries on a platform.
//
// No dialog service exists on this platform. The captions of the standard
// buttons are filled in by the unit's start-up and emptied by its shut-down.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/guid.h"
#include "foundation/set.h"
#include "foundation/startup.h"
#include "ui/pickers.h"

namespace ovr {

/// The result a dialog closes with (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
using TModalResult = int32_t;

/// The run time's standard dialog buttons.
enum class TMsgDlgBtn : uint8_t {
  Yes = 0,
  No = 1,
  OK = 2,
  Cancel = 3,
  Abort = 4,
  Retry = 5,
  Ignore = 6,
  All = 7,
  NoToAll = 8,
  YesToAll = 9,
  Help = 10,
  Close = 11
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

/// "The maximum number of buttons has been exceeded (3)."
inline constexpr const char* SMaxButtonsExceeded =
    "The maximum number of buttons has been exceeded (3).";

/// The caption each standard button gets, by its number; read whenever
/// buttons are filled, so a platform may translate them after start-up.
std::array<std::string, 12>& DefaultButtonCaptions() noexcept;
/// The modal result of a standard button (Help gives -1).
TModalResult ModalResultOf(TMsgDlgBtn button) noexcept;

enum class TovDialogButtonKind : uint8_t { Positive = 0, Negative = 1, Neutral = 2 };

class TovDialogButton;
/// Told that a button's state changed.
using TovDialogButtonChangeEvent = TDelegate<void(TovDialogButton* button)>;

/// One of a dialog's three buttons. Each change is reported through the
/// change event, which the dialog hands to its platform subclass.
class TovDialogButton : public TObject {
  OVR_CLASS(TovDialogButton)

 public:
  /// Hidden, modal result 0, no text.
  TovDialogButton(TovDialogButtonKind kind, TovDialogButtonChangeEvent onChanged) noexcept
      : FKind(kind), FOnChanged(onChanged) {}

  TovDialogButtonKind Kind() const noexcept { return FKind; }
  TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult value);
  const std::string& Text() const noexcept { return FText; }
  /// A new text that differs from the current one only in ASCII letter case
  /// is ignored: neither stored nor reported.
  void SetText(const std::string& value);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool value);

  /// Modal result 0, no text, hidden; then one report.
  void Reset();
  /// Stores both and shows the button; then one report.
  void Init(TModalResult modalResult, const std::string& text);

 private:
  TovDialogButtonKind FKind;
  TModalResult FModalResult = 0;
  std::string FText;
  bool FVisible = false;
  TovDialogButtonChangeEvent FOnChanged;
};

/// Told the result a dialog closed with.
using TovDialogCloseEvent = TDelegate<void(TObject* sender, TModalResult result)>;
using TovDialogCloseCallback = std::function<void(TModalResult result)>;

/// A picker with a positive, a negative and a neutral button. The platform's
/// subclass shows it and mirrors the buttons' changes on screen.
class TovDialog : public TovBasePicker {
  OVR_CLASS(TovDialog)

 public:
  explicit TovDialog(TObject* owner);

  TovDialogButton& PositiveButton() const noexcept { return *FButtons[0]; }
  TovDialogButton& NegativeButton() const noexcept { return *FButtons[1]; }
  TovDialogButton& NeutralButton() const noexcept { return *FButtons[2]; }
  TovDialogButton& Button(TovDialogButtonKind kind) const noexcept {
    return *FButtons[static_cast<size_t>(kind) % 3];
  }

  const TovDialogCloseEvent& OnClose() const noexcept { return FOnClose; }
  void SetOnClose(TovDialogCloseEvent event) noexcept { FOnClose = event; }
  const TovDialogCloseCallback& OnCloseCallback() const noexcept { return FOnCloseCallback; }
  void SetOnCloseCallback(TovDialogCloseCallback callback) {
    FOnCloseCallback = std::move(callback);
  }

  /// Resets the three buttons, then fills them in the fill order (Yes, Yes
  /// To All, OK, Retry, All, No, No To All, Abort, Ignore, Close, Cancel,
  /// Help) with each chosen button's modal result and caption: the first
  /// goes to the positive button, the next to the negative one, the third to
  /// the neutral one. A fourth raises EovException with `SMaxButtonsExceeded`,
  /// leaving the three filled. Buttons asked for by the platform's code as it
  /// hears a change are newer: they stand, and this fill ends.
  void SetMsgDlgButtons(TMsgDlgButtons buttons);

  /// Called by the platform's subclass when the dialog closes: `OnClose`,
  /// then (if the dialog survived) `OnCloseCallback`. Exceptions go to the
  /// application's handling.
  virtual void DoClose(TModalResult result) noexcept;

 protected:
  /// A button changed: the platform's subclass updates its native button.
  virtual void DoButtonChanged(TovDialogButton* button) = 0;

 private:
  std::array<Owned<TovDialogButton>, 3> FButtons;
  /// Counts the fills, so that one finds out that a newer fill ran inside it.
  uint32_t FButtonsRequests = 0;
  TovDialogCloseCallback FOnCloseCallback;
  TovDialogCloseEvent FOnClose;
};

/// Answers an input query: the modal result and one value per caption.
using TovInputQueryResultCallback =
    std::function<void(TModalResult result, const std::vector<std::string>& values)>;
/// Called by the dialog service, with the dialog, once it is finished with it.
using TovDialogReleaseCallback = std::function<void(TovDialog* dialog)>;

/// The platform's dialogs.
class IOVRDialogService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B3AFD6F8-9A8A-4A09-A549-0FFAF3C9C94C}");
  static constexpr const char* Name = "IOVRDialogService";
  /// Shows an input query and later calls `callback` with the modal result and
  /// the values entered, one per caption.
  virtual void InputQuery(const std::string& message, const std::vector<std::string>& captions,
                          const std::vector<std::string>& defaults,
                          TovInputQueryResultCallback callback) = 0;
  /// A new dialog of the platform's subclass, owned by the caller. `release`
  /// (may be empty) is to be called with the dialog once it is finished with.
  virtual Owned<TovDialog> CreateDialog(TObject* owner, TovDialogReleaseCallback release) = 0;
};

/// Start-up fills `DefaultButtonCaptions` with the English captions;
/// shut-down empties them.
extern const TUnitEntry DialogsTypesUnit;

}  // namespace ovr
