// Controls in streams: the stored rules and defaults of a small tree written
// and read back, copies with and without their handlers, and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/component_streaming.h"
#include "graphics/canvas.h"
#include "tests/support/fake_services.h"
#include "tests/support/graphics/fake_bitmap_service.h"
#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

class ControlStreamingTest : public ControlsTest {
 protected:
  /// A tree with values away from their defaults, one child left out of
  /// streams and one component that is no control.
  Owned<TTestContainer> MakeTree() {
    Owned<TTestContainer> root = MakeControl<TTestContainer>("Root");
    TTestControl* first = AddChild(*root, "First");
    first->SetOpacity(0.5f);
    first->SetEnabled(false);
    first->SetHitTest(false);
    first->Position()->SetPointF(10, 20);
    first->Size()->SetSizeF(30, 40);
    first->Margins()->SetLeft(5);
    first->SetGestureKinds({TovGestureKind::Zoom});
    first->SetLookupName("look");
    first->SetOnTap(TNotifyEvent::Bind<&TTestControl::HandleTap>(root.get()));
    AddChild(*root, "Hidden")->SetStored(false);
    TTestControl* second = AddChild(*root, "Second");
    second->SetVisible(false);
    second->SetPositionMode(TovPositionMode::Relative);
    second->Alignment()->SetFlexGrow(1);
    Make<TComponent>(root.get()).release()->SetName("Helper");
    return root;
  }
};

TEST_F(ControlStreamingTest, ATreeIsWrittenWithWhatDiffersFromTheDefaultsAndReadBack) {
  Owned<TTestContainer> root = MakeTree();
  const std::string text = TWriter().WriteRootComponent(*root);
  // "Autosize" has no default and is always written; the child that is not
  // stored is left out; the component that is no control comes last.
  EXPECT_EQ(
      text,
      R"({"class":"Tests.Controls.TTestContainer","name":"Root","properties":{"Autosize":[],)"
      R"("Size":{"Width":50.0,"Height":50.0}},"defined":{"SavedSizeWidth":50.0,)"
      R"("SavedSizeHeight":50.0},"children":[{"class":"Tests.Controls.TTestControl",)"
      R"("name":"First","properties":{"Autosize":[],"Enabled":false,"GestureKinds":["Zoom"],)"
      R"("HitTest":false,"LookupName":"look","Margins":{"Left":5.0},"Opacity":0.5,)"
      R"("Position":{"X":10.0,"Y":20.0},"RelativePosition":{"Left":10.0,"Top":20.0},)"
      R"("Size":{"Width":30.0,"Height":40.0},"OnTap":"HandleTap"},"defined":{)"
      R"("SavedSizeWidth":30.0,"SavedSizeHeight":40.0}},{"class":"Tests.Controls.TTestControl",)"
      R"("name":"Second","properties":{"Alignment":{"FlexGrow":1.0},"Autosize":[],)"
      R"("PositionMode":"Relative","Size":{"Width":50.0,"Height":50.0},"Visible":false},)"
      R"("defined":{"SavedSizeWidth":50.0,"SavedSizeHeight":50.0}},)"
      R"({"class":"System.Classes.TComponent","name":"Helper"}]})");

  RegisterClass(TComponent::StaticClassInfo);
  TReader reader(text);
  Owned<TComponent> read = reader.ReadRootComponent();
  UnregisterClass(TComponent::StaticClassInfo);
  auto* copy = dynamic_cast<TTestContainer*>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ControlsCount(), 2);
  auto* first = static_cast<TTestControl*>(copy->Controls()[0]);
  auto* second = static_cast<TTestControl*>(copy->Controls()[1]);
  EXPECT_EQ(first->Name(), "First");
  EXPECT_EQ(first->Owner(), copy);
  EXPECT_EQ(first->Opacity(), 0.5f);
  EXPECT_FALSE(first->Enabled());
  EXPECT_FALSE(first->HitTest());
  EXPECT_EQ(first->Position()->ToPointF(), (TPointF{10, 20}));
  EXPECT_EQ(first->Size()->ToSizeF(), (TSizeF{30, 40}));
  EXPECT_EQ(first->Margins()->Left(), 5.0f);
  EXPECT_EQ(first->GestureKinds(), TovGestureKinds{TovGestureKind::Zoom});
  EXPECT_EQ(first->LookupName(), "look");
  EXPECT_EQ(second->PositionMode(), TovPositionMode::Relative);
  EXPECT_FALSE(second->Visible());
  EXPECT_EQ(second->Alignment()->FlexGrow(), 1.0f);
  ASSERT_NE(copy->FindComponent("Helper"), nullptr);
  // The handler re-binds by name to the new root.
  TovMessage<void> tap{Msg(TId::Tap)};
  first->Dispatch(TovMessageRef::Of(tap));
  EXPECT_EQ(copy->Taps, std::vector<TObject*>{first});
  EXPECT_TRUE(root->Taps.empty());
  // Loading kept the presentation quiet until each control was complete: a
  // child made while its owner loads is completed once, by `Loaded`; the
  // root, made outside the load, also by its construction.
  const auto completions = [&](const TovControl* control) {
    const std::vector<uint16_t> ids = MessagesOf(control);
    return std::count(ids.begin(), ids.end(), Msg(TId::Inited));
  };
  const TTestPresentation& presentation = PresentationOf(first);
  EXPECT_TRUE(presentation.ValuesOf<bool>(Msg(TId::Enabled)).empty());
  EXPECT_EQ(presentation.MessageIds().back(), Msg(TId::Inited));
  EXPECT_EQ(completions(first), 1);
  EXPECT_EQ(completions(copy), 2);
  EXPECT_TRUE(first->IsInited());
  EXPECT_FALSE(first->IsLoading());
}

TEST_F(ControlStreamingTest, TheSavedSizeIsReadAfterTheSize) {
  Owned<TTestControl> control = MakeControl("A");
  TReader(R"({"class":"Tests.Controls.TTestControl","defined":{"SavedSizeWidth":7,)"
          R"("SavedSizeHeight":8},"properties":{"Size":{"Width":70,"Height":80}}})")
      .ReadRootComponent(*control);
  // Reading the saved size sets the size silently and saves it.
  EXPECT_EQ(control->Size()->SavedSize(), (TSizeF{7, 8}));
  EXPECT_EQ(control->Size()->ToSizeF(), (TSizeF{7, 8}));
}

TEST_F(ControlStreamingTest, ACloneCallsTheSameHandlersOrReBindsThemByName) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("Parent");
  TTestContainer* source = AddChild<TTestContainer>(*parent, "Source");
  TTestControl* child = AddChild(*source, "Child");
  child->SetOpacity(0.25f);
  TEventLog outside;
  source->SetOnTap(outside.Handler());  // no method the copy could name
  child->SetOnResized(TovResizedEvent::Bind<&TTestControl::HandleResized>(source));

  Owned<TovControl> withEvents = source->Clone(true);
  EXPECT_EQ(source->Name(), "Source");
  EXPECT_EQ(withEvents->Name(), "");
  EXPECT_EQ(withEvents->Parent(), nullptr);
  ASSERT_EQ(withEvents->ControlsCount(), 1);
  TovControl* copiedChild = withEvents->Controls()[0];
  EXPECT_EQ(copiedChild->Opacity(), 0.25f);
  EXPECT_EQ(copiedChild->Owner(), withEvents.get());
  // The very handlers of the source, on the same objects.
  EXPECT_EQ(withEvents->OnTap(), source->OnTap());
  EXPECT_EQ(copiedChild->OnResized(), child->OnResized());
  withEvents->OnTap()(withEvents.get());
  EXPECT_EQ(outside.Names, std::vector<std::string>{""});

  Owned<TovControl> byName = source->Clone(false);
  EXPECT_FALSE(byName->OnTap());
  ASSERT_EQ(byName->ControlsCount(), 1);
  auto* copy = static_cast<TTestContainer*>(byName.get());
  byName->Controls()[0]->OnResized()(byName->Controls()[0], TSizeF{1, 2});
  EXPECT_EQ(copy->Sizes, (std::vector<TSizeF>{TSizeF{1, 2}}));
  EXPECT_TRUE(source->Sizes.empty());
}

TEST(TovCloneEvents, ReferencesAreLookedUpNeverTurnedIntoCalls) {
  TovCloneEvents events;
  TEventLog log;
  const TMethod method = log.Handler().ToMethod();
  EXPECT_EQ(events.Reference(method), "#0");
  TMethod found;
  EXPECT_TRUE(events.Find("#0", found));
  EXPECT_EQ(found, method);
  // Names that are no reference are left to the stream's own lookup,
  // including the code and data form of other copies.
  for (const char* name : {"HandleTap", "", "4198400x35651584"})
    EXPECT_FALSE(events.Find(name, found)) << name;
  try {
    events.Find("#1", found);
    ADD_FAILURE();
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'#1' is not a valid method reference");
  }
  for (const char* bad : {"#x", "#", "#-1", "#99999999999", "# 0"})
    EXPECT_THROW(events.Find(bad, found), EConvertError) << bad;
}

TEST_F(ControlStreamingTest, ASnapshotIsTheControlPaintedAtTheScreensScale) {
  Owned<TTestControl> control = MakeControl("A");
  EXPECT_THROW(control->CreateSnapshot(), EovPlatformService);
  fakes::TRegisteredService<fakes::TFakeScreenService> screen;
  fakes::TBitmapServiceScope bitmaps;
  screen->SetScale(2);
  Owned<TovBitmap> snapshot = control->CreateSnapshot();
  EXPECT_EQ(snapshot->Size(), (TSize{100, 100}));
  EXPECT_EQ(snapshot->Scale(), 2.0f);
  const TTestPresentation& presentation = PresentationOf(control.get());
  EXPECT_EQ(presentation.ValuesOf<TovCanvas*>(Msg(TId::PaintTo)),
            std::vector<TovCanvas*>{&snapshot->Canvas()});
  const std::vector<std::string> painted = bitmaps->CallsStartingWith("#1: ");
  ASSERT_GE(painted.size(), 2u);
  EXPECT_EQ(painted[painted.size() - 2], "#1: BeginPaint");
  EXPECT_EQ(painted.back(), "#1: EndPaint");

  // A side the bitmap cannot have raises before any bitmap is made.
  for (const float scale : {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -1.0f, 1e30f}) {
    SCOPED_TRACE(scale);
    screen->SetScale(scale);
    bitmaps->Calls->clear();
    EXPECT_THROW(control->CreateSnapshot(), EovBitmap);
    EXPECT_TRUE(bitmaps->CallsStartingWith("CreateBitmap").empty());
  }
}

}  // namespace
}  // namespace ovr::test
