// Persistent settings objects: change reports, batches and copies; objects
// that answer for interfaces without reference counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/types.h"

namespace ovr {
namespace {

// Logs the reports of one object, with `IsChanged` as each handler sees it.
class TReportLog {
 public:
  void Internal(TObject* sender) { Add("internal", sender); }
  void Change(TObject* sender) { Add("change", sender); }
  TNotifyEvent InternalEvent() { return TNotifyEvent::Bind<&TReportLog::Internal>(this); }
  TNotifyEvent ChangeEvent() { return TNotifyEvent::Bind<&TReportLog::Change>(this); }

  std::vector<std::string> Lines;

 private:
  // Looks at IsChanged as each handler runs, so the log shows whether the changed flag is still
  // set at that moment.
  void Add(const char* report, TObject* sender) {
    const auto* persistent = dynamic_cast<TovPersistent*>(sender);
    Lines.push_back(std::string(report) +
                    (persistent && persistent->IsChanged() ? " (changed)" : ""));
  }
};

// FLog is declared before FObject, so it already exists when FObject's initializer binds its
// internal channel. The public change event is wired in SetUp.
class TovPersistentTest : public ::testing::Test {
 protected:
  void SetUp() override { FObject->SetOnChange(FLog.ChangeEvent()); }

  TReportLog FLog;
  Owned<TovPersistent> FObject = Make<TovPersistent>(nullptr, FLog.InternalEvent());
};

// The internal channel fires first, then the public one. Both see the changed flag still set, and
// it is cleared only after both have run.
TEST_F(TovPersistentTest, ChangeOutsideABatchReportsAtOnceInternalFirst) {
  FObject->Changed();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"internal (changed)", "change (changed)"}));
  EXPECT_FALSE(FObject->IsChanged());
}

// The inner EndUpdate only lowers the counter. The five changes set the flag once and are reported
// together at the outer end.
TEST_F(TovPersistentTest, ChangesInsideNestedBatchesReportOnceAtTheOutermostEnd) {
  FObject->BeginUpdate();
  FObject->BeginUpdate();
  for (int i = 0; i < 5; ++i) FObject->Changed();
  FObject->EndUpdate();
  EXPECT_TRUE(FLog.Lines.empty());
  EXPECT_TRUE(FObject->IsChanged());
  FObject->EndUpdate();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"internal (changed)", "change (changed)"}));
  EXPECT_FALSE(FObject->IsChanged());
}

// The second EndUpdate has no matching BeginUpdate and is ignored. A batch without Changed reports
// nothing.
TEST_F(TovPersistentTest, BatchWithoutChangeReportsNothing) {
  FObject->BeginUpdate();
  FObject->EndUpdate();
  FObject->EndUpdate();
  EXPECT_TRUE(FLog.Lines.empty());
}

// State hands back the same object on every call, and its updating flag follows the owner's
// batches.
TEST_F(TovPersistentTest, StateValueIsMadeOnFirstUseAndFollowsTheBatches) {
  TovStateValue& state = FObject->State();
  EXPECT_EQ(&FObject->State(), &state);
  FObject->BeginUpdate();
  EXPECT_TRUE(state.IsUpdating());
  FObject->EndUpdate();
  EXPECT_FALSE(state.IsUpdating());
}

// A subclass whose own construction looks at what the base stored.
class TDerived : public TovPersistent {
  OVR_CLASS(TDerived)

 public:
  // Calls Changed during its own construction. The internal channel passed to the base must
  // already be reachable at that point.
  TDerived(TPersistent* owner, TNotifyEvent onInternalChanged)
      : TovPersistent(owner, onInternalChanged) {
    Changed();  // already reaches the owner's channel
  }
};

// Owner and GetOwner both return the owner given to the constructor. Only the internal line
// appears, because no public handler was set when the constructor ran.
TEST(TovPersistent, SubclassConstructionSeesOwnerAndInternalChannel) {
  TReportLog log;
  Owned<TovPersistent> owner = Make<TovPersistent>();
  Owned<TDerived> object = Make<TDerived>(owner.get(), log.InternalEvent());
  EXPECT_EQ(object->Owner(), owner.get());
  EXPECT_EQ(object->GetOwner(), owner.get());
  EXPECT_EQ(log.Lines, std::vector<std::string>{"internal (changed)"});
}

// The owner frees the object from its internal channel.
struct TFreeingOwner {
  Owned<TovPersistent> Object;
  int Reports = 0;
  // Frees the reporting object from inside its internal report.
  void Internal(TObject*) {
    ++Reports;
    Object.reset();
  }
};

// The internal channel frees the object. The public handler, which would run next, is therefore
// never called.
TEST(TovPersistent, HandlerMayFreeTheObjectThatReports) {
  TFreeingOwner owner;
  owner.Object = Make<TovPersistent>(nullptr, TNotifyEvent::Bind<&TFreeingOwner::Internal>(&owner));
  int publicReports = 0;
  struct TCounter {
    int* Count;
    void Change(TObject*) { ++*Count; }
  } counter{&publicReports};
  owner.Object->SetOnChange(TNotifyEvent::Bind<&TCounter::Change>(&counter));
  owner.Object->Changed();
  EXPECT_EQ(owner.Reports, 1);
  EXPECT_EQ(publicReports, 0);
}

// Returns the text of an EConvertError, or a marker when nothing was raised, so tests compare
// messages directly.
std::string AssignErrorOf(TPersistent& dest, const TPersistent* source) {
  try {
    dest.Assign(source);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The message names the source class first and the destination second, with "nil" for a null
// source.
TEST(TPersistent, BaseCannotBeCopiedAndSaysWhatIntoWhat) {
  Owned<TovPersistent> a = Make<TovPersistent>();
  Owned<TovSingleSize> size = Make<TovSingleSize>();
  EXPECT_EQ(AssignErrorOf(*a, size.get()), "Cannot assign a TovSingleSize to a TovPersistent");
  EXPECT_EQ(AssignErrorOf(*size, a.get()), "Cannot assign a TovPersistent to a TovSingleSize");
  EXPECT_EQ(AssignErrorOf(*a, nullptr), "Cannot assign a nil to a TovPersistent");
  EXPECT_FALSE(a->AreDefaultValues());
}

// A test interface with an IID and a Name, the two static members that the queries and Reference
// below use.
class IGreeter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5A0E3F10-2B4C-4D6E-8F90-A1B2C3D4E5F6}");
  static constexpr const char* Name = "IGreeter";
  virtual std::string Greet() = 0;
};

class IOther : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  static constexpr const char* Name = "IOther";
};

class TGreeter : public TovNaturalInterfacedObject<IGreeter> {
 public:
  std::string Greet() override { return "hello"; }
};

// A matching query writes the IGreeter view of the object. A failed one writes null over a value
// set just before, to show it is cleared.
TEST(TovNaturalInterfacedObject, AnswersQueriesAndIsNeverFreedByItsReferences) {
  Owned<TGreeter> greeter = Make<TGreeter>();
  void* answer = nullptr;
  EXPECT_EQ(greeter->QueryInterface(IGreeter::IID, answer), S_OK);
  EXPECT_EQ(answer, static_cast<void*>(static_cast<IGreeter*>(greeter.get())));
  answer = greeter.get();
  EXPECT_EQ(greeter->QueryInterface(IOther::IID, answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
  // Both calls return -1: no count is kept.
  EXPECT_EQ(greeter->_AddRef(), -1);
  EXPECT_EQ(greeter->_Release(), -1);
  // The name is the template's, not TGreeter's.
  EXPECT_EQ(greeter->ClassName(), std::string("TovNaturalInterfacedObject"));

  // The shared_ptr does not own the object. Dropping it leaves the greeter alive under its Owned.
  std::shared_ptr<IGreeter> reference = greeter->Reference<IGreeter>();
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(greeter->Reference<IOther>(), nullptr);
  reference.reset();  // the last reference goes; the object stays
  EXPECT_EQ(greeter->Greet(), "hello");
}

}  // namespace
}  // namespace ovr
