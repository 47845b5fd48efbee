/*
 * Routes exceptions raised in handlers to the current application, or, with none set, to the error
 * log. HandleApplicationException recovers the exception being handled and passes it to
 * HandleCurrentException, which narrows it to std::exception for HandleException. That logs it,
 * calls OnException or ShowException, then publishes TovOnExceptionMessage. Each step runs in its
 * own try block, so a failing step is logged and the next one still runs.
 */
#include "ui/application.h"

#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/log.h"
#include "foundation/message_manager.h"
#include "ui/dialogs.h"

namespace ovr {

constinit const TClassInfo TovApplication::StaticClassInfo =
    DescribeClass<TovApplication, TComponent>("OVR.Application");

namespace {

constinit TovApplication* gApplication = nullptr;

constexpr const char* kCannotDefineException = "[Application]: Cannot define exception object";
constexpr const char* kProcessingException =
    "[Application]: Exception is being processed: message=\"%s\", stackTrace=\"%s\"";
constexpr const char* kHandlingFailed =
    "[Application]: Exception while processing an exception: message=\"%s\"";

// The run time records no stack traces.
constexpr const char* kNoStackTrace = "";

// Logging is the last resort of the handling, so it must not raise either.
void LogError(std::string_view line) noexcept {
  try {
    TovLog::Error(line);
  } catch (...) {
  }
}

void LogProcessing(const std::exception& exception) noexcept {
  try {
    LogError(Format(kProcessingException, ExceptionText(exception), kNoStackTrace));
  } catch (...) {
  }
}

// Logs the exception that ended a step of the handling, so the step's failure
// does not replace the exception being handled.
void LogHandlingFailure() noexcept {
  try {
    // Rethrows the exception being handled, so this must only be called from inside a catch block,
    // as the two callers in HandleException do.
    throw;
  } catch (const std::exception& failure) {
    try {
      LogError(Format(kHandlingFailed, ExceptionText(failure)));
    } catch (...) {
    }
  } catch (...) {
    LogError(kCannotDefineException);
  }
}

}  // namespace

std::string ExceptionText(const std::exception& exception) {
  if (const auto* own = dynamic_cast<const Exception*>(&exception)) return own->Message();
  return exception.what();
}

void TovApplication::BeforeDestruction() noexcept {
  // Clears the global only when it points at this object, so destroying an application that was
  // never made current leaves the current one in place.
  if (gApplication == this) gApplication = nullptr;
  TComponent::BeforeDestruction();
}

void TovApplication::HandleCurrentException(TObject* sender) noexcept {
  (void)sender;
  const std::exception_ptr current = std::current_exception();
  // With no exception in flight, current_exception returns null, and that may not be rethrown.
  if (!current) return LogError(kCannotDefineException);
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& exception) {
    HandleException(exception);
  } catch (...) {
    LogError(kCannotDefineException);
  }
}

void TovApplication::HandleException(const std::exception& exception) noexcept {
  LogProcessing(exception);
  // Taken before the handler runs, since OnException may free this object; the message below names
  // this object as its sender, so it is skipped once the guard reports it gone.
  TLivenessGuard alive(FLiveness);
  try {
    if (const TovExceptionEvent handler = FOnException)
      handler(this, exception);
    else
      ShowException(exception);
  } catch (...) {
    LogHandlingFailure();
  }
  if (!alive.Alive()) return;
  try {
    TMessageManager::DefaultManager().Send(this, TovOnExceptionMessage{&exception});
  } catch (...) {
    LogHandlingFailure();
  }
}

void TovApplication::ShowException(const std::exception& exception) {
  TovDialogs::ShowMessage(ExceptionText(exception) + " " + kNoStackTrace);
}

TovApplication* Application() noexcept {
  return gApplication;
}

void SetApplication(TovApplication* application) noexcept {
  gApplication = application;
}

void HandleApplicationException(TObject* sender) noexcept {
  if (TovApplication* application = gApplication)
    return application->HandleCurrentException(sender);
  // A bare throw with no exception in flight would call std::terminate, so that case is logged
  // first.
  if (!std::current_exception()) return LogError(kCannotDefineException);
  try {
    throw;
  } catch (const std::exception& exception) {
    LogProcessing(exception);
  } catch (...) {
    LogError(kCannotDefineException);
  }
}

}  // namespace ovr
