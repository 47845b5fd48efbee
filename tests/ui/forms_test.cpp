// Forms: construction (defaults, resources with nested forms, failures,
// other threads), the first form showing itself, show, hide and close.
#include "ui/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/startup.h"
#include "foundation/types_autorelease_pool.h"
#include "tests/support/fake_services.h"
#include "tests/ui/forms_fixture.h"

namespace ovr {
namespace {

using test::Msg;
using test::TInnerForm;
using test::TMainForm;
using test::TMissingForm;
using test::TOuterForm;
using M = TovControlMessage;
using A = TovFormCloseAction;

// HiddenForm makes a form named "First" once and keeps it in FFirst, so that every form it returns
// after that is not the first of the process and stays hidden until shown; TearDown frees First
// before the base fixture's teardown runs.
class TovFormTest : public test::FormsTest {
 protected:
  /// A form that is not the first of the process: it stays hidden.
  Owned<TovCustomForm> HiddenForm(const std::string& name) {
    // The first form made shows itself, as the test below checks. Making First before the named
    // form keeps the named one hidden; later calls reuse the same First.
    if (!FFirst) FFirst = MakeForm("First");
    return MakeForm(name);
  }
  Owned<TovCustomForm> FFirst;

  void TearDown() override {
    FFirst.reset();
    FormsTest::TearDown();
  }
};

TEST_F(TovFormTest, ANewFormHasTheFormsDefaults) {
  Owned<TovCustomForm> form = MakeForm();
  EXPECT_EQ(form->Size()->Width(), 360);
  EXPECT_EQ(form->Size()->Height(), 640);
  EXPECT_TRUE(form->HitTest());
  EXPECT_TRUE(form->FullScreen());
  EXPECT_TRUE(form->CloseOnHardwareBack());
  EXPECT_FALSE(form->Transparent());
  EXPECT_EQ(form->ThemeName(), "");
  EXPECT_EQ(form->DefaultCloseAction(), A::Hide);
  EXPECT_EQ(form->LayoutDirection(), TovControlLayoutDirection::LeftToRight);
  EXPECT_EQ(form->AlignmentChildren()->Direction(), TovFlexDirection::Column);
  EXPECT_TRUE(form->AlignmentChildren()->AreDefaultValues());
  EXPECT_EQ(form->BackgroundLink()->DefaultPrefixName(), "Theme");
  EXPECT_EQ(form->Toolbar(), nullptr);
  EXPECT_NE(form->SystemStatusBar(), nullptr);
  // Every form class shares the presentation allocator of "TovForm".
  EXPECT_EQ(FFormPresentations->Presentations().size(), 1u);
}

// One list records both broadcasts in order. The first form is announced as created and then
// shown, and the second only as created, because only the first shows itself.
TEST_F(TovFormTest, TheFirstFormShowsItselfAndASecondStaysHidden) {
  std::vector<std::string> shown;
  const TMessageSubscription created =
      TMessageManager::DefaultManager().Subscribe<TovAfterFormCreatedMessage>(
          [&](TObject* sender, const TovAfterFormCreatedMessage& message) {
            // The created broadcast is sent by the form it is about, so its sender equals its
            // Value.
            EXPECT_EQ(sender, message.Value);
            shown.push_back("created");
          });
  const TMessageSubscription shows =
      TMessageManager::DefaultManager().Subscribe<TovAfterShowFormMessage>(
          [&](TObject*, const TovAfterShowFormMessage&) { shown.push_back("shown"); });
  Owned<TovCustomForm> first = MakeForm("A");
  Owned<TovCustomForm> second = MakeForm("B");
  EXPECT_TRUE(first->IsMainFormOnStartup());
  EXPECT_FALSE(second->IsMainFormOnStartup());
  EXPECT_EQ(shown, (std::vector<std::string>{"created", "shown", "created"}));
  EXPECT_EQ(FormManager().TopMost(), first.get());
  EXPECT_TRUE(first->IsActivated());
  EXPECT_FALSE(second->IsActivated());
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  second->Show();
  EXPECT_EQ(FormManager().TopMost(), second.get());
  // Its events first, then the stack's.
  EXPECT_EQ(Take(), "B:safe area 0, B:appearance, B:show, A:deactivate, B:activate");
}

// Outer's resource streams Panel holding an inner form. The inner form is owned by Outer and
// reports Outer as its form. AllForms counts both forms, but only Outer is visible and on the
// stack.
TEST_F(TovFormTest, AResourceMakesTheTreeWithANestedFormThatIsNotTheMainForm) {
  Owned<TOuterForm> outer = MakeForm<TOuterForm>();
  EXPECT_EQ(outer->Name(), "Outer");
  ASSERT_EQ(outer->ControlsCount(), 1);
  TovControl* panel = outer->Controls()[0];
  EXPECT_EQ(panel->Name(), "Panel");
  ASSERT_EQ(panel->ControlsCount(), 1);
  auto* inner = dynamic_cast<TInnerForm*>(panel->Controls()[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Owner(), outer.get());
  EXPECT_EQ(inner->Form(), outer.get());
  // Streamed inside another form's resource: not the main form, not stacked.
  EXPECT_TRUE(outer->IsMainFormOnStartup());
  EXPECT_FALSE(inner->IsMainFormOnStartup());
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  EXPECT_EQ(FormManager().TopMost(), outer.get());
  EXPECT_EQ(FormManager().AllForms().size(), 2u);
  // Complete twice: once at the end of loading, once after construction.
  const std::vector<uint16_t> messages = FormMessages(outer.get());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(M::Inited)), 2);
}

TEST_F(TovFormTest, AResourceSetsTheFormsProperties) {
  Owned<TMainForm> form = MakeForm<TMainForm>();
  EXPECT_EQ(form->Name(), "Main");
  EXPECT_EQ(form->ThemeName(), "Dark");
  EXPECT_EQ(form->DefaultCloseAction(), A::None);
  EXPECT_EQ(form->BackgroundLink()->DefaultPrefixName(), "Dark");
}

TEST_F(TovFormTest, AClassWithoutResourceFailsAndLeavesNothingBehind) {
  // The log keeps the service it first finds until its unit shuts down: the
  // fake must not outlive the test there.
  const TUnitEntry logUnit[] = {LogUnit};
  TUnitsScope units(logUnit);
  fakes::TRegisteredService<fakes::TFakeLogService> log;
  // The listener count is taken before the failing make, so the check after the catch proves that
  // a failed construction left no platform listener behind.
  const size_t listeners = PlatformListeners();
  try {
    Make<TMissingForm>(nullptr);
    ADD_FAILURE() << "nothing raised";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Не могу загрузить форму. Не найти ресурсы для [TMissingForm].");
  }
  // Handed to the application's handling first.
  ASSERT_EQ(log->Lines.size(), 1u);
  EXPECT_NE(log->Lines[0].Text.find("TMissingForm"), std::string::npos);
  EXPECT_EQ(PlatformListeners(), listeners);
  EXPECT_TRUE(FormManager().AllForms().empty());
}

// The make runs on its own thread and is joined, so failure is read only once that thread has
// ended. The raise there leaves no platform listener and no form behind.
TEST_F(TovFormTest, AFormMadeOffTheMainThreadRaisesThere) {
  std::string failure;
  std::thread([&] {
    try {
      Make<TovCustomForm>(nullptr);
    } catch (const EovException& e) {
      failure = e.Message();
    }
  }).join();
  EXPECT_EQ(failure, "Форму можно создать только в главном потоке. [TovCustomForm]");
  EXPECT_EQ(PlatformListeners(), 0u);
  EXPECT_TRUE(FormManager().AllForms().empty());
}

// --- Show, hide, close ----------------------------------------------------------

TEST_F(TovFormTest, ShowAndHideAlwaysTellThePresentationAndRunTheirEvents) {
  // Clears the form's messages, the last presentation's record and the event journal, so the
  // checks below see only what the following Hide and Show produce.
  Owned<TovCustomForm> form = HiddenForm("F");
  ClearMessages();
  FFormPresentations->Presentations().back()->Messages.clear();
  Take();
  // Hide on an already hidden form still sends Hidden and runs OnHide, but touches no other form.
  form->Hide();  // hidden already
  EXPECT_EQ(FormMessages(form.get()), (std::vector<uint16_t>{Msg(M::Hidden)}));
  EXPECT_EQ(Take(), "F:hide");
  form->Show();
  // A second Show on a visible form repeats the safe area, appearance and show events and the
  // Shown message. It does not repeat the stack's deactivate and activate, as the journal string
  // shows.
  form->Show();  // visible already: again
  std::vector<uint16_t> messages = FormMessages(form.get());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(M::Shown)), 2);
  EXPECT_EQ(Take(),
            "F:safe area 0, F:appearance, F:show, First:deactivate, F:activate, F:safe area 0, "
            "F:appearance, F:show");
  form->Hide();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(Take(), "F:deactivate, First:activate, F:hide");
  EXPECT_EQ(FormManager().TopMost(), FFirst.get());
}

// With the screen service unregistered, Show raises EovPlatformService once Visible is already
// set, yet First stays on top. FScreen is registered again at the end.
TEST_F(TovFormTest, ShowWithoutAScreenRaisesAfterTheFormBecameVisible) {
  Owned<TovCustomForm> form = HiddenForm("F");
  TovPlatformServicesManager::UnregisterService<IOVRScreenService>();
  EXPECT_THROW(form->Show(), EovPlatformService);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(FormManager().TopMost(), FFirst.get());
  TovPlatformServicesManager::RegisterService<IOVRScreenService>(FScreen.Get());
}

// BeforeShow runs on every Show, even when the form is already visible: two Show calls give Calls
// == 2.
TEST_F(TovFormTest, TheShowServicePreparesEveryShow) {
  class TShowService : public TInterfacedObject<IOVRFormShowService> {
   public:
    void BeforeShow() override { ++Calls; }
    int Calls = 0;
  };
  Owned<TovCustomForm> form = HiddenForm("F");
  const auto service = std::make_shared<TShowService>();
  TovPlatformServicesManager::RegisterService<IOVRFormShowService>(service);
  form->Show();
  form->Show();
  TovPlatformServicesManager::UnregisterService<IOVRFormShowService>();
  EXPECT_EQ(service->Calls, 2);
}

// Each case gives a default action, an optional handler override and the expected outcome. For
// example {Hide, None}: the handler's None wins, so the form stays visible. {None, Free}: the
// handler's Free hides the form at once and puts it in the autorelease pool to be freed later.
TEST_F(TovFormTest, CloseDoesWhatTheCloseActionSays) {
  const struct {
    A defaultAction;
    std::optional<A> handlerAction;
    bool hidden;
    bool freedLater;
  } cases[] = {
      {A::None, std::nullopt, false, false}, {A::Hide, std::nullopt, true, false},
      {A::Hide, A::None, false, false},      {A::None, A::Free, true, true},
      {A::Free, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    Owned<TovCustomForm> form = HiddenForm("F");
    form->Show();
    form->SetDefaultCloseAction(c.defaultAction);
    Events.CloseAction = c.handlerAction;
    bool freed = false;
    form->Close();
    // Hidden at once; freed only later, on the main thread.
    EXPECT_EQ(!form->Visible(), c.hidden);
    EXPECT_EQ(TovAutoreleasePool::Contains(form.get()), c.freedLater);
    if (c.freedLater) {
      // The pool frees the form, so Owned gives it up first. The liveness guard then tells, after
      // the main queue is drained, whether the form is gone.
      TovCustomForm* raw = form.release();
      TLivenessGuard alive(raw->FormLiveness());
      // Process is called until it returns false, which drains everything queued, the pending free
      // included.
      while (TMainQueue::Process()) {
      }
      freed = !alive.Alive();
    }
    EXPECT_EQ(freed, c.freedLater);
    Events.CloseAction.reset();
  }
}

// Close with Free queues the form for a later free, and reset frees it at once. The test checks
// only that draining the queue afterwards completes.
TEST_F(TovFormTest, AFormClosedWithFreeAndFreedElsewhereFirstIsFreedOnce) {
  Owned<TovCustomForm> form = HiddenForm("F");
  form->SetDefaultCloseAction(A::Free);
  form->Close();
  form.reset();  // its owner frees it before the queue runs
  while (TMainQueue::Process()) {
  }
}

// A close action cast from an integer that Close does not handle makes Close raise EovAssertError,
// naming the enum type.
TEST_F(TovFormTest, CloseWithAnUnknownActionRaises) {
  Owned<TovCustomForm> form = HiddenForm("F");
  form->SetDefaultCloseAction(static_cast<A>(7));
  try {
    form->Close();
    ADD_FAILURE() << "nothing raised";
  } catch (const EovAssertError& e) {
    EXPECT_EQ(e.Message(), "Неизвестное значение: type=\"TovFormCloseAction\"");
  }
}

// Freeing the shown top form runs its own deactivation and then First's activation, leaving First
// on top and as the only form.
TEST_F(TovFormTest, FreeingTheTopFormActivatesTheOneBelow) {
  Owned<TovCustomForm> form = HiddenForm("F");
  form->Show();
  Take();
  form.reset();
  EXPECT_EQ(Take(), "F:deactivate, First:activate");
  EXPECT_EQ(FormManager().TopMost(), FFirst.get());
  EXPECT_EQ(FormManager().AllForms().size(), 1u);
}

// Show on raw deactivates First, and the After hook frees raw at that moment. The show must stop
// there: no after-show broadcast, First stays on top, and only one form is left.
TEST_F(TovFormTest, ADeactivationThatFreesTheShownFormEndsTheShow) {
  Owned<TovCustomForm> form = HiddenForm("F");
  TovCustomForm* raw = form.release();
  // The test sender != raw picks First's deactivation, not raw's own deactivation, as the moment
  // to free raw.
  Events.After = [raw](TObject* sender, const std::string& event) {
    if (event == "deactivate" && sender != raw) Free(raw);
  };
  int broadcasts = 0;
  const TMessageSubscription shown =
      TMessageManager::DefaultManager().Subscribe<TovAfterShowFormMessage>(
          [&](TObject*, const TovAfterShowFormMessage&) { ++broadcasts; });
  raw->Show();
  // The hook is cleared before anything else runs, so no later deactivate event can free raw a
  // second time.
  Events.After = nullptr;
  // Neither activated nor announced once it was gone.
  EXPECT_EQ(broadcasts, 0);
  EXPECT_EQ(FormManager().TopMost(), FFirst.get());
  EXPECT_EQ(FormManager().AllForms().size(), 1u);
}

}  // namespace
}  // namespace ovr
