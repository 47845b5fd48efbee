// The interface layer's start-up table: one scope starts every unit of the
// framework, and shutting it down unregisters what the start-up registered.
#include "ui/ui_units.h"

#include <gtest/gtest.h>

#include "foundation/class_info.h"
#include "ui/animations.h"
#include "ui/flex_manager.h"
#include "ui/forms.h"
#include "ui/layout.h"

namespace ovr {
namespace {

// The shut-down refuses to make the flex manager again; the other tests make
// it on first use, as controls do outside a started program.
class UIUnitsTest : public ::testing::Test {
 protected:
  void TearDown() override { FlexManagerUnit.Initialization(); }
};

TEST_F(UIUnitsTest, OneScopeStartsTheWholeFramework) {
  const std::string layout = TovLayout::StaticClassInfo.QualifiedName();
  const std::string form = TovForm::StaticClassInfo.QualifiedName();
  {
    TUnitsScope units(UIUnits());
    EXPECT_EQ(GetClass(layout), &TovLayout::StaticClassInfo);
    EXPECT_EQ(GetClass(form), &TovForm::StaticClassInfo);
    EXPECT_EQ(GetClass("OVR.Canvas.Types.TovFont") != nullptr, true);
    EXPECT_NO_THROW(FlexManager());
  }
  EXPECT_EQ(ExistingFlexManager(), nullptr);
}

// Delayed animations need the executor for exactly the animation unit's life.
TEST_F(UIUnitsTest, TheExecutorLivesAsLongAsTheAnimationUnit) {
  ASSERT_EQ(GlobalAsyncExecutor(), nullptr);
  {
    TUnitsScope units(UIUnits());
    TovAsyncExecutor* executor = GlobalAsyncExecutor();
    ASSERT_NE(executor, nullptr);
    EXPECT_FALSE(executor->Terminated());
  }
  EXPECT_EQ(GlobalAsyncExecutor(), nullptr);
}

}  // namespace
}  // namespace ovr
