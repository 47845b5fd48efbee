/*
 * Starts a thread that waits until the destructor sets FDone or the limit runs out; on a timeout
 * it prints the label and the limit to standard error and aborts the process.
 */
#include "tests/support/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace ovr::test {

TWatchdog::TWatchdog(std::string what, std::chrono::seconds limit) : FWhat(std::move(what)) {
  FThread = std::thread([this, limit] {
    std::unique_lock lock(FLock);
    // The predicate covers spurious wake-ups and a disarm that happened before the wait began.
    if (FDisarmed.wait_for(lock, limit, [this] { return FDone; })) return;
    std::fprintf(stderr, "watchdog: %s did not finish within %lld s\n", FWhat.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::abort();
  });
}

TWatchdog::~TWatchdog() {
  {
    std::lock_guard lock(FLock);
    FDone = true;
  }
  FDisarmed.notify_all();
  FThread.join();
}

}  // namespace ovr::test
