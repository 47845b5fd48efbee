// Dialogs: the button table, button change reports, picker notifications that
// free their picker, and the shortcuts through a fake dialog service, also
// with a platform dialog that frees itself while a shortcut fills or shows it.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_dialog_service.h"
#include "tests/ui/controls_fixture.h"

namespace ovr {
namespace {

using fakes::TFakeDialog;
using fakes::TFakeDialogService;
using fakes::TFakeLogService;
using fakes::TRegisteredService;
using B = TMsgDlgBtn;
using K = TovDialogButtonKind;

template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The units the dialogs use, started as in the program.
class TDialogsTest : public ::testing::Test {
 protected:
  const TUnitEntry FUnits[5] = {MainQueueUnit, MessageManagerUnit, PlatformUnit, LogUnit,
                                DialogsTypesUnit};
  TUnitsScope FScope{FUnits};
  TRegisteredService<TFakeLogService> FLog;

  static Owned<TFakeDialog> NewDialog(bool failButtonChanges = false) {
    return Make<TFakeDialog>(nullptr, nullptr, failButtonChanges);
  }
};

// "Text result" of a button, or "-" when hidden.
std::string Describe(const TovDialogButton& button) {
  if (!button.Visible()) return "-";
  return button.Text() + " " + std::to_string(button.ModalResult());
}

TEST_F(TDialogsTest, StandardButtonsFillThePositiveNegativeAndNeutralSlotsInFillOrder) {
  const struct {
    TMsgDlgButtons buttons;
    const char* positive;
    const char* negative;
    const char* neutral;
  } cases[] = {
      {{B::Yes, B::No, B::Cancel}, "Yes 6", "No 7", "Cancel 2"},
      {{B::OK, B::Help}, "OK 1", "Help -1", "-"},
      {{B::OK, B::Cancel}, "OK 1", "Cancel 2", "-"},
      {{B::Cancel, B::Yes}, "Yes 6", "Cancel 2", "-"},
      {{B::Close, B::YesToAll, B::Abort}, "Yes To All 14", "Abort 3", "Close 8"},
      {{B::NoToAll, B::All, B::Retry}, "Retry 4", "All 12", "No To All 13"},
      {{B::Ignore}, "Ignore 5", "-", "-"},
      {{}, "-", "-", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.positive) + " / " + c.negative + " / " + c.neutral);
    Owned<TFakeDialog> dialog = NewDialog();
    dialog->SetMsgDlgButtons({B::Yes, B::No, B::Cancel});  // earlier buttons are reset
    dialog->SetMsgDlgButtons(c.buttons);
    EXPECT_EQ(Describe(dialog->PositiveButton()), c.positive);
    EXPECT_EQ(Describe(dialog->NegativeButton()), c.negative);
    EXPECT_EQ(Describe(dialog->NeutralButton()), c.neutral);
  }
}

TEST_F(TDialogsTest, AFourthButtonRaisesAndKeepsTheThreeFilled) {
  Owned<TFakeDialog> dialog = NewDialog();
  EXPECT_EQ(MessageOf<EovException>([&] {
              dialog->SetMsgDlgButtons({B::Yes, B::No, B::OK, B::Cancel});
            }),
            "The maximum number of buttons has been exceeded (3).");
  EXPECT_EQ(Describe(dialog->PositiveButton()), "Yes 6");
  EXPECT_EQ(Describe(dialog->NegativeButton()), "OK 1");
  EXPECT_EQ(Describe(dialog->NeutralButton()), "No 7");
}

TEST_F(TDialogsTest, CaptionsAreReadWhenButtonsAreFilled) {
  Owned<TFakeDialog> dialog = NewDialog();
  DefaultButtonCaptions()[static_cast<size_t>(B::OK)] = "Хорошо";
  dialog->SetMsgDlgButtons({B::OK});
  EXPECT_EQ(dialog->PositiveButton().Text(), "Хорошо");
}

TEST_F(TDialogsTest, ButtonsReportRealChangesAndIgnoreACaseOnlyChange) {
  Owned<TFakeDialog> dialog = NewDialog();
  TovDialogButton& button = dialog->NegativeButton();
  EXPECT_EQ(button.Kind(), K::Negative);
  button.Init(1, "OK");
  EXPECT_EQ(dialog->ButtonChanges, std::vector<K>{K::Negative});
  button.SetText("ok");
  button.SetModalResult(1);
  button.SetVisible(true);
  EXPECT_EQ(button.Text(), "OK");
  EXPECT_EQ(dialog->ButtonChanges.size(), 1u);
  button.SetText("Okay");
  button.SetModalResult(2);
  button.SetVisible(false);
  EXPECT_EQ(button.Text(), "Okay");
  EXPECT_EQ(dialog->ButtonChanges.size(), 4u);
  // Reset reports also when the button is already reset.
  button.Reset();
  button.Reset();
  EXPECT_EQ(dialog->ButtonChanges.size(), 6u);
  EXPECT_EQ(Describe(button), "-");
  EXPECT_EQ(button.ModalResult(), 0);
}

// Records the picker notifications; frees the dialog when told to.
class TPickerWatch {
 public:
  void Shown(TObject* sender) { Events.push_back(sender); }
  void Closed(TObject* sender, TModalResult result) {
    Events.push_back(sender);
    Results.push_back(result);
  }
  std::vector<TObject*> Events;
  std::vector<TModalResult> Results;
};

/// A platform's dialog that, told of its first button change, asks for other
/// buttons.
class TRefillingDialog : public TovDialog {
  OVR_CLASS(TRefillingDialog)

 public:
  explicit TRefillingDialog(TMsgDlgButtons refill) : TovDialog(nullptr), FRefill(refill) {}
  void Show() override {}
  void Hide() override {}

 protected:
  void DoButtonChanged(TovDialogButton*) override {
    if (const auto refill = std::exchange(FRefill, std::nullopt)) SetMsgDlgButtons(*refill);
  }

 private:
  std::optional<TMsgDlgButtons> FRefill;
};

TEST_F(TDialogsTest, ButtonsAskedForWhileButtonsAreFilledStand) {
  // The newer fill stands: the older one neither resets it, nor adds to it,
  // nor raises for a fourth button.
  const struct {
    const char* Name;
    TMsgDlgButtons First;
    TMsgDlgButtons Refill;
    std::vector<std::string> Expected;
  } cases[] = {
      {"fewer", {B::Yes, B::No, B::Cancel}, {B::OK}, {"OK 1", "-", "-"}},
      {"more", {B::OK}, {B::Yes, B::No, B::Cancel}, {"Yes 6", "No 7", "Cancel 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Owned<TRefillingDialog> dialog = Make<TRefillingDialog>(c.Refill);
    dialog->SetMsgDlgButtons(c.First);
    EXPECT_EQ((std::vector<std::string>{Describe(dialog->PositiveButton()),
                                        Describe(dialog->NegativeButton()),
                                        Describe(dialog->NeutralButton())}),
              c.Expected);
  }
}

TEST_F(TDialogsTest, NotificationsCallTheCallbackThenTheEventWithTheOwnerAsSender) {
  TObject owner;
  Owned<TFakeDialog> dialog = Make<TFakeDialog>(&owner, nullptr, false);
  TPickerWatch watch;
  std::vector<std::string> order;
  dialog->SetOnShowCallback([&] { order.push_back("show callback"); });
  dialog->SetOnShow(TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
  dialog->SetOnCancelCallback([&] { order.push_back("cancel callback"); });
  dialog->SetOnClose(TovDialogCloseEvent::Bind<&TPickerWatch::Closed>(&watch));
  dialog->SetOnCloseCallback([&](TModalResult r) { order.push_back(std::to_string(r)); });
  dialog->DoShow();
  dialog->DoHide();  // nothing assigned
  dialog->DoCancel();
  dialog->DoClose(7);
  EXPECT_EQ(order, (std::vector<std::string>{"show callback", "cancel callback", "7"}));
  // Show and hide events get the owner; the close event gets the dialog.
  EXPECT_EQ(watch.Events, (std::vector<TObject*>{&owner, dialog.get()}));
  EXPECT_EQ(watch.Results, std::vector<TModalResult>{7});
}

TEST_F(TDialogsTest, ACallbackThatFreesItsPickerEndsTheNotification) {
  TPickerWatch watch;
  const std::function<void(TovDialog&)> notifications[] = {[](TovDialog& d) { d.DoShow(); },
                                                           [](TovDialog& d) { d.DoHide(); },
                                                           [](TovDialog& d) { d.DoCancel(); }};
  for (const auto& notify : notifications) {
    Owned<TFakeDialog> dialog = NewDialog();
    const auto freeIt = [&] { dialog.reset(); };
    dialog->SetOnShowCallback(freeIt);
    dialog->SetOnHideCallback(freeIt);
    dialog->SetOnCancelCallback(freeIt);
    dialog->SetOnShow(TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
    dialog->SetOnHide(TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
    dialog->SetOnCancel(TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
    notify(*dialog);
    EXPECT_EQ(dialog, nullptr);
  }
  // The events of a freed picker are not read, let alone called.
  EXPECT_TRUE(watch.Events.empty());
}

// Frees a dialog from its close event.
class TDialogFreer {
 public:
  void Close(TObject*, TModalResult) { Dialog.reset(); }
  Owned<TFakeDialog> Dialog;
};

TEST_F(TDialogsTest, ACloseEventThatFreesItsDialogEndsTheClose) {
  TDialogFreer freer;
  freer.Dialog = NewDialog();
  bool called = false;
  freer.Dialog->SetOnClose(TovDialogCloseEvent::Bind<&TDialogFreer::Close>(&freer));
  freer.Dialog->SetOnCloseCallback([&](TModalResult) { called = true; });
  freer.Dialog->DoClose(2);
  EXPECT_EQ(freer.Dialog, nullptr);
  EXPECT_FALSE(called);
}

TEST_F(TDialogsTest, ACallbackThatReplacesItselfKeepsRunning) {
  Owned<TFakeDialog> dialog = NewDialog();
  std::string seen = "captured";
  dialog->SetOnShowCallback([&dialog, seen, &out = seen] {
    dialog->SetOnShowCallback(nullptr);  // destroys the stored closure, not the running copy
    out = seen + " and still readable";
  });
  dialog->DoShow();
  EXPECT_EQ(seen, "captured and still readable");
}

TEST_F(TDialogsTest, ExceptionsOfNotificationsAreLoggedWithoutAnApplication) {
  Owned<TFakeDialog> dialog = NewDialog();
  TPickerWatch watch;
  dialog->SetOnHideCallback([] { throw EovException("100% broken %s"); });
  dialog->SetOnHide(TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
  dialog->DoHide();
  EXPECT_TRUE(watch.Events.empty());
  const std::vector<TFakeLogService::TLine> expected = {
      {TovLogLevel::Error,
       "[Application]: Exception is being processed: message=\"100% broken %s\", "
       "stackTrace=\"\""}};
  EXPECT_EQ(FLog->Lines, expected);
}

TEST_F(TDialogsTest, WithoutADialogServiceEveryShortcutRaises) {
  const std::string missing = "Сервис не поддерживается. id=\"IOVRDialogService\"";
  const std::vector<std::function<void()>> shortcuts = {
      [] { TovDialogs::ShowMessage("Hi"); },
      [] { TovDialogs::ShowMessage("Hi", TovCallback([] {})); },
      [] { TovDialogs::ShowMessage("Hi", TNotifyEvent()); },
      [] { TovDialogs::ShowMessageFormat("%d", 1); },
      [] {
        TovDialogs::MessageDialog("Sure?", {B::Yes, B::No}, nullptr);
      },
      [] { TovDialogs::InputBox("Name", "Name", "", nullptr); },
      [] { TovDialogs::InputQuery("Name", {"A"}, {"a"}, nullptr); },
      [] { TovDialogs::CreateDialog(nullptr, true); },
  };
  for (const auto& shortcut : shortcuts)
    EXPECT_EQ(MessageOf<EovPlatformService>(shortcut), missing);
}

class TDialogsWithServiceTest : public TDialogsTest {
 protected:
  TRegisteredService<TFakeDialogService> FService;
};

TEST_F(TDialogsWithServiceTest, ShowMessageShowsAnAutoReleasedDialogFreedOnce) {
  TPickerWatch watch;
  TovDialogs::ShowMessage("100% done %s", TNotifyEvent::Bind<&TPickerWatch::Shown>(&watch));
  ASSERT_EQ(FService->Dialogs.size(), 1u);
  TFakeDialog* dialog = FService->Dialogs[0].Dialog;
  EXPECT_EQ(FService->Dialogs[0].Owner, nullptr);
  EXPECT_EQ(dialog->Message(), "100% done %s");
  EXPECT_EQ(Describe(dialog->PositiveButton()), "OK 1");
  EXPECT_EQ(Describe(dialog->NegativeButton()), "-");
  EXPECT_EQ(dialog->Shows, 1);
  dialog->DoHide();
  EXPECT_EQ(watch.Events, std::vector<TObject*>{nullptr});

  FService->Finish(0);
  FService->Finish(0);              // a second call back is ignored
  EXPECT_EQ(FService->Frees(), 0);  // the pool frees later, on the main thread
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 1);
  FService->Finish(0);
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 1);
}

TEST_F(TDialogsWithServiceTest, ShortcutsFillTheirDialogs) {
  bool hidden = false;
  TovDialogs::ShowMessage("Saved", [&] { hidden = true; });
  TovDialogs::ShowMessageFormat("%d%% of %s", 50, "100%s");
  std::vector<TModalResult> results;
  TovDialogs::MessageDialog("Sure?", {B::Yes, B::No},
                            [&](TModalResult result) { results.push_back(result); });
  ASSERT_EQ(FService->Dialogs.size(), 3u);
  FService->Dialogs[0].Dialog->DoHide();
  EXPECT_TRUE(hidden);
  EXPECT_EQ(FService->Dialogs[1].Dialog->Message(), "50% of 100%s");
  TFakeDialog* question = FService->Dialogs[2].Dialog;
  EXPECT_EQ(question->Message(), "Sure?");
  EXPECT_EQ(Describe(question->NegativeButton()), "No 7");
  question->DoClose(7);
  EXPECT_EQ(results, std::vector<TModalResult>{7});
  for (size_t i = 0; i < 3; ++i) FService->Finish(i);
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 3);
}

TEST_F(TDialogsWithServiceTest, ADialogWhoseButtonsFailIsFreedAndNeverShown) {
  EXPECT_THROW(TovDialogs::MessageDialog("Sure?", {B::Yes, B::No, B::OK, B::Cancel}, nullptr),
               EovException);
  FService->FailButtonChanges = true;
  EXPECT_THROW(TovDialogs::ShowMessage("Hi"), EovException);
  EXPECT_EQ(FService->Frees(), 2);
  // A platform that still calls back does not reach the freed dialogs.
  FService->Finish(0);
  FService->Finish(1);
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 2);
}

TEST_F(TDialogsWithServiceTest, ADialogWhosePlatformShowFailsIsFreed) {
  FService->FailShows = true;
  EXPECT_THROW(TovDialogs::ShowMessage("Hi"), EovException);
  EXPECT_THROW(TovDialogs::MessageDialog("Sure?", {B::Yes, B::No}, nullptr), EovException);
  ASSERT_EQ(FService->Dialogs.size(), 2u);
  EXPECT_EQ(FService->Frees(), 2);
  // A platform that still calls back does not reach the freed dialogs.
  FService->Finish(0);
  FService->Finish(1);
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 2);
}

TEST_F(TDialogsWithServiceTest, CreateDialogLeavesTheDialogToTheCallerUnlessAutoReleased) {
  TObject owner;
  Owned<TovDialog> own(TovDialogs::CreateDialog(&owner, false));
  EXPECT_EQ(own->Owner(), &owner);
  EXPECT_FALSE(FService->Dialogs[0].Release);
  own.reset();
  EXPECT_EQ(FService->Frees(), 1);

  TovDialogs::CreateDialog(&owner, true);
  ASSERT_TRUE(FService->Dialogs[1].Release);
  FService->Finish(1);
  TMainQueue::Process();
  EXPECT_EQ(FService->Frees(), 2);
}

TEST_F(TDialogsWithServiceTest, AnAutoReleasedDialogFreedByItsOwnCloseIsNotHandedToThePool) {
  // Each way a shortcut's dialog reaches user code when it closes; the code
  // frees the dialog, then the platform says it is finished with it.
  const std::vector<std::function<void(TovDialog*&)>> shows = {
      [](TovDialog*& dialog) {
        TovDialogs::ShowMessage("Hi",
                                TovCallback([&dialog] { Free(std::exchange(dialog, nullptr)); }));
      },
      [](TovDialog*& dialog) {
        TovDialogs::MessageDialog("Sure?", {B::Yes, B::No}, [&dialog](TModalResult) {
          Free(std::exchange(dialog, nullptr));
        });
      },
      [](TovDialog*& dialog) {
        dialog = TovDialogs::CreateDialog(nullptr, true);
        dialog->SetOnHideCallback([&dialog] { Free(std::exchange(dialog, nullptr)); });
      },
  };
  for (size_t i = 0; i < shows.size(); ++i) {
    SCOPED_TRACE(i);
    TovDialog* dialog = nullptr;
    shows[i](dialog);
    ASSERT_EQ(FService->Dialogs.size(), i + 1);
    if (!dialog) dialog = FService->Dialogs[i].Dialog;
    dialog->DoHide();
    if (dialog) dialog->DoClose(6);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(FService->Frees(), static_cast<int>(i + 1));
    FService->Finish(i);
    TMainQueue::Process();
    EXPECT_EQ(FService->Frees(), static_cast<int>(i + 1));
  }
}

/// A platform's dialog that frees itself when the framework first tells it
/// of a change (its message or a button) or shows it, as the dialog's
/// setters and `Show` allow; freed at its show it may raise as well.
class TSelfFreeingDialog : public TovDialog {
  OVR_CLASS(TSelfFreeingDialog)

 public:
  enum class TWhen { Message, Button, Show, ShowRaising };
  TSelfFreeingDialog(TWhen when, int& frees) : TovDialog(nullptr), FWhen(when), FFrees(frees) {}
  ~TSelfFreeingDialog() override { ++FFrees; }
  void Show() override {
    const TWhen when = FWhen;
    if (when != TWhen::Show && when != TWhen::ShowRaising) return;
    Free(this);
    if (when == TWhen::ShowRaising) throw EovException("gone");
  }
  void Hide() override {}

 protected:
  void DoMessageChanged() override {
    if (FWhen == TWhen::Message) Free(this);
  }
  void DoButtonChanged(TovDialogButton*) override {
    if (FWhen == TWhen::Button) Free(this);
  }

 private:
  TWhen FWhen;
  int& FFrees;
};

class TSelfFreeingDialogService : public TInterfacedObject<IOVRDialogService> {
 public:
  using TInterface = IOVRDialogService;
  void InputQuery(const std::string&, const std::vector<std::string>&,
                  const std::vector<std::string>&, TovInputQueryResultCallback) override {}
  Owned<TovDialog> CreateDialog(TObject*, TovDialogReleaseCallback release) override {
    Releases.push_back(std::move(release));
    return Make<TSelfFreeingDialog>(When, Frees);
  }
  TSelfFreeingDialog::TWhen When = TSelfFreeingDialog::TWhen::Message;
  int Frees = 0;
  std::vector<TovDialogReleaseCallback> Releases;
};

class TSelfFreeingDialogsTest : public TDialogsTest {
 protected:
  TRegisteredService<TSelfFreeingDialogService> FService;
};

TEST_F(TSelfFreeingDialogsTest, ADialogThatFreesItselfWhileItIsFilledOrShownEndsTheShortcut) {
  // The shortcuts fill a new dialog step by step and then show it: one that
  // freed itself is neither filled further, nor shown, nor freed again, and
  // a late call back of the platform does not reach it.
  using W = TSelfFreeingDialog::TWhen;
  const struct {
    const char* Name;
    W When;
    bool Raises;
  } cases[] = {
      {"at its message", W::Message, false},
      {"at a button", W::Button, false},
      {"at its show", W::Show, false},
      {"at its show, raising", W::ShowRaising, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FService->When = c.When;
    FService->Frees = 0;
    FService->Releases.clear();
    const std::vector<std::function<void()>> shortcuts = {
        [] { TovDialogs::ShowMessage("Hi", TovCallback([] {})); },
        [] {
          TovDialogs::MessageDialog("Sure?", {B::Yes, B::No}, nullptr);
        },
    };
    for (const auto& shortcut : shortcuts) {
      if (c.Raises)
        EXPECT_THROW(shortcut(), EovException);
      else
        shortcut();
    }
    EXPECT_EQ(FService->Frees, 2);
    for (const auto& release : FService->Releases)
      if (release) release(nullptr);
    while (TMainQueue::Process()) {
    }
    EXPECT_EQ(FService->Frees, 2);
  }
}

TEST_F(TDialogsWithServiceTest, InputBoxAnswersTheFirstValueOnlyForOK) {
  std::vector<std::string> answers;
  std::vector<TModalResult> results;
  for (int i = 0; i < 4; ++i)
    TovDialogs::InputBox("Your name?", "Name", "Ann", [&](TModalResult r, const std::string& v) {
      results.push_back(r);
      answers.push_back(v);
    });
  ASSERT_EQ(FService->Queries.size(), 4u);
  EXPECT_EQ(FService->Queries[0].Message, "Your name?");
  EXPECT_EQ(FService->Queries[0].Captions, std::vector<std::string>{"Name"});
  EXPECT_EQ(FService->Queries[0].Defaults, std::vector<std::string>{"Ann"});
  FService->Queries[0].Callback(1, {"Bob", "ignored"});
  FService->Queries[1].Callback(2, {"Bob"});
  FService->Queries[2].Callback(1, {});  // OK without values: empty, never past the end
  FService->Queries[3].Callback(6, {"Bob"});
  EXPECT_EQ(results, (std::vector<TModalResult>{1, 2, 1, 6}));
  EXPECT_EQ(answers, (std::vector<std::string>{"Bob", "", "", ""}));

  TovDialogs::InputQuery("Two", {"A", "B"}, {"a", "b"}, nullptr);
  EXPECT_EQ(FService->Queries[4].Captions, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(FService->Queries[4].Defaults, (std::vector<std::string>{"a", "b"}));
}

class TPickerOwnerTest : public test::ControlsTest {};

TEST_F(TPickerOwnerTest, ThePickersControlIsItsOwnerOnlyWhenThatIsAControl) {
  const Owned<test::TTestControl> control = MakeControl("C");
  TObject object;
  const struct {
    TObject* owner;
    TovControl* control;
  } cases[] = {{control.get(), control.get()}, {&object, nullptr}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    const Owned<TFakeDialog> dialog = Make<TFakeDialog>(c.owner, nullptr, false);
    EXPECT_EQ(dialog->Owner(), c.owner);
    EXPECT_EQ(dialog->Control(), c.control);
  }
}

// Reads the sender it is handed, as a user's handler would.
class TSenderReader {
 public:
  void Read(TObject* sender) { Senders.push_back(sender ? sender->ClassName() : "none"); }
  std::vector<std::string> Senders;
};

TEST_F(TPickerOwnerTest, APickerForgetsAnOwnerFreedByItsCallbackAndHandsItToNoEvent) {
  const struct {
    const char* name;
    void (TovBasePicker::*notify)() noexcept;
  } notifications[] = {{"show", &TovBasePicker::DoShow},
                       {"hide", &TovBasePicker::DoHide},
                       {"cancel", &TovBasePicker::DoCancel}};
  for (const auto& n : notifications) {
    for (const bool withParent : {false, true}) {
      SCOPED_TRACE(std::string(n.name) + (withParent ? ", the owner's parent freed" : ""));
      Owned<test::TTestControl> parent = MakeControl("Parent");
      TovControl* owner = AddChild(*parent, "Owner");
      // Declared after the parent, so each round also frees a picker whose
      // owner is alive before that owner: the owner then names no freed observer.
      Owned<TFakeDialog> dialog = Make<TFakeDialog>(owner, nullptr, false);
      TSenderReader reader;
      int calls = 0;
      const auto freeOwner = [&] {
        if (++calls > 1) return;
        if (withParent)
          parent.reset();
        else
          Free(owner);
      };
      dialog->SetOnShowCallback(freeOwner);
      dialog->SetOnHideCallback(freeOwner);
      dialog->SetOnCancelCallback(freeOwner);
      dialog->SetOnShow(TNotifyEvent::Bind<&TSenderReader::Read>(&reader));
      dialog->SetOnHide(TNotifyEvent::Bind<&TSenderReader::Read>(&reader));
      dialog->SetOnCancel(TNotifyEvent::Bind<&TSenderReader::Read>(&reader));
      (dialog.get()->*n.notify)();
      EXPECT_EQ(dialog->Owner(), nullptr);
      EXPECT_EQ(dialog->Control(), nullptr);
      // Later notifications still run the callbacks, which name no sender,
      // but no event is handed the owner that went.
      dialog->DoShow();
      dialog->DoHide();
      EXPECT_EQ(calls, 3);
      EXPECT_EQ(reader.Senders, std::vector<std::string>{});
      if (!withParent) parent.reset();
    }
  }
}

// Makes a picker for the control being destroyed, from its destroy event.
class TPickerOnDestroy {
 public:
  void Destroyed(TObject* sender) {
    try {
      Make<TFakeDialog>(sender, nullptr, false);
    } catch (const EovException& e) {
      Refused = e.Message();
    }
  }
  std::string Refused;
};

TEST_F(TPickerOwnerTest, APickerRefusesAnOwnerThatIsBeingDestroyed) {
  // Made so late, the picker would hear nothing more of its owner and keep
  // it past its end.
  Owned<test::TTestControl> owner = MakeControl("Owner");
  TPickerOnDestroy maker;
  owner->SetOnDestroy(TNotifyEvent::Bind<&TPickerOnDestroy::Destroyed>(&maker));
  const std::string expected = Format(SControlDestroying, owner->ToString());
  owner.reset();
  EXPECT_EQ(maker.Refused, expected);
}

/// An owner that is no control but tells its observers of its destruction,
/// and is then, still going, handed to a new dialog.
class TGoingOwner : public TovObservable<TovNotificationType> {
 public:
  TGoingOwner(TFakeDialog*& made, std::string& refused) noexcept
      : TovObservable(nullptr), FMade(made), FRefused(refused) {}
  void BeforeDestruction() noexcept override {
    Notify(this, TovNotificationType::Destroying);
    try {
      FMade = Make<TFakeDialog>(this, nullptr, false).release();
    } catch (const EovException& e) {
      FRefused = e.Message();
    }
    TovObservable::BeforeDestruction();
  }

 private:
  TFakeDialog*& FMade;
  std::string& FRefused;
};

TEST_F(TPickerOwnerTest, APickerRefusesAnOwnerOfAnyKindThatIsBeingDestroyed) {
  // Whatever the owner is, once it has told of its end it tells nothing
  // more: the picker would keep it past its end.
  TFakeDialog* made = nullptr;
  std::string refused;
  TGoingOwner* owner = Make<TGoingOwner>(made, refused).release();
  const std::string expected = Format(SControlDestroying, owner->ToString());
  Free(owner);
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(made, nullptr);
  Free(made);
}

}  // namespace
}  // namespace ovr
