/*
 * Exercises the CSS text helpers that style attributes and style sheets pass through. Items split
 * at ';' and at the first ':', named values are looked up, comments are removed, sheets are cut
 * into selector and body rules, and the classes a selector list names are read. SelectorClasses
 * keeps a class only when it is the whole last compound of its selector, and gives nothing at all
 * when any selector in the list cannot be read.
 */
#include "vectorimage/svg_style_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovr {
namespace {

// Walks the items with NextStyleItem, which advances position, and writes each one as
// [name=value], so a single string shows how the text was split and trimmed.
std::string Items(std::string_view style) {
  std::string text;
  size_t position = 0;
  TsvgStyleItem item;
  while (NextStyleItem(style, position, item))
    text += "[" + std::string(item.Name) + "=" + std::string(item.Value) + "]";
  return text;
}

TEST(StyleText, SplitsItemsTrimmedAndDropsImportant) {
  const std::pair<const char*, const char*> cases[] = {
      {"fill:red;opacity:0.5", "[fill=red][opacity=0.5]"},
      {" fill : red ; ; stroke:blue;", "[fill=red][stroke=blue]"},
      {"fill:red !IMPORTANT", "[fill=red]"},
      // Only the first ":" separates; items without one are passed over.
      {"font:a:b;junk;x:", "[font=a:b][x=]"},
      {"", ""},
  };
  for (const auto& [style, items] : cases) EXPECT_EQ(Items(style), items) << style;
}

TEST(StyleText, TheFirstItemOfANameGivesItsValue) {
  std::string_view value = "kept";
  // The name matches regardless of letter case, and the first matching item wins, so the later
  // FILL:blue is never read.
  EXPECT_TRUE(TryGetStyleValue("fill:red;FILL:blue", "Fill", value));
  EXPECT_EQ(value, "red");
  value = "kept";
  // Names are compared whole, so fill-opacity does not match fill, and a failed lookup leaves the
  // output value as it was.
  EXPECT_FALSE(TryGetStyleValue("fill-opacity:1", "fill", value));
  EXPECT_EQ(value, "kept");
  // GetStyleValue returns the trimmed value, or an empty string when no item has the name.
  EXPECT_EQ(GetStyleValue("stop-color: #fff ", "stop-color"), "#fff");
  EXPECT_EQ(GetStyleValue("stop-color:#fff", "offset"), "");
}

TEST(StyleText, RemovesCssComments) {
  // Each comment becomes one space, even an empty one, and an unclosed comment removes everything
  // to the end of the text.
  EXPECT_EQ(WithoutCssComments("a/* x */b/**/c"), "a b c");
  EXPECT_EQ(WithoutCssComments(".a{fill:red} /* open"), ".a{fill:red} ");
  EXPECT_EQ(WithoutCssComments("/**/"), " ");
}

TEST(StyleText, CutsASheetIntoRules) {
  auto rules = [](std::string_view css) {
    std::string text;
    for (const TsvgCssRule& rule : ReadCssRules(css))
      text += "<" + std::string(rule.Selectors) + "|" + std::string(rule.Body) + ">";
    return text;
  };
  EXPECT_EQ(rules(".a{fill:red}.b, .c {x:1}"), "<.a|fill:red><.b, .c |x:1>");
  // A stray "}" belongs to nothing; a body that is not closed runs to the end.
  EXPECT_EQ(rules(".a{x}} .b{y"), "<.a|x>< .b|y>");
  // Braces do not nest: a body ends at the first '}', so the @media block is cut just after its
  // inner rule's opening brace, and the last '}' is left stray.
  EXPECT_EQ(rules("@media print { .a{x} }"), "<@media print | .a{x>");
  EXPECT_EQ(rules("no rules"), "");
}

TEST(StyleText, ASelectorDefinesTheClassItsLastCompoundNames) {
  EXPECT_EQ(SelectorClasses(".a, svg .b ,rect.c, g>*.d, #x~.e, .x + .f,.g"),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  // Selectors that CSS reads but whose last compound is no lone class.
  for (const char* selector : {"path", "#i", ".a:hover", ".a.b", ".a[x]", "*", ".a .b#c",
                               "g.a:first-child", ".a::before", "#i.a", ".a:not(.b)"}) {
    TsvgSelector read;
    std::string decoded;
    EXPECT_TRUE(ReadSelector(selector, read, decoded)) << selector;
    EXPECT_FALSE(read.HasClass) << selector;
  }
}

TEST(StyleText, OneSelectorThatCssCannotReadDropsTheWholeList) {
  using TNames = std::vector<std::string>;
  const struct {
    const char* selectors;
    TNames classes;
  } cases[] = {
      // Valid kinds that give no class leave the list whole.
      {".a, #b", {"a"}},
      {".a:hover, .b", {"b"}},
      {".a::before, .b:-webkit-autofill, .c", {"c"}},
      {".a:not(.x, .y), [t=\"p,q\" i], .b", {"b"}},
      {"svg|rect.a, *|*.b, [xlink|href].c", {"a", "b"}},
      // One it cannot read drops them all.
      {".a, .b:nonsense", {}},
      {".a, ", {}},
      {", .a", {}},
      {".1a", {}},
      {".-1a, .b", {}},
      {"#1a, .b", {}},
      {".a >", {}},
      {".a > > .b", {}},
      {".", {}},
      {".a:not(.b", {}},
      {".a::nonsense, .b", {}},
      {"[x=], .b", {}},
      {".a\\", {}},
      // Escapes are decoded, and names keep their letter case.
      {".a\\:b", {"a:b"}},
      {".\\31 a, .a\\2e b, .\\41", {"1a", "a.b", "A"}},
      {".-a, .--b, ._c, .Ab", {"-a", "--b", "_c", "Ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectorClasses(c.selectors), c.classes) << c.selectors;
}

}  // namespace
}  // namespace ovr
