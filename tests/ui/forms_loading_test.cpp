// Forms built from their classes' resources: the inherited resources loaded
// as one, the steps of the end of loading, constructions that fail after a
// resource made children, resources that hold their own form class, and the
// keyboard messages of a form that is being made or loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "tests/support/fake_services.h"
#include "tests/ui/forms_fixture.h"
#include "ui/flex_manager.h"

namespace ovr::test {
namespace {

using M = TovControlMessage;

/// A control that counts the living ones of its class and can raise from
/// its `Loaded`.
class TCountedControl : public TTestControl {
  OVR_PERSISTENT(TCountedControl)

 public:
  // The constructor and destructor keep `Living` equal to the number of these controls alive;
  // `TearDown` expects it back at 0 once every form is freed, so a construction that fails must
  // also free the controls its resource made.
  explicit TCountedControl(TComponent* owner) noexcept : TTestControl(owner) { ++Living; }
  ~TCountedControl() override { --Living; }
  void Loaded() override {
    TTestControl::Loaded();
    // It raises only after the base `Loaded` has run, so the control's own end of loading is done
    // when the form's construction fails; the failure cases expect this exact message.
    if (RaiseInLoaded) throw EovException("the control's end of loading failed");
  }

  static inline int Living = 0;
  // Static, so it reaches controls that a resource makes; `TearDown` and each failure case set it
  // back to false.
  static inline bool RaiseInLoaded = false;

 protected:
  std::string GetPresentationClassName() const override { return "TTestControl"; }
};

/// Its resource makes the control "Btn".
class TBaseForm : public TovForm {
  OVR_PERSISTENT(TBaseForm)

 public:
  using TovForm::TovForm;
};

/// Its resource (set by each test) follows the base class's; notes what its
/// `Loaded` sees.
class TDerivedForm : public TBaseForm {
  OVR_PERSISTENT(TDerivedForm)

 public:
  using TBaseForm::TBaseForm;
  // It takes `Btn`'s opacity before the base `Loaded`, so with `kDerivedResource` a value of 0.5
  // shows that the derived resource was applied before the single end of loading.
  void Loaded() override {
    ++LoadedCalls;
    if (auto* btn = dynamic_cast<TovControl*>(FindComponent("Btn")))
      BtnOpacityWhenLoaded = btn->Opacity();
    TBaseForm::Loaded();
  }

  int LoadedCalls = 0;
  // -1 stays when `Loaded` never ran or found no `Btn`.
  float BtnOpacityWhenLoaded = -1;
};

/// Forms whose resources hold themselves or each other.
class TLoopForm : public TovForm {
  // Its resource holds a `TLoopForm` child; `TPingForm`'s holds a `TPongForm`, whose resource
  // holds a `TPingForm`; making either must raise "Invalid stream format".
  OVR_PERSISTENT(TLoopForm)

 public:
  using TovForm::TovForm;
};
class TPingForm : public TovForm {
  OVR_PERSISTENT(TPingForm)

 public:
  using TovForm::TovForm;
};
class TPongForm : public TovForm {
  OVR_PERSISTENT(TPongForm)

 public:
  using TovForm::TovForm;
};

/// Runs the hooks around the form's own end of loading, which comes before
/// its descendants'.
class TLoadingForm : public TovForm {
  OVR_PERSISTENT(TLoadingForm)

 public:
  using TovForm::TovForm;
  // The hooks bracket `TovForm::Loaded`: what runs before sees messages from that point on, what
  // runs after sees the state right after it returns.
  void Loaded() override {
    if (BeforeLoaded) BeforeLoaded(*this);
    TovForm::Loaded();
    if (AfterLoaded) AfterLoaded(*this);
  }

  // Static, so a test can set them before the form exists; `TearDown` clears both so they never
  // reach the next test.
  static inline std::function<void(TLoadingForm&)> BeforeLoaded, AfterLoaded;
};

// Each class is described under "Tests.Forms", which is why the resource texts name them as
// "Tests.Forms.<class>".
constinit const TClassInfo TCountedControl::StaticClassInfo =
    DescribeClass<TCountedControl, TTestControl>("Tests.Forms");
constinit const TClassInfo TBaseForm::StaticClassInfo =
    DescribeClass<TBaseForm, TovForm>("Tests.Forms");
constinit const TClassInfo TDerivedForm::StaticClassInfo =
    DescribeClass<TDerivedForm, TBaseForm>("Tests.Forms");
constinit const TClassInfo TLoopForm::StaticClassInfo =
    DescribeClass<TLoopForm, TovForm>("Tests.Forms");
constinit const TClassInfo TPingForm::StaticClassInfo =
    DescribeClass<TPingForm, TovForm>("Tests.Forms");
constinit const TClassInfo TPongForm::StaticClassInfo =
    DescribeClass<TPongForm, TovForm>("Tests.Forms");
constinit const TClassInfo TLoadingForm::StaticClassInfo =
    DescribeClass<TLoadingForm, TovForm>("Tests.Forms");

// Registered in `SetUp` and unregistered last in `TearDown`, after the resources that name them.
const TClassInfo* const kClasses[] = {
    &TCountedControl::StaticClassInfo, &TBaseForm::StaticClassInfo, &TDerivedForm::StaticClassInfo,
    &TLoopForm::StaticClassInfo,       &TPingForm::StaticClassInfo, &TPongForm::StaticClassInfo,
    &TLoadingForm::StaticClassInfo,
};
// Every resource name a test may register; `TearDown` unregisters each so no test's resource
// reaches the next.
const char* const kResourceNames[] = {"TBaseForm", "TDerivedForm", "TLoopForm",
                                      "TPingForm", "TPongForm",    "TLoadingForm"};

/// The derived resource that sets the opacity of the base resource's "Btn".
constexpr const char* kDerivedResource =
    R"({"class":"Tests.Forms.TDerivedForm","children":[{"class":"Tests.Forms.TCountedControl",)"
    R"("name":"Btn","inherited":true,"properties":{"Opacity":0.5}}]})";

class TovFormLoadingTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    for (const TClassInfo* info : kClasses) RegisterClass(*info);
    // The base resource names the form "Base", which is why a derived form whose resource sets no
    // name still reads back as "Base".
    TResourceStore::Register("TBaseForm",
                             R"({"class":"Tests.Forms.TBaseForm","name":"Base","children":[)"
                             R"({"class":"Tests.Forms.TCountedControl","name":"Btn"}]})");
  }
  void TearDown() override {
    // Hooks are cleared before the forms are freed, so that nothing they capture is called during
    // teardown.
    TLoadingForm::BeforeLoaded = nullptr;
    TLoadingForm::AfterLoaded = nullptr;
    TCountedControl::RaiseInLoaded = false;
    FormsTest::TearDown();
    // Checked after `FormsTest::TearDown`, the point where every form and so every counted control
    // it owned is gone.
    EXPECT_EQ(TCountedControl::Living, 0);
    for (const char* name : kResourceNames) TResourceStore::Unregister(name);
    for (const TClassInfo* info : kClasses) UnregisterClass(*info);
  }

  /// How often `control`'s presentation heard message `id`.
  size_t Count(const TovControl* control, M id) const {
    // Forms get their presentations from the form allocator and other controls from the controls'
    // one, so the record read depends on whether the control is a form.
    const std::vector<uint16_t> ids =
        dynamic_cast<const TovCustomForm*>(control) ? FormMessages(control) : MessagesOf(control);
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), Msg(id)));
  }
};

// --- Inherited resources ----------------------------------------------------------

TEST_F(TovFormLoadingTest, InheritedResourcesEndTheirLoadingOnceAfterTheLastOne) {
  // Registered here rather than in `SetUp`, because each test gives `TDerivedForm` its own
  // resource.
  TResourceStore::Register("TDerivedForm", kDerivedResource);
  Owned<TDerivedForm> form = MakeForm<TDerivedForm>();
  auto* btn = dynamic_cast<TovControl*>(form->FindComponent("Btn"));
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(form->Name(), "Base");
  EXPECT_EQ(btn->Opacity(), 0.5f);
  // One end of loading, which sees the values of the derived resource.
  EXPECT_EQ(form->LoadedCalls, 1);
  EXPECT_EQ(form->BtnOpacityWhenLoaded, 0.5f);
  // Complete at the end of loading, and the form again after its construction.
  EXPECT_EQ(Count(form.get(), M::Inited), 2u);
  EXPECT_EQ(Count(btn, M::Inited), 1u);
  EXPECT_FALSE(form->ComponentState().Contains(TComponentStateFlag::Loading));
  EXPECT_FALSE(btn->ComponentState().Contains(TComponentStateFlag::Loading));
}

TEST_F(TovFormLoadingTest, AConstructionThatFailsAfterAResourceMadeChildrenLeavesNothingBehind) {
  const struct {
    const char* name;
    const char* derivedResource;  ///< null: none
    bool raiseInLoaded;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"the derived resource is broken after the base one made a child",
       R"({"class":"Tests.Forms.TDerivedForm","properties":{"NoSuchProperty":1}})", false,
       [] { Make<TDerivedForm>(nullptr); },
       "Error reading Base.NoSuchProperty: Property NoSuchProperty does not exist"},
      {"a streamed child's end of loading raises", nullptr, true, [] { Make<TBaseForm>(nullptr); },
       "the control's end of loading failed"},
      {"the same after an inherited resource", kDerivedResource, true,
       [] { Make<TDerivedForm>(nullptr); }, "the control's end of loading failed"},
  };
  // The fake log takes the failures that reach the application's handling; the final check expects
  // one line for each case.
  fakes::TRegisteredService<fakes::TFakeLogService> log;
  // Each case must leave the count of platform listeners unchanged, so a form that fails to be
  // made must drop its subscriptions.
  const size_t listeners = PlatformListeners();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case registers no derived resource, so `TBaseForm`'s alone is read.
    if (c.derivedResource) TResourceStore::Register("TDerivedForm", c.derivedResource);
    TCountedControl::RaiseInLoaded = c.raiseInLoaded;
    try {
      c.make();
      // Reached only when the construction returned, which each case counts as a failure.
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      // In the first case the message names "Base.NoSuchProperty": the base resource had already
      // named the form when the derived one failed.
      EXPECT_EQ(e.Message(), c.message);
    }
    TCountedControl::RaiseInLoaded = false;
    // Unregistered after each case, even one that registered nothing, so that the next case starts
    // without a derived resource.
    TResourceStore::Unregister("TDerivedForm");
    EXPECT_EQ(TCountedControl::Living, 0);
    EXPECT_TRUE(FormManager().AllForms().empty());
    EXPECT_EQ(PlatformListeners(), listeners);
    // No layout root of the failed form may stay queued for a pass.
    EXPECT_TRUE(FlexManager().PendingRoots().empty());
  }
  // Each failure went to the application's handling once.
  EXPECT_EQ(log->Lines.size(), std::size(cases));
}

// --- Resources that hold their own class ---------------------------------------------

TEST_F(TovFormLoadingTest, AFormClassWhoseResourceIsBeingReadIsRefused) {
  // `TLoopForm` holds its own class, while `TPingForm` and `TPongForm` hold each other, which is a
  // loop of two.
  TResourceStore::Register("TLoopForm", R"({"class":"Tests.Forms.TLoopForm","children":[)"
                                        R"({"class":"Tests.Forms.TLoopForm","name":"Again"}]})");
  TResourceStore::Register("TPingForm", R"({"class":"Tests.Forms.TPingForm","children":[)"
                                        R"({"class":"Tests.Forms.TPongForm","name":"Pong"}]})");
  TResourceStore::Register("TPongForm", R"({"class":"Tests.Forms.TPongForm","children":[)"
                                        R"({"class":"Tests.Forms.TPingForm","name":"Ping"}]})");
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a resource that holds its own class", [] { Make<TLoopForm>(nullptr); }},
      {"two resources that hold each other", [] { Make<TPingForm>(nullptr); }},
  };
  fakes::TRegisteredService<fakes::TFakeLogService> log;
  const size_t listeners = PlatformListeners();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.make();
      ADD_FAILURE() << "nothing raised";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Invalid stream format");
    }
    EXPECT_TRUE(FormManager().AllForms().empty());
    EXPECT_EQ(PlatformListeners(), listeners);
  }
}

TEST_F(TovFormLoadingTest, AResourceMayHoldAFormOfAClassWhoseResourceIsReadAlready) {
  // The base resource is over when the derived one makes a base form.
  TResourceStore::Register("TDerivedForm",
                           R"({"class":"Tests.Forms.TDerivedForm","children":[)"
                           R"({"class":"Tests.Forms.TBaseForm","name":"Nested"}]})");
  // The nested `TBaseForm` is made while the derived resource is read, after the base resource is
  // done, so it is allowed and not refused as a loop.
  Owned<TDerivedForm> form = MakeForm<TDerivedForm>();
  auto* nested = dynamic_cast<TBaseForm*>(form->FindComponent("Nested"));
  ASSERT_NE(nested, nullptr);
  EXPECT_NE(nested->FindComponent("Btn"), nullptr);
  EXPECT_NE(form->FindComponent("Btn"), nullptr);
  // Both the outer form and the nested one are in the form manager.
  EXPECT_EQ(FormManager().AllForms().size(), 2u);
}

TEST_F(TovFormLoadingTest, AFormWithAResourceWritesATextThatReadsBackAndClones) {
  TResourceStore::Register(
      "TDerivedForm", R"({"class":"Tests.Forms.TDerivedForm","children":[)"
                      R"({"class":"Tests.Forms.TCountedControl","name":"Btn","inherited":true,)"
                      R"("properties":{"Opacity":0.5}},)"
                      R"({"class":"Tests.Forms.TBaseForm","name":"Nested"}]})");
  // `write` turns a root component into the text that `TReader` reads back.
  const auto write = [](TComponent& root) { return TWriter().WriteRootComponent(root); };
  struct TCase {
    const char* What;
    std::function<Owned<TComponent>()> Make;
  };
  // The second case reads a text that names only `TBaseForm`, yet the written form still holds
  // `Btn` marked as inherited, because the class's resource is read when the form is made.
  const TCase cases[] = {
      {"made from its resources", [this] { return Owned<TComponent>(MakeForm<TDerivedForm>()); }},
      {"read from a text that names only its class",
       [] { return TReader(R"({"class":"Tests.Forms.TBaseForm"})").ReadRootComponent(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Owned<TComponent> form = c.Make();
    const std::string written = write(*form);
    EXPECT_NE(written.find(R"("name":"Btn","inherited":true)"), std::string::npos) << written;
    Owned<TComponent> again = TReader(written).ReadRootComponent();
    // Writing what was read back gives the same text, so inherited children are not doubled when
    // they are read again.
    EXPECT_EQ(write(*again), written);
    EXPECT_EQ(again->ComponentCount(), form->ComponentCount());
    // `Clone(false)` goes through the same writing and reading, and its text must also read back
    // unchanged with as many components as the form.
    Owned<TovControl> clone = dynamic_cast<TovControl&>(*form).Clone(false);
    const std::string cloned = write(*clone);
    EXPECT_EQ(cloned, write(*TReader(cloned).ReadRootComponent()));
    EXPECT_EQ(clone->ComponentCount(), form->ComponentCount());
  }
}

// --- The end of loading -------------------------------------------------------------

TEST_F(TovFormLoadingTest, TheEndOfLoadingSetsUpEveryDescendantAndLaysOutEachLayoutRoot) {
  // "Loose" lies under a control that is no flex container: a layout root.
  const std::string tree =
      R"("children":[{"class":"Tests.Controls.TTestControl","name":"Panel","children":[)"
      R"({"class":"Tests.Controls.TTestControl","name":"Loose",)"
      R"("properties":{"Size":{"Width":30.0,"Height":40.0}}}]},)"
      R"({"class":"Tests.Controls.TTestContainer","name":"Row","children":[)"
      R"({"class":"Tests.Controls.TTestControl","name":"Item",)"
      R"("properties":{"Size":{"Width":20.0,"Height":10.0}}}]}]})";
  const struct {
    const char* name;
    std::string resource;
    TSizeF size;
  } cases[] = {
      {"full screen: the presentation's bounds",
       R"({"class":"Tests.Forms.TLoadingForm",)" + tree,
       {1080, 1920}},
      {"not full screen: its own size",
       R"({"class":"Tests.Forms.TLoadingForm","properties":{"FullScreen":false,)"
       R"("Size":{"Width":200.0,"Height":300.0}},)" +
           tree,
       {200, 300}},
  };
  // Every form presentation answers `AdjustBounds` with 1080 by 1920, the size that a full screen
  // form expects to take at its end of loading.
  FFormPresentations->Answer<TRectF>(Msg(M::AdjustBounds), TRectF{0, 0, 1080, 1920});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TResourceStore::Register("TLoadingForm", c.resource);
    // Clearing here leaves only the messages sent by `TovForm::Loaded` to be counted in
    // `AfterLoaded`.
    TLoadingForm::BeforeLoaded = [this](TLoadingForm&) { ClearMessages(); };
    std::vector<std::string> laidOut, unsetWidths;
    TSizeF sizeWhenLoaded;
    bool passQueued = false;
    TLoadingForm::AfterLoaded = [&](TLoadingForm& form) {
      sizeWhenLoaded = form.Size()->ToSizeF();
      // The form must be queued exactly once as a layout root, so that its layout waits for a pass
      // of the main queue.
      passQueued =
          std::count(FlexManager().PendingRoots().begin(), FlexManager().PendingRoots().end(),
                     static_cast<IOVRFlexControl*>(&form)) == 1;
      for (const char* name : {"Panel", "Loose", "Row", "Item"}) {
        auto* control = dynamic_cast<TovControl*>(form.FindComponent(name));
        ASSERT_NE(control, nullptr) << name;
        // A flex node whose width differs from the control's size shows a descendant that the end
        // of loading has not set up.
        if (FlexManager().GetProtoNode(control)->GetWidth().value != control->Size()->Width())
          unsetWidths.push_back(name);
        // A `Bounds` message at this point means the control was laid out during the end of
        // loading; only "Loose", which is a root under a non-flex panel, is expected, while "Row"
        // and "Item" wait for the form's queued pass.
        if (Count(control, M::Bounds) > 0) laidOut.push_back(name);
      }
    };
    Owned<TLoadingForm> form = MakeForm<TLoadingForm>();
    TLoadingForm::BeforeLoaded = nullptr;
    TLoadingForm::AfterLoaded = nullptr;
    EXPECT_EQ(sizeWhenLoaded, c.size);
    // gtest evaluates the streamed message only when the check fails, so `front()` is called only
    // on a vector that is not empty.
    EXPECT_TRUE(unsetWidths.empty()) << unsetWidths.front();
    EXPECT_EQ(laidOut, std::vector<std::string>{"Loose"});
    EXPECT_TRUE(passQueued);
  }
}

// --- The keyboard of a form that is being made or loaded ------------------------------

TEST_F(TovFormLoadingTest, KeyboardMessagesReachOnlyAFormThatIsNeitherBeingMadeNorLoaded) {
  const auto sendKeyboard = [] {
    TMessageManager& messages = TMessageManager::DefaultManager();
    // The journal records this as "keyboard begin 300 250" and the next send as "keyboard 300", as
    // the "complete" case shows.
    messages.Send(nullptr, TovOnVirtualKeyboardBeginFrameChangingMessage{{0, 0, 0, 300}, {250}});
    messages.Send(nullptr, TovOnVirtualKeyboardFrameChangedMessage{{0, 0, 0, 300}});
  };
  // Being made: its end of loading is over, its construction is not.
  TResourceStore::Register("TLoadingForm", R"({"class":"Tests.Forms.TLoadingForm","name":"L"})");
  // This sentinel tells a hook that never ran apart from a form that heard nothing.
  std::string heardWhileMade = "nothing sent";
  // Sent from inside the end of loading, while `Make` has not yet finished the construction.
  TLoadingForm::AfterLoaded = [&](TLoadingForm& form) {
    Events.Attach(form);
    sendKeyboard();
    heardWhileMade = Take();
  };
  Owned<TLoadingForm> made = MakeForm<TLoadingForm>();
  TLoadingForm::AfterLoaded = nullptr;
  EXPECT_EQ(heardWhileMade, "");
  made->Hide();
  // Clears what `Hide` noted so that the cases below see only their own events.
  Take();

  // A plain owner lets the third case mark only the owner as loading.
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  Owned<TovCustomForm> form = Make<TovCustomForm>(owner.get());
  form->SetName("F");
  Events.Attach(*form);
  const struct {
    const char* name;
    TComponent* loading;  ///< what is loading while the messages come; null: nothing
    const char* heard;
  } cases[] = {
      {"complete", nullptr, "F:keyboard begin 300 250, F:keyboard 300"},
      {"loading", form.get(), ""},
      {"its owner loading", owner.get(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is set only around the sends and cleared right after, so each case runs with just
    // its own state.
    if (c.loading) c.loading->SetStateFlag(TComponentStateFlag::Loading, true);
    sendKeyboard();
    if (c.loading) c.loading->SetStateFlag(TComponentStateFlag::Loading, false);
    EXPECT_EQ(Take(), c.heard);
  }
}

}  // namespace
}  // namespace ovr::test
