#include "ui/dialogs.h"

#include <memory>

#include "foundation/platform.h"
#include "foundation/types_autorelease_pool.h"

namespace ovr {

namespace {

// What the release callback of an auto-released dialog may still do: nothing
// once it ran, once the dialog was freed because it failed before showing, or
// once anyone freed it (its own close handler may).
struct TReleaseState {
  bool Done = false;
  /// Set once the dialog exists; expires with it.
  bool Watched = false;
  std::weak_ptr<const void> Dialog;

  void Watch(const TovDialog& dialog) {
    Dialog = dialog.Presence();
    Watched = true;
  }
};

// Hands the dialog to the autorelease pool when the service calls back, once:
// a service that calls back twice, or after the dialog was freed, must not
// reach freed memory.
TovDialogReleaseCallback AutoRelease(std::shared_ptr<TReleaseState> state) {
  return [state = std::move(state)](TovDialog* dialog) {
    if (state->Done) return;
    state->Done = true;
    if (state->Watched && state->Dialog.expired()) return;
    TovAutoreleasePool::Release(dialog);
  };
}

}  // namespace

TovDialog* TovDialogs::CreateDialog(TObject* owner, bool autoRelease) {
  const auto service = RequireService<IOVRDialogService>();
  if (!autoRelease) return service->CreateDialog(owner, nullptr).release();
  auto state = std::make_shared<TReleaseState>();
  Owned<TovDialog> dialog = service->CreateDialog(owner, AutoRelease(state));
  if (dialog) state->Watch(*dialog);
  return dialog.release();
}

void TovDialogs::InputQuery(const std::string& message, const std::vector<std::string>& captions,
                            const std::vector<std::string>& defaults,
                            TovInputQueryResultCallback resultCallback) {
  TovAssert::IsTrue(defaults.size() >= captions.size(), "a default per caption");
  RequireService<IOVRDialogService>()->InputQuery(message, captions, defaults,
                                                  std::move(resultCallback));
}

void TovDialogs::InputBox(const std::string& message, const std::string& caption,
                          const std::string& defaultValue,
                          TovInputBoxResultCallback resultCallback) {
  constexpr TModalResult kOK = 1;
  RequireService<IOVRDialogService>()->InputQuery(
      message, {caption}, {defaultValue},
      [resultCallback = std::move(resultCallback)](TModalResult result,
                                                   const std::vector<std::string>& values) {
        if (!resultCallback) return;
        // A service may answer OK without values: that is an empty text too.
        resultCallback(result, result == kOK && !values.empty() ? values[0] : std::string());
      });
}

void TovDialogs::ShowAutoReleased(std::initializer_list<std::function<void(TovDialog&)>> steps) {
  const auto service = RequireService<IOVRDialogService>();
  auto state = std::make_shared<TReleaseState>();
  Owned<TovDialog> dialog = service->CreateDialog(nullptr, AutoRelease(state));
  if (!dialog) return;
  state->Watch(*dialog);
  const auto gone = [&state] { return state->Dialog.expired(); };
  try {
    for (const auto& step : steps) {
      step(*dialog);
      if (gone()) break;
    }
  } catch (...) {
    // Never shown, so the service will not finish with it: it is ours to free,
    // and a late call back must not reach it.
    state->Done = true;
    if (gone()) (void)dialog.release();
    throw;
  }
  // A dialog that freed itself while it was filled is not shown.
  if (gone()) {
    state->Done = true;
    (void)dialog.release();
    return;
  }
  // From here the service owns the dialog until it calls back.
  TovDialog* const shown = dialog.release();
  try {
    shown->Show();
  } catch (...) {
    // A dialog that never came on screen will not be finished with: it is
    // ours again, unless the service called back before it raised, and then
    // the pool frees it, or it freed itself.
    if (!state->Done) {
      state->Done = true;
      if (!gone()) Free(shown);
    }
    throw;
  }
}

void TovDialogs::MessageDialog(const std::string& message, TMsgDlgButtons buttons,
                               TovDialogCloseCallback resultCallback) {
  ShowAutoReleased(
      {[&](TovDialog& dialog) { dialog.SetMessage(message); },
       [&](TovDialog& dialog) { dialog.SetMsgDlgButtons(buttons); },
       [&](TovDialog& dialog) { dialog.SetOnCloseCallback(std::move(resultCallback)); }});
}

void TovDialogs::ShowMessage(const std::string& message) {
  ShowMessage(message, TovCallback());
}

void TovDialogs::ShowMessage(const std::string& message, TNotifyEvent closeEvent) {
  ShowAutoReleased({[&](TovDialog& dialog) { dialog.SetMessage(message); },
                    [](TovDialog& dialog) { dialog.SetMsgDlgButtons({TMsgDlgBtn::OK}); },
                    [&](TovDialog& dialog) { dialog.SetOnHide(closeEvent); }});
}

void TovDialogs::ShowMessage(const std::string& message, TovCallback closeCallback) {
  ShowAutoReleased(
      {[&](TovDialog& dialog) { dialog.SetMessage(message); },
       [](TovDialog& dialog) { dialog.SetMsgDlgButtons({TMsgDlgBtn::OK}); },
       [&](TovDialog& dialog) { dialog.SetOnHideCallback(std::move(closeCallback)); }});
}

}  // namespace ovr
