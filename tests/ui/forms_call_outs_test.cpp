// Forms, the form manager and copies under user code that asks for something
// newer than the call it runs in: the newest request stands (a name, a theme,
// a show, a hide, a place on the stack), and the manager knows every form
// that lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"

namespace ovr::test {
namespace {

/// A control whose `DefineProperties`, while a writer writes it, runs the
/// test's code once: user code inside a copy's writing.
class TCopied : public TTestControl {
  OVR_PERSISTENT(TCopied)

 public:
  using TTestControl::TTestControl;
  static inline std::function<void(TCopied&)> WhileWritten;
  std::string GetPresentationClassName() const override { return "TTestControl"; }
  void DefineProperties(TFiler& filer) override {
    TTestControl::DefineProperties(filer);
    if (dynamic_cast<TWriter*>(&filer))
      if (const auto act = std::exchange(WhileWritten, nullptr)) act(*this);
  }
};

constinit const TClassInfo TCopied::StaticClassInfo =
    DescribeClass<TCopied, TTestControl>("Tests.FormsCallOuts");

class FormsCallOuts : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterClass(TCopied::StaticClassInfo);
  }
  void TearDown() override {
    TCopied::WhileWritten = nullptr;
    UnregisterClass(TCopied::StaticClassInfo);
    FormsTest::TearDown();
  }
  /// Runs `act` once, at the first event of the form named `name` that
  /// starts with `event`.
  void At(const std::string& name, const std::string& event, std::function<void()> act) {
    Events.After = [this, name, event, act = std::move(act)](TObject* sender,
                                                             const std::string& happened) {
      const auto* form = dynamic_cast<const TovCustomForm*>(sender);
      if (!form || form->Name() != name || happened.rfind(event, 0) != 0) return;
      Events.After = nullptr;
      act();
    };
  }
};

// A copy is written while the original has no name; the writing's user code
// renames the original, or gives its name to a sibling, and may then make the
// writing fail: the newer name stands, and no two components of the owner
// ever share one.
TEST_F(FormsCallOuts, ACopyLeavesTheNameThatUserCodeGaveWhileItWasWritten) {
  const struct {
    const char* Name;
    bool Sibling;
    bool Raises;
  } cases[] = {
      {"the original is renamed", false, false},
      {"a sibling takes the name", true, false},
      {"the original is renamed, then the writing fails", false, true},
      {"a sibling takes the name, then the writing fails", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestControl> owner = MakeControl("Owner");
    TCopied* button = MakeControl<TCopied>("Button", owner.get()).release();
    TTestControl* other = MakeControl("Other", owner.get()).release();
    TCopied::WhileWritten = [&](TCopied& self) {
      if (c.Sibling)
        other->SetName("Button");
      else
        self.SetName("Renamed");
      if (c.Raises) throw EovException("no");
    };
    if (c.Raises) {
      EXPECT_THROW((void)button->Clone(false), EovException);
    } else {
      const Owned<TovControl> copy = button->Clone(false);
      EXPECT_NE(copy.get(), nullptr);
    }
    EXPECT_EQ(TCopied::WhileWritten, nullptr) << "the writing did not call out";
    if (c.Sibling) {
      EXPECT_EQ(other->Name(), "Button");
      EXPECT_EQ(button->Name(), "");
      EXPECT_EQ(owner->FindComponent("Button"), other);
    } else {
      EXPECT_EQ(button->Name(), "Renamed");
      EXPECT_EQ(owner->FindComponent("Button"), nullptr);
    }
  }
}

// A theme listener maps "Dark" to "Light" on the same form: the listeners
// after it hear the newer broadcast, and nothing of the older one after it.
TEST_F(FormsCallOuts, ListenersAfterOneThatSetsANewThemeHearTheNewestLast) {
  Owned<TovCustomForm> form = MakeForm("F");
  std::vector<TovThemeName> heard;
  TMessageManager& messages = TMessageManager::DefaultManager();
  TMessageSubscription mapping = messages.Subscribe<TovThemeChangedMessage>(
      [&](TObject*, const TovThemeChangedMessage& message) {
        if (message.Value == form.get() && message.ThemeName == "Dark") form->SetThemeName("Light");
      });
  TMessageSubscription reading = messages.Subscribe<TovThemeChangedMessage>(
      [&](TObject*, const TovThemeChangedMessage& message) {
        if (message.Value == form.get()) heard.push_back(message.ThemeName);
      });
  form->SetThemeName("Dark");
  EXPECT_EQ(form->ThemeName(), "Light");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), form->ThemeName());
}

// The first form of the process shows itself after its creation's user code:
// a listener of its creation that hides or closes it made the newer request,
// and the form stays hidden, off the stack and inactive.
TEST_F(FormsCallOuts, AMainFormHiddenByItsCreationsUserCodeStaysHidden) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "hidden");
    TMessageSubscription created =
        TMessageManager::DefaultManager().Subscribe<TovAfterFormCreatedMessage>(
            [close](TObject*, const TovAfterFormCreatedMessage& message) {
              if (close)
                message.Value->Close();
              else
                message.Value->Hide();
            });
    ASSERT_TRUE(FormManager().AllForms().empty());
    Owned<TovCustomForm> main = MakeForm("M");
    created.Unsubscribe();
    EXPECT_FALSE(main->Visible());
    EXPECT_FALSE(FormManager().IsStacked(main.get()));
    EXPECT_FALSE(main->IsActivated());
  }
}

// The first form's creation shows another form G: G's show is the newer
// request, so the first form shows itself below G, and G stays active.
TEST_F(FormsCallOuts, AFormShownByTheFirstFormsCreationStaysOnTop) {
  Owned<TovCustomForm> other;
  bool made = false;
  TMessageSubscription created =
      TMessageManager::DefaultManager().Subscribe<TovAfterFormCreatedMessage>(
          [&](TObject*, const TovAfterFormCreatedMessage&) {
            if (std::exchange(made, true)) return;
            other = MakeForm("G");
            other->Show();
          });
  ASSERT_TRUE(FormManager().AllForms().empty());
  Owned<TovCustomForm> main = MakeForm("M");
  created.Unsubscribe();
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(FormManager().TopMost(), other.get());
  EXPECT_EQ(FormManager().PreviousTopMost(), main.get());
  EXPECT_TRUE(other->IsActivated());
  EXPECT_FALSE(main->IsActivated());
  other.reset();
}

// F is shown over the main form M, and user code on the way of F's show (its
// OnShow, safe area or appearance) shows G: G's is the newer request, so G
// stays on top and active, with F visible below it and never activated.
TEST_F(FormsCallOuts, AFormShownByTheUserCodeOfAnothersShowEndsOnTop) {
  for (const char* event : {"show", "safe area", "appearance"}) {
    SCOPED_TRACE(event);
    Owned<TovCustomForm> main = MakeForm("M");
    Owned<TovCustomForm> form = MakeForm("F");
    Owned<TovCustomForm> other = MakeForm("G");
    At("F", event, [&] { other->Show(); });
    form->Show();
    EXPECT_EQ(Events.After, nullptr) << "the handler did not run";
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(FormManager().TopMost(), other.get());
    EXPECT_EQ(FormManager().PreviousTopMost(), form.get());
    EXPECT_TRUE(other->IsActivated());
    EXPECT_FALSE(form->IsActivated());
    other.reset();
    form.reset();
    main.reset();
  }
}

// Freeing every form runs their handlers; one that makes a form (here the
// deactivation of the form being freed) leaves it alive, and the manager
// still lists it.
TEST_F(FormsCallOuts, AFormMadeWhileEveryFormIsFreedIsFreedOrKnown) {
  Owned<TovCustomForm> main = MakeForm("M");
  TovCustomForm* made = nullptr;
  std::optional<TLivenessGuard> madeAlive;
  At("M", "deactivate", [&] {
    made = MakeForm("N").release();
    madeAlive.emplace(made->FormLiveness());
  });
  (void)main.release();
  FormManager().DestroyAllForms();
  ASSERT_NE(made, nullptr) << "the handler did not run";
  const auto& all = FormManager().AllForms();
  const bool listed = std::find(all.begin(), all.end(), made) != all.end();
  EXPECT_TRUE(madeAlive->Alive());
  EXPECT_TRUE(!madeAlive->Alive() || listed);
  if (madeAlive->Alive()) Free(made);
}

// F, over the main form, is closed with the action Free and shown again
// before the main queue runs: the show is newer than the pending free, and
// the form stays, visible and on top.
TEST_F(FormsCallOuts, AFormShownAgainAfterAClosingFreeStays) {
  Owned<TovCustomForm> main = MakeForm("M");
  TovCustomForm* form = MakeForm("F").release();
  form->Show();
  form->SetDefaultCloseAction(TovFormCloseAction::Free);
  const TLivenessGuard alive(form->FormLiveness());
  form->Close();
  form->Show();
  while (TMainQueue::Process()) {
  }
  ASSERT_TRUE(alive.Alive());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(FormManager().TopMost(), form);
  Free(form);
}

// The form's designer, asked to validate a rename, names the component
// itself (a prefix of its own): that newer name stands over the one it
// validated.
TEST_F(FormsCallOuts, ANameTheDesignerGivesWhileItValidatesARenameStands) {
  class THook : public TInterfacedObject<IOVRDesignerHook> {
   public:
    void Notification(TComponent*, TOperation) override {}
    void ValidateRename(TComponent* component, const std::string&,
                        const std::string& newName) override {
      if (component && !newName.empty() && newName.rfind("btn", 0) != 0)
        component->SetName("btn" + newName);
    }
  };
  Owned<TovCustomForm> form = MakeForm("F");
  Owned<TTestControl> control = MakeControl("Button", form.get());
  form->SetDesigner(std::make_shared<THook>());
  control->SetName("OK");
  EXPECT_EQ(control->Name(), "btnOK");
  form->SetDesigner(nullptr);
}

/// A toolbar that is no control but tells its observers of its destruction,
/// as a form asks of every toolbar.
class TObservedToolBar : public TComponent,
                         public TInterfacedObject<IOVRToolBar>,
                         public IOVRNotificationObservable<TovNotificationType> {
 public:
  using TComponent::TComponent;
  TObject* GetObject() override { return this; }
  TAlphaColor GetBackgroundColor() override { return 0; }
  void SubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                               TovNotificationType type) override {
    FObservers->SubscribeOnNotification(observer, type);
  }
  void UnsubscribeOnNotification(IOVRNotificationObserver<TovNotificationType>* observer,
                                 TovNotificationType type) override {
    FObservers->UnsubscribeOnNotification(observer, type);
  }
  void Notify(TObject* sender, TovNotificationType type) override {
    FObservers->Notify(sender, type);
  }
  void BeforeDestruction() noexcept override {
    FObservers->Notify(this, TovNotificationType::Destroying);
    TComponent::BeforeDestruction();
  }

 private:
  Owned<TovObservable<TovNotificationType>> FObservers =
      Make<TovObservable<TovNotificationType>>(this);
};

// Form A's presentation, told that A's toolbar went, hands that toolbar to
// form B: a toolbar whose destruction has begun, control or not, has told its
// observers already and is refused, so B never names it once it is freed.
TEST_F(FormsCallOuts, AToolbarWhoseDestructionHasBegunIsNotLinkedWhateverItIs) {
  Owned<TovCustomForm> main = MakeForm("M");
  Owned<TovCustomForm> a = MakeForm("A");
  Owned<TovCustomForm> b = MakeForm("B");
  TObservedToolBar* bar = Make<TObservedToolBar>(nullptr).release();
  a->SetToolbar(bar);
  bool handed = false;
  for (const auto& presentation : FFormPresentations->Presentations())
    if (presentation->Control == a.get())
      presentation->OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& record) {
        if (record.MsgID != Msg(TovControlMessage::Toolbar) || a->Toolbar() || handed) return;
        handed = true;
        try {
          b->SetToolbar(bar);
        } catch (const EovException&) {
        }
      };
  Free(bar);
  ASSERT_TRUE(handed) << "the presentation was not told";
  EXPECT_EQ(b->Toolbar(), nullptr);
}

}  // namespace
}  // namespace ovr::test
