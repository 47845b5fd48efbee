// Forms: their settings and the messages they send, the platform's messages,
// key dispatch, nested forms on the stack, services and the design-time hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/message_manager.h"
#include "tests/support/fake_services.h"
#include "tests/ui/forms_fixture.h"
#include "ui/animations.h"
#include "ui/forms.h"

namespace ovr {
namespace {

using test::Msg;
using M = TovControlMessage;

// SetUp makes FFirst and then calls Take, so each test's first Take returns only what the test
// caused and none of FFirst's creation events. TearDown releases FFirst while the form manager
// still exists, and only then lets the base TearDown destroy every remaining form and free the
// manager.
class TovFormEventsTest : public test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FFirst = MakeForm("First");  // shown; every later form stays hidden
    Take();
  }
  void TearDown() override {
    FFirst.reset();
    FormsTest::TearDown();
  }
  /// The values of type T that `form`'s presentation got with `id`.
  template <class T>
  std::vector<T> Sent(const TovControl* form, M id) const {
    // Searches from the newest presentation backwards, the same way FormMessages does. A form at
    // an address reused after a freed one therefore reads its own values. If no presentation was
    // made for the form, the result is empty.
    const auto& presentations = FFormPresentations->Presentations();
    for (auto p = presentations.rbegin(); p != presentations.rend(); ++p)
      if ((*p)->Control == form) return (*p)->ValuesOf<T>(Msg(id));
    return {};
  }
  // Counts how often id appears among all message ids the form's latest presentation got. For
  // example, two equal SetTransparent(true) calls that send one Background message give 1.
  size_t Count(const TovControl* form, M id) const {
    const std::vector<uint16_t> ids = FormMessages(form);
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), Msg(id)));
  }

  Owned<TovCustomForm> FFirst;
};

// --- Settings -------------------------------------------------------------------

TEST_F(TovFormEventsTest, ThemeNamesAreNormalisedAndBroadcastForTheFormsControls) {
  Owned<TovCustomForm> form = MakeForm("F");
  auto* child = AddChild(*form, "child");
  std::vector<std::string> broadcasts;
  const TMessageSubscription themes =
      TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
          [&](TObject*, const TovThemeChangedMessage& message) {
            // Only broadcasts about this form are kept, so theme messages for other forms do not
            // reach the expected list.
            if (message.Value == static_cast<TObject*>(form.get()))
              broadcasts.push_back(message.ThemeName);
          });
  // The stored name drops the backslash and the exclamation mark, and the child's background link
  // takes the stored name as its default prefix.
  form->SetThemeName("Da\\rk!");
  EXPECT_EQ(form->ThemeName(), "Dark");
  EXPECT_EQ(child->BackgroundLink()->DefaultPrefixName(), "Dark");
  form->SetThemeName("Dark");     // the stored name: nothing
  form->SetThemeName("Da\\rk!");  // the same text again: stored and broadcast again
  // An empty name falls back to "Theme". Three broadcasts result: the first set, the same raw text
  // again, and this empty one; the call with the stored name sends nothing.
  form->SetThemeName("");
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"Dark", "Dark", "Theme"}));
  EXPECT_EQ(child->BackgroundLink()->DefaultPrefixName(), "Theme");
  EXPECT_EQ(form->BackgroundLink()->DefaultPrefixName(), "Theme");
}

TEST_F(TovFormEventsTest, LeavingFullScreenRestoresTheSavedFrameOfAFormWithoutParent) {
  Owned<TovCustomForm> form = MakeForm("F");
  form->SetFullScreen(false);
  form->SetBounds({10, 20, 110, 220});
  form->SetFullScreen(true);  // saves the frame
  // This size change is made while full screen. For a form without a parent it is lost when the
  // saved frame comes back.
  form->Size()->SetSizeF(50, 50);
  form->SetFullScreen(false);
  EXPECT_EQ(form->Bounds(), (TRectF{10, 20, 110, 220}));
  // Every SetFullScreen call is sent, including the first false, which gives false, true, false.
  EXPECT_EQ(Sent<bool>(form.get(), M::FullScreen), (std::vector<bool>{false, true, false}));
  // With a parent the form keeps its bounds.
  Owned<TovCustomForm> nested = MakeForm("N");
  nested->SetParent(form.get());
  nested->SetFullScreen(false);
  nested->SetBounds({1, 2, 31, 42});
  nested->SetFullScreen(true);
  nested->Size()->SetSizeF(5, 5);
  nested->SetFullScreen(false);
  // The nested form keeps its origin (1, 2) and takes the 5 by 5 size, so Right is 1+5=6 and
  // Bottom is 2+5=7.
  EXPECT_EQ(nested->Bounds(), (TRectF{1, 2, 6, 7}));
  nested->SetParent(nullptr);
}

TEST_F(TovFormEventsTest, OnlyAFullScreenFormAsksThePresentationForItsBounds) {
  // The presentation answers each AdjustBounds with this rectangle. A new form reports it as its
  // bounds; once the form is no longer full screen, SetBounds keeps its own rectangle.
  FFormPresentations->Answer<TRectF>(Msg(M::AdjustBounds), TRectF{0, 0, 1080, 1920});
  Owned<TovCustomForm> form = MakeForm("F");
  EXPECT_EQ(form->Bounds(), (TRectF{0, 0, 1080, 1920}));
  form->SetFullScreen(false);
  form->SetBounds({5, 5, 105, 55});
  EXPECT_EQ(form->Bounds(), (TRectF{5, 5, 105, 55}));
}

TEST_F(TovFormEventsTest, ToolbarTransparencyAndStatusBarReachThePresentation) {
  // Observable, as a toolbar must be: it could tell of its going.
  class TToolBar : public TovObservable<TovNotificationType>,
                   public TInterfacedObject<IOVRToolBar> {
   public:
    TToolBar() : TovObservable(nullptr) {}
    // The form sends the object that GetObject returns, not the toolbar itself, which is why the
    // expected values name toolbar.Object.
    TObject* GetObject() override { return &Object; }
    TAlphaColor GetBackgroundColor() override { return 0; }
    TObject Object;
  };
  TToolBar toolbar;
  Owned<TovCustomForm> form = MakeForm("F");
  form->SetToolbar(&toolbar);
  // Setting the same toolbar again sends nothing, so only two Toolbar values are expected: the
  // object, then nullptr.
  form->SetToolbar(&toolbar);
  form->SetToolbar(nullptr);
  EXPECT_EQ(Sent<TObject*>(form.get(), M::Toolbar),
            (std::vector<TObject*>{&toolbar.Object, nullptr}));
  form->SetTransparent(true);
  form->SetTransparent(true);
  EXPECT_EQ(Count(form.get(), M::Background), 1u);
  form->SystemStatusBar()->SetBackgroundColor(0xFF112233);
  Owned<TovSystemStatusBar> settings = Make<TovSystemStatusBar>();
  settings->SetBackgroundColor(0xFF445566);
  settings->SetIsTransparent(true);
  // Afterwards the form's status bar reports the settings' colour. Together with the direct colour
  // change above, that makes two SystemStatusBar messages.
  form->SetSystemStatusBar(settings.get());
  EXPECT_EQ(form->SystemStatusBar()->BackgroundColor(), 0xFF445566u);
  EXPECT_EQ(Count(form.get(), M::SystemStatusBar), 2u);
}

// --- Platform messages ----------------------------------------------------------

TEST_F(TovFormEventsTest, OrientationReachesVisibleFormsAndSafeAreaAndAppearanceReachAll) {
  // A new form is visible until hidden, although nobody showed it.
  Owned<TovCustomForm> hidden = MakeForm("Hidden");
  hidden->Hide();
  // Empties the journal so the Hidden call above does not show up in the next expected text.
  Take();
  TMessageManager& messages = TMessageManager::DefaultManager();
  messages.Send(nullptr, TovOnScreenOrientationChangedMessage{TovScreenOrientation::Portrait,
                                                              TovScreenOrientation::Landscape});
  // Orientation reaches only visible forms, so Hidden is not told.
  EXPECT_EQ(Take(), "First:orientation 1>2");
  messages.Send(nullptr, TovOnSafeAreaChangedMessage{{0, 24, 0, 0}});
  // Safe area and appearance reach hidden forms too.
  EXPECT_EQ(Take(), "First:safe area 24, Hidden:safe area 24");
  messages.Send(nullptr, TovSystemAppearanceChangedMessage{Make<TovSystemAppearance>()});
  EXPECT_EQ(Take(), "First:appearance, Hidden:appearance");
  messages.Send(nullptr, TovOnVirtualKeyboardBeginFrameChangingMessage{{0, 0, 0, 300}, {250}});
  messages.Send(nullptr, TovOnVirtualKeyboardFrameChangedMessage{{0, 0, 0, 300}});
  // Both keyboard messages reach only the visible form.
  EXPECT_EQ(Take(), "First:keyboard begin 300 250, First:keyboard 300");
  // The cast value 9 makes the handler raise EovAssertError, and the exception passes out of Send
  // to this caller. ADD_FAILURE catches the case where nothing was raised.
  try {
    messages.Send(nullptr,
                  TovOnScreenOrientationChangedMessage{static_cast<TovScreenOrientation>(9),
                                                       TovScreenOrientation::Portrait});
    ADD_FAILURE() << "nothing raised";
  } catch (const EovAssertError& e) {
    EXPECT_EQ(e.Message(), "Неизвестное значение: type=\"TovScreenOrientation\"");
  }
}

// --- Key dispatch ---------------------------------------------------------------

TEST_F(TovFormEventsTest, KeysGoToTheDeepestNestedFormOfTheLastBranchFirst) {
  Owned<TovCustomForm> f = MakeForm("F");
  TovCustomForm* a = MakeForm("A").release();
  TovCustomForm* b = MakeForm("B").release();
  TovCustomForm* inner = MakeForm("BInner").release();
  a->SetParent(f.get());  // freed with F, as children are
  b->SetParent(f.get());
  inner->SetParent(b);
  const TovKey key = TovKey::Create(TovKeyAction::Down, 13, 28, u'\r');
  const struct {
    TObject* handler;
    bool handledOnEntry;
    const char* journal;
  } cases[] = {
      {nullptr, false, "BInner:key, B:key, A:key, F:key"},
      {b, false, "BInner:key, B:key"},
      {nullptr, true, "BInner:key"},
  };
  // Order is BInner, B, A, F. The deepest form of the last child branch goes first, and the parent
  // comes after its children. When KeyHandler is b, marking the key handled at B stops it there. A
  // key already handled on entry still reaches the deepest form only.
  for (const auto& c : cases) {
    Events.KeyHandler = c.handler;
    bool handled = c.handledOnEntry;
    f->DispatchKeyEvent(key, handled);
    EXPECT_EQ(Take(), c.journal);
  }
  // A handler that frees a form still to come: that form is skipped.
  Events.KeyHandler = nullptr;
  // When B handles the key, this frees A before A's turn. A is skipped, but F still gets the key.
  Events.After = [a](TObject* sender, const std::string& event) {
    const auto* component = dynamic_cast<const TComponent*>(sender);
    if (event == "key" && component && component->Name() == "B") Free(a);
  };
  bool handled = false;
  f->DispatchKeyEvent(key, handled);
  Events.After = nullptr;
  EXPECT_EQ(Take(), "BInner:key, B:key, F:key");
  // A handler that takes a form still to come out of F's tree: the key is no
  // longer that form's.
  TovCustomForm* const c = MakeForm("C").release();
  c->SetParent(f.get());
  // Once b no longer has F as its parent, F cannot free it. taken frees b when the test ends.
  Owned<TovCustomForm> taken(b);
  Events.After = [b](TObject* sender, const std::string& event) {
    const auto* component = dynamic_cast<const TComponent*>(sender);
    if (event == "key" && component && component->Name() == "C") b->SetParent(nullptr);
  };
  handled = false;
  f->DispatchKeyEvent(key, handled);
  Events.After = nullptr;
  EXPECT_EQ(Take(), "C:key, F:key");
}

// --- Nested forms and the stack -------------------------------------------------

TEST_F(TovFormEventsTest, AFormThatGetsAParentLeavesTheStackBeforeTheToolbarIsUpdated) {
  Owned<TovCustomForm> form = MakeForm("F");
  form->Show();
  // Clears both the events and each presentation's messages, so the counts below cover only what
  // SetParent and the later Show send.
  ClearMessages();
  for (const auto& presentation : FFormPresentations->Presentations())
    presentation->Messages.clear();
  // Giving the form a parent takes it off the stack, which leaves FFirst alone on top.
  form->SetParent(FFirst.get());
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  EXPECT_EQ(FormManager().TopMost(), FFirst.get());
  // The new top form names the toolbar; the nested one no longer does.
  EXPECT_EQ(Count(FFirst.get(), M::Toolbar), 1u);
  EXPECT_EQ(Count(form.get(), M::Toolbar), 0u);
  // Shown again while nested: not stacked, the toolbar is updated.
  form->Show();
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  EXPECT_EQ(Count(FFirst.get(), M::Toolbar), 2u);
  form->SetParent(nullptr);
}

TEST_F(TovFormEventsTest, TheFormManagerPrintsItsForms) {
  // F is created but never shown. It is listed in AllForms after FFirst but is not on the Stack.
  Owned<TovCustomForm> form = MakeForm("F");
  EXPECT_EQ(FormManager().ToString(), "TovFormManager{AllForms=[" + FFirst->ToString() + ", " +
                                          form->ToString() + "], Stack=[" + FFirst->ToString() +
                                          "]}");
  EXPECT_NE(form->ToString().find("Name=\"F\""), std::string::npos);
}

// --- Services and the design-time hook --------------------------------------------

/// Answers points moved by (1, 2) and notes the forms it was asked about.
class TFormService : public TInterfacedObject<IOVRFormService> {
 public:
  using TInterface = IOVRFormService;
  // Subtracts (1, 2) going to the form and adds it going to the screen. Each call records the form
  // it was asked about.
  TPointF ScreenToForm(TovCustomForm* form, const TPointF& point) override {
    Forms.push_back(form);
    return {point.X - 1, point.Y - 2};
  }
  TPointF FormToScreen(TovCustomForm* form, const TPointF& point) override {
    Forms.push_back(form);
    return {point.X + 1, point.Y + 2};
  }
  std::vector<TovCustomForm*> Forms;
};

// Without a registered service, both conversions raise EovPlatformService. While service lives,
// (5, 5) maps to (4, 3) in ScreenToForm and to (6, 7) in FormToScreen, and both calls record
// FFirst.
TEST_F(TovFormEventsTest, PointConversionNeedsTheFormService) {
  try {
    FFirst->ScreenToForm({5, 5});
    ADD_FAILURE() << "nothing raised";
  } catch (const EovPlatformService& e) {
    EXPECT_EQ(e.Message(), "Сервис не поддерживается. id=\"IOVRFormService\"");
  }
  EXPECT_THROW(FFirst->FormToScreen({5, 5}), EovPlatformService);
  fakes::TRegisteredService<TFormService> service;
  EXPECT_EQ(FFirst->ScreenToForm({5, 5}), (TPointF{4, 3}));
  EXPECT_EQ(FFirst->FormToScreen({5, 5}), (TPointF{6, 7}));
  EXPECT_EQ(service->Forms, (std::vector<TovCustomForm*>{FFirst.get(), FFirst.get()}));
}

// An interface with only an identity and a name, used to check that a form answers interface
// queries through its designer hook.
class ITestExtra : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0C3F2E51-7A1B-4C7D-9E0F-112233445566}");
  static constexpr const char* Name = "ITestExtra";
};

// The entries arrive in this order. Insertion comes before the control has a name, hence " in".
// Then comes the rename from empty to Button, then SetName's Button to OK, and finally removal
// when the control is freed.
TEST_F(TovFormEventsTest, TheDesignerHearsNotificationsAndRenamesAndAnswersInterfaces) {
  class THook : public TInterfacedObject<IOVRDesignerHook, ITestExtra> {
   public:
    void Notification(TComponent* component, TOperation operation) override {
      Heard.push_back(component->Name() + (operation == TOperation::Insert ? " in" : " out"));
    }
    void ValidateRename(TComponent*, const std::string& currentName,
                        const std::string& newName) override {
      Heard.push_back(currentName + ">" + newName);
    }
    std::vector<std::string> Heard;
  };
  const auto hook = std::make_shared<THook>();
  Owned<TovCustomForm> form = MakeForm("F");
  EXPECT_EQ(Supports<ITestExtra>(form.get()), nullptr);
  form->SetDesigner(hook);
  Owned<test::TTestControl> control = MakeControl("Button", form.get());
  control->SetName("OK");
  control.reset();
  EXPECT_EQ(hook->Heard, (std::vector<std::string>{" in", ">Button", "Button>OK", "OK out"}));
  // Before a designer is set the form does not support ITestExtra; after SetDesigner the query
  // returns the hook.
  EXPECT_EQ(Supports<ITestExtra>(form.get()), static_cast<ITestExtra*>(hook.get()));
  form->SetDesigner(nullptr);
}

TEST(FormInterfaces, CarryTheirIdentifiersAndNames) {
  EXPECT_EQ(IOVRAnimationService::IID.ToString(), "{A390CC6B-81F8-4197-B88A-3171C9041F5E}");
  EXPECT_STREQ(IOVRAnimationService::Name, "IOVRAnimationService");
  EXPECT_EQ(IOVRFormService::IID.ToString(), "{CA80F618-47B4-4967-A610-35568AEE6922}");
  EXPECT_STREQ(IOVRFormService::Name, "IOVRFormService");
  EXPECT_EQ(IOVRFormShowService::IID.ToString(), "{1A449A47-C122-44B9-B5FD-DCA7ACC07DB2}");
  EXPECT_STREQ(IOVRFormShowService::Name, "IOVRFormShowService");
  EXPECT_EQ(IOVRDesignerHook::IID.ToString(), "{BCD9A5A3-D0F7-4E5D-98C8-104F723F2BEC}");
  EXPECT_EQ(IOVRToolbarOwner::IID.ToString(), "{6A4E2A21-B51D-41C7-8DB8-9E8389FCBFC5}");
}

TEST(FormsUnit, RegistersTheFormClassAndFreesTheFormManager) {
  const TUnitEntry units[] = {FormsUnit};
  {
    // The scope runs FormsUnit for the block. Inside it the form class can be found by its
    // qualified name, and the form manager starts with no visible forms.
    TUnitsScope scope(units);
    EXPECT_EQ(GetClass("OVR.Forms.TovForm"), &TovForm::StaticClassInfo);
    EXPECT_EQ(FormManager().VisibleFormsCount(), 0);
  }
  // What a TovForm publishes, by name, for streams and styles.
  for (const char* name : {"AlignmentChildren", "Padding", "CloseOnHardwareBack", "LayoutDirection",
                           "FullScreen", "SystemStatusBar", "Transparent", "ThemeName",
                           "DefaultCloseAction", "HitTest", "Visible", "Size"})
    EXPECT_NE(FindProperty(TovForm::StaticClassInfo, name), nullptr) << name;
  // HitTest is published with 1 as its default.
  EXPECT_EQ(FindProperty(TovForm::StaticClassInfo, "HitTest")->Default, 1);
  // ThemeName is published on TovForm but not on TovCustomForm.
  EXPECT_EQ(FindProperty(TovCustomForm::StaticClassInfo, "ThemeName"), nullptr);
}

}  // namespace
}  // namespace ovr
