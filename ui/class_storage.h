// Class storage (unit OVR.ClassStorage): makes control classes findable by
// name in the run time's class registry, so that streamed forms and layouts
// can be created from their class names.
//
// The registry is one flat table: a class group exists only as a request, so
// the group classes are accepted and change nothing. Registering a class
// again does nothing; another class under a taken name raises the registry's
// EFilerError "A class named %s already exists", and the classes before it in
// the list stay registered. Main thread only.
#pragma once

#include <span>

#include "foundation/class_info.h"

namespace ovr {

class TovClassStorage {
 public:
  TovClassStorage() = delete;

  /// Registers each of `regClasses`, in order; `groupClasses` would join the
  /// controls' class group, which the flat registry does not keep.
  static void RegisterClasses(std::span<const TClassInfo* const> regClasses,
                              std::span<const TClassInfo* const> groupClasses = {});
  /// `RegisterClasses` with the one class.
  static void RegisterClass(const TClassInfo& regClass);
};

}  // namespace ovr
