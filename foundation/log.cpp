/*
 * Drops lines below the minimum level and passes the rest to the platform log service, which is
 * looked up lazily and cached in `gLogService`.
 */
#include "foundation/log.h"

#include <memory>

namespace ovr {
namespace {

// Info already before start-up: nothing should trace while units start.
constinit TovLogLevel gMinimumLogLevel = TovLogLevel::Info;
constinit std::shared_ptr<IOVRLogService> gLogService;

std::shared_ptr<IOVRLogService> GetLogService() {
  // A failed lookup leaves the pointer null, so the next line asks again.
  if (!gLogService) gLogService = TovPlatformServicesManager::RequestService<IOVRLogService>();
  return gLogService;
}

void Initialize() {
  gMinimumLogLevel = TovLogLevel::Info;
}

void Finalize() {
  // The cache is emptied before the service is released; a later line would look the service up
  // again.
  std::shared_ptr<IOVRLogService> released = std::move(gLogService);
}

}  // namespace

void TovLog::Log(TovLogLevel level, std::string_view message) {
  if (level < gMinimumLogLevel) return;
  if (const std::shared_ptr<IOVRLogService> service = GetLogService()) service->Log(level, message);
}

bool TovLog::IsTracingEnabled() noexcept {
  return gMinimumLogLevel == TovLogLevel::Trace;
}

const TUnitEntry LogUnit = {"OVR.Log", Initialize, Finalize};

}  // namespace ovr
