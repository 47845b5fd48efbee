// Forms being torn down, the form manager freed from a handler it runs, a
// form's bounds query that frees it, and a toolbar freed while a form names
// it: nothing freed stays on the stack, is shown again or is read later.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"

namespace ovr::test {
namespace {

/// Runs a test's code as a control's OnDestroy, keeping what it raised.
class TUserCode : public TObject {
 public:
  void Run(TObject* sender) {
    try {
      if (const auto code = Code) code(sender);
    } catch (const Exception& e) {
      Raised.push_back(e.Message());
    }
  }
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TUserCode::Run>(this); }
  std::function<void(TObject* sender)> Code;
  std::vector<std::string> Raised;
};

class FormsDestroying : public FormsTest {
 protected:
  /// Runs `act` once, at the first `event` of the form named `name`,
  /// keeping what it raised.
  void At(const std::string& name, const std::string& event, std::function<void()> act) {
    Events.After = [this, name, event, act = std::move(act)](TObject* sender,
                                                             const std::string& happened) {
      const auto* form = dynamic_cast<const TovCustomForm*>(sender);
      if (!form || form->Name() != name || happened != event) return;
      Events.After = nullptr;
      try {
        act();
      } catch (const Exception& e) {
        Raised.push_back(e.Message());
      }
    };
  }
  std::vector<std::string> Raised;
};

TEST_F(FormsDestroying, AFormBeingFreedIsNotShownAgain) {
  // F is the top form over B when it is freed; user code on the way shows F.
  const struct {
    const char* name;
    const char* form;  ///< whose event acts ("" for a child's OnDestroy)
    const char* event;
  } cases[] = {
      {"its own deactivation", "F", "deactivate"},
      {"the activation of the form below", "B", "activate"},
      {"a child's OnDestroy", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TovCustomForm> below = MakeForm("B");
    TovCustomForm* form = MakeForm("F").release();
    below->Show();
    form->Show();
    ASSERT_EQ(FormManager().TopMost(), form);
    TUserCode code;
    if (*c.form) {
      At(c.form, c.event, [&form] { form->Show(); });
    } else {
      code.Code = [&form](TObject*) { form->Show(); };
      AddChild(*form, "C")->SetOnDestroy(code.Event());
    }
    Free(form);
    Raised.insert(Raised.end(), code.Raised.begin(), code.Raised.end());
    ASSERT_EQ(Raised.size(), 1u);
    EXPECT_NE(Raised[0].find("cannot be shown: its destruction has begun"), std::string::npos)
        << Raised[0];
    Raised.clear();
    Events.After = nullptr;
    // Only the form below is left on the stack, and the next show reads
    // nothing freed.
    EXPECT_EQ(FormManager().VisibleFormsCount(), 1);
    EXPECT_EQ(FormManager().TopMost(), below.get());
    Owned<TovCustomForm> next = MakeForm("N");
    next->Show();
    EXPECT_EQ(FormManager().TopMost(), next.get());
  }
}

TEST_F(FormsDestroying, TheFormManagerFreedFromAHandlerItRunsStopsThere) {
  // A is below, B on top; one of the four activation calls frees the manager.
  const struct {
    const char* name;
    bool hide;  ///< B is hidden, else shown over A
    const char* form;
    const char* event;
  } cases[] = {
      {"showing, the form below is deactivated", false, "A", "deactivate"},
      {"showing, the new top form is activated", false, "B", "activate"},
      {"hiding, the top form is deactivated", true, "B", "deactivate"},
      {"hiding, the form below is activated", true, "A", "activate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TovCustomForm> a = MakeForm("A");
    Owned<TovCustomForm> b = MakeForm("B");
    a->Show();
    if (c.hide) b->Show();
    At(c.form, c.event, [] { FreeFormManager(); });
    if (c.hide)
      b->Hide();
    else
      b->Show();
    EXPECT_EQ(Events.After, nullptr);
    // A new manager comes with the next use; the forms go on working with it.
    EXPECT_EQ(FormManager().VisibleFormsCount(), 0);
    b->Show();
    EXPECT_EQ(FormManager().TopMost(), b.get());
    b->Hide();
    a->Hide();
  }
}

TEST_F(FormsDestroying, AFormThatItsBoundsQueryFreesWhileItIsLoadedEndsThere) {
  TovCustomForm* form = MakeForm<TMainForm>("F").release();
  const std::string stream = TWriter().WriteRootComponent(*form);
  bool reading = false;
  for (const auto& presentation : FFormPresentations->Presentations())
    if (presentation->Control == form)
      presentation->OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& record) {
        if (reading && record.MsgID == Msg(TovControlMessage::AdjustBounds))
          Free(std::exchange(form, nullptr));
      };
  reading = true;
  // The read ends as for any root that went, touching nothing of it.
  EXPECT_THROW(TReader(stream).ReadRootComponent(*form), EReadError);
  EXPECT_EQ(form, nullptr);
}

TEST_F(FormsDestroying, AFreedToolbarIsForgottenByItsForm) {
  Owned<TovCustomForm> form = MakeForm("F");
  Owned<TovCustomForm> other = MakeForm("O");
  form->Show();
  TToolBarControl* toolbar = MakeControl<TToolBarControl>("T").release();
  form->SetToolbar(toolbar);
  Free(toolbar);
  EXPECT_EQ(form->Toolbar(), nullptr);
  // A stack change makes the top form's subtree send its toolbar again.
  other->Show();
  other->Hide();
  std::vector<TObject*> sent;
  for (const auto& presentation : FFormPresentations->Presentations())
    if (presentation->Control == form.get())
      sent = presentation->ValuesOf<TObject*>(Msg(TovControlMessage::Toolbar));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), nullptr);

  // A form freed before its toolbar is no longer told of it.
  Owned<TToolBarControl> survivor = MakeControl<TToolBarControl>("S");
  other->SetToolbar(survivor.get());
  other.reset();
  survivor.reset();

  // A toolbar, or a form, whose destruction has begun is not linked.
  TUserCode code;
  code.Code = [&](TObject* sender) { form->SetToolbar(dynamic_cast<TToolBarControl*>(sender)); };
  Owned<TToolBarControl> dying = MakeControl<TToolBarControl>("D");
  dying->SetOnDestroy(code.Event());
  dying.reset();
  TovCustomForm* going = MakeForm("G").release();
  Owned<TToolBarControl> kept = MakeControl<TToolBarControl>("K");
  code.Code = [&](TObject*) { going->SetToolbar(kept.get()); };
  AddChild(*going, "C")->SetOnDestroy(code.Event());
  Free(going);
  ASSERT_EQ(code.Raised.size(), 2u);
  for (const std::string& text : code.Raised)
    EXPECT_NE(text.find("cannot be linked: its destruction has begun"), std::string::npos) << text;
  EXPECT_EQ(form->Toolbar(), nullptr);
}

}  // namespace
}  // namespace ovr::test
