// Proves the Yoga dependency: the shared library links and lays out a row.
#include <gtest/gtest.h>
#include <yoga/Yoga.h>

TEST(YogaLibrary, LaysOutARootWithTwoChildren) {
  YGConfigRef config = YGConfigNew();
  YGNodeRef root = YGNodeNewWithConfig(config);
  YGNodeStyleSetFlexDirection(root, YGFlexDirectionRow);
  YGNodeStyleSetWidth(root, 100);
  YGNodeStyleSetHeight(root, 50);
  YGNodeStyleSetPadding(root, YGEdgeAll, 5);

  YGNodeRef fixed = YGNodeNewWithConfig(config);
  YGNodeStyleSetWidth(fixed, 30);
  YGNodeRef grow = YGNodeNewWithConfig(config);
  YGNodeStyleSetFlexGrow(grow, 1);
  YGNodeInsertChild(root, fixed, 0);
  YGNodeInsertChild(root, grow, 1);

  // The padding of 5 leaves a 90 x 40 content box. fixed sits at 5,5 and is 30 wide. grow takes
  // the remaining 90 - 30 = 60, starting at 5 + 30 = 35. Both stretch to 40 high because Yoga's
  // default cross-axis alignment is stretch.
  YGNodeCalculateLayout(root, YGUndefined, YGUndefined, YGDirectionLTR);

  EXPECT_FLOAT_EQ(YGNodeLayoutGetLeft(fixed), 5);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetTop(fixed), 5);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetWidth(fixed), 30);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetHeight(fixed), 40);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetLeft(grow), 35);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetWidth(grow), 60);
  EXPECT_FLOAT_EQ(YGNodeLayoutGetHeight(grow), 40);

  // This frees the root together with both children, and only then the config that the nodes were
  // made with.
  YGNodeFreeRecursive(root);
  YGConfigFree(config);
}
