#include "foundation/log.h"

#include <gtest/gtest.h>

#include "tests/support/fake_services.h"

namespace ovr {
namespace {

using fakes::TFakeLogService;
using fakes::TRegisteredService;
using TLine = TFakeLogService::TLine;
using L = TovLogLevel;

// The two units started as in the program, and shut down after each test.
class TovLogTest : public ::testing::Test {
 protected:
  const TUnitEntry FUnits[2] = {PlatformUnit, LogUnit};
  TUnitsScope FScope{FUnits};
};

TEST_F(TovLogTest, LinesBelowInfoNeverReachTheService) {
  TRegisteredService<TFakeLogService> log;
  TovLog::Trace("t");
  TovLog::Debug("d");
  TovLog::Info("i");
  TovLog::Warning("w");
  TovLog::Error("e");
  TovLog::Fatal("f");
  TovLog::Trace("%s", "t");
  TovLog::Debug("%s", "d");
  TovLog::Info("%s", "i2");
  TovLog::Fatal("%s", "f2");
  TovLog::Log(L::Debug, "d3");
  TovLog::Log(L::Error, "e3");
  const std::vector<TLine> expected = {{L::Info, "i"},  {L::Warning, "w"}, {L::Error, "e"},
                                       {L::Fatal, "f"}, {L::Info, "i2"},   {L::Fatal, "f2"},
                                       {L::Error, "e3"}};
  EXPECT_EQ(log->Lines, expected);
  EXPECT_FALSE(TovLog::IsTracingEnabled());
}

TEST_F(TovLogTest, FormattingFormFormatsPlainFormPassesTextUnchanged) {
  TRegisteredService<TFakeLogService> log;
  TovLog::Warning("[Assets]: name=%s count=%d", "a", 5);
  TovLog::Error("100% sure, %d of %s");
  TovLog::Error("x=%.2f", 1.0 / 3);
  const std::vector<TLine> expected = {{L::Warning, "[Assets]: name=a count=5"},
                                       {L::Error, "100% sure, %d of %s"},
                                       {L::Error, "x=0.33"}};
  EXPECT_EQ(log->Lines, expected);
  // Formatting comes before the level test, so a bad format raises even for
  // a line that would be dropped.
  EXPECT_THROW(TovLog::Trace("%d", "not a number"), EConvertError);
}

TEST_F(TovLogTest, WithoutAServiceEveryLineIsDropped) {
  TovLog::Info("i");
  TovLog::Fatal("%s %d", "f", 1);
  TovLog::Log(L::Error, "e");
  // A service registered after dropped lines is found by the next one.
  TRegisteredService<TFakeLogService> log;
  TovLog::Info("found");
  EXPECT_EQ(log->Lines, (std::vector<TLine>{{L::Info, "found"}}));
}

TEST_F(TovLogTest, FoundServiceIsKeptUntilShutdown) {
  std::weak_ptr<TFakeLogService> released;
  {
    TRegisteredService<TFakeLogService> log;
    released = log.Get();
    TovLog::Info("first");
  }
  // Unregistered, but the facade still holds it.
  TovLog::Info("second");
  ASSERT_FALSE(released.expired());
  EXPECT_EQ(released.lock()->Lines.size(), 2u);
  FScope.Shutdown();
  EXPECT_TRUE(released.expired());
}

// A service whose own failure reaches the caller of the facade.
class TFailingLog : public TInterfacedObject<IOVRLogService> {
 public:
  using TInterface = IOVRLogService;
  void Log(TovLogLevel, std::string_view) override { throw EArgumentException("disk full"); }
};

TEST_F(TovLogTest, ServiceFailureReachesTheCaller) {
  TRegisteredService<TFailingLog> log;
  EXPECT_THROW(TovLog::Error("e"), EArgumentException);
  TovLog::Debug("dropped before the service is asked");
}

}  // namespace
}  // namespace ovr
