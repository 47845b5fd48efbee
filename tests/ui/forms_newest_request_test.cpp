// Forms whose own handlers reverse a show or a hide while it runs, a theme
// reset by the user code its setting runs, and toolbars that could go
// unseen: the newest request is what stands, and nothing freed is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"
#include "ui/forms_types.h"

namespace ovr::test {
namespace {

/// A toolbar that is a plain component answering itself as its object:
/// nothing tells anyone that it went.
class TPlainToolBar : public TComponent, public TInterfacedObject<IOVRToolBar> {
 public:
  using TComponent::TComponent;
  TObject* GetObject() override { return this; }
  TAlphaColor GetBackgroundColor() override { return 0; }
};

class FormsNewestRequest : public FormsTest {
 protected:
  /// Runs `act` once, at the first `event` of the form named `name`.
  void At(const std::string& name, const std::string& event, std::function<void()> act) {
    Events.After = [this, name, event, act = std::move(act)](TObject* sender,
                                                             const std::string& happened) {
      const auto* form = dynamic_cast<const TovCustomForm*>(sender);
      if (!form || form->Name() != name || happened != event) return;
      Events.After = nullptr;
      act();
    };
  }
  /// The Shown and Hidden messages `form`'s presentation got, in order.
  std::vector<bool> ShownOrHidden(const TovControl* form) const {
    std::vector<bool> sent;
    for (const uint16_t id : FormMessages(form)) {
      if (id == Msg(TovControlMessage::Shown)) sent.push_back(true);
      if (id == Msg(TovControlMessage::Hidden)) sent.push_back(false);
    }
    return sent;
  }
};

TEST_F(FormsNewestRequest, AShowOrHideReversedByUserCodeOnTheWayLeavesTheNewestStanding) {
  // M is the visible main form; F is shown or hidden over it, and a handler
  // on the way asks the opposite of F.
  enum class Act { Show, Hide, Close };
  const struct {
    const char* name;
    bool hiding;  ///< F is shown first and then hidden, else shown
    const char* form;
    const char* event;
    Act act;
  } cases[] = {
      {"F's OnShow hides it", false, "F", "show", Act::Hide},
      {"F's OnShow closes it", false, "F", "show", Act::Close},
      {"the main form's deactivation hides F", false, "M", "deactivate", Act::Hide},
      {"F's activation hides it", false, "F", "activate", Act::Hide},
      {"F's OnDeactivate shows it again", true, "F", "deactivate", Act::Show},
      {"the main form's activation shows F again", true, "M", "activate", Act::Show},
      {"F's OnHide shows it again", true, "F", "hide", Act::Show},
      {"F's appearance, told as it shows, hides it", false, "F", "appearance", Act::Hide},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TovCustomForm> main = MakeForm("M");
    Owned<TovCustomForm> form = MakeForm("F");
    ASSERT_EQ(FormManager().TopMost(), main.get());
    if (c.hiding) form->Show();
    int broadcasts = 0;
    TMessageSubscription shown =
        TMessageManager::DefaultManager().Subscribe<TovAfterShowFormMessage>(
            [&](TObject*, const TovAfterShowFormMessage&) { ++broadcasts; });
    TMessageSubscription hidden =
        TMessageManager::DefaultManager().Subscribe<TovAfterHideFormMessage>(
            [&](TObject*, const TovAfterHideFormMessage&) { ++broadcasts; });
    TovCustomForm* const f = form.get();
    At(c.form, c.event, [f, act = c.act] {
      if (act == Act::Show) f->Show();
      if (act == Act::Hide) f->Hide();
      if (act == Act::Close) f->Close();
    });
    if (c.hiding)
      form->Hide();
    else
      form->Show();
    EXPECT_EQ(Events.After, nullptr) << "the handler did not run";
    const bool visible = c.act == Act::Show;
    EXPECT_EQ(form->Visible(), visible);
    EXPECT_EQ(ShownOrHidden(form.get()).back(), visible);
    EXPECT_EQ(FormManager().TopMost(), visible ? form.get() : main.get());
    EXPECT_EQ(FormManager().VisibleFormsCount(), visible ? 2 : 1);
    EXPECT_EQ(form->IsActivated(), visible);
    EXPECT_EQ(main->IsActivated(), !visible);
    // Only the request that stood told the world it was done.
    EXPECT_EQ(broadcasts, 1);
    // The form's own show and hide events end on what stands.
    const std::string journal = Take();
    const size_t lastShow = journal.rfind("F:show"), lastHide = journal.rfind("F:hide");
    ASSERT_TRUE(lastShow != std::string::npos || lastHide != std::string::npos);
    EXPECT_EQ(
        lastShow != std::string::npos && (lastHide == std::string::npos || lastShow > lastHide),
        visible);
    shown.Unsubscribe();
    hidden.Unsubscribe();
    form.reset();
    main.reset();
  }
}

TEST_F(FormsNewestRequest, AFormThatClosingFreesButAHandlerShowsAgainStays) {
  // F, shown over the visible main form M, is closed with the action Free; a
  // handler on the way of the hide shows it again, or nobody does.
  const struct {
    const char* name;
    const char* form;
    const char* event;  ///< "" for no handler
  } cases[] = {
      {"F's OnHide shows it again", "F", "hide"},
      {"F's OnDeactivate shows it again", "F", "deactivate"},
      {"the main form's activation shows F again", "M", "activate"},
      {"nobody shows it again", "F", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TovCustomForm> main = MakeForm("M");
    TovCustomForm* const form = MakeForm("F").release();
    TEventLog gone;
    form->SetOnDestroy(gone.Handler());
    form->Show();
    form->SetDefaultCloseAction(TovFormCloseAction::Free);
    if (*c.event) At(c.form, c.event, [form] { form->Show(); });
    form->Close();
    while (TMainQueue::Process()) {
    }
    const bool freed = !gone.Names.empty();
    EXPECT_EQ(freed, !*c.event);
    if (freed) continue;
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(FormManager().TopMost(), form);
    Free(form);
  }
}

TEST_F(FormsNewestRequest, AThemeSetAgainByItsOwnSettingsListenersIsTheOneBroadcast) {
  Owned<TovCustomForm> form = MakeForm("F");
  std::vector<TovThemeName> heard;
  TMessageSubscription themes = TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
      [&](TObject*, const TovThemeChangedMessage& message) { heard.push_back(message.ThemeName); });
  // The presentation, told of the new background, maps Dark to Light once.
  bool mapped = false;
  for (const auto& presentation : FFormPresentations->Presentations())
    if (presentation->Control == form.get())
      presentation->OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& record) {
        if (record.MsgID == Msg(TovControlMessage::Background) && !mapped) {
          mapped = true;
          form->SetThemeName("Light");
        }
      };
  form->SetThemeName("Dark");
  ASSERT_TRUE(mapped) << "the background link did not call out";
  EXPECT_EQ(form->ThemeName(), "Light");
  EXPECT_EQ(heard, (std::vector<TovThemeName>{"Light"}));
  themes.Unsubscribe();
}

TEST_F(FormsNewestRequest, ListenersAfterOneThatFreesOrReversesAFormHearNothingStaleOfIt) {
  // Two listeners of what a form broadcasts: the first frees the form, or
  // asks the opposite of what was broadcast; the second reads the form. It
  // hears nothing of a form that went, nor a show or hide after the newer
  // hide or show it heard already.
  enum class Act { Free, Reverse, Nothing };
  enum class Kind { Created, Shown, Hidden, StatusBar };
  struct TCase {
    const char* Name;
    Kind Broadcast;
    Act First;
    std::vector<std::string> SecondHeard;
  };
  const TCase cases[] = {
      {"made, freed", Kind::Created, Act::Free, {}},
      {"shown, freed", Kind::Shown, Act::Free, {}},
      {"hidden, freed", Kind::Hidden, Act::Free, {}},
      {"its status bar changed, freed", Kind::StatusBar, Act::Free, {}},
      {"shown, hidden again", Kind::Shown, Act::Reverse, {"F hidden"}},
      {"hidden, shown again", Kind::Hidden, Act::Reverse, {"F shown"}},
      {"made, nothing", Kind::Created, Act::Nothing, {"F made"}},
      {"shown, nothing", Kind::Shown, Act::Nothing, {"F shown"}},
      {"hidden, nothing", Kind::Hidden, Act::Nothing, {"F hidden"}},
      {"its status bar changed, nothing", Kind::StatusBar, Act::Nothing, {"F bar"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TovCustomForm> main = MakeForm("M");
    TovCustomForm* form = nullptr;
    if (c.Broadcast != Kind::Created) {
      form = MakeForm("F").release();
      if (c.Broadcast == Kind::Hidden) form->Show();
    }
    std::vector<std::string> heard;
    // The form a broadcast is about, or null for another form's.
    const auto about = [&](TObject* value) -> TovCustomForm* {
      auto* const found = dynamic_cast<TovCustomForm*>(value);
      return found && found != main.get() ? found : nullptr;
    };
    const auto first = [&](TovCustomForm* of) {
      if (c.First == Act::Free) Free(of);
      if (c.First != Act::Reverse) return;
      if (of->Visible())
        of->Hide();
      else
        of->Show();
    };
    const auto second = [&](TovCustomForm* of, const char* what) {
      heard.push_back(of->Name() + " " + what);
    };
    TMessageManager& messages = TMessageManager::DefaultManager();
    // Each broadcast type with a listener that acts once and one that reads.
    bool acted = false;
    const auto once = [&](TovCustomForm* of) {
      if (of && !std::exchange(acted, true)) first(of);
    };
    std::vector<TMessageSubscription> tokens;
    tokens.push_back(messages.Subscribe<TovAfterFormCreatedMessage>(
        [&](TObject*, const TovAfterFormCreatedMessage& m) {
          if (c.Broadcast == Kind::Created) {
            // Named as it comes, so that the reader can tell it.
            if (auto* of = about(m.Value)) of->SetName("F");
            once(about(m.Value));
          }
        }));
    tokens.push_back(messages.Subscribe<TovAfterShowFormMessage>(
        [&](TObject*, const TovAfterShowFormMessage& m) {
          if (c.Broadcast == Kind::Shown) once(about(m.Value));
        }));
    tokens.push_back(messages.Subscribe<TovAfterHideFormMessage>(
        [&](TObject*, const TovAfterHideFormMessage& m) {
          if (c.Broadcast == Kind::Hidden) once(about(m.Value));
        }));
    tokens.push_back(messages.Subscribe<TovSystemBarChangedMessage>(
        [&](TObject* sender, const TovSystemBarChangedMessage&) { once(about(sender)); }));
    tokens.push_back(messages.Subscribe<TovAfterFormCreatedMessage>(
        [&](TObject*, const TovAfterFormCreatedMessage& m) {
          if (auto* of = about(m.Value)) second(of, "made");
        }));
    tokens.push_back(messages.Subscribe<TovAfterShowFormMessage>(
        [&](TObject*, const TovAfterShowFormMessage& m) {
          if (auto* of = about(m.Value)) second(of, "shown");
        }));
    tokens.push_back(messages.Subscribe<TovAfterHideFormMessage>(
        [&](TObject*, const TovAfterHideFormMessage& m) {
          if (auto* of = about(m.Value)) second(of, "hidden");
        }));
    tokens.push_back(messages.Subscribe<TovSystemBarChangedMessage>(
        [&](TObject* sender, const TovSystemBarChangedMessage& m) {
          // The bar is the form's: it went with a freed form.
          if (auto* of = about(sender)) second(of, m.Value ? "bar" : "?");
        }));
    switch (c.Broadcast) {
      case Kind::Created:
        form = Make<TovCustomForm>(nullptr).release();
        break;
      case Kind::Shown:
        form->Show();
        break;
      case Kind::Hidden:
        form->Hide();
        break;
      case Kind::StatusBar:
        form->SystemStatusBar()->SetBackgroundColor(0xFF112233);
        break;
    }
    tokens.clear();
    EXPECT_EQ(heard, c.SecondHeard);
    if (c.First != Act::Free) Free(form);
  }
}

TEST_F(FormsNewestRequest, AToolbarThatCannotTellOfItsGoingIsRefusedBeforeAnythingChanges) {
  Owned<TovCustomForm> below = MakeForm("B");
  Owned<TovCustomForm> top = MakeForm("T");
  Owned<TToolBarControl> kept = MakeControl<TToolBarControl>("K");
  const struct {
    const char* name;
    bool withToolbar;  ///< the form has a toolbar before
  } cases[] = {{"a form without toolbar", false}, {"a form with a toolbar", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    below->SetToolbar(c.withToolbar ? kept.get() : nullptr);
    TPlainToolBar* plain = Make<TPlainToolBar>(nullptr).release();
    try {
      below->SetToolbar(plain);
      ADD_FAILURE() << "a plain toolbar was taken";
    } catch (const EovException& e) {
      EXPECT_NE(e.Message().find("does not tell of its destruction"), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(below->Toolbar(), c.withToolbar ? static_cast<IOVRToolBar*>(kept.get()) : nullptr);
    // The stack changes after the plain toolbar went read nothing of it.
    top->Show();
    Free(plain);
    top->Hide();
    EXPECT_EQ(FormManager().TopMost(), below.get());
  }
  // An observed toolbar is taken, and forgotten when it goes.
  below->SetToolbar(kept.get());
  kept.reset();
  EXPECT_EQ(below->Toolbar(), nullptr);
}

/// A form whose construction shows it, then runs a test's code.
class TShownWhileMade : public TInnerForm {
 public:
  using TInnerForm::TInnerForm;
  static inline std::function<void(TovForm& self)> Then;
  void Construct() override {
    TInnerForm::Construct();
    Show();
    if (const auto then = Then) then(*this);
  }
};

TEST_F(FormsNewestRequest, AFormShownWhileItWasMadeLeavesTheStackWhenTheMakingFails) {
  struct TCase {
    const char* Name;
    std::function<void(TovForm& self)> Then;
  };
  const TCase cases[] = {
      {"raises", [](TovForm&) { throw EovException("no"); }},
      {"frees it", [](TovForm& self) { Free(&self); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TovCustomForm> main = MakeForm("M");
    TShownWhileMade::Then = c.Then;
    try {
      EXPECT_EQ(Make<TShownWhileMade>(nullptr).get(), nullptr);
    } catch (const EovException&) {
    }
    TShownWhileMade::Then = nullptr;
    EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
    EXPECT_EQ(FormManager().TopMost(), main.get());
    // The show deactivated the form below; top again, it is active again.
    EXPECT_TRUE(main->IsActivated());
    main->Hide();
  }
}

/// A form whose first size query while it is made runs a test's code.
class TAskedWhileMade : public TInnerForm {
 public:
  using TInnerForm::TInnerForm;
  static inline std::function<void(TovForm& self)> During;

 protected:
  void DoAdjustBounds(TRectF& bounds) override {
    TInnerForm::DoAdjustBounds(bounds);
    if (const auto during = std::exchange(During, nullptr)) during(*this);
  }
};

TEST_F(FormsNewestRequest, AFormsMakingKeepsWhatItsCallOutsSetAndLetsGoOfItsToolbarWhenItFails) {
  // The first size query sets a theme and a toolbar; then the making goes
  // on, or fails. The toolbar is freed last: it tells its going to those
  // still observing it.
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fails" : "goes on");
    Owned<TToolBarControl> toolbar = MakeControl<TToolBarControl>("T");
    TAskedWhileMade::During = [&](TovForm& self) {
      self.SetThemeName("Light");
      self.SetToolbar(toolbar.get());
      if (fails) throw EovException("no");
    };
    Owned<TAskedWhileMade> form;
    try {
      form = Make<TAskedWhileMade>(nullptr);
    } catch (const EovException&) {
    }
    TAskedWhileMade::During = nullptr;
    ASSERT_EQ(form == nullptr, fails);
    if (form) {
      EXPECT_EQ(form->ThemeName(), "Light");
      EXPECT_EQ(form->Toolbar(), static_cast<IOVRToolBar*>(toolbar.get()));
    }
    toolbar.reset();
    if (form) {
      EXPECT_EQ(form->Toolbar(), nullptr);
    }
  }
}

/// A container whose removal hook runs a test's code after the base.
class TRemovalTrap : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  std::function<void(TovControl* child)> Removed;

 protected:
  void DoRemoveControl(TovControl* child) override {
    TTestContainer::DoRemoveControl(child);
    if (const auto removed = std::exchange(Removed, nullptr)) removed(child);
  }
};

TEST_F(FormsNewestRequest, AFormShownWhileANewIndexTakesItOutOfItsPlaceLeavesTheStackWhenBack) {
  // Outside its parent's list for the move, the nested form has no parent:
  // showing it then stacks it as a form of its own.
  Owned<TovCustomForm> main = MakeForm("M");
  Owned<TRemovalTrap> box = MakeControl<TRemovalTrap>("Box");
  TovCustomForm* nested = MakeForm("F").release();
  nested->SetParent(box.get());
  AddChild(*box, "A");
  box->Removed = [&](TovControl* child) {
    if (child == nested) nested->Show();
  };
  nested->SetIndex(2);
  EXPECT_EQ(nested->Parent(), box.get());
  EXPECT_EQ(nested->Index(), 1);
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  EXPECT_EQ(FormManager().TopMost(), main.get());
}

TEST_F(FormsNewestRequest, ACopyThatItsStreamHidesLeavesTheStackWhereverItsShowingPutIt) {
  // The copy of a hidden form is shown as it is made, and another form over
  // it: the stream's hidden state comes after, and the copy is not left at
  // the bottom of the stack.
  Owned<TInnerForm> hidden = MakeForm<TInnerForm>("H");
  hidden->Hide();
  Owned<TovCustomForm> over = MakeForm("O");
  bool shown = false;
  TMessageSubscription made =
      TMessageManager::DefaultManager().Subscribe<TovAfterFormCreatedMessage>(
          [&](TObject* sender, const TovAfterFormCreatedMessage&) {
            auto* copy = dynamic_cast<TovCustomForm*>(sender);
            if (!copy || copy == hidden.get() || copy == over.get() || shown) return;
            shown = true;
            copy->Show();
            over->Show();
          });
  Owned<TovControl> copy = hidden->Clone(false);
  made.Unsubscribe();
  ASSERT_TRUE(shown) << "the copy's making did not call out";
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
  EXPECT_EQ(FormManager().TopMost(), over.get());
}

}  // namespace
}  // namespace ovr::test
