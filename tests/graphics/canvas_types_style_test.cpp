// Style files applied to fonts and brushes as the unit's start-up registers
// them: golden values, and hostile files that must change nothing.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "assets/assets_color.h"
#include "assets/assets_style.h"
#include "graphics/canvas_types.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/reports.h"

namespace ovr {
namespace {

using test::TReportCounter;

// FCanvasTypes registers the canvas types unit for the life of each test, so the style class names
// used below are known to the styles.
class CanvasTypesStyleTest : public test::AssetsTest {
 protected:
  // Reads the text into a new style named "S". A file that is rejected leaves PropertiesCount at
  // zero.
  static Owned<TovAssetStyle> StyleOf(const std::string& text) {
    Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
    style->ReadStyleText(text);
    return style;
  }

  TUnitsScope FCanvasTypes{std::span(&CanvasTypesUnit, 1)};
};

TEST_F(CanvasTypesStyleTest, AFontStyleSetsItsValuesAndSkipsItsSets) {
  Owned<TovAssetStyle> style = StyleOf(R"({"className": "OVR.Canvas.Types.TovFont",
      "properties": {"Family": "Arial", "Size": 1000, "Style": "fsBold", "Default": "Size",
                     "StyleName": "Other", "size.x": 1}})");
  // Only Family and Size are kept, as the applied font shows; the sets Style and Default,
  // StyleName and the dotted key are skipped.
  EXPECT_EQ(style->PropertiesCount(), 2);
  TReportCounter counter;
  Owned<TovFont> font = Make<TovFont>(nullptr, counter.Event());
  style->Apply(font.get());
  // A Size of 1000 comes out as 512.00 on the font.
  EXPECT_EQ(font->ToString(), "{Family=Arial, Size=512.00, Style=[], Defaults=[Style]}");
  // Applying the whole style gives one report.
  EXPECT_EQ(counter.Reports, 1);

  // Names of classes are exact; a brush style leaves a font alone.
  EXPECT_EQ(StyleOf(R"({"className": "OVR.Canvas.Types.tovfont",
      "properties": {"Size": 20}})")
                ->PropertiesCount(),
            0);
  Owned<TovAssetStyle> brushStyle =
      StyleOf(R"({"className": "OVR.Canvas.Types.TovBrush", "properties": {"Kind": "None"}})");
  Owned<TovFont> other = Make<TovFont>();
  brushStyle->Apply(other.get());
  EXPECT_TRUE(other->AreDefaultValues());
}

TEST_F(CanvasTypesStyleTest, ABrushStyleReachesTheGradientAndEveryKindOfBrush) {
  Owned<TovAssetStyle> style = StyleOf(R"({"className": "OVR.Canvas.Types.TovBrush",
      "properties": {"Kind": "gradient", "Color": -16776961, "ColorName": "Accent",
                     "Gradient.Style": "Radial", "Gradient.StartPoint": [1, 2],
                     "Gradient.Points": [], "Gradient": {}, "Thickness": 3}})");
  // Kind, Color, ColorName and Gradient.Style are kept. The array, object and empty values are
  // dropped, and so is Thickness, which TovBrush does not have.
  ASSERT_EQ(style->PropertiesCount(), 4);
  auto check = [&](TovBrush& brush) {
    style->Apply(&brush);
    EXPECT_EQ(brush.Kind(), TovBrushKind::Gradient);
    // The negative value is read as its 32-bit pattern: -16776961 + 2^32 = 0xFF0000FF.
    EXPECT_EQ(brush.Color(), 0xFF0000FFu);
    EXPECT_EQ(brush.ColorName(), "Accent");
    EXPECT_EQ(brush.Gradient()->Style(), TovGradientStyle::Radial);
    EXPECT_EQ(brush.Gradient()->StartPoint(), (TPointF{0, 0}));
  };
  Owned<TovBrush> brush = Make<TovBrush>();
  check(*brush);
  Owned<TovStrokeBrush> stroke = Make<TovStrokeBrush>();
  // The same brush style applies to a stroke brush in the same way.
  check(*stroke);
  EXPECT_EQ(stroke->Thickness(), 1.0f);  // not a property of the style's class

  Owned<TovAssetStyle> strokeStyle = StyleOf(R"({"className": "OVR.Canvas.Types.TovStrokeBrush",
      "properties": {"Thickness": 2.5, "Dash": "DASHDOT", "Join": "Round", "Cap": "Square",
                     "Kind": "Solid"}})");
  strokeStyle->Apply(stroke.get());
  EXPECT_EQ(stroke->Thickness(), 2.5f);
  // "DASHDOT" gives the dash array {3, 1, 1, 1}.
  EXPECT_EQ(stroke->DashArray(), (std::vector<float>{3, 1, 1, 1}));
  EXPECT_EQ(stroke->Join(), TovStrokeJoin::Round);
  EXPECT_EQ(stroke->Cap(), TovStrokeCap::Flat);
  EXPECT_EQ(stroke->Kind(), TovBrushKind::Solid);
  // A stroke style leaves a plain brush alone.
  strokeStyle->Apply(brush.get());
  EXPECT_EQ(brush->Kind(), TovBrushKind::Gradient);
}

TEST_F(CanvasTypesStyleTest, HostileBrushStylesChangeNothing) {
  // Each file here must keep no properties and must leave a new stroke brush at its default
  // values.
  std::vector<std::string> files;
  // Pairs of a stroke brush's style, one file each: JSON keeps one value per key.
  for (const char* pair :
       {R"("Thickness": 1e39)", R"("Thickness": "2")", R"("Dash": "Dashed")", R"("Dash": 3)",
        R"("Join": true)", R"("Color": 4286611584)", R"("Color": 1.5)", R"("Color": "red")",
        R"("ColorName": 7)", R"("Kind": "")", R"("Gradient.Style.Linear": "x")",
        R"("Gradient.Points.Count": 1)", R"("Color.Alpha": 1)", R"("Gradient.Offset": 1)",
        R"("Gradient": null)"})
    files.push_back(std::string(R"({"className": "OVR.Canvas.Types.TovStrokeBrush", )") +
                    R"("properties": {)" + pair + "}}");
  // These files name the wrong class, only a namespace, or no class, or they break off mid-object.
  for (const char* file : {
           R"({"className": "OVR.Canvas.Types.TovGradientPoint", "properties": {"Offset": 1}})",
           R"({"className": "OVR.Canvas.Types", "properties": {"Kind": "None"}})",
           R"({"className": "", "properties": {"Kind": "None"}})",
           R"({"className": "OVR.Canvas.Types.TovStrokeBrush", "properties": {"Kind": "None")",
       })
    files.push_back(file);
  for (const std::string& file : files) {
    Owned<TovAssetStyle> style = StyleOf(file);
    EXPECT_EQ(style->PropertiesCount(), 0) << file;
    Owned<TovStrokeBrush> stroke = Make<TovStrokeBrush>(nullptr, 0, TNotifyEvent());
    style->Apply(stroke.get());
    EXPECT_TRUE(stroke->AreDefaultValues()) << file;
  }
}

TEST_F(CanvasTypesStyleTest, AFontFollowsTheStyleItsNameResolves) {
  Files().Packaged["styles/title.json"] = R"({"className": "OVR.Canvas.Types.TovFont",
      "properties": {"Size": 22, "Family": "Georgia"}})";
  // The asset's URI points at the packaged file, and the asset is added to the current manager
  // under the name the font will use.
  Owned<TovAssetStyle> title = Make<TovAssetStyle>("Theme\\Title");
  title->SetUri("styles/title.json");
  TovAssetsManager::GetCurrent()->Add(std::move(title));

  TReportCounter counter;
  Owned<TovFont> font = Make<TovFont>(nullptr, counter.Event());
  // Setting the name resolves the style and applies it: Georgia at 22, with exactly one report.
  font->SetStyleName("Theme\\Title");
  EXPECT_EQ(font->ToString(), "{Family=Georgia, Size=22.00, Style=[], Defaults=[Style]}");
  EXPECT_EQ(counter.Take(), 1);

  // Without the style the font keeps its values and still reports.
  TovAssetsManager::GetCurrent()->Remove(TovAssetName("Theme\\Title"));
  // Removing the style reports to the font, yet the font keeps the size it had taken from the
  // style.
  EXPECT_GT(counter.Take(), 0);
  EXPECT_EQ(font->Size(), 22.0f);
}

}  // namespace
}  // namespace ovr
