// One-rule SVG files as design tools write them, each converted and written
// as a VectorDrawable: the colour, alpha and width of every path are what an
// SVG renderer draws. The cascade, opacities that multiply, what a `use`
// passes on, references in any order and the syntax that SVG readers take.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "vectorimage/reader_svg.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

// The drawing's paint attributes, "android:" dropped, one path after
// another ("|" between them): colours, alphas, widths and gradient items.
std::string PaintOf(const std::string& body, const char* root = "") {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  reader->LoadFromMemory(std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                                     "xmlns:xlink='http://www.w3.org/1999/xlink' width='10' "
                                     "height='10' ") +
                         root + ">" + body + "</svg>");
  const std::string text = TsvgExportVectorDrawable(*document).SaveToString();
  static const std::regex kAttribute(
      R"re((<path )|android:(fillColor|fillAlpha|strokeColor|strokeAlpha|strokeWidth|color|)re"
      R"re(fillType|viewportWidth|scaleX|translateX|translateY|rotation)="([^"]*)")re");
  std::string paint;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAttribute);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      if (!paint.empty()) paint += " |";
      continue;
    }
    if (!paint.empty()) paint += ' ';
    paint += (*it)[2].str() + "=" + (*it)[3].str();
  }
  return paint;
}

struct TRuleCase {
  const char* body;
  const char* paint;
};

void ExpectPaint(const TRuleCase* begin, const TRuleCase* end, const char* root = "") {
  for (const TRuleCase* c = begin; c != end; ++c)
    EXPECT_EQ(PaintOf(c->body, root), c->paint) << c->body;
}

TEST(SvgRules, TheCascadeGivesEachPropertyItsWinningDeclaration) {
  const TRuleCase cases[] = {
      // The style attribute over the presentation attribute.
      {"<rect width='5' height='5' fill='red' style='fill:blue'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<rect width='5' height='5' stroke='red' stroke-width='2' style='stroke-width:30'/>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FFFF0000 strokeWidth=30"},
      // A class rule over the presentation attribute; of two rules the later
      // one, whatever the order of the names in the class list.
      {"<style>.b{fill:blue}</style><rect width='5' height='5' class='b' fill='red'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.a{fill:red}.b{fill:blue}</style><rect width='5' height='5' class='b a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // The more specific rule before the later one.
      {"<style>rect.a{fill:red}.a{fill:blue}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FFFF0000"},
      // The style attribute over a class rule.
      {"<style>.a{fill:red}</style><rect width='5' height='5' class='a' style='fill:blue'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // The last valid declaration of a block; an invalid one changes nothing.
      {"<rect width='5' height='5' style='fill:red;fill:blue'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<rect width='5' height='5' style='/*a*/fill:blue/*;fill:red*/'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<rect width='5' height='5' style='fill:blue;fill:bleu'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.a{fill:red;fill:blue}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // !important: a rule's over the style attribute, the style's over a rule's.
      {"<style>.imp{fill:red !important}</style>"
       "<rect width='5' height='5' class='imp' style='fill:blue'/>",
       "viewportWidth=10 | fillColor=#FFFF0000"},
      {"<style>.imp{fill:red !important}</style>"
       "<rect width='5' height='5' class='imp' style='fill:blue!important'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // inherit takes the parent's value over a lower source.
      {"<g fill='green'><rect width='5' height='5' fill='red' style='fill:inherit'/></g>",
       "viewportWidth=10 | fillColor=#FF008000"},
      // Inherited properties pass down; a child's own wins.
      {"<g style='fill:blue;stroke-width:3' stroke='red'><rect width='5' height='5'/></g>",
       "viewportWidth=10 | fillColor=#FF0000FF strokeColor=#FFFF0000 strokeWidth=3"},
      {"<g fill-rule='evenodd'><rect width='5' height='5' style='fill-rule:nonzero'/></g>",
       "viewportWidth=10 | fillColor=#FF000000"},
      // A sheet inside a later group applies to earlier elements.
      {"<rect width='5' height='5' class='a'/><g><style>.a{fill:blue}</style></g>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // A comment or a processing instruction inside the sheet.
      {"<style><!-- x --><?pi y?>.a{fill:blue}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, StopsTakeTheirColourAndOpacityThroughTheCascade) {
  const char* shape = "<rect width='10' height='10' fill='url(#g)'/>";
  const TRuleCase cases[] = {
      {"<linearGradient id='g'><stop stop-color='red' style='stop-color:#00f'/>"
       "<stop offset='1' stop-color='red'/></linearGradient>",
       "viewportWidth=10 | color=#FF0000FF color=#FFFF0000"},
      {"<style>.s{stop-color:#0a0}.o{stop-opacity:.5}</style><linearGradient id='g'>"
       "<stop class='s'/><stop offset='1' class='s o'/></linearGradient>",
       "viewportWidth=10 | color=#FF00AA00 color=#8000AA00"},
      {"<linearGradient id='g' stop-color='green'><stop stop-color='red'/>"
       "<stop offset='1' stop-color='inherit'/></linearGradient>",
       "viewportWidth=10 | color=#FFFF0000 color=#FF008000"},
      // So does an inherited stop opacity.
      {"<linearGradient id='g' stop-opacity='.5'><stop stop-color='red' stop-opacity='inherit'/>"
       "<stop offset='1' stop-color='red' stop-opacity='.2'/></linearGradient>",
       "viewportWidth=10 | color=#80FF0000 color=#33FF0000"},
  };
  for (const TRuleCase& c : cases)
    EXPECT_EQ(PaintOf(std::string(c.body) + shape), c.paint) << c.body;
}

TEST(SvgRules, OpacitiesMultiplyDownTheTree) {
  const TRuleCase cases[] = {
      {"<rect width='5' height='5' opacity='.5' fill-opacity='.5'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5"},
      {"<g opacity='.5'><rect width='5' height='5' fill-opacity='.5'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5"},
      {"<g opacity='.5'><g opacity='.5'><rect width='5' height='5'/></g></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.25"},
      {"<g opacity='0'><rect width='5' height='5' fill='red' fill-opacity='1'/></g>",
       "viewportWidth=10 | fillColor=#FFFF0000 fillAlpha=0 strokeAlpha=0"},
      {"<g fill-opacity='.5'><rect width='5' height='5' opacity='.5'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5"},
      {"<g stroke-opacity='.5' opacity='.5'><rect width='5' height='5' stroke='red' "
       "stroke-opacity='.2'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.5 strokeColor=#FFFF0000 strokeAlpha=0.1 "
       "strokeWidth=1"},
      // "opacity" is not inherited: its inherit takes the parent's own value,
      // which multiplies once more.
      {"<g opacity='.5'><rect width='5' height='5' opacity='inherit'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.25"},
      {"<g opacity='.5'><g><rect width='5' height='5' style='opacity:inherit'/></g></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.5 strokeAlpha=0.5"},
      {"<g opacity='.5'><g style='opacity:inherit'><rect width='5' height='5'/></g></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.25"},
      // Written as short as the file wrote it.
      {"<rect width='5' height='5' fill-opacity='0.3'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.3"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, AUsePassesItsPropertiesOnToTheCopy) {
  const TRuleCase cases[] = {
      {"<defs><rect id='s' width='5' height='5'/></defs><use href='#s' fill='green'/>",
       "viewportWidth=10 | fillColor=#FF008000"},
      {"<defs><rect id='s' width='5' height='5' fill='red'/></defs><use href='#s' fill='green'/>",
       "viewportWidth=10 | fillColor=#FFFF0000"},
      {"<style>.u{stroke:blue;stroke-width:2}</style><defs><rect id='s' width='5' height='5'/>"
       "</defs><use href='#s' class='u'/>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FF0000FF strokeWidth=2"},
      {"<defs><rect id='s' width='5' height='5'/></defs><use href='#s' style='fill-opacity:.5'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.5"},
      // The copy's own opacities multiply with those around the use, not
      // with those around what it copies.
      {"<defs><rect id='s' width='5' height='5' fill-opacity='.5'/></defs>"
       "<g opacity='.5'><use href='#s'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5"},
      {"<defs><rect id='s' width='5' height='5' fill-opacity='.5'/></defs>"
       "<use href='#s' opacity='.5'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5"},
      {"<g opacity='.5'><rect id='s' width='5' height='5' fill-opacity='.5'/></g><use href='#s'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.25 strokeAlpha=0.5 | "
       "fillColor=#FF000000 "
       "fillAlpha=0.5"},
      // The use's colour for currentColor inside the copy.
      {"<defs><rect id='s' width='5' height='5' fill='currentColor'/></defs>"
       "<use href='#s' color='green'/><use href='#s' style='color:blue'/>",
       "viewportWidth=10 | fillColor=#FF008000 | fillColor=#FF0000FF"},
      // ... and a colour inherited from around the use, for an element read
      // before it and for one read after it.
      {"<defs><rect id='s' width='5' height='5' fill='currentColor'/></defs>"
       "<g color='green'><use href='#s'/></g><g style='color:blue'><use href='#s'/></g>",
       "viewportWidth=10 | fillColor=#FF008000 | fillColor=#FF0000FF"},
      {"<g color='green'><use href='#s'/></g><defs><g id='s'><rect width='5' height='5' "
       "stroke='currentColor'/></g></defs>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FF008000 strokeWidth=1"},
      {"<g color='green'><use href='#s'/></g><rect id='s' width='5' height='5' "
       "stroke='currentColor'/>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FF008000 strokeWidth=1 | "
       "fillColor=#FF000000 strokeColor=#FF000000 strokeWidth=1"},
      // A gradient on bounding boxes that the use gives, or a group around
      // it, is laid onto the copy's own box.
      {"<linearGradient id='g'><stop stop-color='green'/></linearGradient>"
       "<defs><rect id='s' width='5' height='5'/></defs><use href='#s' fill='url(#g)'/>",
       "viewportWidth=10 | fillColor=#FF008000"},
      {"<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='blue'/>"
       "</linearGradient><defs><rect id='s' width='5' height='5'/></defs>"
       "<g stroke='url(#g)'><use href='#s'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 strokeWidth=1 color=#FFFF0000 color=#FF0000FF"},
      // A use of a use.
      {"<defs><rect id='s' width='5' height='5'/></defs><use id='u' href='#s' fill='red'/>"
       "<use href='#u'/>",
       "viewportWidth=10 | fillColor=#FFFF0000 | fillColor=#FFFF0000"},
      // A defs is never drawn, not by a use of it, of a use of it, or of a
      // group around it; what it holds is, by a use of that.
      {"<defs id='d'><rect width='5' height='5' fill='red'/></defs><use href='#d'/>"
       "<use id='u' href='#d' fill='blue'/><use href='#u'/>",
       "viewportWidth=10"},
      {"<g id='a'><defs><rect id='s' width='5' height='5' fill='red'/></defs></g>"
       "<use href='#a'/><use href='#s'/>",
       "viewportWidth=10 | fillColor=#FFFF0000"},
      {"<use href='#a'/><g id='a'><defs><rect width='5' height='5' fill='red'/></defs></g>",
       "viewportWidth=10"},
      // An opacity of inherit takes the use's own, before or after the
      // element, and through a group that inherits it too.
      {"<defs><rect id='r' width='5' height='5' style='opacity:inherit' fill='blue'/></defs>"
       "<use href='#r' opacity='.5'/>",
       "viewportWidth=10 | fillColor=#FF0000FF fillAlpha=0.25 strokeAlpha=0.25"},
      {"<use href='#r' opacity='.5'/>"
       "<defs><rect id='r' width='5' height='5' opacity='inherit' fill='blue'/></defs>",
       "viewportWidth=10 | fillColor=#FF0000FF fillAlpha=0.25 strokeAlpha=0.25"},
      {"<g opacity='.5'><g id='h' opacity='inherit'><rect width='5' height='5' "
       "opacity='inherit'/></g></g><use href='#h' opacity='.8'/>",
       "viewportWidth=10 | fillColor=#FF000000 fillAlpha=0.125 strokeAlpha=0.125 | "
       "fillColor=#FF000000 fillAlpha=0.512 strokeAlpha=0.512"},
      // A currentColor that a use passes on paints an element of the copy in
      // the element's own colour; one without a colour of its own takes the
      // use's.
      {"<defs><rect id='r' width='5' height='5' color='red'/></defs>"
       "<use href='#r' fill='currentColor'/>",
       "viewportWidth=10 | fillColor=#FFFF0000"},
      {"<defs><g id='r' color='red'><rect width='5' height='5' fill='none'/>"
       "<rect width='5' height='5' color='blue'/></g></defs>"
       "<use href='#r' stroke='currentColor' color='green'/>",
       "viewportWidth=10 | fillColor=#00000000 strokeColor=#FFFF0000 strokeWidth=1 | "
       "fillColor=#FF000000 strokeColor=#FF0000FF strokeWidth=1"},
      {"<defs><rect id='r' width='5' height='5'/></defs>"
       "<use href='#r' fill='currentColor' color='green'/>",
       "viewportWidth=10 | fillColor=#FF008000"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, ReferencesResolveInAnyOrderAndAMissingOnePaintsItsFallback) {
  const TRuleCase cases[] = {
      {"<rect width='10' height='10' fill='url(#g)'/><g><defs><linearGradient id='g'>"
       "<stop stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient></defs></g>",
       "viewportWidth=10 | color=#FFFF0000 color=#FF0000FF"},
      {"<linearGradient id='h' xlink:href='#g'/><linearGradient id='g'><stop stop-color='red'/>"
       "<stop offset='1' stop-color='blue'/></linearGradient>"
       "<rect width='10' height='10' fill='url(#h)'/>",
       "viewportWidth=10 | color=#FFFF0000 color=#FF0000FF"},
      {"<rect width='5' height='5' fill='url(#x) red'/>", "viewportWidth=10 | fillColor=#FFFF0000"},
      {"<rect width='5' height='5' fill='url(#x)'/><rect width='5' height='5'/>",
       "viewportWidth=10 | fillColor=#00000000 | fillColor=#FF000000"},
      // A gradient that cannot paint gives way to the fallback: one on the
      // bounding box of a shape without height, and one whose hrefs loop.
      {"<linearGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='blue'/>"
       "</linearGradient><line x2='10' stroke='url(#g) green'/><line x2='10' stroke='url(#g)'/>"
       "<g stroke='url(#g) currentColor' color='blue'><line x2='10'/></g>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FF008000 strokeWidth=1 | "
       "fillColor=#FF000000 strokeColor=#00000000 strokeWidth=1 | fillColor=#FF000000 "
       "strokeColor=#FF0000FF strokeWidth=1"},
      {"<linearGradient id='a' href='#b'/><linearGradient id='b' href='#a'/>"
       "<linearGradient id='c' href='#a'/><rect width='5' height='5' fill='url(#a) green'/>"
       "<rect width='5' height='5' fill='url(#c) blue'/><rect width='5' height='5' "
       "fill='url(#a)'/>",
       "viewportWidth=10 | fillColor=#FF008000 | fillColor=#FF0000FF | fillColor=#00000000"},
      // Sheets and gradients count wherever they stand, inside elements that
      // are not drawn too.
      {"<symbol id='s'><style>.a{fill:blue}</style></symbol><rect class='a' width='5' "
       "height='5' fill='red'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<clipPath id='c'><linearGradient id='g'><stop stop-color='red'/><stop offset='1' "
       "stop-color='blue'/></linearGradient></clipPath><rect width='10' height='10' "
       "fill='url(#g) green'/>",
       "viewportWidth=10 | color=#FFFF0000 color=#FF0000FF"},
      {"<mask><text><radialGradient id='g'><stop stop-color='blue'/></radialGradient>"
       "</text></mask><x:g xmlns:x='urn:x'><style>.a{stroke:red}</style></x:g>"
       "<rect class='a' width='5' height='5' fill='url(#g) green'/>",
       "viewportWidth=10 | fillColor=#FF0000FF strokeColor=#FFFF0000 strokeWidth=1"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, CurrentColorTakesEachElementsOwnColour) {
  // currentColor passes down as itself: each element paints with the
  // colour it has, its own or inherited.
  const TRuleCase cases[] = {
      {"<g fill='currentColor' color='blue'><rect width='5' height='5' color='red'/>"
       "<rect width='5' height='5'/></g>",
       "viewportWidth=10 | fillColor=#FFFF0000 | fillColor=#FF0000FF"},
      {"<g stroke='currentColor'><g color='red'><rect width='5' height='5'/></g></g>",
       "viewportWidth=10 | fillColor=#FF000000 strokeColor=#FFFF0000 strokeWidth=1"},
      // A stop's currentColor takes the stop's colour, not the painted shape's.
      {"<linearGradient id='g' color='green'><stop stop-color='currentColor'/><stop offset='1' "
       "color='blue' stop-color='currentColor'/></linearGradient>"
       "<rect width='10' height='10' fill='url(#g)' color='red'/>",
       "viewportWidth=10 | color=#FF008000 color=#FF0000FF"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, SyntaxThatSvgReadersTake) {
  EXPECT_EQ(PaintOf("<rect width='5' height='5'/>", "viewBox='0,0,200,200'"),
            "viewportWidth=200 | fillColor=#FF000000");
  EXPECT_EQ(PaintOf("<rect width='5' height='5'/>", "viewBox='0, 0 200,200'"),
            "viewportWidth=200 | fillColor=#FF000000");
  const TRuleCase cases[] = {
      {"<rect width='5' height='5' transform='translate (6 1)'/>",
       "viewportWidth=10 translateX=6 translateY=1 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='rotate (45)'/>",
       "viewportWidth=10 rotation=45 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='translate(1-1)'/>",
       "viewportWidth=10 translateX=1 translateY=-1 | fillColor=#FF000000"},
      // Numbers and percentages mixed between commas make no colour.
      {"<rect width='5' height='5' fill='rgba(0, 50%, 0, 0.5)'/>",
       "viewportWidth=10 | fillColor=#FF000000"},
      // Transform numbers run together as minifiers write them.
      {"<rect width='5' height='5' transform='scale(.5.5)'/>",
       "viewportWidth=10 scaleX=0.5 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='translate(2.5.5)'/>",
       "viewportWidth=10 translateX=2.5 translateY=0.5 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='matrix(0-1 1 0 2-5)'/>",
       "viewportWidth=10 translateX=2 translateY=-5 rotation=-90 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='rotate(90 5 5)scale(.5.5)'/>",
       "viewportWidth=10 translateX=5 translateY=5 rotation=90 translateX=-5 translateY=-5 "
       "scaleX=0.5 | fillColor=#FF000000"},
      // A transform with an error anywhere is ignored whole.
      {"<rect width='5' height='5' transform='translate(1,1) bogus(1)'/>",
       "viewportWidth=10 | fillColor=#FF000000"},
      {"<rect width='5' height='5' transform='scale(2,)'/>",
       "viewportWidth=10 | fillColor=#FF000000"},
      // The colour keyword of CSS Color 4.
      {"<rect width='5' height='5' fill='rebeccapurple'/>",
       "viewportWidth=10 | fillColor=#FF663399"},
      // A "{", "}" or ";" in a quoted string ends nothing.
      {"<style>.a{font-family:\"}\";fill:blue}.b{fill:red}</style>"
       "<rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>@import \"x{.css\";.a{fill:blue}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<rect width='5' height='5' style='fill:blue;font-family:\"a;fill:red;b\"'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // "none" is no colour: an error as `color` or `stop-color`.
      {"<g color='blue'><rect width='5' height='5' color='none' fill='currentColor'/></g>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<linearGradient id='g'><stop stop-color='none'/><stop offset='1' stop-color='blue'/>"
       "</linearGradient><rect width='5' height='5' fill='url(#g)'/>",
       "viewportWidth=10 | color=#FF000000 color=#FF0000FF"},
      // An ellipse with one radius is a circle.
      {"<ellipse cx='5' cy='5' rx='2' fill='blue'/>", "viewportWidth=10 | fillColor=#FF0000FF"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

TEST(SvgRules, ClassSelectorsMatchAsCssReadsThem) {
  const TRuleCase cases[] = {
      // Class names keep their letter case.
      {"<style>.Ab{fill:blue}.ab{fill:red}</style><rect width='5' height='5' class='Ab'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.A{fill:red}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF000000"},
      // One selector that CSS cannot read drops the whole rule.
      {"<style>.a{fill:blue}.a, .b:nonsense{fill:red}</style>"
       "<rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.a{fill:blue}.a, {fill:red}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.1a{fill:red}</style><rect width='5' height='5' class='1a'/>",
       "viewportWidth=10 | fillColor=#FF000000"},
      // A selector of a kind not read leaves the rest of a valid list.
      {"<style>.a, #b{fill:blue}</style><rect width='5' height='5' class='a'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      // Escapes are decoded.
      {"<style>.a\\:b{fill:blue}</style><rect width='5' height='5' class='a:b'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
      {"<style>.\\31 x{fill:blue}</style><rect width='5' height='5' class='1x'/>",
       "viewportWidth=10 | fillColor=#FF0000FF"},
  };
  ExpectPaint(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace ovr
