/*
 * Tests the colour and paint readers. TryReadColor turns CSS-style colour texts into hash texts.
 * ResolveColorName maps only known names. ReadStopColor gives a packed colour, with black for what
 * it cannot read. ReadPaint sorts a paint text into a typed value and a result kind. Outputs are
 * seeded with marker values, so a test can see whether a read overwrote them.
 */
#include "vectorimage/svg_color_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

TEST(ColorText, ReadsColoursAsTextsVectorDrawableReads) {
  // Alpha moves to the front: "#f00a" gives "#AAFF0000". Channels clamp: "rgba(300,-5,0.5,2)"
  // gives FF alpha, FF red and 00 elsewhere. NaN and -INF read as 00 and INF as FF. 50% gives 80.
  const std::pair<const char*, const char*> cases[] = {
      {"red", "#FFFF0000"},
      {" Red ", "#FFFF0000"},
      {"#f00", "#f00"},
      {"#12AB34", "#12AB34"},
      {"#f00a", "#AAFF0000"},
      {"#11223344", "#44112233"},
      {"rgb(255, 0, 0)", "#FFFF0000"},
      {"RGB(100%,50%,0%)", "#FFFF8000"},
      {"rgba(0 0 255 / 25%)", "#400000FF"},
      {"rgba(300,-5,0.5,2)", "#FFFF0000"},
      {"rgb(NaN,INF,-INF)", "#FF00FF00"},
      {"rgb(0 50% 0)", "#FF008000"},
      {"currentColor", "#FF000000"},
      {"transparent", "#00000000"},
  };
  for (const auto& [text, expected] : cases) {
    std::string color;
    EXPECT_TRUE(TryReadColor(text, color)) << text;
    EXPECT_EQ(color, expected) << text;
  }
  // Refused texts include rgb() mixing plain numbers with percentages, a missing parenthesis, and
  // keywords such as "none" and "inherit".
  for (const char* text :
       {"#ggg", "#12345", "", "#", "rgb(1,2)", "rgb(1,2,3", "hsl(0,0%,0%)", "misspelt", "inherit",
        "none", "url(#g)", "rgba(0, 50%, 0, 0.5)", "rgb(100%,0,0)"}) {
    std::string color = "kept";
    EXPECT_FALSE(TryReadColor(text, color)) << text;
  }
}

TEST(ColorText, ResolveColorNameLeavesHashTextsAndUnknownNames) {
  EXPECT_EQ(ResolveColorName("red"), "#FFFF0000");
  // "#AARRGGBB" read again as "#RRGGBBAA" would turn around.
  EXPECT_EQ(ResolveColorName("#80FF0000"), "#80FF0000");
  // A name that is not a keyword comes back unchanged.
  EXPECT_EQ(ResolveColorName("bleu"), "bleu");
}

// The second argument stands for currentColor. Unknown names, empty text and "none" give opaque
// black.
TEST(ColorText, StopColoursAreColoursWithBlackForTheUnknown) {
  const std::pair<const char*, TAlphaColor> cases[] = {
      {"#ff0000", 0xFFFF0000},      {"#f008", 0x88FF0000}, {"red", 0xFFFF0000},
      {"currentColor", 0xFF00FF00}, {"bleu", 0xFF000000},  {"", 0xFF000000},
      {"none", 0xFF000000},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ReadStopColor(text, "#FF00FF00"), expected) << text;
  // A hash text with non-hex digits raises rather than falling back to black.
  EXPECT_THROW(ReadStopColor("#xyz", "#FF000000"), EConvertError);
}

TEST(ColorText, ReadsPaintsAsTypedValues) {
  using TKind = TsvgPaint::TKind;
  struct TCase {
    const char* text;
    TsvgPaintRead read;
    TsvgPaint paint;
  };
  // Fields are kind, colour text, reference id and fallback kind. A fallback colour keeps its hash
  // text as written, but a name is resolved. An unknown fallback name gives ReadWithoutFallback.
  const TCase cases[] = {
      {"none", TsvgPaintRead::Read, {}},
      {" red ", TsvgPaintRead::Read, {TKind::Color, "#FFFF0000", "", {}}},
      {"CURRENTCOLOR", TsvgPaintRead::Read, {TKind::CurrentColor, "", "", {}}},
      {"url(#g)", TsvgPaintRead::Read, {TKind::Reference, "", "g", {}}},
      {"url( '#g h' )", TsvgPaintRead::Read, {TKind::Reference, "", "g h", {}}},
      {"url(g", TsvgPaintRead::Read, {TKind::Reference, "", "g", {}}},
      {"url(#g) #0f0", TsvgPaintRead::Read, {TKind::Reference, "#0f0", "g", TKind::Color}},
      {"url(#g) none", TsvgPaintRead::Read, {TKind::Reference, "", "g", TKind::None}},
      {"url(#g) currentColor",
       TsvgPaintRead::Read,
       {TKind::Reference, "", "g", TKind::CurrentColor}},
      {"url(#g) green icc-color(acme, 0.1)",
       TsvgPaintRead::Read,
       {TKind::Reference, "#FF008000", "g", TKind::Color}},
      {"url(#g) bleu", TsvgPaintRead::ReadWithoutFallback, {TKind::Reference, "", "g", {}}},
  };
  for (const TCase& c : cases) {
    // The "kept" seeds show that a successful read overwrites both texts, even for "none".
    TsvgPaint paint{TKind::Color, "kept", "kept", {}};
    EXPECT_EQ(ReadPaint(c.text, paint), c.read) << c.text;
    EXPECT_EQ(paint, c.paint) << c.text;
  }
  for (const char* text : {"inherit", " Inherit"}) {
    TsvgPaint paint;
    EXPECT_EQ(ReadPaint(text, paint), TsvgPaintRead::Inherit) << text;
  }
  // An empty or unreadable reference, an unknown name or empty text is Invalid, and the colour
  // text is left as it was.
  for (const char* text : {"url(", "url(#)", "url('')", "bleu", "", "#12345"}) {
    TsvgPaint paint{TKind::Color, "kept", "", {}};
    EXPECT_EQ(ReadPaint(text, paint), TsvgPaintRead::Invalid) << text;
    EXPECT_EQ(paint.Color, "kept") << text;
  }
}

}  // namespace
}  // namespace ovr
