/*
 * Waits on the main queue for at most the time left and processes it whenever work has arrived,
 * rechecking done each round; at the deadline done is asked once more.
 */
#include "tests/support/main_queue_pump.h"

#include "foundation/main_queue.h"

namespace ovr::test {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return done();
    if (TMainQueue::WaitForQueued(left)) TMainQueue::Process();
  }
  return true;
}

}  // namespace ovr::test
