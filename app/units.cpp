#include "app/units.h"

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"

namespace kestrin {

std::span<const ovr::TUnitEntry> ProgramUnits() {
  // The run time's own services come first so that they are shut down last.
  static const ovr::TUnitEntry units[] = {
      ovr::MainQueueUnit,
      ovr::MessageManagerUnit,
      ovr::PlatformUnit,
      ovr::LogUnit,
  };
  return units;
}

}  // namespace kestrin
