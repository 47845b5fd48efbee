// Style texts of SVG input: the "name:value" items of a `style` attribute or
// a CSS body, the rules of a `style` element, and the class a selector
// defines. Only text: what a value means is the reader's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovr {

/// One "name:value" item, both trimmed; a trailing "!important" is dropped
/// from the value and noted.
struct TsvgStyleItem {
  std::string_view Name;
  std::string_view Value;
  bool Important = false;
};

/// The next item of a style text from `position` on, which it moves past
/// the item; items without ":" are passed over. False at the end.
bool NextStyleItem(std::string_view style, size_t& position, TsvgStyleItem& item);

/// The value of the first item named `name` (ASCII letter case ignored);
/// false when there is none.
bool TryGetStyleValue(std::string_view style, std::string_view name, std::string_view& value);

/// The value of the first item named `name`, or the empty text.
std::string_view GetStyleValue(std::string_view style, std::string_view name);

/// The text without its comments, each replaced by one blank; a comment
/// that is not closed runs to the end.
std::string WithoutCssComments(std::string_view css);

/// One rule of a style sheet: its selector list and its body, the text
/// between its braces.
struct TsvgCssRule {
  std::string_view Selectors;
  std::string_view Body;
};

/// The rules of a style sheet without comments, in order. A body that is
/// not closed runs to the end; a stray "}" before a selector list belongs
/// to nothing.
std::vector<TsvgCssRule> ReadCssRules(std::string_view css);
/// The rule of `css` from `position` on, one at a time, with no list as
/// long as the sheet; moves `position` past it. False at the end.
bool NextCssRule(std::string_view css, size_t& position, TsvgCssRule& rule);

/// The next selector of a comma list from `position` on, which it moves
/// past it; commas inside parentheses, brackets and strings stay. False at
/// the end.
bool NextSelector(std::string_view selectors, size_t& position, std::string_view& selector);

/// What one selector says, read by CSS's selector grammar.
struct TsvgSelector {
  /// CSS reads it: a selector that it cannot (".1a", ".a:nonsense", an
  /// empty one, a combinator with nothing after it) drops its whole rule.
  bool Valid = false;
  /// Its last compound is one class selector, alone or after a type
  /// selector or "*" (".a", "svg .a", "rect.a", "g > *.a"): the class that
  /// the reader gives the rule to. Not for a last compound with an id, an
  /// attribute, a pseudo-class, two classes or no class at all.
  bool HasClass = false;
  /// That class's name, escapes decoded ("a\:b" names "a:b"); it views into
  /// the selector, or into the `decoded` buffer where an escape was decoded.
  std::string_view Class;
  /// Ids, then classes, attributes and pseudo-classes, then types and
  /// pseudo-elements, one byte each (capped): the larger, the more specific.
  uint32_t Specificity = 0;
};

/// Reads one selector; false, `read.Valid` false, for one CSS drops.
bool ReadSelector(std::string_view selector, TsvgSelector& read, std::string& decoded);

/// Whether CSS reads every selector of the list, as a rule must to apply.
bool IsValidSelectorList(std::string_view selectors);

/// The next class that the selector list defines from `position` on, one at
/// a time; moves `position` past its selector. False at the end. The list
/// is taken as valid (IsValidSelectorList).
bool NextSelectorClass(std::string_view selectors, size_t& position, std::string_view& name,
                       std::string& decoded, uint32_t& specificity);

/// The classes that a comma list of selectors defines, in order; none for a
/// list that CSS drops.
std::vector<std::string> SelectorClasses(std::string_view selectors);

/// The specificity of one selector, as NextSelectorClass gives it.
uint32_t SelectorSpecificity(std::string_view selector);

}  // namespace ovr
