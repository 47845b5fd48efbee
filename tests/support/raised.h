// The message of an exception a test expects.
#pragma once

#include <functional>
#include <string>

namespace ovr::test {

/// The message of the `E` that `action` raises, or "(nothing raised)" when it
/// returns; exceptions of other classes pass through and fail the test.
template <class E>
std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

}  // namespace ovr::test
