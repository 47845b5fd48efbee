// Dialog shortcuts (unit OVR.Dialogs): show a message, ask a question, ask
// for input, through the platform's dialog service.
//
// Each shortcut asks for the dialog service and raises EovPlatformService
// ("Сервис не поддерживается. id=\"IOVRDialogService\"") when there is none,
// as on this platform, before anything is shown. The shortcuts' dialogs are
// auto-released: the autorelease pool frees each once the service is
// finished with it; one that fails before it is shown is freed at once.
//
// A dialog's handlers run user code, which may free the dialog: one freed
// before the service is finished with it is not handed to the pool. The
// dialog's own destruction runs no user code, so nothing can show or release
// it anew while it goes; a dialog freed elsewhere leaves the pool as it goes.
// Main thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "ui/dialogs_types.h"

namespace ovr {

/// Answers an input box: the modal result and the value entered ("" unless OK).
using TovInputBoxResultCallback =
    std::function<void(TModalResult result, const std::string& value)>;

class TovDialogs {
 public:
  TovDialogs() = delete;

  /// A new dialog of the service. With `autoRelease` the autorelease pool
  /// frees it once the service calls back; without, the caller frees it.
  static TovDialog* CreateDialog(TObject* owner, bool autoRelease);
  /// The service's input query, unchanged; there should be a default per caption.
  static void InputQuery(const std::string& message, const std::vector<std::string>& captions,
                         const std::vector<std::string>& defaults,
                         TovInputQueryResultCallback resultCallback);
  /// An input query with one field: the callback gets the first value when the
  /// result is OK (1) and the service gave one, else "".
  static void InputBox(const std::string& message, const std::string& caption,
                       const std::string& defaultValue, TovInputBoxResultCallback resultCallback);
  /// A dialog with `message` and the chosen buttons; the callback gets the result.
  static void MessageDialog(const std::string& message, TMsgDlgButtons buttons,
                            TovDialogCloseCallback resultCallback);
  /// A dialog with `message` (taken as it is, never as a format) and an OK button.
  static void ShowMessage(const std::string& message);
  /// The same; `closeEvent` becomes the dialog's `OnHide`.
  static void ShowMessage(const std::string& message, TNotifyEvent closeEvent);
  /// The same; `closeCallback` becomes the dialog's `OnHideCallback`.
  static void ShowMessage(const std::string& message, TovCallback closeCallback);
  /// `ShowMessage` of `format` formatted with `args`.
  template <class... Args>
  static void ShowMessageFormat(std::string_view format, const Args&... args) {
    ShowMessage(Format(format, args...));
  }

 private:
  /// Makes an auto-released dialog without owner, lets `steps` fill it one
  /// by one, and shows it; a dialog that fails before it is shown, or whose
  /// `Show` raises, is freed. The platform's dialog hears each change and
  /// may free itself: the shortcut then ends quietly.
  static void ShowAutoReleased(std::initializer_list<std::function<void(TovDialog&)>> steps);
};

}  // namespace ovr
