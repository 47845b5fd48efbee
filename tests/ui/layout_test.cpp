// Layouts: a flex container whose children alignment and padding reach the
// flex manager and the presentation once per real change, which survives
// handlers that free children or the layout itself, and which streams and
// the class storage know by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "tests/ui/controls_fixture.h"
#include "ui/diagnostics.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

/// Frees its target the first time an event reaches it.
class TFreeOnEvent : public TObject {
 public:
  // Runs on every resize of the control it is attached to, whatever the sender or size.
  void Resized(TObject* sender, TSizeF size) {
    (void)sender;
    (void)size;
    // Target is cleared before Free runs, so a test sees Target == nullptr once the handler has
    // fired, and any later event passes nullptr instead of the address just freed.
    Free(std::exchange(Target, nullptr));
  }
  // The bound event refers to this object, so the TFreeOnEvent must stay alive while any control
  // holds the handler.
  TovResizedEvent Handler() { return TovResizedEvent::Bind<&TFreeOnEvent::Resized>(this); }
  TObject* Target = nullptr;
};

// Adds to ControlsTest a separate presentation allocator for controls of class "TovLayout", so
// layout messages can be read apart from those of plain test controls.
class LayoutTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Created after the base setup, so every TovLayout a test makes from here on gets a recording
    // test presentation.
    FLayouts = std::make_unique<TTestPresentationAllocator>("TovLayout");
    // Capture lets the presentation record the TovPadding* and TovChildrenAlignment* values sent
    // with messages, so ValuesOf can return them later.
    FLayouts->Capture<TovPadding*>();
    FLayouts->Capture<TovChildrenAlignment*>();
    // Keeps the units listed in kUnits in effect until the scope is reset in TearDown.
    FUnits = std::make_unique<TUnitsScope>(kUnits);
  }
  void TearDown() override {
    // Teardown runs in reverse: the units scope goes first, and the layout allocator is reset only
    // after ControlsTest::TearDown has run, so it still exists while the base tears down.
    FUnits.reset();
    ControlsTest::TearDown();
    FLayouts.reset();
  }

  /// A visible, complete 300 x 200 layout with relative 50 x 40 children.
  Owned<TovLayout> MakeLayout(int children) {
    // Every layout made here is named "L", so tests tell layouts apart by pointer, not by name.
    Owned<TovLayout> layout = MakeControl<TovLayout>("L");
    layout->Size()->SetSizeF(300, 200);
    for (int i = 0; i < children; ++i) {
      // Sized before it joins: a side the row computes keeps the size it had then.
      Owned<TTestControl> child = MakeControl(std::string(1, static_cast<char>('A' + i)));
      child->SetPositionMode(TovPositionMode::Relative);
      child->Size()->SetSizeF(50, 40);
      // release() means the Owned wrapper no longer frees the child once it has a parent.
      child.release()->SetParent(layout.get());
    }
    // Drops the messages of construction and of the joins, so each test starts with empty message
    // lists.
    ClearMessages();
    return layout;
  }
  // Returns the presentation the layout allocator made for this control, or throws EovException if
  // there is none.
  TTestPresentation& LayoutPresentation(const TovControl* layout) const {
    // The latest first: a layout may take the address of one freed before.
    const auto& presentations = FLayouts->Presentations();
    for (auto it = presentations.rbegin(); it != presentations.rend(); ++it)
      if ((*it)->Control == layout) return **it;
    throw EovException("no presentation");
  }
  /// The messages the layout sent, without the questions about its bounds
  /// that every pass over a tree asks its root.
  std::vector<uint16_t> LayoutMessages(const TovControl* layout) const {
    std::vector<uint16_t> ids = LayoutPresentation(layout).MessageIds();
    // std::erase removes every AdjustBounds id, not just the first one.
    std::erase(ids, Msg(TovControlMessage::AdjustBounds));
    return ids;
  }
  // The base only clears the presentations it knows of; layout presentations live in FLayouts and
  // are cleared here as well.
  void ClearMessages() {
    ControlsTest::ClearMessages();
    for (const auto& presentation : FLayouts->Presentations()) presentation->Messages.clear();
  }

  static inline const TUnitEntry kUnits[] = {DiagnosticsUnit, LayoutUnit};
  std::unique_ptr<TTestPresentationAllocator> FLayouts;
  std::unique_ptr<TUnitsScope> FUnits;
};

// A default layout has HitTest off, and its flex container interface hands back the layout's own
// alignment and padding objects.
TEST_F(LayoutTest, ANewLayoutIsAFlexContainerThatLetsTouchesThrough) {
  Owned<TovLayout> layout = MakeControl<TovLayout>();
  EXPECT_FALSE(layout->HitTest());
  EXPECT_EQ(Supports<IOVRFlexContainer>(layout.get())->GetChildrenAlignment(),
            layout->AlignmentChildren());
  EXPECT_EQ(Supports<IOVRFlexContainer>(layout.get())->GetPadding(), layout->Padding());
  EXPECT_NE(Supports<IOVRContainer>(layout.get()), nullptr);
  // Changed while creating: the presentation heard nothing of it.
  const std::vector<uint16_t> messages = LayoutMessages(layout.get());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(TId::HitTest)), 0);
  // The class is found under its qualified name, which shows the units in scope registered it.
  EXPECT_EQ(&FindClass("OVR.Layout.TovLayout"), &TovLayout::StaticClassInfo);
}

TEST_F(LayoutTest, APaddingEdgeLaysTheTreeOutOnceThenTellsThePresentation) {
  Owned<TovLayout> layout = MakeLayout(1);
  TovControl* child = layout->Controls()[0];
  // A single padding edge gives one layout pass (Bounds) and then the Padding message, in that
  // order.
  layout->Padding()->SetLeft(10);
  EXPECT_EQ(LayoutMessages(layout.get()),
            (std::vector<uint16_t>{Msg(TId::Bounds), Msg(TId::Padding)}));
  // The value sent with the Padding message is the layout's own padding object, not a copy.
  EXPECT_EQ(LayoutPresentation(layout.get()).ValuesOf<TovPadding*>(Msg(TId::Padding)),
            std::vector<TovPadding*>{layout->Padding()});
  // The row stretches the child's height; the padding moves it right.
  EXPECT_EQ(child->Bounds(), (TRectF{10, 0, 60, 200}));
  // The last Bounds sent to the child's presentation matches its final bounds: left 10, right 10 +
  // 50 = 60.
  EXPECT_EQ(PresentationOf(child).ValuesOf<TRectF>(Msg(TId::Bounds)).back(),
            (TRectF{10, 0, 60, 200}));
}

TEST_F(LayoutTest, AChildrenDirectionTranslatesEachChildThenLaysOutOnce) {
  Owned<TovLayout> layout = MakeLayout(3);
  // Turned to FlexStart first, so that in a column the children keep their 50 width instead of
  // stretching to 300; the ClearMessages below drops the pass this change made.
  layout->AlignmentChildren()->SetAlignItems(TovAlignItems::FlexStart);
  ClearMessages();
  layout->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  const std::vector<uint16_t> messages = LayoutMessages(layout.get());
  // The layout and each of its three children translated, then one pass.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(TId::Bounds)), 1);
  // The ChildrenAlignment message comes last, after the layout pass.
  EXPECT_EQ(messages.back(), Msg(TId::ChildrenAlignment));
  EXPECT_EQ(
      LayoutPresentation(layout.get()).ValuesOf<TovChildrenAlignment*>(Msg(TId::ChildrenAlignment)),
      std::vector<TovChildrenAlignment*>{layout->AlignmentChildren()});
  // The children stack down the column: child 1 spans y 40 to 80, child 2 spans y 80 to 120, and
  // each keeps x 0 to 50.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(layout->Controls()[static_cast<size_t>(i)]->Bounds(),
              (TRectF{0, 40.0f * static_cast<float>(i), 50, 40.0f * static_cast<float>(i + 1)}));
}

/// Counts the resize events it handles.
/// Runs `Act` on every resize it hears.
class TCallbackResized : public TObject {
 public:
  // Takes the action to run; the action may change the tree from inside the handler.
  explicit TCallbackResized(std::function<void()> act) : Act(std::move(act)) {}
  void Resized(TObject* sender, TSizeF size) {
    (void)sender;
    (void)size;
    Act();
  }
  TovResizedEvent Handler() { return TovResizedEvent::Bind<&TCallbackResized::Resized>(this); }
  std::function<void()> Act;
};

// Counts every resize event it handles, whoever sends it.
class TResizeCounter : public TObject {
 public:
  void Resized(TObject* sender, TSizeF size) {
    (void)sender;
    (void)size;
    ++Count;
  }
  TovResizedEvent Handler() { return TovResizedEvent::Bind<&TResizeCounter::Resized>(this); }
  int Count = 0;
};

/// Notes each resize it handles as "<name> <width>x<height>".
class TResizeNotes : public TObject {
 public:
  void Resized(TObject* sender, TSizeF size) {
    // The dynamic_cast on a reference throws std::bad_cast if the sender is not a TovControl;
    // sizes are truncated to int, so 300.0 x 40.0 becomes "300x40".
    Notes.push_back(dynamic_cast<TovControl&>(*sender).Name() + " " +
                    std::to_string(static_cast<int>(size.cx)) + "x" +
                    std::to_string(static_cast<int>(size.cy)));
  }
  TovResizedEvent Handler() { return TovResizedEvent::Bind<&TResizeNotes::Resized>(this); }
  std::vector<std::string> Notes;
};

TEST_F(LayoutTest, ADirectionOrAlignmentChangeReportsEachChildOnceWithItsFinalSize) {
  const auto column = [](TovLayout& layout) {
    layout.AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  };
  // Each case gives an optional setup, the change under test, the resize notes expected in child
  // order, and B's bounds afterwards.
  const struct {
    const char* name;
    std::function<void(TovLayout&)> before;
    std::function<void(TovLayout&)> change;
    std::vector<std::string> resizes;
    TRectF middle;  ///< B's bounds afterwards
  } cases[] = {
      {"row to column", nullptr, column, {"A 300x40", "B 300x40", "C 300x40"}, {0, 40, 300, 80}},
      {"column back to row",
       column,
       [](TovLayout& layout) { layout.AlignmentChildren()->SetDirection(TovFlexDirection::Row); },
       {"A 50x200", "B 50x200", "C 50x200"},
       {50, 0, 100, 200}},
      {"stretch to flex start",
       nullptr,
       [](TovLayout& layout) {
         // Without stretch, each child returns to its own 50 x 40, and B stays at x 50 to 100.
         layout.AlignmentChildren()->SetAlignItems(TovAlignItems::FlexStart);
       },
       {"A 50x40", "B 50x40", "C 50x40"},
       {50, 0, 100, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh layout, so no case sees what an earlier one left behind.
    Owned<TovLayout> layout = MakeLayout(3);
    // The setup runs before the handlers are attached, so its resizes are not noted.
    if (c.before) c.before(*layout);
    TResizeNotes notes;
    for (TovControl* child : layout->Controls()) child->SetOnResized(notes.Handler());
    // Clears the setup's messages, so only the change under test can add Bounds to B's
    // presentation.
    ClearMessages();
    c.change(*layout);
    EXPECT_EQ(notes.Notes, c.resizes);
    TovControl* const middle = layout->Controls()[1];
    EXPECT_EQ(middle->Bounds(), c.middle);
    // The presentation hears the final bounds only, never a size of the old translation.
    EXPECT_EQ(PresentationOf(middle).ValuesOf<TRectF>(Msg(TId::Bounds)),
              std::vector<TRectF>{c.middle});
  }
}

// A child stretched by a row gets its own height back as soon as its parent is a control that does
// not stretch it.
TEST_F(LayoutTest, AStretchedChildMovedToAPlainParentReportsItsOwnSizeAtOnce) {
  Owned<TovLayout> row = MakeLayout(1);
  TovControl* const child = row->Controls()[0];
  // In the row, the 40 asked for is stretched to the row's 200.
  ASSERT_EQ(child->Bounds(), (TRectF{0, 0, 50, 200}));
  Owned<TTestControl> plain = MakeControl("Q");
  TResizeNotes notes;
  child->SetOnResized(notes.Handler());
  ClearMessages();
  // The row no longer stretches it: it takes back the height it asked for.
  child->SetParent(plain.get());
  EXPECT_EQ(child->Size()->Height(), 40);
  // One resize note, already carrying the final 50 x 40 size.
  EXPECT_EQ(notes.Notes, std::vector<std::string>{"A 50x40"});
  const std::vector<TRectF> sent = PresentationOf(child).ValuesOf<TRectF>(Msg(TId::Bounds));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().Width(), 50);
  EXPECT_EQ(sent.back().Height(), 40);
}

// Builds a root row of 300 x 200 holding a growing column C and a fixed 100-wide side S; the
// column holds T, 40 high, above F, which grows.
TEST_F(LayoutTest, ARealTreeIsLaidOutAndEveryControlHearsEveryPass) {
  Owned<TovLayout> root = MakeLayout(0);
  const auto sized = [&](Owned<TTestControl> control, float width, float height, float grow) {
    control->SetPositionMode(TovPositionMode::Relative);
    control->Size()->SetSizeF(width, height);
    control->Alignment()->SetFlexGrow(grow);
    return control;
  };
  Owned<TovLayout> columnOwned = MakeControl<TovLayout>("C");
  columnOwned->SetPositionMode(TovPositionMode::Relative);
  columnOwned->Alignment()->SetFlexGrow(1);
  columnOwned->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  TovLayout* column = columnOwned.release();
  // The column joins the root before its own children, so its children join a column that already
  // has its parent.
  column->SetParent(root.get());
  TTestControl* side = sized(MakeControl("S"), 100, 40, 0).release();
  side->SetParent(root.get());
  TTestControl* top = sized(MakeControl("T"), 50, 40, 0).release();
  top->SetParent(column);
  TTestControl* fill = sized(MakeControl("F"), 50, 40, 1).release();
  fill->SetParent(column);
  TResizeCounter resizes;
  for (TovControl* control : std::initializer_list<TovControl*>{column, side, top, fill})
    control->SetOnResized(resizes.Handler());
  // Worked result: the column takes 300 - 100 = 200 of the width and the side fills 200 to 300; in
  // the column, T takes 40 and F grows to fill 40 to 200.
  root->Realign();
  EXPECT_EQ(column->Bounds(), (TRectF{0, 0, 200, 200}));
  EXPECT_EQ(side->Bounds(), (TRectF{200, 0, 300, 200}));
  EXPECT_EQ(top->Bounds(), (TRectF{0, 0, 200, 40}));
  EXPECT_EQ(fill->Bounds(), (TRectF{0, 40, 200, 200}));
  ClearMessages();
  resizes.Count = 0;
  // Nothing changes: every control still hears its bounds, no handler runs.
  FlexManager().RecalculateLayout(fill);
  // Layouts go through LayoutMessages, which drops the root's AdjustBounds questions; plain
  // controls read their presentation directly.
  const auto boundsMessages = [&](const TovControl* control, bool layout) {
    const std::vector<uint16_t> ids =
        layout ? LayoutMessages(control) : PresentationOf(control).MessageIds();
    return std::count(ids.begin(), ids.end(), Msg(TId::Bounds));
  };
  EXPECT_EQ(boundsMessages(root.get(), true), 1);
  EXPECT_EQ(boundsMessages(column, true), 1);
  for (const TovControl* control : {static_cast<TovControl*>(side), static_cast<TovControl*>(top),
                                    static_cast<TovControl*>(fill)})
    EXPECT_EQ(boundsMessages(control, false), 1) << control->Name();
  EXPECT_EQ(resizes.Count, 0);
  // The root narrows: the column and its children resize once each, the side moves.
  root->Size()->SetWidth(250);
  EXPECT_EQ(resizes.Count, 3);
  EXPECT_EQ(side->Bounds(), (TRectF{150, 0, 250, 200}));
}

TEST_F(LayoutTest, AChildThatMovesToAnotherParentLeavesNoSpaceBehind) {
  // The same move is checked with a layout target and with a plain control target.
  for (const bool toLayout : {true, false}) {
    SCOPED_TRACE(toLayout ? "to a layout" : "to a plain control");
    Owned<TovLayout> row = MakeLayout(3);
    Owned<TovLayout> layout = MakeControl<TovLayout>("Q");
    Owned<TTestControl> plain = MakeControl("Q");
    TovControl* const target = toLayout ? static_cast<TovControl*>(layout.get()) : plain.get();
    // Before the move, the third child sits at 100 to 150.
    ASSERT_EQ(row->Controls()[2]->Bounds(), (TRectF{100, 0, 150, 200}));
    row->Controls()[0]->SetParent(target);
    ASSERT_EQ(row->ControlsCount(), 2);
    EXPECT_EQ(row->Controls()[0]->Bounds(), (TRectF{0, 0, 50, 200}));
    EXPECT_EQ(row->Controls()[1]->Bounds(), (TRectF{50, 0, 100, 200}));
    // The flex manager's tree node for the row also drops the child, not just the control list.
    EXPECT_EQ(FlexManager().GetTreeNode(row.get())->GetChildCount(), 2);
  }
}

/// A layout that notes its resizes and its bounds hooks as "<name> <hook>".
class THookedLayout : public TovLayout {
  OVR_CLASS(THookedLayout)

 public:
  using TovLayout::TovLayout;

  void NoteResized(TObject* sender, TSizeF size) {
    (void)sender;
    Note("resized " + std::to_string(static_cast<int>(size.cx)) + "x" +
         std::to_string(static_cast<int>(size.cy)));
  }
  // Points at the test's list; while null, Note drops every entry.
  std::vector<std::string>* Hooks = nullptr;

 protected:
  // Notes the hook before the base runs, so the entry comes before anything the base handling
  // records.
  void DoChildBoundsChanged(TovControl* child) override {
    Note("child " + child->Name());
    TovLayout::DoChildBoundsChanged(child);
  }
  // Notes the hook before the base runs, for the same reason.
  void DoBoundsChanged() override {
    Note("bounds");
    TovLayout::DoBoundsChanged();
  }

 private:
  void Note(const std::string& hook) {
    if (Hooks) Hooks->push_back(Name() + " " + hook);
  }
};

// When a child's computed side becomes fixed again, the resize, the parent's child hook and the
// child's bounds hook are each reported once, and a later Realign reports nothing.
TEST_F(LayoutTest, ASideThatTurnsFixedAgainReportsEachRealChangeOnce) {
  // THookedLayout controls need their own allocator to get presentations, because the fixture's
  // allocator handles only "TovLayout".
  TTestPresentationAllocator hookedLayouts("THookedLayout");
  const struct {
    bool byGrow;  ///< else by the parent's item alignment
    TRectF computed;
    TRectF fixed;
    std::vector<std::string> hooks;
  } cases[] = {
      {true, {0, 0, 300, 200}, {0, 0, 300, 40}, {"C resized 300x40", "P child C", "C bounds"}},
      // The child is translated again before the parent's tree is laid out:
      // no pass sees it without a height of its own.
      {false, {0, 0, 50, 200}, {0, 0, 50, 40}, {"C resized 50x40", "P child C", "C bounds"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byGrow ? "flex grow 1 to 0" : "stretch to flex start");
    std::vector<std::string> hooks;
    Owned<THookedLayout> parent = MakeControl<THookedLayout>("P");
    parent->Hooks = &hooks;
    parent->Size()->SetSizeF(300, 200);
    if (c.byGrow) parent->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
    Owned<THookedLayout> owned = MakeControl<THookedLayout>("C");
    THookedLayout* const child = owned.get();
    child->Hooks = &hooks;
    child->SetOnResized(TovResizedEvent::Bind<&THookedLayout::NoteResized>(child));
    child->SetPositionMode(TovPositionMode::Relative);
    child->Size()->SetSizeF(50, 40);
    if (c.byGrow) child->Alignment()->SetFlexGrow(1);
    // Sized, grown and made relative before it joins, so the join already sees its settings.
    owned.release()->SetParent(parent.get());
    parent->Realign();
    ASSERT_EQ(child->Bounds(), c.computed);
    // Clears the entries from building and from the first Realign, so only the change is checked.
    hooks.clear();
    if (c.byGrow)
      child->Alignment()->SetFlexGrow(0);
    else
      parent->AlignmentChildren()->SetAlignItems(TovAlignItems::FlexStart);
    EXPECT_EQ(child->Bounds(), c.fixed);
    EXPECT_EQ(hooks, c.hooks);
    hooks.clear();
    parent->Realign();
    // With nothing changed, a second Realign calls neither hook and no handler.
    EXPECT_EQ(hooks, std::vector<std::string>{});
  }
}

// Setting a padding equal to the current one, or an alignment equal to the layout's untouched
// alignment, sends no message at all.
TEST_F(LayoutTest, EqualSettingsChangeNothingAndSendNothing) {
  Owned<TovLayout> layout = MakeLayout(1);
  layout->Padding()->SetValues(1, 2, 3, 4, 5, 6);
  ClearMessages();
  // A separate padding with the same six values the layout already holds.
  Owned<TovPadding> same = Make<TovPadding>();
  same->SetValues(1, 2, 3, 4, 5, 6);
  layout->SetPadding(same.get());
  Owned<TovChildrenAlignment> alignment = Make<TovChildrenAlignment>();
  layout->SetAlignmentChildren(alignment.get());
  EXPECT_TRUE(LayoutMessages(layout.get()).empty());
}

// While an update is open or the layout is hidden, a setting change sends nothing.
TEST_F(LayoutTest, ChangesWaitWhileTheLayoutCannotRealign) {
  Owned<TovLayout> layout = MakeLayout(1);
  layout->BeginUpdate();
  layout->Padding()->SetLeft(7);
  EXPECT_TRUE(LayoutMessages(layout.get()).empty());
  // The update's end applies the settings: the child moves, without the
  // message of the change itself.
  layout->EndUpdate();
  EXPECT_EQ(layout->Controls()[0]->Bounds(), (TRectF{7, 0, 57, 200}));
  const std::vector<uint16_t> messages = LayoutMessages(layout.get());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(TId::Padding)), 0);
  // Hidden, the layout does not even send the layout pass for the change.
  layout->SetVisible(false);
  ClearMessages();
  layout->Padding()->SetLeft(9);
  EXPECT_EQ(LayoutMessages(layout.get()).size(), 0u);
}

// Inside an update bracket of a layout, or of a layout above it, children
// join, leave, move and change without a pass; the outermost end lays the
// tree out once for all of it.
struct TBracketCase {
  const char* Name;
  std::function<void(TovLayout& row)> Act;
  std::vector<float> Lefts;  ///< the row's children's left edges afterwards
};

TEST_F(LayoutTest, ChangesInsideABracketAreLaidOutOnceWhenItEnds) {
  // Each joined child is 30 x 40, narrower than MakeLayout's 50 x 40 children, so joined children
  // show up in the expected lefts.
  const auto join = [this](TovLayout& row, const std::string& name) {
    Owned<TTestControl> child = MakeControl(name);
    child->SetPositionMode(TovPositionMode::Relative);
    child->Size()->SetSizeF(30, 40);
    child.release()->SetParent(&row);
  };
  const TBracketCase cases[] = {
      {"three join",
       [&](TovLayout& row) {
         for (const char* name : {"X", "Y", "Z"}) join(row, name);
       },
       {0, 50, 100, 150, 180, 210}},
      {"one leaves", [](TovLayout& row) { Free(row.Controls()[0]); }, {0, 50}},
      {"one leaves for no parent",
       [](TovLayout& row) {
         TovControl* const first = row.Controls()[0];
         first->SetParent(nullptr);
         Free(first);
       },
       {0, 50}},
      {"one moves to the end",
       [](TovLayout& row) { row.Controls()[0]->SetIndex(2); },
       {0, 50, 100}},
      {"one grows", [](TovLayout& row) { row.Controls()[1]->SetWidth(80); }, {0, 50, 130}},
      {"a layout joins, then a child joins it",
       [&](TovLayout& row) {
         Owned<TovLayout> inner = MakeControl<TovLayout>("I");
         inner->SetPositionMode(TovPositionMode::Relative);
         inner->Size()->SetSizeF(30, 40);
         TovLayout& added = *inner;
         inner.release()->SetParent(&row);
         join(added, "X");
       },
       {0, 50, 100, 150}},
      {"one joins, then moves first",
       [&](TovLayout& row) {
         join(row, "X");
         row.Controls()[3]->SetIndex(0);
       },
       {0, 30, 80, 130}},
  };
  // The bracket is held by the row, by the row twice nested, or by the layout that holds the row.
  enum class THolder { Row, RowTwice, Above };
  for (const TBracketCase& c : cases) {
    for (const THolder holder : {THolder::Row, THolder::RowTwice, THolder::Above}) {
      const std::string where = std::string(c.Name) + (holder == THolder::Row        ? ", the row"
                                                       : holder == THolder::RowTwice ? ", nested"
                                                                                     : ", above");
      Owned<TovLayout> above = MakeLayout(0);
      Owned<TovLayout> rowOwned = MakeLayout(3);
      TovLayout& row = *rowOwned;
      row.SetPositionMode(TovPositionMode::Relative);
      // The row joins the layout above it, so a bracket on that layout also covers the row.
      rowOwned.release()->SetParent(above.get());
      TovLayout& bracketed = holder == THolder::Above ? *above : row;
      bracketed.BeginUpdate();
      if (holder == THolder::RowTwice) bracketed.BeginUpdate();
      // Cleared after BeginUpdate, so the counts below see only what happens inside and after the
      // bracket.
      ClearMessages();
      // Counts the row's layout passes, seen as Bounds messages on its presentation.
      const auto passes = [&] {
        const std::vector<uint16_t> ids = LayoutMessages(&row);
        return std::count(ids.begin(), ids.end(), Msg(TId::Bounds));
      };
      c.Act(row);
      // Closing the inner of two nested brackets still gives no pass; only the outermost end lays
      // the tree out.
      if (holder == THolder::RowTwice) bracketed.EndUpdate();
      EXPECT_EQ(passes(), 0) << where;
      bracketed.EndUpdate();
      EXPECT_EQ(passes(), 1) << where;
      std::vector<float> lefts;
      for (TovControl* child : row.Controls()) lefts.push_back(child->Bounds().Left);
      EXPECT_EQ(lefts, c.Lefts) << where;
      // Once the bracket is over, a join is laid out at once.
      const float end = row.Controls().back()->Bounds().Right;
      join(row, "W");
      EXPECT_EQ(passes(), 2) << where;
      // W joins at the right edge the last child had after the bracket.
      EXPECT_FLOAT_EQ(row.Controls().back()->Bounds().Left, end) << where;
    }
  }
}

// The pass at a bracket's end calls out: what a handler changes there is
// laid out, as no bracket holds it back any more.
TEST_F(LayoutTest, AChildThatAHandlerAddsAtTheBracketsEndIsLaidOut) {
  // A resize handler that runs during a bracket's final pass adds a child, and that child is laid
  // out too.
  Owned<TovLayout> row = MakeLayout(1);
  TovControl* const first = row->Controls()[0];
  TTestControl* added = nullptr;
  TCallbackResized addOnResize([&] {
    // Adds only once, because the new child may cause more resizes that run this handler again.
    if (added) return;
    Owned<TTestControl> child = MakeControl("X");
    child->SetPositionMode(TovPositionMode::Relative);
    child->Size()->SetSizeF(30, 40);
    added = child.release();
    added->SetParent(row.get());
  });
  first->SetOnResized(addOnResize.Handler());
  row->BeginUpdate();
  // Inside the bracket, the width change only waits for the bracket to end.
  first->Size()->SetWidth(70);
  row->EndUpdate();
  ASSERT_NE(added, nullptr);
  // Worked: the first child spans 0 to 70, so X, 30 wide, spans 70 to 100 and is stretched to the
  // row's 200 height.
  EXPECT_EQ(added->Bounds(), (TRectF{70, 0, 100, 200}));
}

TEST_F(LayoutTest, AChildFreedByAHandlerDuringTheChildrenWalkIsSkipped) {
  Owned<TovLayout> layout = MakeLayout(3);
  TFreeOnEvent freer;
  // Target is C, the last child, which the walk over the children reaches after A's resize.
  freer.Target = layout->Controls()[2];
  // A's width stops being stretched when the direction turns: it resizes.
  layout->Controls()[0]->SetOnResized(freer.Handler());
  layout->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  // The handler ran and freed C, leaving two children, and the ChildrenAlignment message is still
  // sent last.
  EXPECT_EQ(freer.Target, nullptr);
  EXPECT_EQ(layout->ControlsCount(), 2);
  EXPECT_EQ(LayoutMessages(layout.get()).back(), Msg(TId::ChildrenAlignment));
}

// When a child's resize handler frees the layout during a padding or direction change, neither the
// Padding nor the ChildrenAlignment message is sent.
TEST_F(LayoutTest, ALayoutFreedByAHandlerSendsNothingMore) {
  for (const bool byPadding : {true, false}) {
    Owned<TovLayout> owned = MakeLayout(2);
    TovLayout* layout = owned.get();
    TFreeOnEvent freer;
    // The freer takes the layout, and release() keeps the Owned wrapper from freeing it a second
    // time.
    freer.Target = owned.release();
    layout->Controls()[0]->SetOnResized(freer.Handler());
    // Taken before the change; the last presentation the allocator made belongs to this layout,
    // since MakeLayout creates only one layout.
    const size_t presentations = FLayouts->Presentations().size();
    if (byPadding)
      layout->Padding()->SetTop(5);
    else
      layout->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
    EXPECT_EQ(freer.Target, nullptr);
    // Read by index from the allocator, since the layout itself has been freed.
    const std::vector<uint16_t> messages =
        FLayouts->Presentations()[presentations - 1]->MessageIds();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(TId::Padding)), 0);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), Msg(TId::ChildrenAlignment)), 0);
  }
}

TEST_F(LayoutTest, StreamsWriteTheSettingsThatDifferFromTheirDefaultsAndReadThemBack) {
  Owned<TovLayout> layout = MakeControl<TovLayout>("Box");
  layout->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  layout->Padding()->SetLeft(4);
  const std::string text = TWriter().WriteRootComponent(*layout);
  // The properties object starts with exactly these two entries, in this order, so every other
  // alignment and padding setting at its default is left out.
  EXPECT_EQ(text.find(R"("properties":{"AlignmentChildren":{"Direction":"Column"},)"
                      R"("Padding":{"Left":4.0},)"),
            text.find(R"("properties")"))
      << text;
  // HitTest is off by default, so it is not written.
  EXPECT_EQ(text.find("HitTest"), std::string::npos) << text;
  TReader reader(text);
  Owned<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TovLayout*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->AlignmentChildren()->Direction(), TovFlexDirection::Column);
  EXPECT_EQ(copy->Padding()->Left(), 4.0f);
  // Read back, HitTest stays off even though the text never names it.
  EXPECT_FALSE(copy->HitTest());
  layout->SetHitTest(true);
  // Once HitTest differs from its default, the writer includes it.
  EXPECT_NE(TWriter().WriteRootComponent(*layout).find(R"("HitTest":true)"), std::string::npos);
}

}  // namespace
}  // namespace ovr::test
