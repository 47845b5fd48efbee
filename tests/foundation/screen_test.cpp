/*
 * Tests TovScreenInfo's dp/px conversions and its text form, and TovScreenManager, which passes
 * each query on to the registered screen service. The conversions are checked at edge values: NaN,
 * infinities, int32 limits and a denormal scale. The manager tests run under a PlatformUnit scope
 * and register TFakeScreenService through TRegisteredService. They show that queries throw without
 * the service, return the service's answers unchanged, and look the service up afresh on every
 * call.
 */
#include "foundation/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/fake_services.h"

namespace ovr {
namespace {

using fakes::TFakeScreenService;
using fakes::TRegisteredService;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Builds an info with default fields except Scale, which is the value the conversion cases vary.
TovScreenInfo AtScale(float scale) {
  TovScreenInfo info;
  info.Scale = scale;
  return info;
}

TEST(TovScreenInfo, DpToPxTruncatesTheExtendedProductTowardZero) {
  const struct {
    float scale, dp;
    int32_t px;
  } cases[] = {
      {2, 10.75f, 21},
      {2, -0.75f, -1},
      {2, 0, 0},
      {3, 0.1f, 0},  // 0.3000000044703...
      // The product is 2^23 - 2^-23; rounded to single first it would be 2^23.
      {1.00000012f, 8388607, 8388607},
      {2, kNaN, 0},
      {kNaN, 1, 0},
      {2, kInf, kMaxInt},
      {2, -kInf, kMinInt},
      {0, kInf, 0},  // NaN product
      {2, 3e9f, kMaxInt},
      {2, -3e9f, kMinInt},
      {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), kMaxInt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AtScale(c.scale).DpToPx(c.dp), c.px) << c.dp << " at scale " << c.scale;
  // The point overload converts each coordinate on its own, with the same truncation.
  EXPECT_EQ(AtScale(2).DpToPx(TPointF{10.75f, -0.75f}), (TPoint{21, -1}));
}

// PxToDp returns px divided by scale as a float. For example, INT32_MIN / 2 = -1073741824 is
// exactly representable in float.
TEST(TovScreenInfo, PxToDpDividesByTheScale) {
  EXPECT_EQ(AtScale(2).PxToDp(3), 1.5f);
  EXPECT_EQ(AtScale(3).PxToDp(1), 1.0f / 3.0f);
  EXPECT_EQ(AtScale(3).PxToDp(TPoint{3, -6}), (TPointF{1, -2}));
  EXPECT_EQ(AtScale(2).PxToDp(kMinInt), -1073741824.0f);
}

// There is no guard: a zero scale gives ±infinity, or NaN for 0/0, and an infinite scale gives 0.
// In the point form, each coordinate follows these rules separately.
TEST(TovScreenInfo, PxToDpFollowsTheFloatingPointRulesWithoutChecks) {
  EXPECT_EQ(AtScale(0).PxToDp(3), kInf);
  EXPECT_EQ(AtScale(0).PxToDp(-3), -kInf);
  EXPECT_TRUE(std::isnan(AtScale(0).PxToDp(0)));
  EXPECT_TRUE(std::isnan(AtScale(kNaN).PxToDp(1)));
  EXPECT_EQ(AtScale(kInf).PxToDp(5), 0.0f);
  // Quotients beyond the single range overflow as the hardware does.
  const float smallest = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(AtScale(smallest).PxToDp(kMaxInt), kInf);
  EXPECT_EQ(AtScale(-smallest).PxToDp(kMaxInt), -kInf);
  const TPointF both = AtScale(0).PxToDp(TPoint{1, 0});
  EXPECT_EQ(both.X, kInf);
  EXPECT_TRUE(std::isnan(both.Y));
}

// ToString omits Id and SafeAreaPadding. It prints Scale quoted and LogicalSize with two decimals,
// so 2.625 becomes 2.63 and 0.125 becomes 0.13.
TEST(TovScreenInfo, ToStringLeavesOutIdAndSafeArea) {
  TovScreenInfo info = fakes::TFakeScreenService::DefaultMainScreen();
  info.Id = 7;
  info.SafeAreaPadding = {1, 2, 3, 4};
  EXPECT_EQ(info.ToString(),
            "TovScreenInfo{PhysicalSize=(1080, 1920), Scale=\"3.00\", LogicalSize=(360.00, "
            "640.00), IsDefault=True, Rotation=0}");
  // A value-initialized info prints IsDefault as False.
  info = {};
  info.PhysicalSize = {-1, 0};
  info.LogicalSize = {0.125f, 2.5f};
  info.Scale = 2.625f;
  info.Rotation = 65535;
  EXPECT_EQ(info.ToString(),
            "TovScreenInfo{PhysicalSize=(-1, 0), Scale=\"2.63\", LogicalSize=(0.13, 2.50), "
            "IsDefault=False, Rotation=65535}");
}

class TovScreenManagerTest : public ::testing::Test {
 protected:
  const TUnitEntry FUnits[1] = {PlatformUnit};
  TUnitsScope FScope{FUnits};
};

// Each query throws the not-supported error for the screen interface. ADD_FAILURE catches any
// query that returns normally.
TEST_F(TovScreenManagerTest, EveryQueryRaisesWithoutTheService) {
  const std::function<void()> queries[] = {
      [] { TovScreenManager::Main(); },
      [] { TovScreenManager::GetScreen(0); },
      [] { TovScreenManager::IsMainScreenDefined(); },
  };
  for (const auto& query : queries) {
    try {
      query();
      ADD_FAILURE() << "nothing raised";
    } catch (const EovPlatformService& e) {
      EXPECT_EQ(e.Message(), "Сервис не поддерживается. id=\"IOVRScreenService\"");
    }
  }
}

// At the fake's scale of 2, the main screen's logical size is 540×960. ScreenIndexes records the
// GetScreen arguments in call order: 1, then 0.
TEST_F(TovScreenManagerTest, AnswersAreTheServicesUnchanged) {
  TRegisteredService<TFakeScreenService> screen;
  screen->SetScale(2);
  screen->Screens = {AtScale(1), AtScale(1.5f)};
  screen->Screens[0].Id = 10;
  screen->MainScreenDefined = false;
  EXPECT_EQ(TovScreenManager::Main(), screen->MainScreen);
  EXPECT_EQ(TovScreenManager::Main().LogicalSize, (TSizeF{540, 960}));
  EXPECT_EQ(TovScreenManager::GetScreen(1), screen->Screens[1]);
  EXPECT_EQ(TovScreenManager::GetScreen(0).Id, 10);
  EXPECT_FALSE(TovScreenManager::IsMainScreenDefined());
  EXPECT_EQ(screen->ScreenIndexes, (std::vector<int32_t>{1, 0}));
}

// Once the first service's scope ends, Main throws. The second service is then used at the next
// call with no refresh step. The fake's default main scale is 3.
TEST_F(TovScreenManagerTest, TheServiceIsRequestedAtEveryQuery) {
  {
    TRegisteredService<TFakeScreenService> first;
    EXPECT_EQ(TovScreenManager::Main().Scale, 3.0f);
  }
  EXPECT_THROW(TovScreenManager::Main(), EovPlatformService);
  TRegisteredService<TFakeScreenService> second;
  second->SetScale(1.5f);
  EXPECT_EQ(TovScreenManager::Main().Scale, 1.5f);
}

}  // namespace
}  // namespace ovr
