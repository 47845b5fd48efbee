#include "ui/ui_units.h"

#include <vector>

#include "graphics/graphics_units.h"
#include "ui/animations.h"
#include "ui/controls_factory.h"
#include "ui/diagnostics.h"
#include "ui/dialogs_types.h"
#include "ui/flex_manager.h"
#include "ui/forms.h"
#include "ui/layout.h"

namespace ovr {

std::span<const TUnitEntry> UIUnits() {
  static const std::vector<TUnitEntry> units = [] {
    std::vector<TUnitEntry> all(GraphicsUnits().begin(), GraphicsUnits().end());
    all.push_back(DialogsTypesUnit);
    all.push_back(ControlsFactoryUnit);
    all.push_back(DiagnosticsUnit);
    // Layouts and forms lay out through the flex manager; forms freeing their
    // manager at shut-down may still stop animations, so those go last.
    all.push_back(FlexManagerUnit);
    all.push_back(LayoutUnit);
    all.push_back(FormsUnit);
    all.push_back(AnimationUnit);
    return all;
  }();
  return units;
}

}  // namespace ovr
