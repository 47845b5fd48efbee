#include "ui/controls_factory.h"

#include <map>
#include <memory>
#include <string>

#include "foundation/asserts.h"
#include "foundation/format.h"

namespace ovr {

constinit const TClassInfo TovNativeControlHandle::StaticClassInfo =
    DescribeClass<TovNativeControlHandle, TovMessageSender>("OVR.Controls.Factory");

namespace {

using TAllocators = std::map<std::string, TovNativeControlAllocator, std::less<>>;

constinit std::unique_ptr<TAllocators> gAllocators;

void MakeTable() {
  if (!gAllocators) gAllocators = std::make_unique<TAllocators>();
}

void FreeTable() {
  // Taken out first: an allocator whose destruction reaches the factory finds
  // no table rather than one half destroyed.
  std::unique_ptr<TAllocators> allocators = std::move(gAllocators);
}

}  // namespace

void TovNativeControlFactory::Register(std::string_view controlClass,
                                       TovNativeControlAllocator allocator) {
  if (!allocator) throw EovPresentation(SAllocatorIsNil);
  if (Supported(controlClass))
    throw EovPresentation(Format(SAllocatorAlreadyRegistered, controlClass));
  // A registration outside start-up and shut-down makes the table, as the
  // platform services registry does.
  MakeTable();
  gAllocators->emplace(std::string(controlClass), std::move(allocator));
}

void TovNativeControlFactory::Register(const TClassInfo& controlClass,
                                       TovNativeControlAllocator allocator) {
  Register(std::string_view(controlClass.Name), std::move(allocator));
}

void TovNativeControlFactory::Unregister(std::string_view controlClass) noexcept {
  if (!gAllocators) return;
  const auto found = gAllocators->find(controlClass);
  if (found == gAllocators->end()) return;
  // The node outlives the erasure, so the allocator is destroyed with the table
  // consistent again.
  TAllocators::node_type removed = gAllocators->extract(found);
}

void TovNativeControlFactory::Unregister(const TClassInfo& controlClass) noexcept {
  Unregister(std::string_view(controlClass.Name));
}

bool TovNativeControlFactory::Supported(std::string_view controlClass) noexcept {
  return gAllocators && gAllocators->find(controlClass) != gAllocators->end();
}

bool TovNativeControlFactory::Supported(const TClassInfo& controlClass) noexcept {
  return Supported(std::string_view(controlClass.Name));
}

Owned<TovNativeControlHandle> TovNativeControlFactory::CreatePresentation(TComponent* control) {
  return CreatePresentation(control ? control->ClassName() : "nil", control);
}

Owned<TovNativeControlHandle> TovNativeControlFactory::CreatePresentation(
    std::string_view controlClass, TComponent* control) {
  TovNativeControlAllocator allocator;
  if (gAllocators) {
    const auto found = gAllocators->find(controlClass);
    // A copy: the allocator may unregister itself while it runs.
    if (found != gAllocators->end()) allocator = found->second;
  }
  if (!allocator)
    throw EovPresentation(
        Format(SNoNativeControlAllocator, control ? control->ClassName() : "nil"));
  Owned<TovNativeControlHandle> handle = allocator(control);
  if (!handle) throw EovPresentation(SNativeControlHandleIsNil);
  return handle;
}

const TUnitEntry ControlsFactoryUnit = {"OVR.Controls.Factory", MakeTable, FreeTable};

}  // namespace ovr
