// A layout repeats itself: re-applying settings that did not change, or an
// update batch that changed nothing, gives the same frames again; a side that
// Yoga shrank gets its wanted size back once there is room; and what a pass
// sends a control's presentation is a finite rectangle inside its container.
// Real layouts and controls, so that every path through which a control
// re-applies its settings takes part.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/controls_fixture.h"
#include "ui/diagnostics.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

class FlexRepeatTest : public LayoutsTest {
 protected:
  /// A row layout `width` wide and 100 high.
  Owned<TovLayout> MakeRow(float width) {
    Owned<TovLayout> layout = MakeControl<TovLayout>("L");
    layout->Size()->SetSizeF(width, 100);
    return layout;
  }
  /// A relative child of `layout`, `width` x 40 and shrinking by `shrink`.
  TTestControl* AddItem(TovLayout& layout, const std::string& name, float width, float shrink) {
    Owned<TTestControl> child = MakeControl(name);
    child->SetPositionMode(TovPositionMode::Relative);
    child->Size()->SetSizeF(width, 40);
    child->Alignment()->SetFlexShrink(shrink);
    child->SetParent(&layout);
    return child.release();
  }
  std::vector<TRectF> SentBounds(const TovControl* control) const {
    return PresentationOf(control).ValuesOf<TRectF>(Msg(TovControlMessage::Bounds));
  }
};

// Two 250-wide children that shrink alike, in a row whose width changes; at
// each step both widths are checked.
struct TRepeatStep {
  const char* What;
  std::function<void(TovLayout& row, TovControl& a, TovControl& b)> Do;
  float A, B;
};

struct TRepeatCase {
  const char* Name;
  std::vector<TRepeatStep> Steps;
};

TEST_F(FlexRepeatTest, ShrunkSidesRepeatAndComeBackWhenThereIsRoom) {
  const auto width = [](float value) {
    return [value](TovLayout& row, TovControl&, TovControl&) { row.SetWidth(value); };
  };
  const auto realignBoth = [](TovLayout&, TovControl& a, TovControl& b) {
    a.Realign();
    b.Realign();
  };
  const auto emptyBatches = [](TovLayout&, TovControl& a, TovControl&) {
    for (int i = 0; i < 5; ++i) {
      a.BeginUpdate();
      a.EndUpdate();
    }
  };
  const auto reapplyAll = [](TovLayout& row, TovControl& a, TovControl& b) {
    FlexManager().ApplyControlSettings(&row, false);
    FlexManager().ApplyControlSettings(&a, false);
    FlexManager().ApplyControlSettings(&b, false);
    row.Realign();
  };
  const TRepeatCase cases[] = {
      {"realign each child while shrunk",
       {{"at 600", width(600), 250, 250},
        {"at 300", width(300), 150, 150},
        {"realigned", realignBoth, 150, 150},
        {"realigned again", realignBoth, 150, 150},
        {"back at 600", width(600), 250, 250}}},
      {"empty update batches while shrunk",
       {{"at 300", width(300), 150, 150},
        {"five empty batches", emptyBatches, 150, 150},
        {"back at 600", width(600), 250, 250}}},
      {"every setting re-applied while shrunk",
       {{"at 300", width(300), 150, 150},
        {"re-applied", reapplyAll, 150, 150},
        {"re-applied again", reapplyAll, 150, 150},
        {"at 400", width(400), 200, 200},
        {"back at 600", width(600), 250, 250}}},
      {"a new wanted width while shrunk wins over the old one",
       {{"at 300", width(300), 150, 150},
        {"asks 100", [](TovLayout&, TovControl& a, TovControl&) { a.SetWidth(100); },
         100 - 50 * 100 / 350.0f, 250 - 50 * 250 / 350.0f},
        {"back at 600", width(600), 100, 250}}},
  };
  for (const TRepeatCase& c : cases) {
    Owned<TovLayout> row = MakeRow(600);
    TTestControl* a = AddItem(*row, "A", 250, 1);
    TTestControl* b = AddItem(*row, "B", 250, 1);
    row->Realign();
    for (const TRepeatStep& step : c.Steps) {
      step.Do(*row, *a, *b);
      EXPECT_FLOAT_EQ(a->Width(), step.A) << c.Name << ", " << step.What;
      EXPECT_FLOAT_EQ(b->Width(), step.B) << c.Name << ", " << step.What;
    }
  }
}

TEST_F(FlexRepeatTest, AShrunkSideStillReportsItsLaidOutSizeAndKeepsItsWantedOne) {
  Owned<TovLayout> row = MakeRow(300);
  TTestControl* a = AddItem(*row, "A", 250, 1);
  AddItem(*row, "B", 250, 1);
  row->Realign();
  EXPECT_FLOAT_EQ(a->Width(), 150);
  EXPECT_FLOAT_EQ(a->Size()->Width(), 150);
  EXPECT_FLOAT_EQ(a->Size()->SavedSize().cx, 250);
  // Re-applied and laid out again: no resize is reported for a side that
  // came out where it was.
  a->Sizes.clear();
  a->SetOnResized(TovResizedEvent::Bind<&TTestControl::HandleResized>(a));
  a->Realign();
  EXPECT_TRUE(a->Sizes.empty());
  EXPECT_FLOAT_EQ(a->Width(), 150);
}

// Yoga gives the only flexible child of a line a basis of 0; a sibling that
// joins later must not find that basis still in place.
TEST_F(FlexRepeatTest, AChildGrowsFromItsOwnBasisWhateverLayoutsCameBefore) {
  Owned<TovLayout> row = MakeRow(220);
  TTestControl* a = AddItem(*row, "A", 30, 1);
  a->Alignment()->SetFlexGrow(1);
  a->Alignment()->SetFlexBasis(30);
  row->Realign();
  EXPECT_FLOAT_EQ(a->Width(), 220);
  TTestControl* b = AddItem(*row, "B", 30, 0);
  b->Alignment()->SetFlexGrow(1);
  b->Alignment()->SetFlexBasis(30);
  // Both grow by half of 220 - 2 * 30 from their basis of 30.
  EXPECT_FLOAT_EQ(a->Width(), 110);
  EXPECT_FLOAT_EQ(b->Width(), 110);
}

// A size the user sets while Yoga owns one of its sides, or while the
// control takes no part in layout, is the wanted one once the side is given
// back, whichever order the three steps come in.
struct TOwnedSideCase {
  const char* Name;
  std::function<void(TovControl&)> HandOver, GiveBack;
};

TEST_F(FlexRepeatTest, ASizeSetWhileASideIsOwnedIsKeptWhenItIsGivenBack) {
  const TOwnedSideCase cases[] = {
      {"grown", [](TovControl& c) { c.Alignment()->SetFlexGrow(1); },
       [](TovControl& c) { c.Alignment()->SetFlexGrow(0); }},
      {"stretched", [](TovControl& c) { c.Alignment()->SetAlignSelf(TovAlignSelf::Stretch); },
       [](TovControl& c) { c.Alignment()->SetAlignSelf(TovAlignSelf::FlexStart); }},
      {"hidden", [](TovControl& c) { c.SetVisible(false); },
       [](TovControl& c) { c.SetVisible(true); }},
      {"grown and stretched",
       [](TovControl& c) {
         c.Alignment()->SetFlexGrow(1);
         c.Alignment()->SetAlignSelf(TovAlignSelf::Stretch);
       },
       [](TovControl& c) {
         c.Alignment()->SetFlexGrow(0);
         c.Alignment()->SetAlignSelf(TovAlignSelf::FlexStart);
       }},
      {"hidden while grown",
       [](TovControl& c) {
         c.Alignment()->SetFlexGrow(1);
         c.SetVisible(false);
       },
       [](TovControl& c) {
         c.SetVisible(true);
         c.Alignment()->SetFlexGrow(0);
       }},
      {"inside its update bracket", [](TovControl& c) { c.BeginUpdate(); },
       [](TovControl& c) { c.EndUpdate(); }},
  };
  enum TStep { HandOver, SetSize, GiveBack };
  const std::vector<std::vector<TStep>> orders = {
      {HandOver, SetSize, GiveBack}, {SetSize, HandOver, GiveBack}, {HandOver, GiveBack, SetSize}};
  for (const TOwnedSideCase& c : cases) {
    for (const std::vector<TStep>& order : orders) {
      const std::string where = std::string(c.Name) + ", the size set " +
                                (order[0] == SetSize   ? "first"
                                 : order[1] == SetSize ? "while owned"
                                                       : "last");
      Owned<TovLayout> row = MakeRow(180);
      row->AlignmentChildren()->SetAlignItems(TovAlignItems::FlexStart);
      Owned<TTestControl> owned = MakeControl("C");
      TTestControl& child = *owned;
      child.SetPositionMode(TovPositionMode::Relative);
      child.Size()->SetSizeF(50, 20);
      owned.release()->SetParent(row.get());
      row->Realign();
      for (const TStep step : order) {
        if (step == HandOver) c.HandOver(child);
        if (step == SetSize) child.Size()->SetSizeF(100, 60);
        if (step == GiveBack) c.GiveBack(child);
        // Passes over the whole tree between the steps, as other changes make them.
        row->Realign();
        child.Realign();
      }
      EXPECT_FLOAT_EQ(child.Width(), 100) << where;
      EXPECT_FLOAT_EQ(child.Height(), 60) << where;
    }
  }
}

// A hidden only child leaves the flow empty; whatever Yoga makes of spacing
// no items, the presentation hears a finite rectangle inside the layout.
TEST_F(FlexRepeatTest, AHiddenOnlyChildIsSentFiniteBoundsInsideItsContainer) {
  for (const TovFlexDirection direction :
       {TovFlexDirection::Row, TovFlexDirection::Column, TovFlexDirection::RowReverse}) {
    for (const TovJustifyContent justify :
         {TovJustifyContent::FlexStart, TovJustifyContent::Center, TovJustifyContent::FlexEnd,
          TovJustifyContent::SpaceBetween, TovJustifyContent::SpaceAround,
          TovJustifyContent::SpaceEvenly}) {
      const std::string where = "direction " + std::to_string(static_cast<int>(direction)) +
                                ", justify " + std::to_string(static_cast<int>(justify));
      Owned<TovLayout> layout = MakeRow(200);
      layout->AlignmentChildren()->SetDirection(direction);
      layout->AlignmentChildren()->SetJustifyContent(justify);
      TTestControl* child = AddItem(*layout, "A", 50, 0);
      child->SetVisible(false);
      ClearMessages();
      layout->Realign();
      const std::vector<TRectF> sent = SentBounds(child);
      ASSERT_FALSE(sent.empty()) << where;
      for (const TRectF& r : sent) {
        ASSERT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
                    std::isfinite(r.Bottom))
            << where;
        EXPECT_GE(r.Left, 0) << where;
        EXPECT_LE(r.Right, 200) << where;
        EXPECT_GE(r.Top, 0) << where;
        EXPECT_LE(r.Bottom, 100) << where;
      }
      EXPECT_TRUE(std::isfinite(child->Position()->X()) && std::isfinite(child->Position()->Y()))
          << where;
    }
  }
}

}  // namespace
}  // namespace ovr::test
