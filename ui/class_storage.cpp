/*
 * Registers control classes with the run time's class registry one at a time, in list order,
 * skipping null entries; the single-class form wraps its argument in a one-element array.
 */
#include "ui/class_storage.h"

namespace ovr {

void TovClassStorage::RegisterClasses(std::span<const TClassInfo* const> regClasses,
                                      std::span<const TClassInfo* const> groupClasses) {
  (void)groupClasses;
  for (const TClassInfo* info : regClasses)
    if (info) ::ovr::RegisterClass(*info);
}

void TovClassStorage::RegisterClass(const TClassInfo& regClass) {
  const TClassInfo* const classes[] = {&regClass};
  RegisterClasses(classes);
}

}  // namespace ovr
