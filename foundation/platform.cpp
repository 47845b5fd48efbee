/*
 * Keeps the service registry as a map from GUID to shared service object, held behind a file-level
 * pointer that is null until the first registration and again after shut-down. Every query treats
 * a null pointer as an empty registry. Registration checks whether the GUID is taken before it
 * checks support, so a second registration raises the already-registered message even when the
 * object is unsupported.
 */
#include "foundation/platform.h"

#include <map>

#include "foundation/format.h"

namespace ovr {
namespace {

using TRegistry = std::map<TGUID, std::shared_ptr<IInterface>>;

// Constant-initialised to null, so a registration made while other units start up finds a valid
// empty pointer.
constinit std::unique_ptr<TRegistry> gRegistry;

void FreeRegistry() {
  // Taken out first, so that a service whose release reaches the registry
  // finds it already gone rather than half destroyed.
  std::unique_ptr<TRegistry> registry = std::move(gRegistry);
}

}  // namespace

void TovPlatformServicesManager::RegisterService(const TGUID& serviceGuid,
                                                 std::shared_ptr<IInterface> service) {
  // A null service counts as unsupported, so `Add` raises the interface message for it unless the
  // GUID is already taken.
  const bool supported = service && service->QueryInterface(serviceGuid) != nullptr;
  Add(serviceGuid, std::move(service), supported);
}

void TovPlatformServicesManager::Add(const TGUID& serviceGuid, std::shared_ptr<IInterface> service,
                                     bool supported) {
  if (IsSupported(serviceGuid))
    throw EovPlatformService(Format(SServiceAlreadyRegistered, serviceGuid.ToString()));
  if (!supported)
    throw EovPlatformService(Format(SServiceInterfaceNotSupported, serviceGuid.ToString()));
  // Created on the first registration, and created again if a registration comes after
  // `FreeRegistry` has run.
  if (!gRegistry) gRegistry = std::make_unique<TRegistry>();
  gRegistry->emplace(serviceGuid, std::move(service));
}

void TovPlatformServicesManager::UnregisterService(const TGUID& serviceGuid) {
  if (!gRegistry) return;
  // The node outlives the erasure, so the service is released with the map
  // consistent again.
  TRegistry::node_type removed = gRegistry->extract(serviceGuid);
}

bool TovPlatformServicesManager::IsSupported(const TGUID& serviceGuid) {
  return gRegistry && gRegistry->contains(serviceGuid);
}

bool TovPlatformServicesManager::RequestService(const TGUID& serviceGuid,
                                                std::shared_ptr<IInterface>& service) {
  service = Find(serviceGuid);
  // The GUID form checks `QueryInterface` again. A service that the typed form accepted because it
  // merely derives from the interface can be registered and still not be returned here.
  if (service && !service->QueryInterface(serviceGuid)) service.reset();
  return service != nullptr;
}

std::shared_ptr<IInterface> TovPlatformServicesManager::Find(const TGUID& serviceGuid) {
  if (!gRegistry) return nullptr;
  const auto entry = gRegistry->find(serviceGuid);
  return entry == gRegistry->end() ? nullptr : entry->second;
}

void RaiseServiceNotSupported(std::string_view interfaceName) {
  throw EovPlatformService(Format(SServiceNotSupported, interfaceName));
}

TovSystemThemeKind TovSystemAppearance::ThemeKind() const {
  const auto service = TovPlatformServicesManager::RequestService<IOVRSystemAppearanceService>();
  return service ? service->GetThemeKind() : TovSystemThemeKind::Unknown;
}

TAlphaColor TovSystemAppearance::AccentColor() const {
  const auto service = TovPlatformServicesManager::RequestService<IOVRSystemAppearanceService>();
  return service ? service->GetAccentColor(0) : 0;
}

const TUnitEntry PlatformUnit = {"OVR.Platform", nullptr, FreeRegistry};

}  // namespace ovr
