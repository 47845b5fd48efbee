// Whether the kernel was asked to back memory with large pages, as the
// process's own map shows it.
#pragma once

namespace ovr::test {

/// Whether the mapping that holds `address` carries the large-page advice
/// ("hg" among its flags in /proc/self/smaps).
bool AdvisedForLargePages(const void* address);

/// Whether this kernel takes the advice at all; tests that need it skip
/// without it.
bool KernelTakesLargePageAdvice();

}  // namespace ovr::test
