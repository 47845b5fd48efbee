/*
 * Defines the diagnostic switches and a start-up entry whose initializer resets them to zero.
 */
#include "ui/diagnostics.h"

namespace ovr {

constinit uint8_t DiagnosticFlags = 0;

namespace {

void Initialize() {
  DiagnosticFlags = 0;
}

}  // namespace

const TUnitEntry DiagnosticsUnit = {"OVR.Diagnostics", Initialize, nullptr};

}  // namespace ovr
