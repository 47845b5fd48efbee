/*
 * Checks how TUnitsScope starts and stops a list of units, each with an optional initialization
 * and finalization procedure. The test units append "+X" or "-X" to a shared journal, so each test
 * can compare the journal with the exact order of calls. The fixture clears the journal before
 * every test, since the units write to one global string.
 */
#include "foundation/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

// The units below write what they do into one journal.
std::string gJournal;

void InitA() {
  gJournal += "+A";
}
void FinalA() {
  gJournal += "-A";
}
void InitB() {
  gJournal += "+B";
}
void FinalB() {
  gJournal += "-B";
}
void InitC() {
  gJournal += "+C";
}
void FinalC() {
  gJournal += "-C";
}
void FailingInit() {
  gJournal += "+!";
  throw EArgumentException("start-up failed");
}
void FailingFinal() {
  gJournal += "-!";
  throw EArgumentException("shut-down failed");
}

class TUnitsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override { gJournal.clear(); }
};

TEST_F(TUnitsScopeTest, FinalizesInReverseOrderAtTheEnd) {
  // A null procedure is skipped only on its own side: OnlyInit has no finalization and OnlyFinal
  // no initialization, so start-up writes "+A+B" and the end writes "-C-A".
  const TUnitEntry units[] = {
      {"A", InitA, FinalA}, {"OnlyInit", InitB, nullptr}, {"OnlyFinal", nullptr, FinalC}};
  {
    TUnitsScope scope(units);
    EXPECT_EQ(gJournal, "+A+B");
  }
  EXPECT_EQ(gJournal, "+A+B-C-A");
}

TEST_F(TUnitsScopeTest, FailedInitializationFinalizesOnlyTheUnitsBeforeIt) {
  const TUnitEntry units[] = {{"A", InitA, FinalA},
                              {"B", InitB, FinalB},
                              {"Fails", FailingInit, FinalC},
                              {"C", InitC, FinalC}};
  try {
    TUnitsScope scope(units);
    FAIL() << "the initialization's exception must propagate";
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), "start-up failed");
  }
  // The failing unit never counts as started, so its FinalC does not run; only B and then A are
  // finalized.
  EXPECT_EQ(gJournal, "+A+B+!-B-A");
}

TEST_F(TUnitsScopeTest, FailedInitializationIsReportedOverAFailedFinalization) {
  const TUnitEntry units[] = {{"FailsLater", InitA, FailingFinal}, {"Fails", FailingInit, nullptr}};
  try {
    TUnitsScope scope(units);
    FAIL();
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), "start-up failed");
  }
  // A's finalization fails during the unwinding, yet the start-up exception is the one that
  // reaches the caller.
  EXPECT_EQ(gJournal, "+A+!-!");
}

TEST_F(TUnitsScopeTest, ShutdownFinalizesEveryUnitThenRaisesTheFirstFailure) {
  const TUnitEntry units[] = {
      {"A", InitA, FinalA}, {"Fails", InitB, FailingFinal}, {"C", InitC, FinalC}};
  TUnitsScope scope(units);
  EXPECT_THROW(scope.Shutdown(), EArgumentException);
  // Shutdown goes on past the failing unit and still finalizes A before it raises.
  EXPECT_EQ(gJournal, "+A+B+C-C-!-A");
  scope.Shutdown();  // nothing left to finalize
  EXPECT_EQ(gJournal, "+A+B+C-C-!-A");
}

TEST_F(TUnitsScopeTest, DestructorSwallowsAFailedFinalization) {
  const TUnitEntry units[] = {{"A", InitA, FinalA}, {"Fails", InitB, FailingFinal}};
  EXPECT_NO_THROW({ TUnitsScope scope(units); });
  EXPECT_EQ(gJournal, "+A+B-!-A");
}

}  // namespace
}  // namespace ovr
