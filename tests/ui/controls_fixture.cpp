/*
 * Defines the published property, event and method tables of the test control classes, and the
 * setup, teardown and presentation lookups of the ControlsTest fixture. SetUp makes one test
 * presentation allocator per test class, has each capture four value types, registers the three
 * classes for streams, and notes how many theme-change subscribers exist. TearDown checks that no
 * control made through MakeControl kept a flex-manager entry and that the subscriber count is back
 * where it started, then unregisters the classes, frees the allocators and finalizes the main
 * queue. PresentationOf searches all three allocators; MessagesOf and ClearMessages read or empty
 * what the presentations recorded.
 */
#include "tests/ui/controls_fixture.h"

#include <algorithm>

#include "foundation/main_queue.h"

namespace ovr {

// Only these properties, all taken from control_published, are published for TTestControl and so
// settable from streams.
constinit const TPropInfo test::TTestControl::PublishedProperties[] = {
    control_published::Alignment,    control_published::AlignWithMargins,
    control_published::Autosize,     control_published::BackgroundName,
    control_published::ClipChildren, control_published::Constraints,
    control_published::Enabled,      control_published::GestureKinds,
    control_published::HitTest,      control_published::Locked,
    control_published::LookupName,   control_published::Margins,
    control_published::Opacity,      control_published::Position,
    control_published::PositionMode, control_published::RelativePosition,
    control_published::Size,         control_published::StyleName,
    control_published::Visible,
};
constinit const TEventInfo test::TTestControl::PublishedEvents[] = {
    control_published::OnDestroy, control_published::OnResized,
    control_published::OnLongTap, control_published::OnZoom,
    control_published::OnRotate,  control_published::OnPositionChanged,
    control_published::OnTouch,   control_published::OnTap,
};
// Publishing HandleTap and HandleResized by name lets a stream bind them as event handlers.
constinit const TMethodInfo test::TTestControl::PublishedMethods[] = {
    PublishedMethod<&test::TTestControl::HandleTap>("HandleTap"),
    PublishedMethod<&test::TTestControl::HandleResized>("HandleResized"),
};
constinit const TClassInfo test::TTestControl::StaticClassInfo =
    DescribeClass<test::TTestControl, TovControl>(
        "Tests.Controls", test::TTestControl::PublishedProperties,
        test::TTestControl::PublishedEvents, test::TTestControl::PublishedMethods);
// The container and form classes describe themselves with no tables of their own, on top of
// TTestControl.
constinit const TClassInfo test::TTestContainer::StaticClassInfo =
    DescribeClass<test::TTestContainer, test::TTestControl>("Tests.Controls");
constinit const TClassInfo test::TTestForm::StaticClassInfo =
    DescribeClass<test::TTestForm, test::TTestControl>("Tests.Controls");

namespace test {

// The type's integer value picks its name from kNames. A sender that is not a control is written
// as "?", so entries read like "C Destroying".
void TRecordingObserver::OnNotification(TObject* sender, TovNotificationType type) {
  static const char* const kNames[] = {"Destroying", "ChildInserted", "ChildRemoved",
                                       "ChildIndexChanged"};
  const auto* control = dynamic_cast<const TovControl*>(sender);
  Heard.push_back((control ? control->Name() : std::string("?")) + " " +
                  kNames[static_cast<int>(type)]);
}

void ControlsTest::SetUp() {
  FControls = std::make_unique<TTestPresentationAllocator>("TTestControl");
  FContainers = std::make_unique<TTestPresentationAllocator>("TTestContainer");
  FForms = std::make_unique<TTestPresentationAllocator>("TTestForm");
  for (auto* allocator : {FControls.get(), FContainers.get(), FForms.get()}) {
    allocator->Capture<TovControl*>();
    allocator->Capture<TovGestureKindsValue>();
    allocator->Capture<TovAsset*>();
    allocator->Capture<TovCanvas*>();
  }
  for (const TClassInfo* info : {&TTestControl::StaticClassInfo, &TTestContainer::StaticClassInfo,
                                 &TTestForm::StaticClassInfo})
    RegisterClass(*info);
  // The count is taken after registration, so TearDown's comparison shows whether the test's
  // controls dropped their theme subscriptions.
  FThemeListeners = TMessageManager::DefaultManager().SubscriberCount<TovThemeChangedMessage>();
}

void ControlsTest::TearDown() {
  // Nothing of a freed control stays registered.
  if (const TovFlexManager* manager = ExistingFlexManager()) {
    for (const IOVRFlexControl* control : FMade)
      EXPECT_FALSE(manager->HasControl(control)) << "a flex entry outlived its control";
  }
  EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount<TovThemeChangedMessage>(),
            FThemeListeners);
  for (const TClassInfo* info : {&TTestControl::StaticClassInfo, &TTestContainer::StaticClassInfo,
                                 &TTestForm::StaticClassInfo})
    UnregisterClass(*info);
  // The allocators are freed in the reverse order of their creation, after the classes have been
  // unregistered.
  FForms.reset();
  FContainers.reset();
  FControls.reset();
  // Passes the tests requested and never ran belong to controls that are
  // gone: they go with the test, as the queue's unit lets them go at shut-down.
  MainQueueUnit.Finalization();
}

// Within one allocator the match with the highest index wins. For example, if a control's address
// was reused and entries 0 and 3 both match, entry 3 is chosen. A match in a later allocator
// replaces an earlier one only when its index is at least as high. When nothing matches, the
// lookup throws.
TTestPresentation& ControlsTest::PresentationOf(const TovControl* control) const {
  // The latest first: a control may take the address of one freed before.
  TTestPresentation* found = nullptr;
  size_t foundOrder = 0;
  for (const auto* allocator : {FControls.get(), FContainers.get(), FForms.get()}) {
    const auto& presentations = allocator->Presentations();
    for (size_t i = 0; i < presentations.size(); ++i)
      if (presentations[i]->Control == control && (!found || i >= foundOrder)) {
        found = presentations[i].get();
        foundOrder = i;
      }
  }
  if (!found) throw EovException("no presentation");
  return *found;
}

// MessagesOf goes through PresentationOf, so it also throws for a control without a presentation.
std::vector<uint16_t> ControlsTest::MessagesOf(const TovControl* control) const {
  return PresentationOf(control).MessageIds();
}

// This empties the records of every presentation in all three allocators, not just one control's.
void ControlsTest::ClearMessages() {
  for (const auto* allocator : {FControls.get(), FContainers.get(), FForms.get()})
    for (const auto& presentation : allocator->Presentations()) presentation->Messages.clear();
}

}  // namespace test
}  // namespace ovr
