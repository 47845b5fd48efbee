// The native-control factory: registration by class name, presentations made
// by the test allocator, and the table's life outside start-up.
#include "ui/controls_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/ui/test_presentation.h"

namespace ovr {
namespace {

using test::TTestPresentationAllocator;

// MessageOf runs the action and returns the message of the first E it raises, or a fixed marker
// text when nothing is raised, so an EXPECT_EQ against an expected message also fails when the
// action succeeds. Exceptions of other types pass through to the test.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// A control stand-in: any component has a class name the factory can look up.
class TTestButton : public TComponent {
  OVR_PERSISTENT(TTestButton)

 public:
  using TComponent::TComponent;
};

// The class is described under "Tests" with TComponent as its base, and the factory finds it by
// its class name "TTestButton", as the tests below look it up.
constinit const TClassInfo TTestButton::StaticClassInfo =
    DescribeClass<TTestButton, TComponent>("Tests");

// Members initialize in declaration order, so FUnits must stay above FScope, which is built from
// it. The factory unit lives for one test and is finalized with FScope. FButton is the component
// every allocator call receives.
class TovNativeControlFactoryTest : public ::testing::Test {
 protected:
  const TUnitEntry FUnits[1] = {ControlsFactoryUnit};
  TUnitsScope FScope{FUnits};
  Owned<TTestButton> FButton = Make<TTestButton>(nullptr);
};

// The test allocator registers "TovLayout" when it is constructed. The second Register call
// raises, and lookups still reach the first allocator: it was called once with FButton, and the
// handle's receiver is the presentation it made last.
TEST_F(TovNativeControlFactoryTest, ASecondAllocatorForANameIsRefusedAndTheFirstStays) {
  TTestPresentationAllocator first("TovLayout");
  EXPECT_EQ(MessageOf<EovPresentation>([] {
              TovNativeControlFactory::Register(
                  "TovLayout", [](TComponent*) { return Owned<TovNativeControlHandle>(); });
            }),
            "Аллокатор нативного контрола для класса [TovLayout] был уже зарегистрирован ранее.");
  Owned<TovNativeControlHandle> handle =
      TovNativeControlFactory::CreatePresentation("TovLayout", FButton.get());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(first.Calls, std::vector<TComponent*>{FButton.get()});
  EXPECT_EQ(handle->Receiver(), &first.Last());
}

// Unregistering a name twice is harmless, and lookups are case-sensitive: "tovlayout" is not found
// while "TovLayout" is.
TEST_F(TovNativeControlFactoryTest, AfterUnregisterTheNameIsFreeAgain) {
  const auto allocator = [](TComponent*) { return Make<TovNativeControlHandle>(); };
  TovNativeControlFactory::Register("TovLayout", allocator);
  EXPECT_TRUE(TovNativeControlFactory::Supported("TovLayout"));
  EXPECT_FALSE(TovNativeControlFactory::Supported("tovlayout"));  // names compare exactly
  TovNativeControlFactory::Unregister("TovLayout");
  TovNativeControlFactory::Unregister("TovLayout");  // absent: ignored
  EXPECT_FALSE(TovNativeControlFactory::Supported("TovLayout"));
  TovNativeControlFactory::Register("TovLayout", allocator);
  EXPECT_TRUE(TovNativeControlFactory::Supported("TovLayout"));

  // The class-reference forms use the class's name.
  TovNativeControlFactory::Register(TTestButton::StaticClassInfo, allocator);
  // Registering by class info makes the plain class name supported, so both forms reach one table
  // entry.
  EXPECT_TRUE(TovNativeControlFactory::Supported("TTestButton"));
  EXPECT_TRUE(TovNativeControlFactory::Supported(TTestButton::StaticClassInfo));
  TovNativeControlFactory::Unregister(TTestButton::StaticClassInfo);
  EXPECT_FALSE(TovNativeControlFactory::Supported(TTestButton::StaticClassInfo));
}

// The message always names the control's own class, TTestButton here, even when a different name
// such as "TovLayout" was looked up.
TEST_F(TovNativeControlFactoryTest, FailuresNameTheControlsClass) {
  EXPECT_EQ(MessageOf<EovPresentation>(
                [&] { TovNativeControlFactory::CreatePresentation(FButton.get()); }),
            "Не могу создать нативный контрол для класса [TTestButton]. Аллокатора для этого "
            "класса нету в фабрике");
  // Looked up by the given name, reported with the control's own.
  EXPECT_EQ(MessageOf<EovPresentation>(
                [&] { TovNativeControlFactory::CreatePresentation("TovLayout", FButton.get()); }),
            "Не могу создать нативный контрол для класса [TTestButton]. Аллокатора для этого "
            "класса нету в фабрике");
  // A default-constructed, empty allocator is refused with an exception, and the name stays
  // unregistered.
  EXPECT_EQ(MessageOf<EovPresentation>([] {
              TovNativeControlFactory::Register("TovLayout", TovNativeControlAllocator());
            }),
            "Аллокатор пустой. Фабрика не может зарегистрировать пустой аллокатор нативного "
            "контрола.");
  EXPECT_FALSE(TovNativeControlFactory::Supported("TovLayout"));

  // With ReturnNoHandle the allocator is found and called exactly once, and its null handle turns
  // into an exception rather than a null result.
  TTestPresentationAllocator allocator("TTestButton");
  allocator.ReturnNoHandle = true;
  EXPECT_EQ(MessageOf<EovPresentation>(
                [&] { TovNativeControlFactory::CreatePresentation(FButton.get()); }),
            "Аллокатор для нативного контрола был найден, но он не вернул хендл нативного "
            "контрола.");
  EXPECT_EQ(allocator.Calls.size(), 1u);
}

// Answer<bool>(1030, true) makes queries with id 1030 and a bool value receive true. Messages and
// queries alike are recorded in the order they were sent.
TEST_F(TovNativeControlFactoryTest, TheTestPresentationRecordsMessagesAndAnswersQueries) {
  TTestPresentationAllocator allocator("TTestButton");
  allocator.Answer<bool>(1030, true);
  Owned<TovNativeControlHandle> handle = TovNativeControlFactory::CreatePresentation(FButton.get());
  handle->SendMessage(1025, TRectF{1, 2, 3, 4});
  handle->SendMessage(1040);
  bool focused = false;
  handle->SendQuery(1030, focused);
  EXPECT_TRUE(focused);
  // An answer is kept for its value type: a query of another type keeps its value.
  int32_t other = 7;
  // The answer was stored for bool, so an int32_t query with the same id leaves 7 untouched.
  handle->SendQuery(1030, other);
  EXPECT_EQ(other, 7);

  const test::TTestPresentation& presentation = allocator.Last();
  EXPECT_EQ(presentation.Control, FButton.get());
  // Both queries appear in the record next to the two plain messages.
  EXPECT_EQ(presentation.MessageIds(), (std::vector<uint16_t>{1025, 1040, 1030, 1030}));
  EXPECT_EQ(presentation.ValuesOf<TRectF>(1025), (std::vector<TRectF>{{1, 2, 3, 4}}));
  // The record keeps the value as it was sent, before the answer.
  EXPECT_EQ(presentation.ValuesOf<bool>(1030), std::vector<bool>{false});
}

// The allocator removes its own name while it runs. The call still returns its handle, and
// afterwards the name is no longer supported.
TEST_F(TovNativeControlFactoryTest, AnAllocatorMayUnregisterItselfWhileItRuns) {
  TovNativeControlFactory::Register("TTestButton", [](TComponent*) {
    TovNativeControlFactory::Unregister("TTestButton");
    return Make<TovNativeControlHandle>();
  });
  EXPECT_NE(TovNativeControlFactory::CreatePresentation(FButton.get()), nullptr);
  EXPECT_FALSE(TovNativeControlFactory::Supported("TTestButton"));
}

// Outside a units scope, Supported answers false, Unregister does nothing, and CreatePresentation
// throws. Entries registered inside the scope are gone once it ends. A null control is reported
// with "nil" as its class.
TEST(TovNativeControlFactoryLife, OutsideStartUpTheTableAnswersAsEmpty) {
  Owned<TTestButton> button = Make<TTestButton>(nullptr);
  const auto expectEmpty = [&] {
    EXPECT_FALSE(TovNativeControlFactory::Supported("TTestButton"));
    TovNativeControlFactory::Unregister("TTestButton");
    EXPECT_THROW(TovNativeControlFactory::CreatePresentation(button.get()), EovPresentation);
  };
  expectEmpty();
  {
    const TUnitEntry units[1] = {ControlsFactoryUnit};
    TUnitsScope scope(units);
    // Shut-down frees what is still registered.
    TovNativeControlFactory::Register("TTestButton",
                                      [](TComponent*) { return Make<TovNativeControlHandle>(); });
    EXPECT_TRUE(TovNativeControlFactory::Supported("TTestButton"));
  }
  expectEmpty();
  EXPECT_EQ(
      MessageOf<EovPresentation>([] { TovNativeControlFactory::CreatePresentation(nullptr); }),
      "Не могу создать нативный контрол для класса [nil]. Аллокатора для этого класса нету "
      "в фабрике");
}

}  // namespace
}  // namespace ovr
