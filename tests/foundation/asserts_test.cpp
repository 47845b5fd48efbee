/*
 * Checks that every TovAssert check returns quietly even when its condition is broken. Also checks
 * that the raise helpers and the framework exceptions carry the expected class names, messages and
 * bases. The exception tests catch through base classes and probe others with dynamic_cast, so
 * they also fix where each class sits in the exception hierarchy.
 */
#include "foundation/asserts.h"

#include <gtest/gtest.h>

#include <utility>

#include "foundation/types.h"

namespace ovr {
namespace {

class TThing : public TObject {
  OVR_CLASS(TThing)
};

// Each call receives the input that breaks its check. The test passes simply by reaching its end
// without an exception escaping.
TEST(TovAssert, EveryCheckPassesWhateverItIsGiven) {
  TThing thing;
  const TObject* nilObject = nullptr;
  const IInterface* nilInterface = nullptr;
  const void* nilPointer = nullptr;
  const TClassRef nilClass = nullptr;
  const std::string_view m = "message";
  // Each of these states a broken invariant; none may raise.
  TovAssert::IsTrue(false, m);
  TovAssert::IsFalse(true, m);
  TovAssert::IsMainThread(m);
  TovAssert::IsNotMainThread(m);
  TovAssert::IsNotNil(nullptr, m);
  TovAssert::IsNotNil(nilObject, m);
  TovAssert::IsNotNil(nilInterface, m);
  TovAssert::IsNotNil(nilPointer, m);
  TovAssert::IsNotNil(nilClass, m);
  TovAssert::IsNil(&thing, m);
  TovAssert::IsNil(&typeid(TThing), m);
  TovAssert::IsNil(static_cast<const void*>(&thing), m);
  TovAssert::IsNil(nullptr, m);
  TovAssert::IsNil(nilInterface, m);
  TovAssert::IsClass(nilObject, &typeid(TThing), m);
  TovAssert::IsNotClass(&thing, &typeid(TThing), m);
  TovAssert::Implements(&thing, TGUID(), m);
  TovAssert::AreEqual(1, 2, m);
  TovAssert::AreEqual(1.0L, 2.0L, m);
  TovAssert::AreEqual(1.0f, 2.0f, m);
  TovAssert::InRange(5, 0, 1, m);
  TovAssert::InRange(5.0L, 0.0L, 1.0L, m);
  TovAssert::InRange(5.0f, 0.0f, 1.0f, m);
  TovAssert::StrickLessThan(2, 1, m);
  TovAssert::StrickLessThan(2.0L, 1.0L, m);
  TovAssert::StrickLessThan(2.0f, 1.0f, m);
  TovAssert::StrickMoreThan(1, 2, m);
  TovAssert::StrickMoreThan(1.0L, 2.0L, m);
  TovAssert::StrickMoreThan(1.0f, 2.0f, m);
  TovAssert::LessAndEqualThan(2, 1, m);
  TovAssert::LessAndEqualThan(2.0L, 1.0L, m);
  TovAssert::LessAndEqualThan(2.0f, 1.0f, m);
  TovAssert::MoreAndEqualThan(1, 2, m);
  TovAssert::MoreAndEqualThan(1.0L, 2.0L, m);
  TovAssert::MoreAndEqualThan(1.0f, 2.0f, m);
  TovAssert::Fail(m);
  TovAssert::NotImplemented(m);
  // Fail must be declared noexcept, so a version that could raise would stop this file from
  // compiling.
  static_assert(noexcept(TovAssert::Fail(m)));
}

// The exception is caught as EAccessViolation and then checked against EExternal, so
// EovAssertError must derive from both. The enumeration's name appears quoted inside the message.
TEST(EovAssertError, UnknownValueNamesTheEnumeration) {
  try {
    RaiseUnknownValue("TCollectionNotification");
    FAIL();
  } catch (const EAccessViolation& e) {
    EXPECT_STREQ(e.ClassName(), "EovAssertError");
    EXPECT_EQ(e.Message(), "Неизвестное значение: type=\"TCollectionNotification\"");
    EXPECT_NE(dynamic_cast<const EExternal*>(&e), nullptr);
  }
}

// The detail follows a fixed prefix unchanged. The percent sign survives as written, so the text
// is not used as a format string.
TEST(EovAssertError, FailureCarriesItsDetail) {
  try {
    RaiseFailure("node is 100% gone");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EovAssertError");
    EXPECT_EQ(e.Message(), "Неудача. node is 100% gone");
  }
}

// Unlike EovAssertError, none of these three is an EExternal. Their messages are kept exactly as
// given.
TEST(FrameworkExceptions, DeriveDirectlyFromTheRootAndPrintTheirNames) {
  const EovException error("Too many buttons");
  const EovFlexManager flex("No node");
  const EovPresentation presentation("No allocator");
  const std::pair<const Exception*, const char*> cases[] = {
      {&error, "EovException"}, {&flex, "EovFlexManager"}, {&presentation, "EovPresentation"}};
  for (const auto& [root, name] : cases) {
    EXPECT_STREQ(root->ClassName(), name);
    EXPECT_EQ(dynamic_cast<const EExternal*>(root), nullptr) << name;
  }
  EXPECT_EQ(presentation.Message(), "No allocator");
}

}  // namespace
}  // namespace ovr
