// Runs the main thread's queue in tests the way a message loop would.
#pragma once

#include <chrono>
#include <functional>

namespace ovr::test {

/// Processes the main queue as work arrives until `done` answers true or
/// `timeout` has passed; returns `done()`. Exceptions of procedures propagate.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace ovr::test
