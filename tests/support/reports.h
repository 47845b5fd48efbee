// Counting the change reports of settings objects, and the text of a failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "foundation/delegate.h"

namespace ovr::test {

/// Counts the reports of every object whose event it is bound to.
struct TReportCounter {
  int Reports = 0;
  void Change(TObject*) { ++Reports; }
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TReportCounter::Change>(this); }
  /// The reports since the last call.
  int Take() { return std::exchange(Reports, 0); }
};

/// The message of the `E` that `action` raises; a failure when it raises none.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& error) {
    return error.Message();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

}  // namespace ovr::test
