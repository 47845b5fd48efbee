// Layout types: the children alignment's stored direction, the padding's
// per-edge defaults and mirrored rectangle, copies with one report, and the
// class storage over the run time's registry.
#include "ui/layout_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_layout_direction.h"
#include "ui/class_storage.h"

namespace ovr {
namespace {

using fakes::TFakeLayoutDirectionService;
using fakes::TRegisteredService;

// Counts the change reports of the object it is attached to.
class TChanges {
 public:
  void Attach(TovPersistent& object) {
    // The bound event refers to this object, so a TChanges must outlive the object it is attached
    // to.
    object.SetOnChange(TNotifyEvent::Bind<&TChanges::Count>(this));
  }
  int Reports = 0;

 private:
  void Count(TObject*) { ++Reports; }
};

// Asks the property system whether the named published property would be written, given its
// current value and default.
bool IsStored(const TPersistent& object, const char* name) {
  return IsStoredProperty(object, GetPropInfo(object, name));
}

TEST(TovChildrenAlignment, DirectionIsStoredAgainstTheDefaultDirection) {
  Owned<TovChildrenAlignment> alignment = Make<TovChildrenAlignment>();
  // Both the ToString text and AreDefaultValues are checked before any setter runs.
  EXPECT_TRUE(alignment->AreDefaultValues());
  EXPECT_EQ(alignment->ToString(),
            "ChildrenAlignment{Direction=1, Wrap=0, JustifyContent=0, AlignItems=0, "
            "AlignContent=3}");
  TChanges changes;
  changes.Attach(*alignment);
  alignment->SetDirection(TovFlexDirection::Column);
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_TRUE(IsStored(*alignment, "Direction"));
  EXPECT_FALSE(alignment->AreDefaultValues());

  // Changing only the default direction sends no report, and the stored Column now matches the new
  // default, so Direction is no longer written.
  alignment->SetDefaultDirection(TovFlexDirection::Column);
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_FALSE(IsStored(*alignment, "Direction"));
  EXPECT_TRUE(alignment->AreDefaultValues());

  // Stretch is already the current value, so the setter sends no report.
  alignment->SetAlignItems(TovAlignItems::Stretch);
  EXPECT_EQ(changes.Reports, 1);
  alignment->SetAlignContent(TovAlignContent::SpaceAround);
  alignment->SetJustifyContent(TovJustifyContent::SpaceEvenly);
  // Two real changes give two more reports: 1 + 2 = 3.
  EXPECT_EQ(changes.Reports, 3);
  // The AlignContent default in the property info matches the value ToString showed.
  EXPECT_EQ(GetPropInfo(*alignment, "AlignContent").Default, 3);
}

TEST(TovChildrenAlignment, ACopyReportsOnceAndTakesTheDefaultDirection) {
  Owned<TovChildrenAlignment> source = Make<TovChildrenAlignment>();
  source->SetDirection(TovFlexDirection::Column);
  source->SetWrap(TovFlexWrap::Wrap);
  source->SetDefaultDirection(TovFlexDirection::RowReverse);
  Owned<TovChildrenAlignment> dest = Make<TovChildrenAlignment>();
  TChanges changes;
  changes.Attach(*dest);
  // Assign copies every setting and the default direction with a single report, not one per
  // property.
  dest->Assign(source.get());
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_EQ(dest->ToString(), source->ToString());
  EXPECT_EQ(dest->DefaultDirection(), TovFlexDirection::RowReverse);

  Owned<TovPadding> padding = Make<TovPadding>();
  // Assigning from a padding, an unrelated type, raises EConvertError.
  EXPECT_THROW(dest->Assign(padding.get()), EConvertError);
}

TEST(TovPadding, EdgesAreStoredAgainstTheirOwnDefaults) {
  Owned<TovPadding> padding = Make<TovPadding>();
  // Only the defaults move to 8; the values stay as they were, so they no longer count as
  // defaults.
  padding->SetDefaultValues(8, 8, 8, 8, 8, 8);
  EXPECT_FALSE(padding->AreDefaultValues());
  // Sets the values without a report, and now every edge equals its default.
  padding->SetValuesWithoutChange(8, 8, 8, 8, 8, 8);
  EXPECT_TRUE(padding->AreDefaultValues());
  for (const char* edge : {"Left", "Top", "Right", "Bottom", "Start", "End"})
    EXPECT_FALSE(IsStored(*padding, edge)) << edge;

  // Left 0 now differs from its own default of 8, so only Left is written.
  padding->SetLeft(0);
  EXPECT_TRUE(IsStored(*padding, "Left"));
  for (const char* edge : {"Top", "Right", "Bottom", "Start", "End"})
    EXPECT_FALSE(IsStored(*padding, edge)) << edge;
  EXPECT_FALSE(padding->AreDefaultValues());
}

TEST(TovPadding, SetValuesReportsOnceWithoutChangeNever) {
  Owned<TovPadding> padding = Make<TovPadding>();
  TChanges changes;
  changes.Attach(*padding);
  padding->SetValues(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(changes.Reports, 1);
  // Repeating the same values sends no report.
  padding->SetValues(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(changes.Reports, 1);
  // Neither setting values without change nor setting defaults sends a report.
  padding->SetValuesWithoutChange(6, 5, 4, 3, 2, 1);
  padding->SetDefaultValues(1, 1, 1, 1, 1, 1);
  EXPECT_EQ(changes.Reports, 1);
  // ToString prints each edge with two decimals, in the order Left, Top, Right, Bottom, Start,
  // End.
  EXPECT_EQ(padding->ToString(),
            "Padding{Left=6.00, Top=5.00, Right=4.00, Bottom=3.00, Start=2.00, End=1.00}");
}

TEST(TovPadding, TheRectangleIsMirroredForRightToLeft) {
  Owned<TovPadding> padding = Make<TovPadding>();
  padding->SetValues(1, 2, 3, 4, 5, 6);
  // Left to right, the rectangle takes Left, Top, Right and Bottom as they are.
  EXPECT_EQ(padding->ToRectF(), (TRectF{1, 2, 3, 4}));
  // Registers the fake direction service for the rest of this test.
  TRegisteredService<TFakeLayoutDirectionService> service;
  service->Direction = TovLayoutDirection::RightToLeft;
  // Right to left swaps the horizontal edges: {3, 2, 1, 4}.
  EXPECT_EQ(padding->ToRectF(), (TRectF{3, 2, 1, 4}));
  EXPECT_EQ(padding->LeftRtl(), 3);
  EXPECT_EQ(padding->RightRtl(), 1);
  service->Direction = TovLayoutDirection::LeftToRight;
  EXPECT_EQ(padding->ToRectF(), (TRectF{1, 2, 3, 4}));
  // A direction value the padding does not handle raises EovAssertError.
  service->Direction = static_cast<TovLayoutDirection>(9);
  EXPECT_THROW(padding->ToRectF(), EovAssertError);
}

TEST(TovPadding, ACopyTakesValuesThroughSettersAndDefaultsDirectly) {
  Owned<TovPadding> source = Make<TovPadding>();
  source->SetDefaultValues(8, 8, 8, 8, 0, 0);
  source->SetValues(8, 8, 8, 8, 0, 0);
  Owned<TovPadding> dest = Make<TovPadding>();
  TChanges changes;
  changes.Attach(*dest);
  // The values come through the setters, giving one report; the defaults are copied directly, so
  // dest now counts as default.
  dest->Assign(source.get());
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_TRUE(dest->AreDefaultValues());
  // Defaults alone are no change.
  source->SetDefaultValues(1, 1, 1, 1, 1, 1);
  dest->Assign(source.get());
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_FALSE(dest->AreDefaultValues());
}

// Class storage

class TStoredControl : public TovPersistent {
  OVR_PERSISTENT(TStoredControl)
 public:
  using TovPersistent::TovPersistent;
};
// Described under the unit "Tests.Storage", so the class is looked up as
// "Tests.Storage.TStoredControl".
constinit const TClassInfo TStoredControl::StaticClassInfo =
    DescribeClass<TStoredControl, TovPersistent>("Tests.Storage");

class TStoredLayout : public TovPersistent {
  OVR_PERSISTENT(TStoredLayout)
 public:
  using TovPersistent::TovPersistent;
};
constinit const TClassInfo TStoredLayout::StaticClassInfo =
    DescribeClass<TStoredLayout, TovPersistent>("Tests.Storage");

class TovClassStorageTest : public ::testing::Test {
 protected:
  // Unregisters both classes after each test, so the next test starts with neither name taken.
  ~TovClassStorageTest() override {
    UnregisterClass(TStoredControl::StaticClassInfo);
    UnregisterClass(TStoredLayout::StaticClassInfo);
  }
};

TEST_F(TovClassStorageTest, RegistersByQualifiedNameAndAgainWithoutEffect) {
  const TClassInfo* const classes[] = {&TStoredControl::StaticClassInfo,
                                       &TStoredLayout::StaticClassInfo};
  const TClassInfo* const group[] = {&TStoredLayout::StaticClassInfo};
  // Registers both classes with a group, then again without one, then one of them alone;
  // registering a class again does nothing and raises nothing.
  TovClassStorage::RegisterClasses(classes, group);
  TovClassStorage::RegisterClasses(classes);
  TovClassStorage::RegisterClass(TStoredLayout::StaticClassInfo);
  EXPECT_EQ(GetClass("Tests.Storage.TStoredControl"), &TStoredControl::StaticClassInfo);
  EXPECT_EQ(GetClass("Tests.Storage.TStoredLayout"), &TStoredLayout::StaticClassInfo);
}

TEST_F(TovClassStorageTest, AnotherClassUnderATakenNameRaisesAfterTheOnesBeforeIt) {
  // A different class record under an already taken unit and name.
  static constexpr TClassInfo impostor{"Tests.Storage", "TStoredLayout", nullptr, nullptr, {}};
  TovClassStorage::RegisterClass(TStoredLayout::StaticClassInfo);
  const TClassInfo* const classes[] = {&TStoredControl::StaticClassInfo, &impostor};
  try {
    // TStoredControl comes before the impostor in the list, so it is registered before the error
    // is raised.
    TovClassStorage::RegisterClasses(classes);
    FAIL() << "nothing raised";
  } catch (const EFilerError& e) {
    EXPECT_EQ(e.Message(), "A class named Tests.Storage.TStoredLayout already exists");
  }
  // The name clash leaves the earlier registrations in place, the original TStoredLayout included.
  EXPECT_EQ(GetClass("Tests.Storage.TStoredControl"), &TStoredControl::StaticClassInfo);
  EXPECT_EQ(GetClass("Tests.Storage.TStoredLayout"), &TStoredLayout::StaticClassInfo);
}

}  // namespace
}  // namespace ovr
