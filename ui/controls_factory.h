// The native-control factory (unit OVR.Controls.Factory): where the platform
// layer registers, per control class name, the allocator that builds a
// control's native presentation, and where a control gets it.
//
// A control talks to its presentation only through the handle the factory
// returns, a message sender whose receiver is the presentation. No allocator
// exists on this platform, so asking for a presentation raises
// `EovPresentation`. The table lives from the unit's start-up to its
// shut-down; before and after, it answers as an empty table. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "foundation/classes.h"
#include "foundation/messaging.h"
#include "foundation/startup.h"

namespace ovr {

/// "The allocator is empty: the factory cannot register an empty allocator."
inline constexpr const char* SAllocatorIsNil =
    "Аллокатор пустой. Фабрика не может зарегистрировать пустой аллокатор нативного контрола.";
/// "An allocator for class [%s] was already registered", with the class name.
inline constexpr const char* SAllocatorAlreadyRegistered =
    "Аллокатор нативного контрола для класса [%s] был уже зарегистрирован ранее.";
/// "Cannot create the native control for class [%s]: the factory has no
/// allocator for it", with the control's class name. No final full stop.
inline constexpr const char* SNoNativeControlAllocator =
    "Не могу создать нативный контрол для класса [%s]. Аллокатора для этого класса нету в "
    "фабрике";
/// "The allocator was found, but it returned no native control handle."
inline constexpr const char* SNativeControlHandleIsNil =
    "Аллокатор для нативного контрола был найден, но он не вернул хендл нативного контрола.";

/// The sending end of a control's presentation; its receiver is the presentation.
class TovNativeControlHandle : public TovMessageSender {
  OVR_PERSISTENT(TovNativeControlHandle)

 public:
  using TovMessageSender::TovMessageSender;
};

/// Builds the presentation of one control: a new handle (the caller owns
/// it), or null when it cannot.
using TovNativeControlAllocator = std::function<Owned<TovNativeControlHandle>(TComponent* control)>;

class TovNativeControlFactory {
 public:
  TovNativeControlFactory() = delete;

  /// Adds the allocator for the class name (compared exactly). Raises
  /// EovPresentation with `SAllocatorIsNil` for an empty allocator and with
  /// `SAllocatorAlreadyRegistered` for a name that has one (which stays).
  static void Register(std::string_view controlClass, TovNativeControlAllocator allocator);
  /// The same under the class's name.
  static void Register(const TClassInfo& controlClass, TovNativeControlAllocator allocator);
  /// Removes the class name's allocator; an absent name is ignored.
  static void Unregister(std::string_view controlClass) noexcept;
  static void Unregister(const TClassInfo& controlClass) noexcept;
  /// The class name has an allocator.
  static bool Supported(std::string_view controlClass) noexcept;
  static bool Supported(const TClassInfo& controlClass) noexcept;

  /// The presentation of `control`, by the allocator of its class name.
  static Owned<TovNativeControlHandle> CreatePresentation(TComponent* control);
  /// The presentation of `control`, by the allocator of `controlClass` (the
  /// name the control's class chooses for the factory). Raises EovPresentation
  /// with `SNoNativeControlAllocator` and the control's class name when the
  /// name has no allocator, and with `SNativeControlHandleIsNil` when the
  /// allocator returns nothing. The allocator's own exceptions pass through.
  static Owned<TovNativeControlHandle> CreatePresentation(std::string_view controlClass,
                                                          TComponent* control);
};

/// Start-up makes the empty allocator table; shut-down frees it with every
/// allocator still registered.
extern const TUnitEntry ControlsFactoryUnit;

}  // namespace ovr
