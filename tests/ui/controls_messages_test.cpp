// Controls: the messages each property change sends, the queries and their
// answers, the messages a presentation delivers, and the paint bracket.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "tests/support/graphics/recording_canvas.h"
#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

/// The messages of `control` without those of layout passes.
std::vector<uint16_t> Effects(const TTestPresentation& presentation) {
  std::vector<uint16_t> ids;
  // Drops the Bounds and AdjustBounds ids that layout passes send and keeps the rest in their
  // order.
  for (const uint16_t id : presentation.MessageIds())
    if (id != Msg(TId::Bounds) && id != Msg(TId::AdjustBounds)) ids.push_back(id);
  return ids;
}

// A plain receiver for paint handlers, so two instances give two bindings to the same method.
class TOtherObject : public TObject {
 public:
  void Paint(TObject*, TovCanvas*) {}
};

TEST_F(ControlsTest, EachPropertyChangeSendsItsMessages) {
  struct TCase {
    const char* Name;
    std::function<void(TTestControl&)> Change;
    std::vector<uint16_t> Messages;
  };
  // Static because the case lambdas capture nothing and can then reach only objects with static
  // storage.
  static TOtherObject first, second;
  // Each case lists the messages expected once layout messages are dropped; an empty list means
  // the change sends nothing.
  const TCase cases[] = {
      {"Enabled", [](TTestControl& c) { c.SetEnabled(false); }, {Msg(TId::Enabled)}},
      {"Enabled unchanged", [](TTestControl& c) { c.SetEnabled(true); }, {}},
      {"HitTest", [](TTestControl& c) { c.SetHitTest(false); }, {Msg(TId::HitTest)}},
      {"ClipChildren", [](TTestControl& c) { c.SetClipChildren(false); }, {Msg(TId::ClipChildren)}},
      {"Opacity",
       [](TTestControl& c) { c.SetOpacity(0.5f); },
       {Msg(TId::Opacity), Msg(TId::Invalidate)}},
      {"Opacity clamped to the stored 1", [](TTestControl& c) { c.SetOpacity(1.5f); }, {}},
      {"Opacity clamped to 0",
       [](TTestControl& c) { c.SetOpacity(-1); },
       {Msg(TId::Opacity), Msg(TId::Invalidate)}},
      {"Opacity NaN", [](TTestControl& c) { c.SetOpacity(std::nanf("")); }, {}},
      {"GestureKinds",
       [](TTestControl& c) {
         // The new kinds differ from the current set, so one message is sent.
         c.SetGestureKinds({TovGestureKind::Zoom, TovGestureKind::Rotate});
       },
       {Msg(TId::GestureKinds)}},
      {"Visible", [](TTestControl& c) { c.SetVisible(false); }, {Msg(TId::Hidden)}},
      {"Visible again",
       [](TTestControl& c) {
         // Hiding sends Hidden; showing again sends Shown, so both appear in that order.
         c.SetVisible(false);
         c.SetVisible(true);
       },
       {Msg(TId::Hidden), Msg(TId::Shown)}},
      {"Invalidate", [](TTestControl& c) { c.Invalidate(); }, {Msg(TId::Invalidate)}},
      {"SetFocus", [](TTestControl& c) { c.SetFocus(); }, {Msg(TId::SetFocus)}},
      // The background link follows the new default prefix and re-resolves.
      {"ApplyTheme",
       [](TTestControl& c) { c.ApplyTheme("Dark"); },
       {Msg(TId::Background), Msg(TId::Theme)}},
      {"OnPaint",
       [](TTestControl& c) {
         // The first binding sends PaintEventChanged, the same binding again sends nothing, and
         // another object sends it again: two messages in all.
         c.SetOnPaint(TovPaintEvent::Bind<&TOtherObject::Paint>(&first));
         c.SetOnPaint(TovPaintEvent::Bind<&TOtherObject::Paint>(&first));   // the same
         c.SetOnPaint(TovPaintEvent::Bind<&TOtherObject::Paint>(&second));  // another object
       },
       {Msg(TId::PaintEventChanged), Msg(TId::PaintEventChanged)}},
      {"no messages",
       [](TTestControl& c) {
         // None of these settings is sent to the presentation.
         c.SetLocked(true);
         c.SetStored(false);
         c.SetLookupName("x");
         c.SetTag(3);
         c.SetTagObject(&c);
         c.SetTagObject(nullptr);
       },
       {}},
      {"layout settings", [](TTestControl& c) { c.Margins()->SetLeft(4); }, {}},
  };
  // Every case runs on a fresh control with its construction messages cleared, so only the
  // change's own messages remain.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestControl> control = MakeControl("A");
    ClearMessages();
    c.Change(*control);
    EXPECT_EQ(Effects(PresentationOf(control.get())), c.Messages);
  }
  Owned<TTestControl> control = MakeControl("A");
  // These checks show the values the messages carry, not just their ids.
  control->SetOpacity(0.25f);
  control->SetGestureKinds({TovGestureKind::LongTap, TovGestureKind::Rotate});
  const TTestPresentation& presentation = PresentationOf(control.get());
  EXPECT_EQ(presentation.ValuesOf<float>(Msg(TId::Opacity)), std::vector<float>{0.25f});
  // The gesture set reaches the presentation as one value holding a bitmask.
  const auto kinds = presentation.ValuesOf<TovGestureKindsValue>(Msg(TId::GestureKinds));
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(kinds[0].Bits, 0b1010);
  // A NaN opacity is ignored: the stored 0.25 stays.
  control->SetOpacity(std::nanf(""));
  EXPECT_EQ(control->Opacity(), 0.25f);
}

/// Changes its settings in its own construction, before it is complete.
class TEarlyControl : public TTestControl {
  OVR_PERSISTENT(TEarlyControl)

 public:
  using TTestControl::TTestControl;
  // These setters run after the base construction but before the control is marked as inited.
  void Construct() override {
    TTestControl::Construct();
    SetEnabled(false);
    SetHitTest(false);
    SetClipChildren(false);
    SetOpacity(0.5f);
    SetGestureKinds({TovGestureKind::DoubleTap});
  }

 protected:
  // Reuses the presentation class registered for `TTestControl`.
  std::string GetPresentationClassName() const override { return "TTestControl"; }
};

constinit const TClassInfo TEarlyControl::StaticClassInfo =
    DescribeClass<TEarlyControl, TTestControl>("Tests.Controls");

TEST_F(ControlsTest, ChangesDuringConstructionStaySilentExceptGesturesAndInvalidation) {
  Owned<TEarlyControl> control = MakeControl<TEarlyControl>();
  // During construction only the Invalidate from the opacity change and the GestureKinds message
  // are sent before Inited; Enabled, HitTest, ClipChildren and Opacity stay silent.
  EXPECT_EQ(
      Effects(PresentationOf(control.get())),
      (std::vector<uint16_t>{Msg(TId::Invalidate), Msg(TId::GestureKinds), Msg(TId::Inited)}));
  // The values still take effect even though their messages were not sent.
  EXPECT_FALSE(control->Enabled());
  EXPECT_EQ(control->Opacity(), 0.5f);
}

TEST_F(ControlsTest, QueriesKeepTheirValuesWithoutAnAnswerAndTakeThePresentations) {
  Owned<TTestControl> control = MakeControl("A");
  // With the default 50 x 50 size this gives bounds (3, 4, 53, 54).
  control->Position()->SetPointF(3, 4);
  // Without an answer from the presentation the focus queries stay false and the measured size
  // stays zero.
  EXPECT_FALSE(control->IsFocused());
  EXPECT_FALSE(control->ResetFocus());
  EXPECT_EQ(control->MeasureSize(TovMeasuringSpecification::AtMost, 10,
                                 TovMeasuringSpecification::Fixed, 20),
            (TSizeF{0, 0}));
  EXPECT_EQ(control->Bounds(), (TRectF{3, 4, 53, 54}));

  FControls->Answer<bool>(Msg(TId::IsFocused), true);
  FControls->Answer<bool>(Msg(TId::ResetFocus), true);
  // Once answered, AdjustBounds replaces the bounds: (1, 2, 11, 7) gives width 10 and height 5,
  // hence local bounds (0, 0, 10, 5).
  FControls->Answer<TRectF>(Msg(TId::AdjustBounds), TRectF{1, 2, 11, 7});
  TovMeasureSizeInfo measured;
  measured.Size = {7, 8};
  FControls->Answer<TovMeasureSizeInfo>(Msg(TId::MeasureSize), measured);
  PresentationOf(control.get()).Capture<TovMeasureSizeInfo>();
  // The answers registered above now come back from the control.
  EXPECT_TRUE(control->IsFocused());
  EXPECT_TRUE(control->ResetFocus());
  EXPECT_EQ(control->Bounds(), (TRectF{1, 2, 11, 7}));
  EXPECT_EQ(control->Width(), 10.0f);
  EXPECT_EQ(control->LocalBounds(), (TRectF{0, 0, 10, 5}));
  EXPECT_EQ(control->MeasureSize(TovMeasuringSpecification::AtMost, 10,
                                 TovMeasuringSpecification::Fixed, 20),
            (TSizeF{7, 8}));
  // The recorded request holds the specifications the control passed and the zero size it sent in
  // before the answer filled it.
  const auto asked =
      PresentationOf(control.get()).ValuesOf<TovMeasureSizeInfo>(Msg(TId::MeasureSize));
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().WidthSpec, TovMeasuringSpecification::AtMost);
  EXPECT_EQ(asked.back().Height, 20.0f);
  EXPECT_EQ(asked.back().Size, (TSizeF{0, 0}));
}

/// Notes the events it hears.
class TInputLog : public TObject {
 public:
  void Tap(TObject*) { Lines.push_back("tap"); }
  void LongTap(TObject*, const TovTouch& touch) {
    // `Format` with %f writes two decimals, as in "long tap 1.00".
    Lines.push_back(Format("long tap %f", touch.Location.X));
  }
  void DoubleTap(TObject*, const TovTouch& touch) {
    Lines.push_back(Format("double tap %f", touch.Location.Y));
  }
  void Zoom(TObject*, const TovZoomInfo& info) { Lines.push_back("zoom " + info.ToString()); }
  void Rotate(TObject*, const TovRotateInfo& info) {
    Lines.push_back(Format("rotate %f", info.DeltaAngle));
  }
  // Sets `handled` through the reference, so the flag set here reaches the message value the
  // presentation sees.
  void Touch(TObject*, const TovTouches& touches, TovTouchAction action, bool& handled) {
    Lines.push_back(
        Format("touch %d %d", static_cast<int>(touches.size()), static_cast<int>(action)));
    handled = true;
  }
  std::vector<std::string> Lines;
};

TEST_F(ControlsTest, MessagesFromThePresentationFireTheirEvents) {
  Owned<TTestControl> control = MakeControl("A");
  TInputLog log;
  control->SetOnTap(TNotifyEvent::Bind<&TInputLog::Tap>(&log));
  control->SetOnLongTap(TovLongTapEvent::Bind<&TInputLog::LongTap>(&log));
  control->SetOnDoubleTap(TovDoubleTapEvent::Bind<&TInputLog::DoubleTap>(&log));
  control->SetOnZoom(TovZoomEvent::Bind<&TInputLog::Zoom>(&log));
  control->SetOnRotate(TovRotateEvent::Bind<&TInputLog::Rotate>(&log));
  control->SetOnTouch(TovTouchEvent::Bind<&TInputLog::Touch>(&log));

  TovMessage<void> tap{Msg(TId::Tap)};
  control->Dispatch(TovMessageRef::Of(tap));
  // X is 1, which the long-tap line records.
  TovMessage<TovTouch> longTap{Msg(TId::LongTap), TovTouch::Create(1, 2)};
  control->Dispatch(TovMessageRef::Of(longTap));
  // Y is 4, which the double-tap line records as "double tap 4.00".
  TovMessage<TovTouch> doubleTap{Msg(TId::DoubleTap), TovTouch::Create({3, 4})};
  control->Dispatch(TovMessageRef::Of(doubleTap));
  TovZoomInfo zoomInfo;
  zoomInfo.Focus = {5, 6};
  zoomInfo.Distance = 7;
  // In the text form this phase appears as "Phase=2".
  zoomInfo.Phase = TovGesturePhase::InProgress;
  zoomInfo.Scale = 1.5f;
  TovMessage<TovZoomInfo> zoom{Msg(TId::Zoom), zoomInfo};
  control->Dispatch(TovMessageRef::Of(zoom));
  TovRotateInfo rotateInfo;
  rotateInfo.DeltaAngle = 45;
  TovMessage<TovRotateInfo> rotate{Msg(TId::Rotate), rotateInfo};
  control->Dispatch(TovMessageRef::Of(rotate));
  // Two touches and the Move action give "touch 2 2".
  const TovTouches touches{TovTouch::Create(1, 1), TovTouch::Create(2, 2)};
  TovMessage<TovTouchMessageValue> touch{Msg(TId::Touch), {&touches, TovTouchAction::Move, false}};
  control->Dispatch(TovMessageRef::Of(touch));
  // The flag the handler left is the presentation's to see.
  EXPECT_TRUE(touch.Value.Handled);
  // A number with a value of another type is no such message.
  TovMessage<int32_t> wrong{Msg(TId::Tap), 1};
  // The id matches Tap but the value type does not, so no handler runs and no second "tap" is
  // logged.
  control->Dispatch(TovMessageRef::Of(wrong));

  EXPECT_EQ(log.Lines,
            (std::vector<std::string>{"tap", "long tap 1.00", "double tap 4.00",
                                      "zoom Focus=(5.00, 6.00), Distance=7.00, Phase=2, Scale=1.50",
                                      "rotate 45.00", "touch 2 2"}));
}

/// A canvas and the journal its control's painting writes to.
class TPaintLog : public TObject {
 public:
  void Paint(TObject*, TovCanvas* canvas) {
    // Relies on the test dispatching a `TRecordingCanvas`; the drawn rectangle puts a line between
    // the bracket's ends.
    static_cast<fakes::TRecordingCanvas*>(canvas)->DrawRect({0, 0, 1, 1});
    if (Raise) throw EovException("paint failed");
  }
  bool Raise = false;
};

TEST_F(ControlsTest, PaintingRunsInsideThePaintBracketAlsoWhenItRaises) {
  Owned<TTestControl> control = MakeControl("A");
  Owned<fakes::TRecordingCanvas> canvas = Make<fakes::TRecordingCanvas>();
  // Drops what the canvas recorded when it was made, so the next `Take` holds only the paint.
  canvas->Take();  // what the canvas reports of itself once made
  TPaintLog log;
  control->SetOnPaint(TovPaintEvent::Bind<&TPaintLog::Paint>(&log));
  TovMessage<TovCanvas*> paint{Msg(TId::Paint), canvas.get()};
  control->Dispatch(TovMessageRef::Of(paint));
  const std::vector<std::string> painted = canvas->Take();
  // At least BeginPaint, the handler's rectangle and EndPaint.
  ASSERT_GE(painted.size(), 3u);
  EXPECT_EQ(painted.front(), "BeginPaint");
  EXPECT_EQ(painted.back(), "EndPaint");
  log.Raise = true;
  // The handler throws after drawing; the bracket still closes with EndPaint and the canvas is no
  // longer painting.
  EXPECT_THROW(control->Dispatch(TovMessageRef::Of(paint)), EovException);
  EXPECT_EQ(canvas->Take().back(), "EndPaint");
  EXPECT_FALSE(canvas->IsInPaintng());

  // PaintTo: the presentation draws between the bracket's ends.
  TTestPresentation& presentation = PresentationOf(control.get());
  // The hook runs as the presentation records each message; it acts only on PaintTo, where it
  // checks that the bracket is open and then throws.
  presentation.OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& record) {
    if (record.MsgID != Msg(TId::PaintTo)) return;
    EXPECT_TRUE(canvas->IsInPaintng());
    throw EovException("presentation failed");
  };
  EXPECT_THROW(control->PaintTo(canvas.get()), EovException);
  // Only the bracket's ends were recorded, and they close even though the presentation threw.
  EXPECT_EQ(canvas->Take(), (std::vector<std::string>{"BeginPaint", "EndPaint"}));
  EXPECT_EQ(presentation.ValuesOf<TovCanvas*>(Msg(TId::PaintTo)),
            std::vector<TovCanvas*>{canvas.get()});
  // Drops the hook, which refers to `canvas` by reference, before `canvas` is destroyed ahead of
  // the control.
  presentation.OnMessage = nullptr;
}

}  // namespace
}  // namespace ovr::test
