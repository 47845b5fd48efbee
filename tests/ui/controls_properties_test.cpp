// Controls: geometry, hit tests, the relative anchors, styles, and the
// setters and handlers that go on only while the control they run for lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/assets_color.h"
#include "assets/assets_style.h"
#include "assets/assets_units.h"
#include "foundation/format.h"
#include "foundation/startup.h"
#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

// True when any message the presentation recorded has this id.
bool Sent(const TTestPresentation& presentation, TId id) {
  const std::vector<uint16_t> ids = presentation.MessageIds();
  return std::find(ids.begin(), ids.end(), Msg(id)) != ids.end();
}

/// Frees the control that sends it an event.
class TKiller : public TObject {
 public:
  // Each handler frees the control that sent the event, so the code after the call runs on a freed
  // control.
  void Kill(TObject* sender) { Free(sender); }
  void KillMoved(TObject* sender, TPointF) { Free(sender); }
  // The count lets a test check that the resize handler ran exactly once.
  void KillResized(TObject* sender, TSizeF) {
    ++Killed;
    Free(sender);
  }
  int Killed = 0;
};

TEST_F(ControlsTest, TheBoundsSetterMovesAndResizesWithOneRealign) {
  Owned<TTestControl> control = MakeControl("A");
  std::vector<std::string> events;
  class TRecorder : public TObject {
   public:
    void Moved(TObject*, TPointF point) { Events->push_back(Format("moved %f", point.X)); }
    void Resized(TObject*, TSizeF size) { Events->push_back(Format("resized %f", size.cx)); }
    std::vector<std::string>* Events = nullptr;
  } recorder;
  recorder.Events = &events;
  control->SetOnPositionChanged(TovPositionChangedEvent::Bind<&TRecorder::Moved>(&recorder));
  control->SetOnResized(TovResizedEvent::Bind<&TRecorder::Resized>(&recorder));
  ClearMessages();
  // Equal to the current bounds: no event and no message at all.
  control->SetBounds({0, 0, 50, 50});  // the current bounds
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(MessagesOf(control.get()).empty());
  // Only X changes and the size stays 50 x 50, so only the move handler runs.
  control->SetBounds({10, 0, 60, 50});  // a move only
  EXPECT_EQ(events, std::vector<std::string>{"moved 10.00"});
  // The position stays (10, 0) and the size becomes 30 x 20, so only the resize handler runs.
  control->SetBounds({10, 0, 40, 20});  // a resize only
  EXPECT_EQ(events, (std::vector<std::string>{"moved 10.00", "resized 30.00"}));
  EXPECT_EQ(control->Bounds(), (TRectF{10, 0, 40, 20}));
}

TEST_F(ControlsTest, AbsoluteAnchorsFollowMovesAndResizes) {
  Owned<TTestControl> parent = MakeControl("P");
  parent->Size()->SetSizeF(100, 80);
  TTestControl* child = AddChild(*parent, "A");
  // Defines Right and Bottom as well, so all four anchors follow the bounds.
  child->RelativePosition()->SetRightDefined(0).SetBottomDefined(0);
  // In a 100 x 80 parent, (10, 5, 40, 25) gives Right 100 - 40 = 60 and Bottom 80 - 25 = 55.
  child->SetBounds({10, 5, 40, 25});
  EXPECT_EQ(child->RelativePosition()->Left(), 10.0f);
  EXPECT_EQ(child->RelativePosition()->Top(), 5.0f);
  EXPECT_EQ(child->RelativePosition()->Right(), 60.0f);
  EXPECT_EQ(child->RelativePosition()->Bottom(), 55.0f);
  // The right edge moves to 20 + 30 = 50, so Right becomes 100 - 50 = 50.
  child->Position()->SetX(20);
  EXPECT_EQ(child->RelativePosition()->Right(), 50.0f);
  // The bottom edge moves to 5 + 35 = 40, so Bottom becomes 80 - 40 = 40.
  child->Size()->SetHeight(35);
  EXPECT_EQ(child->RelativePosition()->Bottom(), 40.0f);
}

TEST_F(ControlsTest, HitTestsFindTheTopmostVisibleControl) {
  Owned<TTestControl> parent = MakeControl("P");
  parent->Size()->SetSizeF(100, 100);
  const auto add = [&](TovControl& to, const char* name, TRectF bounds) {
    TTestControl* child = AddChild(to, name);
    child->SetBounds(bounds);
    return child;
  };
  add(*parent, "A", {0, 0, 50, 50});
  TTestControl* top = add(*parent, "B", {25, 25, 75, 75});
  add(*top, "E", {0, 0, 10, 10});
  // C covers the whole parent, but being hidden it is never found.
  add(*parent, "C", {0, 0, 100, 100})->SetVisible(false);
  // D is still found at (85, 85) even though its HitTest flag is off.
  add(*parent, "D", {80, 80, 90, 90})->SetHitTest(false);

  // The hit area is half-open: 0 is inside, while 100 and -0.1 are outside.
  EXPECT_TRUE(parent->HitTestPoint({0, 0}));
  EXPECT_TRUE(parent->HitTestPoint({99.9f, 99.9f}));
  EXPECT_FALSE(parent->HitTestPoint({100, 5}));
  EXPECT_FALSE(parent->HitTestPoint({5, 100}));
  EXPECT_FALSE(parent->HitTestPoint({-0.1f, 5}));
  struct TCase {
    TPointF Point;
    const char* Found;  ///< null: none
  };
  // (30, 30) lies inside B at local (5, 5), which is E's area; (40, 40) lies at B's local (15,
  // 15), outside E; (99, 99) hits no child, so P answers; (150, 0) is outside P.
  const TCase cases[] = {{{10, 10}, "A"}, {{30, 30}, "E"}, {{40, 40}, "B"},
                         {{85, 85}, "D"}, {{99, 99}, "P"}, {{150, 0}, nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Format("%f, %f", c.Point.X, c.Point.Y));
    TovControl* found = parent->ControlAtPoint(c.Point);
    EXPECT_EQ(found ? found->Name() : std::string("none"), c.Found ? c.Found : "none");
  }
}

TEST_F(ControlsTest, HitTestsGoDownADeepChainInBoundedStack) {
  // Each control is the child of the one before and covers the same square:
  // the search went one nested call per level and overflowed the stack.
  constexpr int kDepth = 100000;
  Owned<TTestControl> root = MakeControl("R");
  root->SetVisible(false);
  TovControl* last = root.get();
  for (int i = 0; i < kDepth; ++i) {
    // Released because each control then belongs to the chain under the root.
    TovControl* control = Make<TTestControl>(nullptr).release();
    control->SetTag(i);
    control->SetBounds({0, 0, 10, 10});
    control->SetParent(last);
    last = control;
  }
  root->SetBounds({0, 0, 10, 10});
  root->SetVisible(true);
  // The deepest control covers the point, so it is the answer.
  EXPECT_EQ(root->ControlAtPoint({5, 5}), last);
  // A hidden deepest level leaves the one above it as the answer.
  last->SetVisible(false);
  EXPECT_EQ(root->ControlAtPoint({5, 5}), last->Parent());
  // A point outside the root finds nothing.
  EXPECT_EQ(root->ControlAtPoint({50, 5}), nullptr);
}

TEST_F(ControlsTest, LocalPointsTurnIntoFormPointsThroughEveryAncestor) {
  Owned<TTestForm> form = MakeControl<TTestForm>("F");
  form->Position()->SetPointF(10, 20);
  TTestControl* control = AddChild(*form, "C");
  control->Position()->SetPointF(5, 5);
  // The form's (10, 20) plus the control's (5, 5).
  EXPECT_EQ(control->LocalToForm({0, 0}), (TPointF{15, 25}));
  EXPECT_EQ(control->GetFormPosition(), (TPointF{15, 25}));
  // The form position plus the default 50 x 50 size.
  EXPECT_EQ(control->GetFormBounds(), (TRectF{15, 25, 65, 75}));
}

TEST_F(ControlsTest, AbsoluteEnabledAsksEveryAncestor) {
  Owned<TTestControl> root = MakeControl("R");
  TTestControl* child = AddChild(*AddChild(*root, "M"), "C");
  EXPECT_TRUE(child->AbsoluteEnabled());
  root->SetEnabled(false);
  EXPECT_FALSE(child->AbsoluteEnabled());
  // Only the absolute answer changes; the child's own flag stays true.
  EXPECT_TRUE(child->Enabled());
}

TEST_F(ControlsTest, TheTextFormNamesTheClassTheAddressAndTheName) {
  Owned<TTestControl> control = MakeControl();
  const void* self = control.get();
  // The text holds the class name and the address, and no Name part while the name is empty.
  EXPECT_EQ(control->ToString(), Format("TTestControl{Self=\"0x%p\"}", self));
  // Expects 16 characters after "0x".
  EXPECT_EQ(control->ToString().size(), std::string("TTestControl{Self=\"0x\"}").size() + 16);
  control->SetName("Button1");
  EXPECT_EQ(control->ToString(), Format("TTestControl{Self=\"0x%p\", Name=\"Button1\"}", self));
}

TEST_F(ControlsTest, StyleLinksApplyStylesAndBackgroundLinksReachThePresentation) {
  TUnitsScope units(AssetsUnits());
  TovAssetsManager* manager = TovAssetsManager::GetCurrent();
  ASSERT_NE(manager, nullptr);
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("Faded");
  // The style applies to `TTestControl`, so its property values are written to this control.
  style->SetStyleClass(&TTestControl::StaticClassInfo);
  style->AddPropertyValue("Opacity", 0.5f);
  style->AddPropertyValue("Margins.Left", 4.0f);
  manager->Add(std::move(style));
  manager->Add(Make<TovAssetColor>("Red"));
  {
    Owned<TTestControl> control = MakeControl("A");
    ClearMessages();
    // "Red" is a color asset, not a style, so setting it changes nothing.
    control->SetStyleName("Red");  // an asset, but no style: nothing
    EXPECT_EQ(control->Opacity(), 1.0f);
    control->SetStyleName("Faded");
    EXPECT_EQ(control->StyleName(), "Faded");
    EXPECT_EQ(control->Opacity(), 0.5f);
    EXPECT_EQ(control->Margins()->Left(), 4.0f);
    control->SetBackgroundName("Red");
    EXPECT_EQ(control->BackgroundName(), "Red");
    // Each Background message carries the asset the link resolved to; the last one matches the
    // link's current asset.
    const auto backgrounds =
        PresentationOf(control.get()).ValuesOf<TovAsset*>(Msg(TId::Background));
    ASSERT_FALSE(backgrounds.empty());
    EXPECT_EQ(backgrounds.back(), control->BackgroundLink()->Asset());
    EXPECT_NE(backgrounds.back(), nullptr);
  }
}

// "Size.Width" fires `OnResized`, whose handler frees the control: the style's
// later values ("Opacity", "Margins.Left") are not written to it.
TEST_F(ControlsTest, AStyleStopsWhenAResizeHandlerFreedTheControl) {
  TUnitsScope units(AssetsUnits());
  TovAssetsManager* manager = TovAssetsManager::GetCurrent();
  ASSERT_NE(manager, nullptr);
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
  style->SetStyleClass(&TTestControl::StaticClassInfo);
  // Listed first, so the resize handler frees the control before the later values are reached.
  style->AddPropertyValue("Size.Width", 80.0f);
  style->AddPropertyValue("Opacity", 0.5f);
  style->AddPropertyValue("Margins.Left", 4.0f);
  manager->Add(std::move(style));
  for (const bool child : {false, true}) {
    SCOPED_TRACE(child ? "a child" : "alone");
    Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
    // When alone, the control is released because the handler frees it.
    TTestControl* control = child ? AddChild(*parent, "A") : MakeControl("A").release();
    TKiller killer;
    control->SetOnResized(TovResizedEvent::Bind<&TKiller::KillResized>(&killer));
    control->SetStyleName("S");
    // The handler ran exactly once, and the style wrote nothing after it.
    EXPECT_EQ(killer.Killed, 1);
    // As a child the freed control left P's list; alone it was never in it.
    EXPECT_EQ(parent->ControlsCount(), 0);
  }
}

// Setters and handlers that go on after user code only while the control lives.

TEST_F(ControlsTest, TheBoundsSetterStopsWhenAPositionHandlerFreedTheControl) {
  // Released because the move handler frees it.
  TTestControl* control = MakeControl("A").release();
  TKiller killer;
  control->SetOnPositionChanged(TovPositionChangedEvent::Bind<&TKiller::KillMoved>(&killer));
  TTestPresentation& presentation = PresentationOf(control);
  presentation.Messages.clear();
  // Changes both position and size; the move handler frees the control first.
  control->SetBounds({10, 10, 30, 30});
  // Neither the resize nor a realign reached the freed control.
  EXPECT_TRUE(presentation.Messages.empty());
}

TEST_F(ControlsTest, VisibilityStopsWhenALayoutPassFreedTheControl) {
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
    TTestControl* child = AddChild(*parent, "A");
    // For the visible case the child is hidden first, so making it visible is a real change.
    if (visible) child->SetVisible(false);
    TTestPresentation& presentation = PresentationOf(child);
    presentation.Messages.clear();
    // Frees the child at the first Bounds message of the layout pass; the hook clears itself first
    // so it runs only once.
    presentation.OnMessage = [child](TTestPresentation& self, const TTestPresentation::TRecord& r) {
      if (r.MsgID != Msg(TId::Bounds)) return;
      self.OnMessage = nullptr;
      Free(child);
    };
    child->SetVisible(visible);
    EXPECT_TRUE(presentation.OnMessage == nullptr) << "no pass reached the control";
    // The Shown or Hidden message is not sent to the freed control.
    EXPECT_FALSE(Sent(presentation, visible ? TId::Shown : TId::Hidden));
    EXPECT_EQ(parent->ControlsCount(), 0);
  }
}

TEST_F(ControlsTest, AnIndexChangeStopsWhenALayoutPassFreedTheControl) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TTestControl* child = AddChild(*parent, "A");
  AddChild(*parent, "B");
  TRecordingObserver observer;
  parent->SubscribeOnNotification(&observer,
                                  TovNotificationTypes{TovNotificationType::ChildIndexChanged,
                                                       TovNotificationType::ChildRemoved});
  TTestPresentation& presentation = PresentationOf(child);
  presentation.Messages.clear();
  presentation.OnMessage = [child](TTestPresentation& self, const TTestPresentation::TRecord& r) {
    if (r.MsgID != Msg(TId::Bounds)) return;
    self.OnMessage = nullptr;
    Free(child);
  };
  // Moves A past B; the layout pass that follows frees A.
  child->SetIndex(2);
  EXPECT_TRUE(presentation.OnMessage == nullptr) << "no pass reached the control";
  EXPECT_FALSE(Sent(presentation, TId::Index));
  // The observer hears the removal but no index change.
  EXPECT_EQ(observer.Heard, std::vector<std::string>{"A ChildRemoved"});
  // Only B remains.
  EXPECT_EQ(parent->ControlsCount(), 1);
}

TEST_F(ControlsTest, FocusStopsClimbingWhenTheEnterHandlerFreedTheControl) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TTestControl* child = AddChild(*parent, "A");
  TKiller killer;
  child->SetOnEnter(TNotifyEvent::Bind<&TKiller::Kill>(&killer));
  TovMessage<bool> focused{Msg(TId::FocusChanged), true};
  // FocusChanged with true runs OnEnter, which frees the child, so the parent never records it as
  // focused.
  child->Dispatch(TovMessageRef::Of(focused));
  EXPECT_TRUE(parent->FocusedChildren.empty());
  EXPECT_EQ(parent->ControlsCount(), 0);
}

}  // namespace
}  // namespace ovr::test
