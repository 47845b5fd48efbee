// The form manager: the stack and activation, the toolbar and status bar of
// the top form, `ToString`, destroying all forms, and handlers that free
// forms or raise, with fake forms that tear down as forms do.
#include "ui/form_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "tests/support/fake_services.h"

namespace ovr {
namespace {

using fakes::TFakeLogService;
using fakes::TRegisteredService;

/// A form as the manager sees it. It notes activation, deactivation and the
/// messages it sends as "<name>:<what>"; its teardown is the forms' own: it
/// leaves the list of all forms, tells its observers, then leaves the stack.
class TFakeForm : public TObject, public TInterfacedObject<IOVRManagedForm> {
 public:
  TFakeForm(TovFormManager& manager, std::string name, std::vector<std::string>& journal)
      : Manager(&manager), FName(std::move(name)), FJournal(journal) {}
  void AfterConstruction() override { Manager->AddForm(this); }
  void BeforeDestruction() noexcept override {
    if (Manager) Manager->RemoveForm(this);
    FObservers.Notify(TovNotificationType::Destroying);
    if (Manager) Manager->PopForm(this);
    // Nested forms go with their form, as children do, and a nested form
    // leaves its parent.
    const std::vector<TFakeForm*> children = Children;
    for (TFakeForm* child : children) Free(child);
    if (Parent) std::erase(Parent->Children, this);
  }
  std::string ToString() const override { return "TFakeForm{" + FName + "}"; }

  TObject& FormObject() noexcept override { return *this; }
  TLiveness& FormLiveness() noexcept override { return FLiveness; }
  bool FormIsNested() const noexcept override { return Parent != nullptr; }
  IOVRNotificationObservable<TovNotificationType>& FormObservable() noexcept override {
    return FObservers;
  }
  void CollectForms(std::vector<IOVRManagedForm*>& forms) override {
    for (auto child = Children.rbegin(); child != Children.rend(); ++child)
      (*child)->CollectForms(forms);
    forms.push_back(this);
  }
  bool HasToolbar() const noexcept override { return Toolbar; }
  void SendToolbar() override { Note(Toolbar ? "toolbar" : "no toolbar"); }
  void SendSystemStatusBar() override { Note("status bar"); }
  void DoActivate() override {
    if (FIsActivated) return;
    FIsActivated = true;
    Note("activate");
    if (OnActivate) OnActivate();
  }
  void DoDeactivate() override {
    if (!FIsActivated) return;
    FIsActivated = false;
    Note("deactivate");
    if (OnDeactivate) OnDeactivate();
  }

  /// Makes `child` a nested form of this one.
  void Nest(TFakeForm* child) {
    child->Parent = this;
    Children.push_back(child);
    Manager->RemoveNestedForm(child);
  }

  TFakeForm* Parent = nullptr;
  std::vector<TFakeForm*> Children;  ///< owned
  bool Toolbar = false;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;
  /// Null once the manager is gone.
  TovFormManager* Manager;

 private:
  void Note(const std::string& what) { FJournal.push_back(FName + ":" + what); }

  std::string FName;
  std::vector<std::string>& FJournal;
  TovObservable<TovNotificationType> FObservers{this};
  bool FIsActivated = false;
  TLiveness FLiveness;
};

class TovFormManagerTest : public ::testing::Test {
 protected:
  TFakeForm* NewForm(const std::string& name) {
    FForms.push_back(Make<TFakeForm>(*FManager, name, FJournal).release());
    return FForms.back();
  }
  /// The journal joined by ", ", then emptied.
  std::string Take() {
    std::string text;
    for (const std::string& entry : FJournal) text += (text.empty() ? "" : ", ") + entry;
    FJournal.clear();
    return text;
  }
  std::string Stack() const {
    std::string text;
    for (int32_t i = 0; i < FManager->VisibleFormsCount(); ++i)
      text += static_cast<TFakeForm&>(FManager->GetVisibleForm(i)->FormObject()).ToString();
    return text;
  }

  const TUnitEntry FUnits[4] = {MainQueueUnit, MessageManagerUnit, PlatformUnit, LogUnit};
  TUnitsScope FScope{FUnits};
  std::vector<std::string> FJournal;
  Owned<TovFormManager> FManager = Make<TovFormManager>();
  std::vector<TFakeForm*> FForms;  ///< whatever the test leaves is freed by `DestroyAllForms`

  void TearDown() override { FManager->DestroyAllForms(); }
};

TEST_F(TovFormManagerTest, WithoutFormsEverythingIsEmpty) {
  EXPECT_EQ(FManager->TopMost(), nullptr);
  EXPECT_EQ(FManager->PreviousTopMost(), nullptr);
  EXPECT_EQ(FManager->VisibleFormsCount(), 0);
  FManager->UpdateCurrentToolbar();
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(FManager->ToString(), "TovFormManager{AllForms=[], Stack=[]}");
  try {
    FManager->GetVisibleForm(0);
    ADD_FAILURE() << "nothing raised";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (0)");
  }
}

TEST_F(TovFormManagerTest, ShowingAndHidingMovesActivationAlongTheStack) {
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  FManager->PushForm(a);
  EXPECT_EQ(Take(), "A:activate, A:no toolbar");
  FManager->PushForm(b);
  EXPECT_EQ(Take(), "A:deactivate, B:activate, B:no toolbar");
  EXPECT_EQ(FManager->TopMost(), b);
  EXPECT_EQ(FManager->PreviousTopMost(), a);
  EXPECT_EQ(FManager->ToString(),
            "TovFormManager{AllForms=[TFakeForm{A}, TFakeForm{B}], Stack=[TFakeForm{A}, "
            "TFakeForm{B}]}");
  // Showing A again moves it to the top; each form is on the stack once.
  FManager->PushForm(a);
  EXPECT_EQ(Take(), "B:deactivate, A:activate, A:no toolbar");
  EXPECT_EQ(Stack(), "TFakeForm{B}TFakeForm{A}");
  // Hiding the top form activates the one below and applies its status bar.
  FManager->PopForm(a);
  EXPECT_EQ(Take(), "A:deactivate, B:activate, B:status bar, B:no toolbar");
  // Hiding a form that is not on top: the top form is active already.
  FManager->PushForm(a);
  Take();
  FManager->PopForm(b);
  EXPECT_EQ(Take(), "A:no toolbar");
  EXPECT_EQ(Stack(), "TFakeForm{A}");
}

TEST_F(TovFormManagerTest, GetFormBehindAnswersOnlyForAFormAboveAnother) {
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  TFakeForm* hidden = NewForm("C");
  FManager->PushForm(a);
  FManager->PushForm(b);
  EXPECT_EQ(FManager->GetFormBehind(b), a);
  EXPECT_EQ(FManager->GetFormBehind(a), nullptr);
  EXPECT_EQ(FManager->GetFormBehind(hidden), nullptr);
  EXPECT_EQ(FManager->GetFormBehind(nullptr), nullptr);
  EXPECT_EQ(FManager->GetVisibleForm(1), b);
}

TEST_F(TovFormManagerTest, NestedFormsStayOffTheStackButNameTheToolbar) {
  TFakeForm* top = NewForm("Top");
  TFakeForm* first = NewForm("First");
  TFakeForm* second = NewForm("Second");
  TFakeForm* inner = NewForm("Inner");
  FManager->PushForm(top);
  FManager->PushForm(first);
  Take();
  // Getting a parent takes a form off the stack without deactivation.
  top->Nest(first);
  top->Nest(second);
  first->Nest(inner);
  EXPECT_EQ(Stack(), "TFakeForm{Top}");
  EXPECT_EQ(Take(), "");
  // A nested form is not stacked when shown; the toolbar is updated.
  FManager->PushForm(second);
  EXPECT_EQ(Take(), "Top:no toolbar");
  // The search goes from the last child, each subtree before its form.
  const struct {
    std::vector<TFakeForm*> withToolbar;
    const char* journal;
  } cases[] = {
      {{}, "Top:no toolbar"},
      {{top}, "Top:toolbar"},
      {{top, first}, "First:toolbar"},
      {{top, first, inner}, "Inner:toolbar"},
      {{top, first, inner, second}, "Second:toolbar"},
  };
  for (const auto& c : cases) {
    for (TFakeForm* form : {top, first, second, inner}) form->Toolbar = false;
    for (TFakeForm* form : c.withToolbar) form->Toolbar = true;
    FManager->UpdateCurrentToolbar();
    EXPECT_EQ(Take(), c.journal);
  }
  // The status bar goes to the first form of that search.
  FManager->PushForm(NewForm("Other"));
  Take();
  FManager->PopForm(FManager->TopMost());
  EXPECT_EQ(Take(), "Other:deactivate, Top:activate, Second:status bar, Second:toolbar");
}

TEST_F(TovFormManagerTest, FreeingTheTopFormActivatesTheOneBelowWithItsStatusBar) {
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  FManager->PushForm(a);
  FManager->PushForm(b);
  Take();
  Free(b);
  // Its destruction took it off the stack before it popped itself: it still
  // counted as the top form, so A's status bar is applied.
  EXPECT_EQ(Take(), "B:deactivate, A:activate, A:status bar, A:no toolbar");
  EXPECT_EQ(Stack(), "TFakeForm{A}");
  EXPECT_EQ(FManager->AllForms(), std::vector<IOVRManagedForm*>{a});
}

TEST_F(TovFormManagerTest, ADeactivationThatFreesTheNewFormEndsThePush) {
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  FManager->PushForm(a);
  Take();
  a->OnDeactivate = [b] { Free(b); };
  FManager->PushForm(b);
  // B's destruction popped it (A is active again); B was never activated.
  EXPECT_EQ(Take(), "A:deactivate, A:activate, A:status bar, A:no toolbar, A:no toolbar");
  EXPECT_EQ(Stack(), "TFakeForm{A}");
  a->OnDeactivate = nullptr;
}

TEST_F(TovFormManagerTest, HandlerExceptionsGoToTheApplicationAndTheOperationGoesOn) {
  TRegisteredService<TFakeLogService> log;
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  a->OnDeactivate = [] { throw EovException("deactivation failed"); };
  b->OnActivate = [] { throw EovException("activation failed"); };
  FManager->PushForm(a);
  FManager->PushForm(b);
  EXPECT_EQ(Take(), "A:activate, A:no toolbar, A:deactivate, B:activate, B:no toolbar");
  ASSERT_EQ(log->Lines.size(), 2u);
  EXPECT_NE(log->Lines[0].Text.find("deactivation failed"), std::string::npos);
  EXPECT_NE(log->Lines[1].Text.find("activation failed"), std::string::npos);
}

TEST_F(TovFormManagerTest, DestroyAllFormsFreesNewestFirstAlsoWhenFormsFreeOthers) {
  TFakeForm* a = NewForm("A");
  TFakeForm* b = NewForm("B");
  TFakeForm* c = NewForm("C");
  TFakeForm* d = NewForm("D");
  c->Nest(b);  // freeing C frees B with it
  FManager->PushForm(a);
  FManager->PushForm(d);
  Take();
  FManager->DestroyAllForms();
  EXPECT_EQ(Take(),
            "D:deactivate, A:activate, A:status bar, A:no toolbar, A:no toolbar, A:no toolbar, "
            "A:deactivate");
  EXPECT_TRUE(FManager->AllForms().empty());
  EXPECT_EQ(FManager->VisibleFormsCount(), 0);
}

TEST_F(TovFormManagerTest, AManagerFreedBeforeItsFormsLeavesNoSubscription) {
  Owned<TovFormManager> manager = Make<TovFormManager>();
  const TovFormManager* const gone = manager.get();
  Owned<TFakeForm> a = Make<TFakeForm>(*manager, "A", FJournal);
  manager->PushForm(a.get());
  auto& observers = static_cast<TovObservable<TovNotificationType>&>(a->FormObservable());
  EXPECT_TRUE(observers.IsSubscribed(manager.get(), TovNotificationType::Destroying));
  manager.reset();
  a->Manager = nullptr;
  EXPECT_FALSE(
      observers.IsSubscribed(const_cast<TovFormManager*>(gone), TovNotificationType::Destroying));
  a.reset();  // tells its observers: none is the freed manager
}

TEST(FormManager, IsMadeOnFirstUseAndFreedAtShutDown) {
  TovFormManager& first = FormManager();
  EXPECT_EQ(&FormManager(), &first);
  FreeFormManager();
  FreeFormManager();
  EXPECT_EQ(FormManager().VisibleFormsCount(), 0);
  FreeFormManager();
}

}  // namespace
}  // namespace ovr
