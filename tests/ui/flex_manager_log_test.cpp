// Diagnostics: the text dump of a node tree, Yoga's logger, and the trace
// switches.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "foundation/format.h"
#include "tests/support/fake_services.h"
#include "tests/ui/flex_fake_control.h"
#include "ui/diagnostics.h"

namespace ovr {
namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;

class FlexManagerLogTest : public ::testing::Test {
 protected:
  test::TFlexUnits FUnits;
  fakes::TRegisteredService<fakes::TFakeLogService> FLog;
};

/// Calls the manager's logger the way Yoga does, with a format and arguments.
int CallLogger(YGConfigRef config, YGLogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = TovFlexManager::YogaLogCallback(config, nullptr, level, format, args);
  va_end(args);
  return result;
}

TEST_F(FlexManagerLogTest, TheDumpIsYogasPrintOfTheSubtreeOneLinePerMessage) {
  Owned<TFakeFlexContainer> root = MakeContainer("R", 120, 80, TovFlexDirection::Row);
  TFakeFlexControl* item = root->Add(MakeItem("A", 30, 20));
  root->Realign();
  // A percentage shows that Yoga's text goes through its format.
  FlexManager().GetTreeNode(item)->SetMinWidthPercent(50);
  root->Realign();
  const std::string dump = FlexManager().DumpLayout(root.get());
  EXPECT_EQ(dump,
            "<div layout=\"width: 120; height: 80; top: 0; left: 0;\" style=\"flex-direction: row; "
            "align-content: stretch; width: 120px; height: 80px; position: absolute; left: 0px; "
            "top: 0px; \" >\n"
            "  <div layout=\"width: 60; height: 80; top: 0; left: 0;\" style=\"width: 30px; "
            "min-width: 50%; \" ></div>\n"
            "</div>\n");
  EXPECT_EQ(FlexManager().LogTarget(), TovLogTarget::Log);
}

TEST_F(FlexManagerLogTest, AnUnknownControlRaisesAndLeavesTheTargetAlone) {
  Owned<TFakeFlexControl> control = Make<TFakeFlexControl>("A");
  FlexManager().RemoveControl(control.get());
  EXPECT_THROW(FlexManager().DumpLayout(control.get()), EListError);
  EXPECT_EQ(FlexManager().LogTarget(), TovLogTarget::Log);
  // Yoga's later messages reach the log again, not a dump buffer.
  CallLogger(FlexManager().Config(), YGLogLevelFatal, "%s\n", "after");
  ASSERT_EQ(FLog->Lines.size(), 1u);
  EXPECT_EQ(FLog->Lines[0].Text, "[Yoga]: after");
}

TEST_F(FlexManagerLogTest, TheLoggerFormatsWithYogasArgumentsAndWritesFatalMessagesAtFatal) {
  const YGConfigRef config = FlexManager().Config();
  EXPECT_EQ(CallLogger(config, YGLogLevelFatal, "%s\n", "Cannot reset a node"), 0);
  EXPECT_EQ(CallLogger(config, YGLogLevelWarn, "width: %g%%; ", 12.5), 0);
  // Only the fatal message: the others are trace lines, and tracing is off.
  ASSERT_EQ(FLog->Lines.size(), 1u);
  EXPECT_EQ(FLog->Lines[0],
            (fakes::TFakeLogService::TLine{TovLogLevel::Fatal, "[Yoga]: Cannot reset a node"}));
  // A configuration without the manager still gets its fatal messages out.
  const YGConfigRef foreign = YGConfigNew();
  CallLogger(foreign, YGLogLevelFatal, "%s\n", "foreign");
  CallLogger(nullptr, YGLogLevelFatal, "%s\n", "none");
  YGConfigFree(foreign);
  ASSERT_EQ(FLog->Lines.size(), 3u);
  EXPECT_EQ(FLog->Lines[2].Text, "[Yoga]: none");
}

/// A log service that fails on every line.
class TThrowingLogService : public TInterfacedObject<IOVRLogService> {
 public:
  using TInterface = IOVRLogService;
  void Log(TovLogLevel, std::string_view) override { throw EovException("log is full"); }
};

TEST(FlexManagerLoggerTest, NothingLeavesTheLogger) {
  test::TFlexUnits units;
  fakes::TRegisteredService<TThrowingLogService> log;
  EXPECT_EQ(CallLogger(FlexManager().Config(), YGLogLevelFatal, "%s\n", "lost"), 0);
  EXPECT_EQ(CallLogger(FlexManager().Config(), YGLogLevelError, nullptr), 0);
}

/// Writes every line to the standard error, where a death test sees it.
class TStderrLogService : public TInterfacedObject<IOVRLogService> {
 public:
  using TInterface = IOVRLogService;
  void Log(TovLogLevel level, std::string_view message) override {
    std::fprintf(stderr, "%d %.*s\n", static_cast<int>(level), static_cast<int>(message.size()),
                 message.data());
  }
};

YGSize MeasureNothing(YGNodeRef, float, YGMeasureMode, float, YGMeasureMode) {
  return {0, 0};
}

TEST(FlexManagerLoggerDeathTest, YogasFatalMessageIsLoggedBeforeItAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        test::TFlexUnits units;
        fakes::TRegisteredService<TStderrLogService> log;
        Owned<TFakeFlexControl> control = Make<TFakeFlexControl>("A");
        const YGNodeRef node = FlexManager().GetTreeNode(control.get())->NativePointer();
        YGNodeSetMeasureFunc(node, &MeasureNothing);
        // Past the wrapper's checks, straight into Yoga's assert.
        const YGNodeRef child = YGNodeNewWithConfig(FlexManager().Config());
        YGNodeInsertChild(node, child, 0);
      },
      "5 \\[Yoga\\]: Cannot add child: Nodes with measure functions cannot have children\\.");
}

TEST_F(FlexManagerLogTest, TraceSwitchesBuildTheirTextsWithoutDisturbingThePasses) {
  DiagnosticFlags = kDiagnosticTraceStyles | kDiagnosticTraceLayout;
  Owned<TFakeFlexContainer> root = MakeContainer("R", 120, 80, TovFlexDirection::Row);
  TFakeFlexControl* item = root->Add(MakeItem("A", 30, 20));
  item->Alignment.SetFlexGrow(1);
  FlexManager().ApplyControlSettings(item, true);
  FlexManager().AsyncRecalculateLayout(item);
  FlexManager().RecalculateLayoutNodes(root.get(), {200, 100});
  FlexManager().RecalculateLayout(root.get());
  EXPECT_EQ(item->CurrentSize().Width(), 120);
  EXPECT_TRUE(FLog->Lines.empty());  // trace level is below the log's minimum
}

}  // namespace
}  // namespace ovr
