// Control geometry types: the aspect ratio texts, saved sizes, stored rules,
// copies with one report, and the margins mirrored by the layout direction.
#include "ui/controls_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_layout_direction.h"

namespace ovr {
namespace {

using fakes::TFakeLayoutDirectionService;
using fakes::TRegisteredService;

// Counts the change reports of the objects it is attached to.
class TChanges {
 public:
  // Binds Count as the object's change handler through this pointer, so the counter must outlive
  // every report the object makes.
  void Attach(TovPersistent& object) {
    object.SetOnChange(TNotifyEvent::Bind<&TChanges::Count>(this));
  }
  int Reports = 0;

 private:
  void Count(TObject*) { ++Reports; }
};

// Asks the property information whether the named property would be written when the object is
// stored.
bool IsStored(const TPersistent& object, const char* name) {
  return IsStoredProperty(object, GetPropInfo(object, name));
}

// Returns the message of an E thrown by action, or "(nothing raised)", so a missing exception
// fails the string comparison. An exception of any other type passes through.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TEST(TovSize, AspectRatioTexts) {
  const struct {
    const char* text;
    bool valid;
    float ratio;  // the cached ratio afterwards
  } cases[] = {
      {"16:9", true, 16.0f / 9.0f},
      {"3:-4", true, -0.75f},
      {"-3:4", true, -0.75f},
      {"1:1", true, 1.0f},
      {"0:5", true, 0.0f},
      {"2147483647:1", true, 2147483647.0f},
      {"16:0", false, 4.0f / 3.0f},
      {"a:b", false, 4.0f / 3.0f},
      {"16", false, 4.0f / 3.0f},
      {"1:", false, 4.0f / 3.0f},
      {":5", false, 4.0f / 3.0f},
      {"", false, 4.0f / 3.0f},
      {"1:2:3", false, 4.0f / 3.0f},
      {" 4:3", false, 4.0f / 3.0f},
      {"4 :3", false, 4.0f / 3.0f},
      {"1.5:2", false, 4.0f / 3.0f},
      {"2147483648:1", false, 4.0f / 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Owned<TovSize> size = Make<TovSize>();
    // Each case starts from a valid 4:3, so a rejected text shows up as one change. After a
    // rejection the text is empty and the cached ratio keeps 4/3.
    size->SetAspectRatio("4:3");
    TChanges changes;
    changes.Attach(*size);
    size->SetAspectRatio(c.text);
    // The text must be two integers that fit in 32 bits, joined by one colon with nothing else. A
    // zero denominator is refused, but a zero numerator and a minus sign on either side are
    // accepted: 3:-4 and -3:4 both give -0.75.
    EXPECT_EQ(size->HasAspectRation(), c.valid);
    EXPECT_EQ(size->AspectRatio(), c.valid ? c.text : "");
    EXPECT_EQ(size->AspectRationAsSingle(), c.ratio);
    // A rejected text clears the ratio, which is a change too.
    EXPECT_EQ(changes.Reports, 1);
    // Only an accepted ratio is stored.
    EXPECT_EQ(IsStored(*size, "AspectRatio"), c.valid);
  }
}

TEST(TovSize, SameRatioTextReportsNothingAndTheRatioIsNotCopied) {
  Owned<TovSize> size = Make<TovSize>();
  TChanges changes;
  changes.Attach(*size);
  // A fresh size has no ratio, so an empty text is no change; setting the same text twice reports
  // only once.
  size->SetAspectRatio("");
  EXPECT_EQ(changes.Reports, 0);
  size->SetAspectRatio("2:1");
  size->SetAspectRatio("2:1");
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_FALSE(size->AreDefaultValues());

  // A copy takes the pair only, as the pair's own copy does.
  Owned<TovSize> copy = Make<TovSize>();
  size->SetSizeF(3, 4);
  // Assign copies width and height only. The copy has no ratio, and its cached ratio keeps the
  // fresh value 0.
  copy->Assign(size.get());
  EXPECT_EQ(copy->ToSizeF(), (TSizeF{3, 4}));
  EXPECT_FALSE(copy->HasAspectRation());
  EXPECT_EQ(copy->AspectRationAsSingle(), 0.0f);
}

TEST(TovSize, RestoringTheSavedSizeReportsNothing) {
  Owned<TovSize> size = Make<TovSize>();
  size->SetSizeF(4, 6);
  size->SaveSize();
  TChanges changes;
  changes.Attach(*size);
  size->SetWidth(10);
  size->SetHeight(12);
  EXPECT_EQ(changes.Reports, 2);
  // The restores bring back 4 × 6 without any report, so the count stays at the two reports from
  // the setters.
  size->RestoreWidth();
  size->RestoreHeight();
  EXPECT_EQ(size->ToSizeF(), (TSizeF{4, 6}));
  EXPECT_EQ(changes.Reports, 2);

  size->SetWidth(7);
  // Storing saves only one dimension: first 7 × 6, then 7 × 9.
  size->StoreWidth();
  EXPECT_EQ(size->SavedSize(), (TSizeF{7, 6}));
  size->SetHeight(9);
  size->StoreHeight();
  EXPECT_EQ(size->SavedSize(), (TSizeF{7, 9}));
}

TEST(TovConstraints, OnlyNonZeroValuesAreStored) {
  Owned<TovConstraints> constraints = Make<TovConstraints>();
  EXPECT_TRUE(constraints->AreDefaultValues());
  for (const char* name : {"MinWidth", "MaxWidth", "MinHeight", "MaxHeight"})
    EXPECT_FALSE(IsStored(*constraints, name)) << name;

  TChanges changes;
  changes.Attach(*constraints);
  // The repeated call with the same value reports nothing, and only the non-zero MinWidth becomes
  // stored.
  constraints->SetMinWidth(5);
  constraints->SetMinWidth(5);
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_FALSE(constraints->AreDefaultValues());
  EXPECT_TRUE(IsStored(*constraints, "MinWidth"));
  for (const char* name : {"MaxWidth", "MinHeight", "MaxHeight"})
    EXPECT_FALSE(IsStored(*constraints, name)) << name;

  // Setting through the property information with a float acts like the setter. ToString prints
  // each value with two decimals.
  SetPropertyValue(*constraints, GetPropInfo(*constraints, "MaxHeight"), 2.5f);
  EXPECT_EQ(constraints->MaxHeight(), 2.5f);
  EXPECT_EQ(constraints->ToString(),
            "TovConstraints{MinWidth=5.00, MaxWidth=0.00, MinHeight=0.00, MaxHeight=2.50}");
}

TEST(TovMargins, StoredRulesRectAndText) {
  Owned<TovMargins> margins = Make<TovMargins>();
  EXPECT_TRUE(margins->AreDefaultValues());
  margins->SetLeft(1);
  margins->SetTop(2);
  margins->SetRight(3);
  margins->SetBottom(4);
  margins->SetStart(5);
  margins->SetEnd(6);
  // The rectangle takes Left, Top, Right and Bottom only; Start and End are left out.
  EXPECT_EQ(margins->ToRectF(), (TRectF{1, 2, 3, 4}));
  EXPECT_EQ(margins->ToString(),
            "{Left=1.00, Top=2.00, Right=3.00, Bottom=4.00, Start=5.00, End=6.00}");
  margins->SetTop(0);
  // A margin set back to zero is no longer stored.
  EXPECT_FALSE(IsStored(*margins, "Top"));
  EXPECT_TRUE(IsStored(*margins, "End"));
}

class TLayoutDirectionTest : public ::testing::Test {
 protected:
  Owned<TovMargins> FMargins = Make<TovMargins>();
  // Left 1 and Right 3 differ, so any swap between them can be seen.
  void SetUp() override {
    FMargins->SetLeft(1);
    FMargins->SetRight(3);
  }
};

TEST_F(TLayoutDirectionTest, WithoutAServiceLeftIsLeft) {
  // With no layout direction service, LeftRtl and RightRtl return Left and Right as they are.
  EXPECT_EQ(FMargins->LeftRtl(), 1);
  EXPECT_EQ(FMargins->RightRtl(), 3);
}

TEST_F(TLayoutDirectionTest, TheServiceIsAskedAtEveryRead) {
  TRegisteredService<TFakeLayoutDirectionService> service;
  service->Direction = TovLayoutDirection::RightToLeft;
  EXPECT_EQ(FMargins->LeftRtl(), 3);
  EXPECT_EQ(FMargins->RightRtl(), 1);
  service->Direction = TovLayoutDirection::LeftToRight;
  EXPECT_EQ(FMargins->LeftRtl(), 1);
  EXPECT_EQ(FMargins->RightRtl(), 3);
  // Nothing is cached: each of the four reads asks the service once, and right to left swaps 1 and
  // 3.
  EXPECT_EQ(service->Requests, 4);
  // The margins' rectangle is never mirrored.
  service->Direction = TovLayoutDirection::RightToLeft;
  // The rectangle keeps Left 1 and Right 3 even under right to left.
  EXPECT_EQ(FMargins->ToRectF(), (TRectF{1, 0, 3, 0}));
}

TEST_F(TLayoutDirectionTest, AnUnknownAnswerRaises) {
  TRegisteredService<TFakeLayoutDirectionService> service;
  // A value that is neither of the two directions must raise an assert error from both reads, with
  // exactly this message.
  service->Direction = static_cast<TovLayoutDirection>(2);
  EXPECT_EQ(MessageOf<EovAssertError>([&] { FMargins->LeftRtl(); }),
            "Неизвестное значение: type=\"TovLayoutDirection\"");
  EXPECT_EQ(MessageOf<EovAssertError>([&] { FMargins->RightRtl(); }),
            "Неизвестное значение: type=\"TovLayoutDirection\"");
}

TEST(TovControlAlignment, SettersReportRealChangesOnly) {
  Owned<TovControlAlignment> alignment = Make<TovControlAlignment>();
  EXPECT_TRUE(alignment->AreDefaultValues());
  TChanges changes;
  changes.Attach(*alignment);
  // Setting the values already held reports nothing.
  alignment->SetAlignSelf(TovAlignSelf::Default);
  alignment->SetDirection(TovControlLayoutDirection::Inherit);
  alignment->SetFlexGrow(0);
  EXPECT_EQ(changes.Reports, 0);

  alignment->SetAlignSelf(TovAlignSelf::Center);
  alignment->SetFlexGrow(1);
  alignment->SetFlexBasis(50);
  alignment->SetDirection(TovControlLayoutDirection::RightToLeft);
  // Four real changes give four reports. ToString prints the enums as integers: Center is 4 and
  // RightToLeft is 2.
  EXPECT_EQ(changes.Reports, 4);
  EXPECT_EQ(alignment->ToString(),
            "{FlexGrow=1.00, FlexShrink=0.00, FlexBasis=50.00, AlignSelf=4, Direction=2}");
  EXPECT_TRUE(IsStored(*alignment, "FlexGrow"));
  EXPECT_FALSE(IsStored(*alignment, "FlexShrink"));
  // The AlignSelf property's default is 0, and reading it returns the integer 4 set above.
  EXPECT_EQ(GetPropInfo(*alignment, "AlignSelf").Default, 0);
  EXPECT_EQ(std::get<int32_t>(GetPropertyValue(*alignment, GetPropInfo(*alignment, "AlignSelf"))),
            4);
  EXPECT_FALSE(alignment->AreDefaultValues());
}

TEST(TovRelativePosition, DefiningAnAnchorReportsOnce) {
  using V = TovRelativePosition::TovValueType;
  Owned<TovRelativePosition> position = Make<TovRelativePosition>();
  // A fresh position has Left and Top defined, so it is not at its defaults, and each axis counts
  // as fixed with one anchor.
  EXPECT_EQ(position->DefinedValues(), (TovRelativePosition::TovValueTypes{V::Left, V::Top}));
  EXPECT_FALSE(position->AreDefaultValues());
  EXPECT_TRUE(position->IsWidthFixed());
  EXPECT_TRUE(position->IsHeightFixed());

  TChanges changes;
  changes.Attach(*position);
  // Defining Right sets the value and the anchor with a single report, and the width is no longer
  // fixed.
  position->SetRightDefined(8);
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_EQ(position->Right(), 8);
  EXPECT_EQ(position->DefinedValues(),
            (TovRelativePosition::TovValueTypes{V::Left, V::Top, V::Right}));
  EXPECT_FALSE(position->IsWidthFixed());
  EXPECT_TRUE(position->IsHeightFixed());

  // Through the plain property the anchor stays undefined and unstored.
  position->SetBottom(5);
  EXPECT_EQ(changes.Reports, 2);
  EXPECT_FALSE(position->DefinedValues().Contains(V::Bottom));
  EXPECT_FALSE(IsStored(*position, "Bottom"));
  EXPECT_TRUE(IsStored(*position, "Right"));
  // An anchor is stored when defined, whatever its value.
  EXPECT_TRUE(IsStored(*position, "Left"));

  // The Defined setters return the object, so they can be chained. With all four anchors,
  // DefinedValues reads as 0b1111, one bit each.
  position->SetTopDefined(1).SetBottomDefined(2);
  EXPECT_FALSE(position->IsHeightFixed());
  EXPECT_EQ(std::get<int32_t>(GetPropertyValue(*position, GetPropInfo(*position, "DefinedValues"))),
            0b1111);
  EXPECT_TRUE(IsStored(*position, "DefinedValues"));
}

TEST(TovRelativePosition, NoAnchorsAndZerosAreTheDefaults) {
  Owned<TovRelativePosition> position = Make<TovRelativePosition>();
  EXPECT_FALSE(IsStored(*position, "DefinedValues"));
  // Clearing the anchors through the property information leaves zeros and no anchors, which is
  // the default state.
  SetPropertyValue(*position, GetPropInfo(*position, "DefinedValues"), int32_t{0});
  EXPECT_TRUE(position->DefinedValues().IsEmpty());
  EXPECT_TRUE(position->AreDefaultValues());
  // End alone is enough to leave the defaults.
  position->SetEnd(1);
  EXPECT_FALSE(position->AreDefaultValues());
  EXPECT_EQ(position->ToString(),
            "{Left=0.00, Top=0.00, Right=0.00, Bottom=0.00, Start=0.00, End=1.00}");
}

// Each settings object copies into one of its class through the setters,
// with one report, and refuses any other class.
template <class T>
void ExpectCopyReportsOnce(const std::function<void(T&)>& fill) {
  // Labels any failure with the class being tested.
  SCOPED_TRACE(T::StaticClassName);
  Owned<T> source = Make<T>();
  fill(*source);
  Owned<T> dest = Make<T>();
  TChanges changes;
  changes.Attach(*dest);
  dest->Assign(source.get());
  // Assign reports once for all fields together. Copying equal values again, or copying the object
  // onto itself, reports nothing.
  EXPECT_EQ(changes.Reports, 1);
  EXPECT_EQ(dest->ToString(), source->ToString());
  dest->Assign(source.get());
  EXPECT_EQ(changes.Reports, 1);
  dest->Assign(dest.get());
  EXPECT_EQ(changes.Reports, 1);

  Owned<TovSize> other = Make<TovSize>();
  // Any other class is refused with an EConvertError naming both classes.
  EXPECT_EQ(MessageOf<EConvertError>([&] { dest->Assign(other.get()); }),
            std::string("Cannot assign a TovSize to a ") + T::StaticClassName);
}

TEST(SettingsCopies, ReportOnceAndRefuseOtherClasses) {
  ExpectCopyReportsOnce<TovConstraints>([](TovConstraints& c) {
    c.SetMinWidth(1);
    c.SetMaxHeight(2);
  });
  ExpectCopyReportsOnce<TovMargins>([](TovMargins& m) {
    m.SetLeft(1);
    m.SetEnd(2);
  });
  ExpectCopyReportsOnce<TovControlAlignment>([](TovControlAlignment& a) {
    a.SetAlignSelf(TovAlignSelf::FlexEnd);
    a.SetFlexShrink(1);
    a.SetDirection(TovControlLayoutDirection::LeftToRight);
  });
  ExpectCopyReportsOnce<TovRelativePosition>(
      [](TovRelativePosition& p) { p.SetRightDefined(3).SetTop(4); });
  // The anchors travel with the values.
  Owned<TovRelativePosition> source = Make<TovRelativePosition>();
  // Only End is defined, so Assign must replace the fresh Left and Top anchors of dest.
  source->SetDefinedValues({TovRelativePosition::TovValueType::End});
  Owned<TovRelativePosition> dest = Make<TovRelativePosition>();
  dest->Assign(source.get());
  EXPECT_EQ(dest->DefinedValues(), source->DefinedValues());
}

}  // namespace
}  // namespace ovr
