// A bound on tests that could hang: a deadlock or a lost wake-up ends the test
// program with a message instead of stalling the whole run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ovr::test {

/// Aborts the process when it is still armed after `limit`. The limit is a
/// hang detector far above any honest run, never a measure of speed.
class TWatchdog {
 public:
  explicit TWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60));
  /// Disarms and waits for the watching thread.
  ~TWatchdog();
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  std::string FWhat;
  std::mutex FLock;
  std::condition_variable FDisarmed;
  bool FDone = false;
  std::thread FThread;
};

}  // namespace ovr::test
