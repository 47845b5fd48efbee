/*
 * Each function formats a shared message into EovAssertError and throws it, so neither returns.
 */
#include "foundation/asserts.h"

#include "foundation/format.h"

namespace ovr {

void RaiseUnknownValue(std::string_view typeName) {
  throw EovAssertError(Format(SUnknownValue, typeName));
}

void RaiseFailure(std::string_view detail) {
  throw EovAssertError(Format(SFailure, detail));
}

}  // namespace ovr
