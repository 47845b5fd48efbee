// Selector lists of style sheets, read by the grammar of CSS selectors: a
// list with one selector that CSS cannot read is dropped whole, and the class
// a selector defines is known by its name with escapes decoded. Every loop
// walks forward over the text; nothing recurses, whatever the nesting.
#include <algorithm>
#include <cstdint>

#include "foundation/strings.h"
#include "vectorimage/svg_style_text.h"

namespace ovr {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80 || c == '\0';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// A backslash that starts an escape: any character but a line break.
bool IsEscape(std::string_view text, size_t at) {
  return at + 1 < text.size() && text[at] == '\\' && text[at + 1] != '\n' && text[at + 1] != '\r' &&
         text[at + 1] != '\f';
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The escape at `at` (a backslash IsEscape accepts), decoded onto `out`;
// returns where it ends. Up to six hex digits and one blank after them name
// a code point (zero, a surrogate or one beyond Unicode gives U+FFFD); any
// other character stands for itself.
size_t DecodeEscape(std::string_view text, size_t at, std::string* out) {
  size_t p = at + 1;
  if (!IsHex(text[p])) {
    if (out) *out += text[p];
    return p + 1;
  }
  uint32_t code = 0;
  const size_t end = std::min(text.size(), p + 6);
  while (p < end && IsHex(text[p])) code = code << 4 | static_cast<uint32_t>(HexValue(text[p++]));
  if (p + 1 < text.size() && text[p] == '\r' && text[p + 1] == '\n')
    p += 2;
  else if (p < text.size() && IsBlank(text[p]))
    ++p;
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
  if (out) AppendUtf8(*out, code);
  return p;
}

// The identifier at `at` (CSS's: "--" or an optional "-" then a letter, "_",
// a non-ASCII byte or an escape; then name characters and escapes); returns
// where it ends, `at` itself when none starts there. With `out`, its decoded
// text is appended.
size_t IdentEnd(std::string_view text, size_t at, std::string* out = nullptr) {
  size_t p = at;
  if (p < text.size() && text[p] == '-') {
    ++p;
    if (p < text.size() && text[p] == '-') {
      ++p;
    } else if (!(p < text.size() && (IsNameStart(text[p]) || IsEscape(text, p)))) {
      return at;
    }
  } else if (!(p < text.size() && (IsNameStart(text[p]) || IsEscape(text, p)))) {
    return at;
  }
  if (out) out->append(text.substr(at, p - at));
  while (p < text.size()) {
    if (IsEscape(text, p)) {
      p = DecodeEscape(text, p, out);
    } else if (IsNameChar(text[p])) {
      if (out) *out += text[p];
      ++p;
    } else {
      break;
    }
  }
  return p;
}

// The names below, blank-separated: the pseudo-classes of the CSS and HTML
// standards (the pseudo-elements of CSS 2 written with one colon among them)
// and their pseudo-elements. Any other name makes the selector one that CSS
// drops. A vendor's prefixed name is let through: not knowing it, dropping a
// rule would be the costlier mistake.
constexpr std::string_view kPseudoClasses =
    "active any-link autofill blank buffering checked closed current default defined disabled "
    "empty enabled first first-child first-of-type focus focus-visible focus-within "
    "fullscreen future host hover in-range indeterminate invalid last-child last-of-type left "
    "link local-link modal muted only-child only-of-type open optional out-of-range past "
    "paused picture-in-picture placeholder-shown playing popover-open read-only read-write "
    "required right root scope seeking stalled target target-within user-invalid user-valid "
    "valid visited volume-locked after before first-letter first-line ";
constexpr std::string_view kPseudoClassFunctions =
    "any current dir has host host-context is lang matches not nth-child nth-col "
    "nth-last-child nth-last-col nth-last-of-type nth-of-type state where ";
constexpr std::string_view kPseudoElements =
    "after backdrop before cue cue-region details-content file-selector-button first-letter "
    "first-line grammar-error marker placeholder selection spelling-error target-text "
    "view-transition ";
constexpr std::string_view kPseudoElementFunctions =
    "cue cue-region highlight part slotted view-transition-group view-transition-image-pair "
    "view-transition-new view-transition-old ";

bool Knows(std::string_view names, std::string_view name) {
  if (name.starts_with("-webkit-") || name.starts_with("-moz-") || name.starts_with("-ms-") ||
      name.starts_with("-o-"))
    return true;
  size_t position = 0;
  while (position < names.size()) {
    size_t end = names.find(' ', position);
    if (end == std::string_view::npos) end = names.size();
    if (SameText(names.substr(position, end - position), name)) return true;
    position = end + 1;
  }
  return false;
}

// Where a quoted string at `at` ends, past its closing quote; `npos` when it
// is not closed.
size_t StringEnd(std::string_view text, size_t at) {
  const char quote = text[at];
  for (size_t p = at + 1; p < text.size(); ++p) {
    if (text[p] == '\\')
      ++p;
    else if (text[p] == quote)
      return p + 1;
    else if (text[p] == '\n' || text[p] == '\r' || text[p] == '\f')
      return std::string_view::npos;
  }
  return std::string_view::npos;
}

// The end of a parenthesised argument from `at` (just past its "("), past
// the ")" that closes it; `npos` when it is not closed. Nesting is counted,
// strings and escapes passed over.
size_t ArgumentEnd(std::string_view text, size_t at, std::string_view& argument) {
  size_t depth = 1;
  for (size_t p = at; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '\\') {
      ++p;
    } else if (c == '"' || c == '\'') {
      const size_t end = StringEnd(text, p);
      if (end == std::string_view::npos) return end;
      p = end - 1;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && --depth == 0) {
      if (c != ')') return std::string_view::npos;
      argument = text.substr(at, p - at);
      return p + 1;
    }
  }
  return std::string_view::npos;
}

// An attribute selector's inside, between its brackets: a name (with a
// namespace prefix or not), then optionally a matcher, a value and a flag.
bool IsAttributeInside(std::string_view text) {
  size_t p = 0;
  auto skip = [&] {
    while (p < text.size() && IsBlank(text[p])) ++p;
  };
  skip();
  // An optional namespace prefix ("ns|", "*|" or "|"), then the name.
  size_t end = IdentEnd(text, p);
  if (end == p && p < text.size() && text[p] == '*') end = p + 1;
  if (end < text.size() && text[end] == '|' && (end + 1 >= text.size() || text[end + 1] != '='))
    p = end + 1;
  else if (end == p && p < text.size() && text[p] == '|')
    ++p;
  end = IdentEnd(text, p);
  if (end == p) return false;
  p = end;
  skip();
  if (p == text.size()) return true;
  if (text[p] != '=') {
    if (std::string_view("~|^$*").find(text[p]) == std::string_view::npos || p + 1 >= text.size() ||
        text[p + 1] != '=')
      return false;
    ++p;
  }
  ++p;
  skip();
  if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
    p = StringEnd(text, p);
    if (p == std::string_view::npos) return false;
  } else {
    const size_t end = IdentEnd(text, p);
    if (end == p) return false;
    p = end;
  }
  skip();
  if (p < text.size() && (text[p] | 0x20) != 'i' && (text[p] | 0x20) != 's') return false;
  if (p < text.size()) ++p;
  skip();
  return p == text.size();
}

}  // namespace

bool NextSelector(std::string_view selectors, size_t& position, std::string_view& selector) {
  if (position > selectors.size()) return false;
  const size_t start = position;
  size_t depth = 0;
  size_t p = start;
  for (; p < selectors.size(); ++p) {
    const char c = selectors[p];
    if (c == '\\') {
      ++p;
    } else if (c == '"' || c == '\'') {
      const size_t end = StringEnd(selectors, p);
      if (end == std::string_view::npos) {
        p = selectors.size();
        break;
      }
      p = end - 1;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  p = std::min(p, selectors.size());
  selector = selectors.substr(start, p - start);
  position = p + 1;
  return true;
}

bool ReadSelector(std::string_view selector, TsvgSelector& read, std::string& decoded) {
  read = TsvgSelector();
  uint32_t ids = 0, classes = 0, types = 0;
  // The last compound's make-up: one class, maybe after a type, names a class.
  size_t compoundParts = 0, compoundClasses = 0;
  size_t classStart = 0, classEnd = 0;
  bool compoundEmpty = true, combinatorPending = false;
  size_t p = 0;
  auto startCompound = [&] {
    compoundParts = compoundClasses = 0;
    compoundEmpty = true;
  };
  while (p < selector.size() && IsBlank(selector[p])) ++p;
  while (p < selector.size()) {
    const char c = selector[p];
    if (IsBlank(c) || c == '>' || c == '+' || c == '~') {
      // A combinator: blanks, or one of ">+~" with blanks around it.
      bool marked = false;
      while (p < selector.size() && (IsBlank(selector[p]) || selector[p] == '>' ||
                                     selector[p] == '+' || selector[p] == '~')) {
        if (!IsBlank(selector[p])) {
          if (marked) return false;
          marked = true;
        }
        ++p;
      }
      if (compoundEmpty) return false;
      if (p < selector.size()) {
        combinatorPending = true;
        startCompound();
      } else if (marked) {
        return false;
      }
      continue;
    }
    combinatorPending = false;
    if (c == '*' || c == '|' || IdentEnd(selector, p) != p) {
      // A type or "*", with a namespace prefix or not, only first in a compound.
      if (!compoundEmpty) return false;
      bool universal = false;
      auto name = [&]() {
        if (p < selector.size() && selector[p] == '*') {
          ++p;
          universal = true;
          return true;
        }
        const size_t end = IdentEnd(selector, p);
        if (end == p) return false;
        p = end;
        universal = false;
        return true;
      };
      if (selector[p] != '|' && !name()) return false;
      if (p < selector.size() && selector[p] == '|') {
        ++p;
        if (!name()) return false;
      }
      if (!universal) ++types;
      compoundEmpty = false;
      continue;
    }
    compoundEmpty = false;
    ++compoundParts;
    if (c == '.') {
      const size_t end = IdentEnd(selector, p + 1);
      if (end == p + 1) return false;
      ++classes;
      ++compoundClasses;
      classStart = p + 1;
      classEnd = end;
      p = end;
    } else if (c == '#') {
      const size_t end = IdentEnd(selector, p + 1);
      if (end == p + 1) return false;
      ++ids;
      p = end;
    } else if (c == '[') {
      // The bracket that closes it, past strings and escapes in the value.
      size_t close = p + 1;
      while (close < selector.size() && selector[close] != ']') {
        if (selector[close] == '\\') {
          close += 2;
        } else if (selector[close] == '"' || selector[close] == '\'') {
          close = StringEnd(selector, close);
          if (close == std::string_view::npos) return false;
        } else {
          ++close;
        }
      }
      if (close >= selector.size() || !IsAttributeInside(selector.substr(p + 1, close - p - 1)))
        return false;
      ++classes;
      p = close + 1;
    } else if (c == ':') {
      const bool element = p + 1 < selector.size() && selector[p + 1] == ':';
      const size_t nameStart = p + (element ? 2 : 1);
      const size_t end = IdentEnd(selector, nameStart);
      if (end == nameStart) return false;
      const std::string_view name = selector.substr(nameStart, end - nameStart);
      p = end;
      if (p < selector.size() && selector[p] == '(') {
        std::string_view argument;
        p = ArgumentEnd(selector, p + 1, argument);
        if (p == std::string_view::npos ||
            !(element ? Knows(kPseudoElementFunctions, name) : Knows(kPseudoClassFunctions, name)))
          return false;
        if (element) {
          ++types;
        } else if (SameText(name, "where")) {
        } else if (SameText(name, "not") || SameText(name, "is") || SameText(name, "has") ||
                   SameText(name, "matches") || SameText(name, "any")) {
          // As specific as the most specific selector of the argument.
          uint32_t most = 0;
          size_t at = 0;
          std::string_view one;
          while (NextSelector(argument, at, one)) most = std::max(most, SelectorSpecificity(one));
          ids += most >> 16;
          classes += most >> 8 & 0xFF;
          types += most & 0xFF;
        } else {
          ++classes;
        }
      } else if (element) {
        if (!Knows(kPseudoElements, name)) return false;
        ++types;
      } else {
        if (!Knows(kPseudoClasses, name)) return false;
        ++classes;
      }
    } else {
      return false;
    }
  }
  if (compoundEmpty || combinatorPending) return false;
  auto cap = [](uint32_t n) { return n > 255 ? 255u : n; };
  read.Specificity = cap(ids) << 16 | cap(classes) << 8 | cap(types);
  read.Valid = true;
  if (compoundParts != 1 || compoundClasses != 1) return true;
  const std::string_view raw = selector.substr(classStart, classEnd - classStart);
  if (raw.find('\\') == std::string_view::npos) {
    read.Class = raw;
  } else {
    decoded.clear();
    IdentEnd(selector, classStart, &decoded);
    read.Class = decoded;
  }
  read.HasClass = true;
  return true;
}

bool IsValidSelectorList(std::string_view selectors) {
  std::string decoded;
  size_t position = 0;
  std::string_view selector;
  TsvgSelector read;
  while (NextSelector(selectors, position, selector))
    if (!ReadSelector(selector, read, decoded)) return false;
  return true;
}

}  // namespace ovr
