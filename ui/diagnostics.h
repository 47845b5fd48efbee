// Diagnostics switches (unit OVR.Diagnostics): flag bits that turn on trace
// lines of the flex manager. Start-up clears them and nothing in the system
// sets them; a developer does, in a debugger or a test.
#pragma once

#include <cstdint>

#include "foundation/startup.h"

namespace ovr {

/// Bit 0: trace each translation of a control's settings into Yoga styles.
inline constexpr uint8_t kDiagnosticTraceStyles = 1;
/// Bit 1: trace and time every layout pass.
inline constexpr uint8_t kDiagnosticTraceLayout = 2;

/// The switches; main thread only.
extern uint8_t DiagnosticFlags;

/// Start-up clears the switches.
extern const TUnitEntry DiagnosticsUnit;

}  // namespace ovr
