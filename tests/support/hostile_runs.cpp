/*
 * Runs a caller's seeded sequence over a range of seeds read from the environment, stopping at the
 * first seed after which the current test has a failure. Before each seed the message is formatted
 * into a static buffer. Abort and segmentation-fault handlers and a sanitizer death callback only
 * write that buffer out, so a crash also names its seed. The previous handlers and the callback
 * are restored after the loop.
 */
#include "tests/support/hostile_runs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// Weak, so that builds without a sanitizer link too.
void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));
}

namespace ovr::test {
namespace {

// What is running now, kept where a dying process can still read it.
char GCurrent[160];
std::atomic<bool> GRunning{false};

void WriteCurrent() {
  // Writes only while a sequence is running, because between seeds the buffer still names the
  // previous seed.
  if (!GRunning.load()) return;
  // Only async-signal-safe calls: this also runs from a signal handler.
  const char* text = GCurrent;
  ssize_t ignored = write(2, text, std::strlen(text));
  (void)ignored;
}

void OnAbort(int signal) {
  WriteCurrent();
  // Restores the default action and raises the signal again, so the process still dies by that
  // signal after the seed is printed.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // An unset or empty variable, or text with anything after the digits, gives the fallback: "12x"
  // gives the fallback and "12" gives 12.
  return (end && *end == '\0') ? value : fallback;
}

}  // namespace

void RunHostileSequences(const std::string& what, int ordinary,
                         const std::function<void(uint64_t seed)>& sequence) {
  uint64_t first = EnvNumber("KESTRIN_HOSTILE_FIRST", 1);
  uint64_t count =
      EnvNumber("KESTRIN_HOSTILE_RUNS", ordinary > 0 ? static_cast<uint64_t>(ordinary) : 0);
  // A seed of 0 counts as no seed here.
  if (const uint64_t only = EnvNumber("KESTRIN_HOSTILE_SEED", 0)) {
    first = only;
    count = 1;
  }
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrent);
  auto* const previousAbort = std::signal(SIGABRT, OnAbort);
  auto* const previousSegv = std::signal(SIGSEGV, OnAbort);
  for (uint64_t seed = first; seed < first + count; ++seed) {
    std::snprintf(GCurrent, sizeof GCurrent,
                  "\nhostile %s: failing seed %llu (KESTRIN_HOSTILE_SEED=%llu replays it)\n",
                  what.c_str(), static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(seed));
    GRunning = true;
    sequence(seed);
    GRunning = false;
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "hostile " << what << ": failing seed " << seed
                    << " (KESTRIN_HOSTILE_SEED=" << seed << " replays it)";
      break;
    }
  }
  std::signal(SIGABRT, previousAbort);
  std::signal(SIGSEGV, previousSegv);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
}

}  // namespace ovr::test
