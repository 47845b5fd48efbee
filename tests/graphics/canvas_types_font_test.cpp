// Fonts: defaults and which parameters still hold them, the size clamp,
// resets of a group, copies, the exact text form, and the unit's start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "foundation/class_info.h"
#include "graphics/canvas_types.h"
#include "graphics/graphics_units.h"
#include "tests/support/reports.h"

namespace ovr {
namespace {

using test::MessageOf;
using test::TReportCounter;
using P = TovFont::TovFontParameter;
using TDefaults = TovFont::TovDefaultParams;

class TovFontTest : public ::testing::Test {
 protected:
  TReportCounter FCounter;
  Owned<TovFont> FFont = Make<TovFont>(nullptr, FCounter.Event());
};

TEST_F(TovFontTest, StartsWithEveryParameterAtItsDefault) {
  EXPECT_EQ(FFont->Family(), "Roboto Medium");
  EXPECT_EQ(FFont->Size(), 14.0f);
  EXPECT_TRUE(FFont->Style().IsEmpty());
  // Default is the set of parameters that still hold their default values, and only what lies
  // outside it is written out.
  EXPECT_EQ(FFont->Default(), (TDefaults{P::Family, P::Size, P::Style}));
  EXPECT_TRUE(FFont->AreDefaultValues());
  EXPECT_FALSE(FFont->IsFamilyStored() || FFont->IsSizeStored() || FFont->IsStyleStored() ||
               FFont->IsDefaultStored());
  EXPECT_EQ(FFont->ToString(),
            "{Family=Roboto Medium, Size=14.00, Style=[], Defaults=[Family Size Style]}");
}

TEST_F(TovFontTest, SizesAreClampedBeforeTheyAreCompared) {
  // Sizes are clamped to the range 1 to 512: 0 and -5 become 1, 1000 and 512.5 become 512, and
  // 13.5 passes through unchanged.
  const std::pair<float, float> cases[] = {{0, 1},        {-5, 1},        {1000, 512},
                                           {512.5f, 512}, {13.5f, 13.5f}, {1, 1}};
  for (const auto& [given, stored] : cases) {
    Owned<TovFont> font = Make<TovFont>();
    font->SetSize(given);
    EXPECT_EQ(font->Size(), stored) << given;
    // None of the stored sizes is 14, so each one takes Size out of Default and makes it stored.
    EXPECT_FALSE(font->Default().Contains(P::Size)) << given;
    EXPECT_TRUE(font->IsSizeStored()) << given;
  }
  FFont->SetSize(14);
  EXPECT_EQ(FCounter.Take(), 0);
  // Two real changes, and the return to 14 puts Size back into Default.
  FFont->SetSize(20);
  FFont->SetSize(14);
  EXPECT_EQ(FCounter.Take(), 2);
  EXPECT_TRUE(FFont->Default().Contains(P::Size));
  // Beyond the top clamps to the size already there: no change.
  FFont->SetSize(512);
  FCounter.Take();
  // 1e30 is clamped to 512 before it is compared, and 512 is already there.
  FFont->SetSize(1e30f);
  EXPECT_EQ(FCounter.Take(), 0);
  // A NaN is a change every time.
  for (int i = 0; i < 2; ++i) {
    FFont->SetSize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(FCounter.Take(), 1);
  }
  EXPECT_TRUE(std::isnan(FFont->Size()));
}

TEST_F(TovFontTest, FamilyAndStyleCountAsDefaultOnlyWhenExactlyTheDefault) {
  // The family comparison is case-sensitive, so a change of case alone leaves Default.
  FFont->SetFamily("roboto medium");
  EXPECT_FALSE(FFont->Default().Contains(P::Family));
  EXPECT_EQ(FCounter.Take(), 1);
  FFont->SetFamily("Roboto Medium");
  EXPECT_TRUE(FFont->Default().Contains(P::Family));
  FFont->SetFamily("Roboto Medium");
  // The count is 1 because only the return to the exact default name reported; the repeat at 474
  // did not.
  EXPECT_EQ(FCounter.Take(), 1);

  FFont->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
  EXPECT_FALSE(FFont->Default().Contains(P::Style));
  EXPECT_EQ(FFont->ToString(),
            "{Family=Roboto Medium, Size=14.00, Style=[Bold Italic ], Defaults=[Family Size ]}");
  FFont->SetStyle({TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
  EXPECT_EQ(FFont->ToString(),
            "{Family=Roboto Medium, Size=14.00, Style=[Underline StrikeOut ], "
            "Defaults=[Family Size ]}");
  FFont->SetStyle({});
  EXPECT_TRUE(FFont->AreDefaultValues());
  // The two style sets and the return to the empty set reported once each.
  EXPECT_EQ(FCounter.Take(), 3);
}

TEST_F(TovFontTest, ADefaultSetResetsOnlyTheParametersInIt) {
  FFont->SetFamily("Arial");
  FFont->SetSize(20);
  FFont->SetStyle({TFontStyle::fsBold});
  FCounter.Take();
  // Only Size is reset, to 14; Arial and Bold stay, and Default becomes exactly {Size}.
  FFont->SetDefault({P::Size});
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FFont->ToString(), "{Family=Arial, Size=14.00, Style=[Bold ], Defaults=[Size ]}");
  // A Default that differs from the full set is written out, together with the family that left
  // it.
  EXPECT_TRUE(FFont->IsDefaultStored());
  EXPECT_TRUE(FFont->IsFamilyStored());
  FFont->SetDefault({P::Size});
  EXPECT_EQ(FCounter.Take(), 0);
  // AllDefaults resets all three parameters in a single report.
  FFont->SetDefault(TovFont::AllDefaults);
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FFont->ToString(),
            "{Family=Roboto Medium, Size=14.00, Style=[], Defaults=[Family Size Style]}");
}

TEST_F(TovFontTest, CopiesIntoAFontAsOneReport) {
  Owned<TovFont> source = Make<TovFont>();
  source->SetFamily("Arial");
  source->SetSize(9);
  source->SetStyle({TFontStyle::fsItalic});
  FFont->Assign(source.get());
  EXPECT_EQ(FCounter.Take(), 1);
  EXPECT_EQ(FFont->ToString(), source->ToString());
  FFont->Assign(source.get());
  EXPECT_EQ(FCounter.Take(), 0);

  Owned<TovBrush> brush = Make<TovBrush>();
  EXPECT_EQ(MessageOf<EConvertError>([&] { brush->Assign(FFont.get()); }),
            "Cannot assign a TovFont to a TovBrush");
}

TEST_F(TovFontTest, PublishesItsParametersAndTheirDefaults) {
  const TClassInfo& info = *FFont->ClassInfo();
  EXPECT_EQ(info.QualifiedName(), "OVR.Canvas.Types.TovFont");
  EXPECT_EQ(FindProperty(info, "Size")->Kind, TPropertyKind::Single);
  EXPECT_EQ(FindProperty(info, "Family")->Kind, TPropertyKind::String);
  EXPECT_EQ(FindProperty(info, "Style")->Kind, TPropertyKind::Set);
  EXPECT_STREQ(FindProperty(info, "Style")->EnumInfo->NameOf(3), "fsStrikeOut");
  const TPropInfo& defaults = *FindProperty(info, "Default");
  EXPECT_EQ(defaults.Kind, TPropertyKind::Set);
  EXPECT_EQ(defaults.Default, 7);
  SetPropertyValue(*FFont, defaults, int32_t{0b010});
  EXPECT_EQ(FFont->Default(), (TDefaults{P::Size}));
  // Family still holds its default name, but it is outside Default now, so it is stored; being
  // stored follows membership in Default, not the value.
  EXPECT_TRUE(IsStoredProperty(*FFont, *FindProperty(info, "Family")));
  EXPECT_FALSE(IsStoredProperty(*FFont, *FindProperty(info, "Size")));
}

TEST(CanvasTypesUnit, RegistersFontsThenBrushesForStyles) {
  const TClassInfo* font = nullptr;
  {
    // The scope registers the graphics classes and style classes for its lifetime only; afterwards
    // lookup by name gives null, while the static class info the pointer refers to remains.
    TUnitsScope units(GraphicsUnits());
    TovAssetStyleManager& manager = TovAssetStyleManager::Instance();
    ASSERT_EQ(manager.StyleClassCount(), 2);
    EXPECT_EQ(&manager.GetStyleClass(0), &TovFont::StaticClassInfo);
    EXPECT_EQ(&manager.GetStyleClass(1), &TovBrush::StaticClassInfo);
    font = GetClass("OVR.Canvas.Types.TovFont");
    EXPECT_EQ(GetClass("OVR.Canvas.Types.TovStrokeBrush"), &TovStrokeBrush::StaticClassInfo);
  }
  EXPECT_EQ(font, &TovFont::StaticClassInfo);
  EXPECT_EQ(GetClass("OVR.Canvas.Types.TovFont"), nullptr);
}

}  // namespace
}  // namespace ovr
