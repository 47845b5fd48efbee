/*
 * Reads the process's smaps listing to find the mapping that contains an address and checks that
 * mapping's VmFlags line for "hg". It also probes the kernel by advising a throwaway anonymous
 * mapping.
 */
#include "tests/support/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace ovr::test {

bool AdvisedForLargePages(const void* address) {
  const auto target = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    unsigned long long begin = 0;
    unsigned long long end = 0;
    // A mapping's first line starts "begin-end perms ..."; its flags follow.
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2 &&
        line.find(' ') > line.find('-')) {
      // Each range line starts a new mapping; only the VmFlags line of the mapping that contains
      // the target is examined, and its answer is final.
      inside = begin <= target && target < end;
      continue;
    }
    if (!inside || !line.starts_with("VmFlags:")) continue;
    std::istringstream flags(line.substr(8));
    for (std::string flag; flags >> flag;)
      if (flag == "hg") return true;
    return false;
  }
  return false;
}

bool KernelTakesLargePageAdvice() {
  // 4 << 20 is 4194304 bytes; the mapping is unmapped again whatever madvise answers.
  constexpr size_t kSize = size_t{4} << 20;
  void* memory = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  const bool taken = ::madvise(memory, kSize, MADV_HUGEPAGE) == 0;
  ::munmap(memory, kSize);
  return taken;
}

}  // namespace ovr::test
