// The logging facade (unit OVR.Log): the framework's one door for log lines.
//
// Lines below the minimum level (Info, from start-up on) are dropped; the
// others go to the platform's log service with their level, or nowhere when
// no service is registered. Where lines end up is the service's business.
// The service is looked up once found and kept until shut-down; a failed
// look-up is not kept, so a service registered later is found by the next line.
// Main thread only; no lock.
#pragma once

#include <string_view>

#include "foundation/format.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace ovr {

class TovLog {
 public:
  TovLog() = delete;

  /// Hands `message` to the log service unless `level` is below the minimum.
  static void Log(TovLogLevel level, std::string_view message);

  // Each level has a plain form, which passes the message on unchanged ("%"
  // included), and a formatting form, which formats first (and so pays for
  // it, and raises for a bad format, even when the line is then dropped).
  // Costly trace lines are built only after asking `IsTracingEnabled`.

  static void Trace(std::string_view message) { Log(TovLogLevel::Trace, message); }
  static void Debug(std::string_view message) { Log(TovLogLevel::Debug, message); }
  static void Info(std::string_view message) { Log(TovLogLevel::Info, message); }
  static void Warning(std::string_view message) { Log(TovLogLevel::Warning, message); }
  static void Error(std::string_view message) { Log(TovLogLevel::Error, message); }
  static void Fatal(std::string_view message) { Log(TovLogLevel::Fatal, message); }

  template <class... Args>
  requires(sizeof...(Args) > 0) static void Trace(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Trace, Format(format, args...));
  }
  template <class... Args>
  requires(sizeof...(Args) > 0) static void Debug(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Debug, Format(format, args...));
  }
  template <class... Args>
  requires(sizeof...(Args) > 0) static void Info(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Info, Format(format, args...));
  }
  template <class... Args>
  requires(sizeof...(Args) > 0) static void Warning(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Warning, Format(format, args...));
  }
  template <class... Args>
  requires(sizeof...(Args) > 0) static void Error(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Error, Format(format, args...));
  }
  template <class... Args>
  requires(sizeof...(Args) > 0) static void Fatal(std::string_view format, const Args&... args) {
    Log(TovLogLevel::Fatal, Format(format, args...));
  }

  /// The minimum level is Trace; never so in this system.
  static bool IsTracingEnabled() noexcept;
};

/// Start-up sets the minimum level to Info; shut-down releases the kept service.
extern const TUnitEntry LogUnit;

}  // namespace ovr
