/*
 * Splits SVG style text into pieces without copying it: the items of a style attribute, the rules
 * of a style sheet, and the classes and specificity of selectors. Each Next function is a cursor:
 * it takes a position, returns one piece as views into the input and moves the position past it.
 * The Read, TryGet and Classes functions loop over those cursors. FindOutsideStrings underlies
 * both the item and the rule cursors, so a separator inside quoted text is passed over. Returned
 * views live only as long as the input text, and a class name may instead view into the caller's
 * decoded buffer.
 */
#include "vectorimage/svg_style_text.h"

#include "foundation/strings.h"

namespace ovr {
namespace {

// What ends a compound selector: blanks and the other combinators.
constexpr std::string_view kCombinators = " \t\r\n>+~";

// The first `c` from `from` on outside quoted strings: a "{", "}" or ";" in
// a font name or a text ends nothing in CSS. A string not closed ends with
// its line.
size_t FindOutsideStrings(std::string_view css, char c, size_t from) {
  for (size_t p = from; p < css.size(); ++p) {
    const char quote = css[p];
    if (quote == c) return p;
    if (quote != '"' && quote != '\'') continue;
    // Inside a quote, a backslash skips the next character, so an escaped quote does not close the
    // string. p stops on the closing quote or a line break, and the outer ++p moves past it.
    for (++p; p < css.size() && css[p] != quote && css[p] != '\n'; ++p)
      if (css[p] == '\\') ++p;
    // A string that runs to the end of the text leaves no separator after it.
    if (p >= css.size()) break;
  }
  return std::string_view::npos;
}
}  // namespace

bool NextStyleItem(std::string_view style, size_t& position, TsvgStyleItem& item) {
  while (position <= style.size()) {
    size_t stop = FindOutsideStrings(style, ';', position);
    if (stop == std::string_view::npos) stop = style.size();
    const std::string_view text = style.substr(position, stop - position);
    // With no ';' left, stop is the size, so position becomes size + 1 and the next call returns
    // false.
    position = stop + 1;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = Trim(text.substr(colon + 1));
    // "!" and "important" may stand apart ("red ! important").
    bool isImportant = false;
    constexpr std::string_view important = "important";
    // Example: "red ! important" ends with "important", and the trimmed rest "red !" ends with
    // "!", so the value becomes "red". A bare "important" with no "!" stays the value.
    if (value.size() >= important.size() &&
        SameText(value.substr(value.size() - important.size()), important)) {
      const std::string_view before = Trim(value.substr(0, value.size() - important.size()));
      if (before.ends_with('!')) {
        value = Trim(before.substr(0, before.size() - 1));
        isImportant = true;
      }
    }
    item = {Trim(text.substr(0, colon)), value, isImportant};
    return true;
  }
  return false;
}

bool TryGetStyleValue(std::string_view style, std::string_view name, std::string_view& value) {
  size_t position = 0;
  TsvgStyleItem item;
  // Items are read in order and the first match wins, so a later item with the same name is
  // ignored.
  while (NextStyleItem(style, position, item)) {
    if (SameText(item.Name, name)) {
      value = item.Value;
      return true;
    }
  }
  return false;
}

std::string_view GetStyleValue(std::string_view style, std::string_view name) {
  std::string_view value;
  TryGetStyleValue(style, name, value);
  return value;
}

std::string WithoutCssComments(std::string_view css) {
  std::string text;
  text.reserve(css.size());
  size_t position = 0;
  while (position < css.size()) {
    const size_t open = css.find("/*", position);
    if (open == std::string_view::npos) {
      text.append(css.substr(position));
      break;
    }
    text.append(css.substr(position, open - position));
    const size_t close = css.find("*/", open + 2);
    if (close == std::string_view::npos) break;
    text += ' ';
    position = close + 2;
  }
  return text;
}

bool NextCssRule(std::string_view css, size_t& position, TsvgCssRule& rule) {
  if (position >= css.size()) return false;
  const size_t open = FindOutsideStrings(css, '{', position);
  if (open == std::string_view::npos) {
    position = css.size();
    return false;
  }
  size_t close = FindOutsideStrings(css, '}', open + 1);
  // When the body is not closed, position becomes size + 1, so the next call returns false.
  if (close == std::string_view::npos) close = css.size();
  std::string_view selectors = css.substr(position, open - position);
  // Everything up to the last "}" outside strings is dropped, so "} .a" leaves " .a".
  for (size_t stray = FindOutsideStrings(selectors, '}', 0); stray != std::string_view::npos;
       stray = FindOutsideStrings(selectors, '}', 0))
    selectors.remove_prefix(stray + 1);
  // Statements before the rule ("@import ...;", "@charset ...;") and the
  // "<!--" and "-->" that a sheet may hold belong to no selector.
  for (bool more = true; more;) {
    std::string_view rest = Trim(selectors);
    more = false;
    for (const std::string_view mark : {std::string_view("<!--"), std::string_view("-->")}) {
      if (rest.starts_with(mark)) {
        rest.remove_prefix(mark.size());
        more = true;
      }
    }
    const size_t semicolon = FindOutsideStrings(rest, ';', 0);
    if (rest.starts_with('@') && semicolon != std::string_view::npos) {
      rest.remove_prefix(semicolon + 1);
      more = true;
    }
    // The trimmed rest is kept only when something was stripped, so a list with nothing to strip
    // keeps its leading blanks. Example: "@import url(a.css); <!-- .a" takes three passes and ends
    // as " .a".
    if (more) selectors = rest;
  }
  rule = {selectors, css.substr(open + 1, close - open - 1)};
  position = close + 1;
  return true;
}

std::vector<TsvgCssRule> ReadCssRules(std::string_view css) {
  std::vector<TsvgCssRule> rules;
  size_t position = 0;
  TsvgCssRule rule;
  while (NextCssRule(css, position, rule)) rules.push_back(rule);
  return rules;
}

bool NextSelectorClass(std::string_view selectors, size_t& position, std::string_view& name,
                       std::string& decoded, uint32_t& specificity) {
  std::string_view selector;
  TsvgSelector read;
  // A selector that ReadSelector rejects, or whose last compound names no class, is passed over.
  // The name may view into decoded, which the next call overwrites.
  while (NextSelector(selectors, position, selector)) {
    if (ReadSelector(selector, read, decoded) && read.HasClass) {
      name = read.Class;
      specificity = read.Specificity;
      return true;
    }
  }
  return false;
}

uint32_t SelectorSpecificity(std::string_view selector) {
  // One pass: a mark opens an id, a class, an attribute or a pseudo-class;
  // a name that starts a compound is a type. "*" and combinators count for
  // nothing, nor does a pseudo-element's second colon.
  uint32_t ids = 0, classes = 0, types = 0;
  bool inName = false;
  // Example: "g > rect.a:hover" counts g and rect as types and ".a" and ":hover" as classes, which
  // gives 0x000202.
  for (size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (c == '#') {
      ++ids;
      inName = true;
    } else if (c == '.' || c == '[' ||
               (c == ':' && (i + 1 >= selector.size() || selector[i + 1] != ':'))) {
      ++classes;
      inName = true;
    } else if (c == ':') {
      inName = true;
    } else if (kCombinators.find(c) != std::string_view::npos || c == '*' || c == ']') {
      inName = false;
    } else if (!inName) {
      ++types;
      inName = true;
    }
  }
  // Each count is capped at 255 so it cannot carry into the byte above it.
  auto cap = [](uint32_t n) { return n > 255 ? 255u : n; };
  return cap(ids) << 16 | cap(classes) << 8 | cap(types);
}

std::vector<std::string> SelectorClasses(std::string_view selectors) {
  std::vector<std::string> names;
  // If CSS cannot read any one selector of the list, the whole list is dropped, so nothing is
  // returned for it.
  if (!IsValidSelectorList(selectors)) return names;
  size_t position = 0;
  std::string_view name;
  std::string decoded;
  uint32_t specificity = 0;
  while (NextSelectorClass(selectors, position, name, decoded, specificity))
    names.emplace_back(name);
  return names;
}

}  // namespace ovr
