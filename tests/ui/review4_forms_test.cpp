// Forms, the form manager, dialogs and copies under user code that asks for
// something newer than the call it runs in, or frees what is being filled:
// the newest request stands, and the manager knows every form that lives.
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
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "tests/support/fake_services.h"
#include "tests/ui/forms_fixture.h"
#include "ui/dialogs.h"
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
    DescribeClass<TCopied, TTestControl>("Tests.Review4");

class Review4Forms : public FormsTest {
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

// A copy's writing runs user code that renames the original, or gives its
// name (blank while it is written) to a sibling: the copy then restores the
// old name over the newer one, or gives the owner two components of one name.
TEST_F(Review4Forms, DISABLED_ACopyLeavesTheNameThatUserCodeGaveWhileItWasWritten) {
  for (const bool sibling : {false, true}) {
    SCOPED_TRACE(sibling ? "a sibling takes the name" : "the original is renamed");
    Owned<TTestControl> owner = MakeControl("Owner");
    TCopied* button = MakeControl<TCopied>("Button", owner.get()).release();
    TTestControl* other = MakeControl("Other", owner.get()).release();
    TCopied::WhileWritten = [&](TCopied& self) {
      if (sibling)
        other->SetName("Button");
      else
        self.SetName("Renamed");
    };
    Owned<TovControl> copy = button->Clone(false);
    EXPECT_EQ(TCopied::WhileWritten, nullptr) << "the writing did not call out";
    if (sibling)
      EXPECT_NE(button->Name(), other->Name());
    else
      EXPECT_EQ(button->Name(), "Renamed");
  }
}

// A theme listener maps "Dark" to "Light" on the same form: the listeners
// after it hear "Light" and then the older "Dark", which is not the form's.
TEST_F(Review4Forms, DISABLED_ListenersAfterOneThatSetsANewThemeHearTheNewestLast) {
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
// a listener of its creation that hides or closes it is overruled, and the
// form ends visible, stacked and active.
TEST_F(Review4Forms, DISABLED_AMainFormHiddenByItsCreationsUserCodeStaysHidden) {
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

// F is shown over the main form M, and user code on the way of F's show (its
// OnShow, safe area or appearance) shows G: F's push comes after G's and
// lays F over the form shown last, deactivating G right after its activation.
TEST_F(Review4Forms, DISABLED_AFormShownByTheUserCodeOfAnothersShowEndsOnTop) {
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
    EXPECT_TRUE(other->IsActivated());
    EXPECT_FALSE(form->IsActivated());
    other.reset();
    form.reset();
    main.reset();
  }
}

// Freeing every form runs their handlers; one that makes a form (here the
// deactivation of the form being freed) leaves it alive, and the manager's
// list of all forms is emptied while it lives.
TEST_F(Review4Forms, DISABLED_AFormMadeWhileEveryFormIsFreedIsFreedOrKnown) {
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
  EXPECT_TRUE(!madeAlive->Alive() || listed);
  if (madeAlive->Alive()) Free(made);
}

// F, over the main form, is closed with the action Free and shown again
// before the main queue runs: the pending free, which the close's own
// handlers could have undone, takes the visible top form away regardless.
TEST_F(Review4Forms, DISABLED_AFormShownAgainAfterAClosingFreeStays) {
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
// itself (a prefix of its own): the rename it validated goes on and
// overwrites that newer name.
TEST_F(Review4Forms, DISABLED_ANameTheDesignerGivesWhileItValidatesARenameStands) {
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

/// A form whose construction shows it and then fails, or frees it.
class TShownThenUndone : public TInnerForm {
 public:
  using TInnerForm::TInnerForm;
  static inline bool Frees = false;
  void Construct() override {
    TInnerForm::Construct();
    Show();
    if (Frees) return Free(this);
    throw EovException("no");
  }
};

// A form shown while it is made deactivates the main form M below it; its
// making then fails (or user code frees it) and the undoing takes it off the
// stack, but M, top again, is never activated again.
TEST_F(Review4Forms, DISABLED_TheFormBelowOneWhoseMakingFailsIsActiveAgain) {
  for (const bool frees : {false, true}) {
    SCOPED_TRACE(frees ? "freed" : "raises");
    Owned<TovCustomForm> main = MakeForm("M");
    ASSERT_TRUE(main->IsActivated());
    TShownThenUndone::Frees = frees;
    try {
      EXPECT_EQ(Make<TShownThenUndone>(nullptr).get(), nullptr);
    } catch (const EovException&) {
    }
    TShownThenUndone::Frees = false;
    ASSERT_EQ(FormManager().TopMost(), main.get());
    EXPECT_TRUE(main->IsActivated());
  }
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
// form B: a control toolbar whose destruction has begun is refused, this one
// is taken, and B names it after it is freed (B's freeing then reads it).
TEST_F(Review4Forms, DISABLED_AToolbarWhoseDestructionHasBegunIsNotLinkedWhateverItIs) {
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

/// A platform's dialog that frees itself at the first change the framework
/// tells it of (its message or a button), as the dialog's setters allow.
class TSelfFreeingDialog : public TovDialog {
  OVR_CLASS(TSelfFreeingDialog)

 public:
  TSelfFreeingDialog(TObject* owner, bool atMessage) : TovDialog(owner), FAtMessage(atMessage) {}
  void Show() override {}
  void Hide() override {}

 protected:
  void DoMessageChanged() override {
    if (FAtMessage) Free(this);
  }
  void DoButtonChanged(TovDialogButton*) override {
    if (!FAtMessage) Free(this);
  }

 private:
  bool FAtMessage;
};

class TSelfFreeingDialogService : public TInterfacedObject<IOVRDialogService> {
 public:
  using TInterface = IOVRDialogService;
  void InputQuery(const std::string&, const std::vector<std::string>&,
                  const std::vector<std::string>&, TovInputQueryResultCallback) override {}
  Owned<TovDialog> CreateDialog(TObject* owner, TovDialogReleaseCallback) override {
    return Make<TSelfFreeingDialog>(owner, AtMessage);
  }
  bool AtMessage = false;
};

class Review4Dialogs : public ::testing::Test {
 protected:
  const TUnitEntry FUnits[5] = {MainQueueUnit, MessageManagerUnit, PlatformUnit, LogUnit,
                                DialogsTypesUnit};
  TUnitsScope FScope{FUnits};
  fakes::TRegisteredService<fakes::TFakeLogService> FLog;
  fakes::TRegisteredService<TSelfFreeingDialogService> FService;
};

// The shortcuts fill a new dialog step by step: a platform dialog that frees
// itself when told of its message or of a button is filled further and then
// freed again by the shortcut.
TEST_F(Review4Dialogs, DISABLED_ADialogThatFreesItselfWhileItIsFilledEndsTheShortcut) {
  for (const bool atMessage : {false, true}) {
    SCOPED_TRACE(atMessage ? "at its message" : "at a button");
    FService->AtMessage = atMessage;
    TovDialogs::ShowMessage("Hi", TovCallback([] {}));
    TovDialogs::MessageDialog("Sure?", {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, nullptr);
    while (TMainQueue::Process()) {
    }
  }
}

}  // namespace
}  // namespace ovr::test
