/*
 * Keeps the standard buttons' captions and modal results, and the dialog's three buttons. Each
 * button setter reports a change through an event bound to the dialog's DoButtonChanged.
 * SetMsgDlgButtons hides all three buttons, then shows them one by one in a fixed order. After
 * each report it checks that the dialog still lives and that no newer fill has started. The unit
 * entry fills the captions at start-up and clears them at shut-down.
 */
#include "ui/dialogs_types.h"

#include "foundation/strings.h"
#include "foundation/types.h"
#include "ui/application.h"

namespace ovr {

namespace {

// Indexed by the TMsgDlgBtn numbers and copied into gCaptions at start-up.
constexpr const char* kDefaultCaptions[12] = {"Yes",       "No",         "OK",     "Cancel",
                                              "Abort",     "Retry",      "Ignore", "All",
                                              "No To All", "Yes To All", "Help",   "Close"};

// Runs parallel to the enum: index 2 (OK) gives 1, and index 10 (Help) gives -1.
constexpr TModalResult kModalResults[12] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, -1, 8};

// The first chosen button takes the positive slot, so {No, Yes} puts Yes first and No second.
constexpr TMsgDlgBtn kFillOrder[12] = {
    TMsgDlgBtn::Yes,    TMsgDlgBtn::YesToAll, TMsgDlgBtn::OK,      TMsgDlgBtn::Retry,
    TMsgDlgBtn::All,    TMsgDlgBtn::No,       TMsgDlgBtn::NoToAll, TMsgDlgBtn::Abort,
    TMsgDlgBtn::Ignore, TMsgDlgBtn::Close,    TMsgDlgBtn::Cancel,  TMsgDlgBtn::Help};

// Not constinit: clang cannot evaluate libstdc++'s empty string at compile
// time. Empty strings are made without side effects.
std::array<std::string, 12> gCaptions{};

void FillCaptions() {
  for (size_t i = 0; i < gCaptions.size(); ++i) gCaptions[i] = kDefaultCaptions[i];
}

void EmptyCaptions() {
  for (std::string& caption : gCaptions) caption.clear();
}

}  // namespace

std::array<std::string, 12>& DefaultButtonCaptions() noexcept {
  return gCaptions;
}

TModalResult ModalResultOf(TMsgDlgBtn button) noexcept {
  const auto index = static_cast<size_t>(button);
  // Any index of 12 or more lies outside the table and gives 0.
  return index < 12 ? kModalResults[index] : 0;
}

// Buttons

void TovDialogButton::SetModalResult(TModalResult value) {
  // An equal value is neither stored nor reported, so the platform hears only real changes.
  if (FModalResult == value) return;
  FModalResult = value;
  FOnChanged(this);
}

void TovDialogButton::SetText(const std::string& value) {
  // SameText ignores case, so setting "ok" over "OK" keeps the old text and reports nothing.
  if (SameText(FText, value)) return;
  FText = value;
  FOnChanged(this);
}

void TovDialogButton::SetVisible(bool value) {
  if (FVisible == value) return;
  FVisible = value;
  FOnChanged(this);
}

// Unlike the setters, this always reports, even when nothing changed.
void TovDialogButton::Reset() {
  FModalResult = 0;
  FText.clear();
  FVisible = false;
  FOnChanged(this);
}

void TovDialogButton::Init(TModalResult modalResult, const std::string& text) {
  FModalResult = modalResult;
  FText = text;
  FVisible = true;
  FOnChanged(this);
}

// Dialog

TovDialog::TovDialog(TObject* owner) : TovBasePicker(owner) {
  // Bound, not called: the platform's override runs only once it exists.
  const auto changed = TovDialogButtonChangeEvent::Bind<&TovDialog::DoButtonChanged>(this);
  FButtons[0] = Make<TovDialogButton>(TovDialogButtonKind::Positive, changed);
  FButtons[1] = Make<TovDialogButton>(TovDialogButtonKind::Negative, changed);
  FButtons[2] = Make<TovDialogButton>(TovDialogButtonKind::Neutral, changed);
}

void TovDialog::SetMsgDlgButtons(TMsgDlgButtons buttons) {
  // Each button reports to the platform's subclass, which may free the dialog
  // or fill the buttons anew.
  TLivenessGuard alive(FLiveness);
  // A fill started by a change handler bumps the counter, which makes this fill's request stale.
  const uint32_t request = ++FButtonsRequests;
  const auto current = [&] { return alive.Alive() && FButtonsRequests == request; };
  for (const auto& button : FButtons) {
    button->Reset();
    // Stop if a handler freed the dialog or began a newer fill, since touching members would then
    // be unsafe.
    if (!current()) return;
  }
  for (const TMsgDlgBtn standard : kFillOrder) {
    if (!buttons.Contains(standard)) continue;
    TovDialogButton* free = nullptr;
    for (const auto& button : FButtons)
      if (!button->Visible()) {
        free = button.get();
        break;
      }
    // A fourth chosen button finds no hidden slot, and the three already filled stay shown.
    if (!free) throw EovException(SMaxButtonsExceeded);
    free->Init(ModalResultOf(standard), DefaultButtonCaptions()[static_cast<size_t>(standard)]);
    if (!current()) return;
  }
}

void TovDialog::DoClose(TModalResult result) noexcept {
  TLivenessGuard alive(FLiveness);
  try {
    // Copies: the handlers may replace themselves or free the dialog.
    const TovDialogCloseEvent event = FOnClose;
    event(this, result);
    // The close event may have freed the dialog, and the callback is then skipped.
    if (!alive.Alive()) return;
    if (const TovDialogCloseCallback callback = FOnCloseCallback) callback(result);
  } catch (...) {
    // Passes null once the dialog is gone, so the handler never receives a freed object.
    HandleApplicationException(alive.Alive() ? this : nullptr);
  }
}

const TUnitEntry DialogsTypesUnit = {"OVR.Dialogs.Types", FillCaptions, EmptyCaptions};

}  // namespace ovr
