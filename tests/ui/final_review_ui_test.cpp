// Shapes of user code that a fresh review tried on controls and forms: each
// disabled case is a fault found, kept until it is mended.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"

namespace ovr::test {
namespace {

/// A form whose bounds hook runs the test's code once.
class THookedForm : public TovCustomForm {
 public:
  using TovCustomForm::TovCustomForm;
  std::function<void(THookedForm&)> OnAdjust;

 protected:
  void DoAdjustBounds(TRectF& bounds) override {
    if (const auto act = std::exchange(OnAdjust, nullptr)) {
      act(*this);
      return;
    }
    TovCustomForm::DoAdjustBounds(bounds);
  }
};

class FinalReviewUi : public FormsTest {};

// A form leaves full screen and goes back to it; the bounds hook asked for
// the frame to save frees the form, and the setter writes into it after.
TEST_F(FinalReviewUi, DISABLED_AFullScreenFormFreedByItsBoundsHookIsLeftAlone) {
  Owned<TovCustomForm> main = MakeForm("M");
  THookedForm* form = MakeForm<THookedForm>("F").release();
  form->SetFullScreen(false);
  form->OnAdjust = [](THookedForm& self) { Free(&self); };
  form->SetFullScreen(true);
  EXPECT_EQ(FormManager().AllForms().size(), 1u);
}

}  // namespace
}  // namespace ovr::test
