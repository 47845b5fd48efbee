// Painting parameters, colours, CSS classes, the fill rule and the root's paint.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;
using testing::ReadBodyFailure;

struct TPaintCase {
  const char* body;
  const char* commands;
};

void ExpectCommands(const TPaintCase* begin, const TPaintCase* end) {
  for (const TPaintCase* c = begin; c != end; ++c) {
    const auto outcome = ReadBody(c->body);
    EXPECT_EQ(outcome.Commands, c->commands) << c->body;
    EXPECT_TRUE(outcome.Logs.empty()) << c->body << "\n" << outcome.Logs.front();
  }
}

TEST(ReaderPaint, TheStyleOverridesTheAttributesAndBothGiveEveryProperty) {
  const TPaintCase cases[] = {
      {"<path d='M0 0' fill='red'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='none'/>", "{ B:fill=#00000000 P:M0 0 }"},
      {"<path d='M0 0' fill='#12AB34'/>", "{ B:fill=#12AB34 P:M0 0 }"},
      {"<path d='M0 0' style='fill:red;opacity:0.5'/>",
       "{ B:fill=#FFFF0000,fo=0.5,so=0.5 P:M0 0 }"},
      // Blanks around names and values, and paint that editors put in style.
      {"<path d='M0 0' style=' fill: red ; stroke :blue; fill-opacity: .25; stroke-opacity:1e-1'/>",
       "{ B:fill=#FFFF0000,fo=0.25,stroke=#FF0000FF,so=0.1 P:M0 0 }"},
      {"<path d='M0 0' style='stroke-width:2' stroke-width='3'/>", "{ B:sw=2 P:M0 0 }"},
      {"<path d='M0 0' style='fill:red' fill='blue'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      // The last valid declaration of a block wins.
      {"<path d='M0 0' style='fill:red;fill:blue'/>", "{ B:fill=#FF0000FF P:M0 0 }"},
      {"<path d='M0 0' style='fill:red !important'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' style='fill:red !important;fill:blue'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      // The element's opacity multiplies into its fill and stroke opacity.
      {"<path d='M0 0' opacity='0.5' fill-opacity='0.25'/>", "{ B:fo=0.125,so=0.5 P:M0 0 }"},
      {"<path d='M0 0' fill-opacity=' 1E0 ' stroke-opacity='-0'/>", "{ B:fo=1,so=0 P:M0 0 }"},
      // Opacities are clamped into 0..1, beyond the single range and infinities too.
      {"<path d='M0 0' fill-opacity='1e39'/>", "{ B:fo=1 P:M0 0 }"},
      {"<path d='M0 0' fill-opacity='-INF' stroke-opacity='2'/>", "{ B:fo=0,so=1 P:M0 0 }"},
      {"<path d='M0 0' opacity='inf'/>", "{ B:fo=1,so=1 P:M0 0 }"},
      {"<style>.a{opacity:-3;fill-opacity:7}</style><path d='M0 0' class='a'/>",
       "{ B:fo=0,so=0 P:M0 0 }"},
      {"<path d='M0 0' stroke='#000' stroke-width='.5px'/>", "{ B:stroke=#000,sw=0.5 P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderPaint, WritesEveryColourAsATextThatVectorDrawableReads) {
  const TPaintCase cases[] = {
      {"<path d='M0 0' fill='currentColor'/>", "{ B:fill=#FF000000 P:M0 0 }"},
      {"<path d='M0 0' fill='CURRENTCOLOR'/>", "{ B:fill=#FF000000 P:M0 0 }"},
      {"<path d='M0 0' fill='transparent'/>", "{ B:fill=#00000000 P:M0 0 }"},
      {"<path d='M0 0' fill='Red'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='#f00'/>", "{ B:fill=#f00 P:M0 0 }"},
      {"<path d='M0 0' fill='#f00a'/>", "{ B:fill=#AAFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='#11223344'/>", "{ B:fill=#44112233 P:M0 0 }"},
      {"<path d='M0 0' fill='rgb(255, 0, 0)'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='RGB(100%,50%,0%)'/>", "{ B:fill=#FFFF8000 P:M0 0 }"},
      {"<path d='M0 0' fill='rgba(0,0,255,0.5)'/>", "{ B:fill=#800000FF P:M0 0 }"},
      {"<path d='M0 0' fill='rgba(0 0 255 / 25%)'/>", "{ B:fill=#400000FF P:M0 0 }"},
      {"<path d='M0 0' fill='rgba(300,-5,0.5,2)'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      // inherit sets nothing: the group's paint stays in force.
      {"<g fill='red'><path d='M0 0' fill='inherit'/></g>", "{ B:fill=#FFFF0000 { P:M0 0 } }"},
      {"<path d='M0 0' style='fill:red' fill='inherit'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderPaint, CurrentColorIsTheInheritedColourProperty) {
  const TPaintCase cases[] = {
      {"<g color='red'><path d='M0 0' fill='currentColor'/></g>",
       "{ { B:fill=#FFFF0000 P:M0 0 } }"},
      {"<g style='color:#00f'><g><path d='M0 0' stroke='currentColor'/></g></g>",
       "{ { { B:stroke=#00f P:M0 0 } } }"},
      // The element's own colour, also when its group gives currentColor.
      {"<g fill='currentColor' color='red'><path d='M0 0' color='blue'/></g>",
       "{ B:fill=#FFFF0000 { B:fill=#FF0000FF P:M0 0 } }"},
      {"<path d='M0 0' style='fill:currentColor;color:rgb(0,128,0)'/>",
       "{ B:fill=#FF008000 P:M0 0 }"},
      // inherit and currentColor in the colour itself take the enclosing one.
      {"<g color='red'><path d='M0 0' fill='currentColor' color='inherit'/>"
       "<path d='M0 0' stroke='currentColor' color='currentColor'/></g>",
       "{ { B:fill=#FFFF0000 P:M0 0 } { B:stroke=#FFFF0000 P:M0 0 } }"},
      // A group's colour ends with the group.
      {"<g color='red'/><path d='M0 0' fill='currentColor'/>", "{ } { B:fill=#FF000000 P:M0 0 }"},
      // Classes give the colour and currentColor paints.
      {"<style>.a{color:red}.b{fill:currentColor}</style>"
       "<path d='M0 0' class='a' fill='currentColor'/>"
       "<g color='blue'><path d='M0 0' class='b'/></g>",
       "{ B:fill=#FFFF0000 P:M0 0 } { { B:fill=#FF0000FF P:M0 0 } }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
  // The root's colour.
  EXPECT_EQ(ReadBody("<path d='M0 0' fill='currentColor'/>", "color='red'").Commands,
            "{ B:fill=#FFFF0000 P:M0 0 }");
  // A colour that is no colour warns and leaves the inherited one.
  const auto outcome =
      ReadBody("<g color='red'><path d='M0 0' fill='currentColor' color='x'/></g>");
  EXPECT_EQ(outcome.Commands, "{ { B:fill=#FFFF0000 P:M0 0 } }");
  EXPECT_EQ(outcome.Logs, std::vector<std::string>{
                              "- " + Format(SCannotParseAttributeValue, "path", "color", "x")});
}

TEST(ReaderPaint, WarnsAboutPaintThatIsNoColourAndLeavesItUnset) {
  struct TCase {
    const char* body;
    const char* commands;
    const char* attribute;
    const char* value;
  };
  const TCase cases[] = {
      {"<path d='M0 0' fill='#ggg'/>", "{ P:M0 0 }", "fill", "#ggg"},
      {"<path d='M0 0' fill='#12345'/>", "{ P:M0 0 }", "fill", "#12345"},
      {"<path d='M0 0' stroke='hsl(0,0%,0%)'/>", "{ P:M0 0 }", "stroke", "hsl(0,0%,0%)"},
      {"<path d='M0 0' fill='rgb(1,2)'/>", "{ P:M0 0 }", "fill", "rgb(1,2)"},
      {"<path d='M0 0' fill='misspelt'/>", "{ P:M0 0 }", "fill", "misspelt"},
      {"<path d='M0 0' fill='url('/>", "{ P:M0 0 }", "fill", "url("},
      {"<path d='M0 0' fill='url(#)'/>", "{ P:M0 0 }", "fill", "url(#)"},
      {"<path d='M0 0' fill=''/>", "{ P:M0 0 }", "fill", ""},
      // An attribute that is no colour leaves what the style gave.
      {"<path d='M0 0' style='fill:blue' fill='bleu'/>", "{ B:fill=#FF0000FF P:M0 0 }", "fill",
       "bleu"},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    EXPECT_EQ(outcome.Logs, std::vector<std::string>{"- " + Format(SCannotParseAttributeValue,
                                                                   "path", c.attribute, c.value)})
        << c.body;
  }
}

TEST(ReaderPaint, DropsNaNOpacitiesAndUnusableStrokeWidthsWithAWarning) {
  struct TCase {
    const char* body;
    const char* commands;
    const char* attribute;
    const char* value;
  };
  const TCase cases[] = {
      {"<path d='M0 0' fill-opacity='NaN'/>", "{ P:M0 0 }", "fill-opacity", "NaN"},
      {"<path d='M0 0' style='stroke-opacity:nan' stroke-opacity='0.5'/>", "{ B:so=0.5 P:M0 0 }",
       "stroke-opacity", "nan"},
      {"<path d='M0 0' opacity='NaN' fill='red'/>", "{ B:fill=#FFFF0000 P:M0 0 }", "opacity",
       "NaN"},
      {"<path d='M0 0' stroke-width='INF'/>", "{ P:M0 0 }", "stroke-width", "INF"},
      // Renderers draw no stroke for a negative width.
      {"<path d='M0 0' stroke-width='-1'/>", "{ B:sw=0 P:M0 0 }", "stroke-width", "-1"},
      {"<path d='M0 0' style='stroke-width:2' stroke-width='NaN'/>", "{ B:sw=2 P:M0 0 }",
       "stroke-width", "NaN"},
      {"<style>.a{stroke-width:-INF;fill-opacity:NaN}</style><path d='M0 0' class='a'/>",
       "{ P:M0 0 }", "stroke-width", "-INF"},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    ASSERT_FALSE(outcome.Logs.empty()) << c.body;
    EXPECT_EQ(outcome.Logs.front(),
              "- " + Format(SCannotParseAttributeValue, c.body[1] == 's' ? "style" : "path",
                            c.attribute, c.value))
        << c.body;
  }
}

TEST(ReaderPaint, OpacityAttributesThatAreNoNumbersEndTheLoad) {
  const std::pair<const char*, const char*> cases[] = {
      {"<path d='M0 0' fill-opacity='abc'/>",
       "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
       "(Double)"},
      {"<path d='M0 0' stroke-opacity='0,5'/>",
       "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
       "(Double)"},
      {"<path d='M0 0' stroke-opacity='5%%'/>",
       "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
       "(Double)"},
      {"<path d='M0 0' fill-opacity='1e400'/>",
       "EVariantOverflowError: Overflow while converting variant of type (UnicodeString) into type "
       "(Double)"},
      {"<path d='M0 0' stroke-opacity='1e400%'/>",
       "EVariantOverflowError: Overflow while converting variant of type (UnicodeString) into type "
       "(Double)"},
      {"<g id='a'/><use xlink:href='#a' fill-opacity=''/>",
       "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type "
       "(Double)"},
  };
  for (const auto& [body, failure] : cases) EXPECT_EQ(ReadBodyFailure(body), failure) << body;
  // An element that is never drawn is looked into for sheets and gradients
  // (and the colour of their stops) only: its opacities end nothing. Its
  // name is warned of as unknown.
  const TPaintCase undrawn[] = {
      {"<clipPath fill-opacity='abc'><linearGradient id='g'><stop stop-color='currentColor'/>"
       "</linearGradient></clipPath><path d='M0 0' fill='url(#g)'/>",
       "{ B:fill=#FF000000 P:M0 0 }"},
      {"<symbol stroke-opacity='1e400'><style>.a{fill:red}</style></symbol>"
       "<path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
  };
  for (const TPaintCase& c : undrawn) EXPECT_EQ(ReadBody(c.body).Commands, c.commands) << c.body;
}

TEST(ReaderPaint, ReadsAnOpacityPercentageAsItsFraction) {
  const TPaintCase cases[] = {
      {"<path d='M0 0' fill-opacity='50%'/>", "{ B:fo=0.5 P:M0 0 }"},
      {"<path d='M0 0' stroke-opacity=' 25% '/>", "{ B:so=0.25 P:M0 0 }"},
      {"<path d='M0 0' opacity='50%'/>", "{ B:fo=0.5,so=0.5 P:M0 0 }"},
      {"<path d='M0 0' fill-opacity='150%' stroke-opacity='-1e1%'/>", "{ B:fo=1,so=0 P:M0 0 }"},
      {"<path d='M0 0' style='fill-opacity:50%;stroke-opacity: 10% '/>",
       "{ B:fo=0.5,so=0.1 P:M0 0 }"},
      {"<style>.a{stroke-opacity:75%}</style><path d='M0 0' class='a'/>", "{ B:so=0.75 P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderPaint, IgnoresAValueInErrorWithAWarningInAttributesStyleAndCss) {
  struct TCase {
    const char* body;
    const char* commands;
    const char* node;
    const char* attribute;
    const char* value;
  };
  const TCase cases[] = {
      {"<path d='M0 0' style='stroke-opacity:none'/>", "{ P:M0 0 }", "path", "stroke-opacity",
       "none"},
      {"<path d='M0 0' style='fill-opacity:abc' fill='red'/>", "{ B:fill=#FFFF0000 P:M0 0 }",
       "path", "fill-opacity", "abc"},
      {"<style>.a{stroke-opacity:x}</style><path d='M0 0' class='a'/>", "{ P:M0 0 }", "style",
       "stroke-opacity", "x"},
      {"<path d='M0 0' opacity='abc'/>", "{ P:M0 0 }", "path", "opacity", "abc"},
      {"<path d='M0 0' style='stroke-width:2' stroke-width='3em'/>", "{ B:sw=2 P:M0 0 }", "path",
       "stroke-width", "3em"},
      {"<path d='M0 0' fill-rule='odd'/>", "{ P:M0 0 }", "path", "fill-rule", "odd"},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    EXPECT_EQ(outcome.Logs, std::vector<std::string>{"- " + Format(SCannotParseAttributeValue,
                                                                   c.node, c.attribute, c.value)})
        << c.body;
  }
}

TEST(ReaderPaint, AMissingReferenceTakesItsFallback) {
  const TPaintCase cases[] = {
      {"<path d='M0 0' fill='url(#missing) red'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='url(#missing) none'/>", "{ B:fill=#00000000 P:M0 0 }"},
      {"<path d='M0 0' stroke=\"url('#missing') #0f0\"/>", "{ B:stroke=#0f0 P:M0 0 }"},
      {"<path d='M0 0' fill='url(#missing) currentColor' color='red'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<path d='M0 0' fill='url(#missing) green icc-color(acme, 0.1, 0.5)'/>",
       "{ B:fill=#FF008000 P:M0 0 }"},
      {"<style>.a{fill:url(#missing) blue}</style><path d='M0 0' class='a'/>",
       "{ B:fill=#FF0000FF P:M0 0 }"},
      {"<g stroke='url(#missing) red'><path d='M0 0'/></g>", "{ B:stroke=#FFFF0000 { P:M0 0 } }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
  // A fallback that is no colour is dropped with a warning: a missing
  // gradient then paints nothing, as without one.
  const auto outcome = ReadBody(
      "<linearGradient id='g'><stop/><stop offset='1'/></linearGradient>"
      "<path d='M0 0H10V10H0Z' fill='url(#g) bleu'/>");
  EXPECT_EQ(outcome.Commands, "{ GF:linear(0,0,10,0) 0:FF000000 1:FF000000 P:M0 0H10V10H0Z }");
  EXPECT_EQ(outcome.Logs, std::vector<std::string>{"- " + Format(SCannotParseAttributeValue, "path",
                                                                 "fill", "url(#g) bleu")});
  const auto missing = ReadBody("<path d='M0 0' fill='url(#missing) bleu'/>");
  EXPECT_EQ(missing.Commands, "{ B:fill=#00000000 P:M0 0 }");
  EXPECT_EQ(missing.Logs,
            (std::vector<std::string>{
                "- " + Format(SCannotParseAttributeValue, "path", "fill", "url(#missing) bleu"),
                "- " + Format(SMissingPaintReference, "missing")}));
}

TEST(ReaderPaint, SetsAFillRuleOnlyWhereOneIsNamed) {
  const TPaintCase cases[] = {
      {"<path d='M0 0'/>", "{ P:M0 0 }"},
      {"<path d='M0 0' fill-rule='evenodd'/>", "{ B:rule=evenodd P:M0 0 }"},
      {"<path d='M0 0' style='fill-rule:EvenOdd'/>", "{ B:rule=evenodd P:M0 0 }"},
      {"<path d='M0 0' fill-rule='nonzero'/>", "{ B:rule=nonzero P:M0 0 }"},
      {"<path d='M0 0' fill-rule='inherit'/>", "{ P:M0 0 }"},
      // A group that only names a rule keeps its brush, so its children inherit it.
      {"<g fill-rule='evenodd'><path d='M0 0'/></g>", "{ B:rule=evenodd { P:M0 0 } }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderCss, ReadsClassesAndMergesThemWithTheElement) {
  const TPaintCase cases[] = {
      // A class rule wins over every presentation attribute.
      {"<style>.st0{fill:#FF0000;stroke-width:2}</style>"
       "<path d='M0 0' class='st0' fill='blue' stroke-width='5'/>",
       "{ B:fill=#FF0000,sw=2 P:M0 0 }"},
      {"<style>.st0{fill:#FF0000}</style><path d='M0 0' class='st0'/>",
       "{ B:fill=#FF0000 P:M0 0 }"},
      // Decimal values do not cut a rule apart.
      {"<style>.st1{fill:red;opacity:0.5}</style><path d='M0 0' class='st1'/>",
       "{ B:fill=#FFFF0000,fo=0.5,so=0.5 P:M0 0 }"},
      // Blanks around names, braces and values.
      {"<style> .st0 { fill : red ; stroke-width : 1.5 } </style><path d='M0 0' class=' st0 '/>",
       "{ B:fill=#FFFF0000,sw=1.5 P:M0 0 }"},
      // Class names match with their letter case.
      {"<style>.ST0{fill:red}</style><path d='M0 0' class='st0'/><path d='M0 0' class='ST0'/>",
       "{ P:M0 0 } { B:fill=#FFFF0000 P:M0 0 }"},
      // Strokes and the other opacities, as editors write them.
      {"<style>.a{fill:none;stroke:#000;stroke-opacity:.5;fill-opacity:.25;fill-rule:evenodd}</"
       "style>"
       "<path d='M0 0' class='a'/>",
       "{ B:fill=#00000000,fo=0.25,rule=evenodd,stroke=#000,so=0.5 P:M0 0 }"},
      // Several names in the attribute; a comma list of selectors.
      {"<style>.a{fill:red}.b{stroke-width:2}</style><path d='M0 0' class='a b'/>",
       "{ B:fill=#FFFF0000,sw=2 P:M0 0 }"},
      {"<style>.a, .b{fill:red}</style><path d='M0 0' class='b'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      // Rules for the same class add up.
      {"<style>.a{fill:red}.a{stroke-width:2}</style><path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000,sw=2 P:M0 0 }"},
      // Other selectors are skipped, and so is what is malformed.
      {"<style>path{fill:red} #i{fill:red} .b .a.c{fill:red} .a:hover{fill:red} .a[x]{fill:red}"
       "}{ } .c{fill:blue</style><path d='M0 0' class='a'/><path d='M0 0' class='c'/>",
       "{ P:M0 0 } { B:fill=#FF0000FF P:M0 0 }"},
      {"<style>/* .a{fill:red} */ .b{fill:/*x*/blue}</style><path d='M0 0' class='a'/><path d='M0 "
       "0' "
       "class='b'/>",
       "{ P:M0 0 } { B:fill=#FF0000FF P:M0 0 }"},
      {"<style><![CDATA[.a{fill:red}]]></style><path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<style/><path d='M0 0' class='a'/>", "{ P:M0 0 }"},
      // The definitions pass reads a later style of the same level first.
      {"<path d='M0 0' class='a'/><style>.a{fill:red}</style>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      // Classes that a later rule names again, with the same or with other
      // earlier rules, each keep what their own rules gave.
      {"<style>.a,.b{fill:red}.a,.b{stroke-width:2}.b{fill:blue}.c{}</style>"
       "<path d='M0 0' class='a'/><path d='M0 0' class='b'/><path d='M0 0' class='c'/>",
       "{ B:fill=#FFFF0000,sw=2 P:M0 0 } { B:fill=#FF0000FF,sw=2 P:M0 0 } { P:M0 0 }"},
      {"<style>.a{fill:red}.b{stroke:blue}</style><style>.b,.a{stroke-width:3}</style>"
       "<path d='M0 0' class='a'/><path d='M0 0' class='b'/>",
       "{ B:fill=#FFFF0000,sw=3 P:M0 0 } { B:stroke=#FF0000FF,sw=3 P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderCss, ASelectorWhoseLastCompoundNamesAClassDefinesIt) {
  const TPaintCase cases[] = {
      {"<style>svg .a{fill:red}</style><path d='M0 0' class='a'/>", "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<style>rect.b{fill:blue}</style><path d='M0 0' class='b'/>", "{ B:fill=#FF0000FF P:M0 0 }"},
      {"<style>g > path.c, #x .d, .e{stroke-width:2}</style><path d='M0 0' class='c'/>"
       "<path d='M0 0' class='d'/><path d='M0 0' class='e'/>",
       "{ B:sw=2 P:M0 0 } { B:sw=2 P:M0 0 } { B:sw=2 P:M0 0 }"},
      {"<style>.x+.f{fill:red} .x~*.g{fill:blue}</style><path d='M0 0' class='f'/>"
       "<path d='M0 0' class='g'/>",
       "{ B:fill=#FFFF0000 P:M0 0 } { B:fill=#FF0000FF P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

// A selector list is outside input that multiplies: what a class keeps is
// a few bytes beside its name, not a copy of its rule's properties.
TEST(ReaderCss, ALongSelectorListKeepsAFewBytesPerClass) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no glibc counts";
#endif
  std::string text = "<svg width='10' height='10'><style>";
  for (int i = 0; i < 200000; ++i) text += (i ? ",.s" : ".s") + std::to_string(i);
  text += "{fill:red}</style><path d='M0 0' class='s199999'/></svg>";
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  const size_t before = mallinfo2().uordblks;
  reader->LoadFromMemory(text);
  const size_t kept = mallinfo2().uordblks - before;
  EXPECT_EQ(testing::Dump(*document), "{ B:fill=#FFFF0000 P:M0 0 }");
  // The parsed text, the kept sheet and the classes' table, well within the
  // converter's memory budget of ten times the input.
  EXPECT_LT(kept, 10 * text.size()) << kept / 200000 << " bytes per class";
}

// Every rule that sets something keeps its properties once: charged before
// they are kept, so a file of nothing but rules is refused, not held.
TEST(ReaderCss, KeptRulePropertiesAreChargedBeforeTheyAreKept) {
  auto rules = [](int count, size_t padding) {
    std::string body = "<style>";
    for (int i = 0; i < count; ++i) body += ".r" + std::to_string(i) + "{fill:red}";
    return body + "</style><path d='M0 0' class='r1'/><g id='" + std::string(padding, 'p') + "'/>";
  };
  EXPECT_EQ(ReadBodyFailure(rules(16384, 0)), "");
  EXPECT_EQ(ReadBodyFailure(rules(16385, 0)),
            "Exception: The style sheets need more than 16384 sets of properties, the limit for "
            "this SVG file");
  // Merges of rules count too: each class of the last rule here merges with
  // its own earlier rule.
  auto again = [&](int count) {
    std::string body = rules(count, 0) + "<style>";
    for (int i = 0; i < count; ++i) body += (i ? ",.r" : ".r") + std::to_string(i);
    return body + "{stroke:blue}</style>";
  };
  EXPECT_EQ(ReadBodyFailure(again(8000)), "");
  EXPECT_NE(ReadBodyFailure(again(9000)), "");
  // A larger file may keep one per 64 bytes.
  EXPECT_EQ(ReadBodyFailure(rules(20000, 20000 * 64)), "");
}

TEST(ReaderCss, AStyleElementIsItsTextAndCDataWhateverElseItHolds) {
  const TPaintCase cases[] = {
      {"<style><!--c-->.a{fill:red}</style><path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<style>.a{fill:<?pi x?>red}<b/></style><path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
      {"<style>.a{<![CDATA[fill:red]]>}</style><path d='M0 0' class='a'/>",
       "{ B:fill=#FFFF0000 P:M0 0 }"},
  };
  ExpectCommands(std::begin(cases), std::end(cases));
}

TEST(ReaderRootPaint, AppliesTheRootsPaintAroundTheContent) {
  const std::pair<const char*, const char*> cases[] = {
      {"fill='none' stroke='currentColor' stroke-width='2'",
       "{ B:fill=#00000000,stroke=#FF000000,sw=2 { P:M0 0 } }"},
      {"style='fill:red'", "{ B:fill=#FFFF0000 { P:M0 0 } }"},
      {"class='a'", "{ B:sw=3 { P:M0 0 } }"},
      {"fill-rule='evenodd'", "{ B:rule=evenodd { P:M0 0 } }"},
      {"id='root' style='enable-background:new'", "{ P:M0 0 }"},
  };
  for (const auto& [attributes, commands] : cases) {
    const auto outcome = ReadBody("<style>.a{stroke-width:3}</style><path d='M0 0'/>", attributes);
    EXPECT_EQ(outcome.Commands, commands) << attributes;
  }
  // The root's gradient may be defined among its children. In user space it
  // goes out once; laid onto bounding boxes, each shape lays it onto its own.
  const auto outcome = ReadBody(
      "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse'><stop offset='0' "
      "stop-color='#fff'/><stop offset='1'/></linearGradient></defs><path d='M0 0'/>",
      "fill='url(#g)'");
  EXPECT_EQ(outcome.Commands, "{ GF:linear(0,0,10,0) 0:FFFFFFFF 1:FF000000 { P:M0 0 } }");
  const auto boxes = ReadBody(
      "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff'/><stop offset='1'/>"
      "</linearGradient></defs><path d='M0 0h5v5z'/>",
      "fill='url(#g)'");
  EXPECT_EQ(boxes.Commands, "{ GF:linear(0,0,5,0) 0:FFFFFFFF 1:FF000000 P:M0 0h5v5z }");
}

}  // namespace
}  // namespace ovr
