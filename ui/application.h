// Application-level exception handling (unit OVR.Application): where pickers,
// animations and controls hand the exceptions their handlers raise.
//
// The platform layer creates the application object and makes it current;
// none exists on this platform, so an exception handed over is only logged.
// Handling never raises: a failure while handling (a missing dialog service,
// an `OnException` handler or a listener that raises) is logged, and the
// handling goes on. The exception's text is always passed on as an argument,
// never as a format.
#pragma once

#include <exception>
#include <string>

#include "foundation/classes.h"
#include "foundation/delegate.h"

namespace ovr {

/// Published when the application handles an exception; the exception is not owned.
struct TovOnExceptionMessage {
  const std::exception* Value = nullptr;
};

/// Called with the application and the exception being handled.
using TovExceptionEvent = TDelegate<void(TObject* sender, const std::exception& exception)>;

/// The text an exception carries: its message, or what it says of itself.
std::string ExceptionText(const std::exception& exception);

class TovApplication : public TComponent {
  OVR_PERSISTENT(TovApplication)

 public:
  explicit TovApplication(TComponent* owner = nullptr) noexcept : TComponent(owner) {}
  /// Stops being the current application.
  void BeforeDestruction() noexcept override;

  const TovExceptionEvent& OnException() const noexcept { return FOnException; }
  void SetOnException(TovExceptionEvent event) noexcept { FOnException = event; }

  /// Handles the exception being handled by the caller's catch block; logs
  /// "[Application]: Cannot define exception object" for anything that is not
  /// a `std::exception`, and when there is none.
  void HandleCurrentException(TObject* sender) noexcept;
  /// Logs the exception, hands it to `OnException` (or, without one, to
  /// `ShowException`), then publishes a `TovOnExceptionMessage` with this
  /// object as sender, unless a handler freed it meanwhile.
  void HandleException(const std::exception& exception) noexcept;
  /// Shows the exception's text, a blank and its stack trace (none is
  /// recorded) in a message dialog; raises without a dialog service.
  void ShowException(const std::exception& exception);

 private:
  TovExceptionEvent FOnException;
};

/// The current application object, or null (as on this platform).
TovApplication* Application() noexcept;
/// Makes `application` (not owned; may be null) the current one.
void SetApplication(TovApplication* application) noexcept;

/// Hands the exception being handled to the current application's
/// `HandleCurrentException`; without one, logs it at Error level as the
/// application would. Never raises: call it from a catch block.
void HandleApplicationException(TObject* sender) noexcept;

}  // namespace ovr
