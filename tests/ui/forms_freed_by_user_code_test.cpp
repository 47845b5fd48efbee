// Forms and controls that user code frees in the middle of what the framework
// does with them: while they are made, joined, read from a resource, cloned,
// torn down or taken from their parent. Each goes once, and nothing freed is
// touched or handed out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "tests/ui/forms_fixture.h"

namespace ovr {
namespace {

/// A control that hands its call outs to the test: a component inserted
/// near it, its parent changed, its `Loaded` and its `OnDestroy`.
class TActing : public test::TTestControl {
  OVR_PERSISTENT(TActing)

 public:
  explicit TActing(TComponent* owner) : TTestControl(owner) {
    SetOnDestroy(TNotifyEvent::Bind<&TActing::Destroyed>(this));
  }
  ~TActing() override { ++Deleted; }

  /// What every acting control does at each call out: the control, the call
  /// ("insert", "parent", "loaded", "destroy"), the component inserted.
  static inline std::function<void(TActing&, const std::string&, TComponent*)> Act;
  static inline int Deleted = 0;

  void Loaded() override {
    const TLivenessGuard alive(FLiveness);
    TTestControl::Loaded();
    if (alive.Alive()) Call("loaded", nullptr);
  }
  std::string GetPresentationClassName() const override { return "TTestControl"; }

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    const TLivenessGuard alive(FLiveness);
    TTestControl::Notification(component, operation);
    if (alive.Alive() && operation == TOperation::Insert && component != this)
      Call("insert", component);
  }
  void DoParentChanged() override { Call("parent", nullptr); }

 private:
  void Destroyed(TObject*) { Call("destroy", nullptr); }
  void Call(const std::string& what, TComponent* component) {
    if (const auto act = Act) act(*this, what, component);
  }
};

constinit const TClassInfo TActing::StaticClassInfo =
    DescribeClass<TActing, test::TTestControl>("Tests.Freed");

/// A form whose resource holds an acting control.
class TFreedForm : public TovForm {
  OVR_PERSISTENT(TFreedForm)

 public:
  using TovForm::TovForm;
  ~TFreedForm() override { ++Deleted; }
  static inline int Deleted = 0;
};

constinit const TClassInfo TFreedForm::StaticClassInfo =
    DescribeClass<TFreedForm, TovForm>("Tests.Freed");

class FormsFreedByUserCode : public test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterClass(TActing::StaticClassInfo);
    RegisterClass(TFreedForm::StaticClassInfo);
    TResourceStore::Register("TFreedForm",
                             R"({"class":"Tests.Freed.TFreedForm","name":"Freed","children":[)"
                             R"({"class":"Tests.Freed.TActing","name":"Panel"}]})");
    TActing::Deleted = 0;
    TFreedForm::Deleted = 0;
  }
  void TearDown() override {
    TActing::Act = nullptr;
    TResourceStore::Unregister("TFreedForm");
    UnregisterClass(TFreedForm::StaticClassInfo);
    UnregisterClass(TActing::StaticClassInfo);
    FormsTest::TearDown();
  }
};

// A handler of a control's teardown that frees it again, or its owner, or
// the owner's owner, leaves it to the teardown under way: it goes once.
TEST_F(FormsFreedByUserCode, AControlFreedAgainWhileItIsTornDownGoesOnce) {
  for (const char* whom : {"itself", "owner", "owner's owner"}) {
    SCOPED_TRACE(whom);
    TActing::Deleted = 0;
    TActing* top = MakeControl<TActing>("Top").release();
    TActing* owner = MakeControl<TActing>("Owner", top).release();
    TActing* child = AddChild<TActing>(*owner, "Child", owner);
    const std::string what = whom;
    TActing::Act = [&](TActing& control, const std::string& call, TComponent*) {
      if (&control != child || call != "destroy") return;
      Free(what == "itself" ? child : what == "owner" ? static_cast<TComponent*>(owner) : top);
    };
    Free(child);
    TActing::Act = nullptr;
    EXPECT_EQ(TActing::Deleted, what == "owner's owner" ? 3 : what == "owner" ? 2 : 1);
    if (what != "owner's owner") Free(top);
    EXPECT_EQ(TActing::Deleted, 3);
  }
}

// A child that frees itself on leaving its dying parent is not freed again.
TEST_F(FormsFreedByUserCode, AChildThatFreesItselfOnLeavingItsParentGoesOnce) {
  Owned<TActing> parent = MakeControl<TActing>("Parent");
  TActing* child = AddChild<TActing>(*parent, "Child");
  TActing::Act = [child](TActing& control, const std::string& call, TComponent*) {
    if (&control == child && call == "parent" && !child->Parent()) Free(child);
  };
  parent.reset();
  EXPECT_EQ(TActing::Deleted, 2);
}

// A control or form that the owner's components free on hearing of its
// insertion is not handed out, and nothing of it is touched afterwards.
TEST_F(FormsFreedByUserCode, OneFreedOnJoiningItsOwnerIsNotHandedOut) {
  Owned<TActing> owner = MakeControl<TActing>("Owner");
  TActing* listener = MakeControl<TActing>("Listener", owner.get()).release();
  TActing::Act = [listener](TActing& control, const std::string& call, TComponent* inserted) {
    if (&control == listener && call == "insert") Free(inserted);
  };
  EXPECT_EQ(Make<test::TTestControl>(owner.get()), nullptr);
  EXPECT_EQ(Make<TovCustomForm>(owner.get()), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_TRUE(FormManager().AllForms().empty());
}

// A form whose own component frees it on hearing of an insertion into it
// goes, and its notification stops there.
TEST_F(FormsFreedByUserCode, AFormFreedByItsComponentsNotificationStopsThere) {
  TovCustomForm* form = MakeForm("Form").release();
  MakeControl<TActing>("Listener", form).release();
  TActing::Act = [form](TActing&, const std::string& call, TComponent*) {
    if (call == "insert") Free(form);
  };
  // The new component goes with the form it joined.
  EXPECT_EQ(Make<TComponent>(form), nullptr);
  EXPECT_EQ(TActing::Deleted, 1);
  EXPECT_TRUE(FormManager().AllForms().empty());
}

// A form that what its resource read runs frees (its control hearing of its
// new parent, or its own `Loaded`) is undone and not handed out.
TEST_F(FormsFreedByUserCode, AFormFreedWhileItsResourceIsReadIsNotHandedOut) {
  for (const char* call : {"parent", "loaded"}) {
    SCOPED_TRACE(call);
    TActing::Deleted = 0;
    TFreedForm::Deleted = 0;
    const std::string when = call;
    TActing::Act = [when](TActing& control, const std::string& what, TComponent*) {
      if (what == when)
        if (TComponent* form = control.Owner()) Free(form);
    };
    EXPECT_EQ(Make<TFreedForm>(nullptr), nullptr);
    TActing::Act = nullptr;
    EXPECT_EQ(TFreedForm::Deleted, 1);
    EXPECT_EQ(TActing::Deleted, 1);
    EXPECT_TRUE(FormManager().AllForms().empty());
  }
}

// A clone whose `Loaded` frees it ends with the read error, not with it.
TEST_F(FormsFreedByUserCode, ACloneFreedByItsLoadedIsNotHandedOut) {
  Owned<TActing> original = MakeControl<TActing>("Original");
  TActing* const source = original.get();
  TActing::Act = [source](TActing& control, const std::string& call, TComponent*) {
    if (call == "loaded" && &control != source) Free(&control);
  };
  EXPECT_THROW((void)original->Clone(false), EReadError);
  EXPECT_EQ(TActing::Deleted, 1);
  EXPECT_EQ(original->Name(), "Original");
}

}  // namespace
}  // namespace ovr
