#include "foundation/json_input.h"

#include <charconv>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

using TJson = nlohmann::ordered_json;
/// The pairs of an object in file order; `ordered_map` is this vector.
using TPairs = std::vector<std::pair<const std::string, TJson>>;

// Objects up to this size settle repeated keys by comparing every pair.
constexpr size_t kSmallObject = 16;

TPairs& PairsOf(TJson& object) {
  return object.get_ref<TJson::object_t&>();
}

/// Keeps one pair per key: the first one's place, the last one's value.
void SettleRepeatedKeys(TJson& object) {
  TPairs& pairs = PairsOf(object);
  const size_t n = pairs.size();
  if (n < 2) return;
  // first[i] is the index of the first pair with pair i's key.
  std::vector<uint32_t> first;
  const auto keep = [&](size_t i, size_t found) {
    if (found == i) return;
    if (first.empty()) {
      first.resize(n);
      for (size_t j = 0; j < n; ++j) first[j] = static_cast<uint32_t>(j);
    }
    first[i] = static_cast<uint32_t>(found);
  };
  if (n <= kSmallObject) {
    for (size_t i = 1; i < n; ++i)
      for (size_t j = 0; j < i; ++j)
        if (pairs[j].first == pairs[i].first) {
          keep(i, j);
          break;
        }
  } else {
    // Open addressing over the pairs' indices, at most half full.
    size_t capacity = 1;
    while (capacity < 2 * n) capacity <<= 1;
    std::vector<uint32_t> slots(capacity, 0);  // index + 1, 0 for free
    const std::hash<std::string_view> hash;
    for (size_t i = 0; i < n; ++i) {
      size_t slot = hash(pairs[i].first) & (capacity - 1);
      while (slots[slot] != 0 && pairs[slots[slot] - 1].first != pairs[i].first)
        slot = (slot + 1) & (capacity - 1);
      if (slots[slot] == 0)
        slots[slot] = static_cast<uint32_t>(i + 1);
      else
        keep(i, slots[slot] - 1);
    }
  }
  if (first.empty()) return;
  for (size_t i = 0; i < n; ++i)
    if (first[i] != i) pairs[first[i]].second = std::move(pairs[i].second);
  TPairs settled;
  settled.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (first[i] == i) settled.emplace_back(pairs[i].first, std::move(pairs[i].second));
  pairs.swap(settled);
}

class TJsonTextParser {
 public:
  explicit TJsonTextParser(std::string_view text) : FText(text) {}

  TJson Parse() {
    if (FText.starts_with("\xEF\xBB\xBF")) FPos = 3;
    TJson root;
    // Each open container is the last value of its parent, which takes no
    // other value until it closes, so the pointers stay valid.
    std::vector<TJson*> open;
    std::string key;
    bool expectValue = true;  // otherwise a "," or the container's end
    while (true) {
      SkipBlanks();
      if (!expectValue) {
        if (open.empty()) break;
        TJson& container = *open.back();
        const char close = container.is_object() ? '}' : ']';
        if (Peek() == ',') {
          ++FPos;
          if (container.is_object()) ReadKey(key);
          expectValue = true;
          continue;
        }
        if (Peek() != close) Fail(container.is_object() ? "'}' or ','" : "']' or ','");
        ++FPos;
        if (container.is_object()) SettleRepeatedKeys(container);
        open.pop_back();
        continue;
      }
      TJson* placed = nullptr;
      const char c = Peek();
      if (c == '{' || c == '[') {
        ++FPos;
        placed = &Place(root, open, key, c == '{' ? TJson::object() : TJson::array());
        SkipBlanks();
        const char close = c == '{' ? '}' : ']';
        if (Peek() == close) {
          ++FPos;
          expectValue = false;
          continue;
        }
        open.push_back(placed);
        if (c == '{') ReadKey(key);
        continue;
      }
      Place(root, open, key, Scalar());
      expectValue = false;
    }
    if (FPos != FText.size()) Fail("the end of the text");
    return root;
  }

 private:
  static TJson& Place(TJson& root, const std::vector<TJson*>& open, std::string& key, TJson value) {
    if (open.empty()) return root = std::move(value);
    TJson& parent = *open.back();
    if (parent.is_array()) {
      auto& values = parent.get_ref<TJson::array_t&>();
      values.push_back(std::move(value));
      return values.back();
    }
    TPairs& pairs = PairsOf(parent);
    pairs.emplace_back(std::move(key), std::move(value));
    return pairs.back().second;
  }

  char Peek() const noexcept { return FPos < FText.size() ? FText[FPos] : '\0'; }
  bool AtEnd() const noexcept { return FPos >= FText.size(); }

  void SkipBlanks() noexcept {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++FPos;
    }
  }

  void ReadKey(std::string& key) {
    SkipBlanks();
    if (Peek() != '"') Fail("a string as the key");
    key = String();
    SkipBlanks();
    if (Peek() != ':') Fail("':'");
    ++FPos;
  }

  TJson Scalar() {
    const char c = Peek();
    if (c == '"') return String();
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    if (Literal("true")) return true;
    if (Literal("false")) return false;
    if (Literal("null")) return nullptr;
    Fail("a value");
  }

  bool Literal(std::string_view word) {
    if (FText.substr(FPos, word.size()) != word) return false;
    FPos += word.size();
    return true;
  }

  static bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

  TJson Number() {
    const size_t start = FPos;
    if (Peek() == '-') ++FPos;
    if (Peek() == '0') {
      ++FPos;
    } else if (IsDigit(Peek())) {
      while (IsDigit(Peek())) ++FPos;
    } else {
      Fail("a digit");
    }
    bool integer = true;
    if (Peek() == '.') {
      ++FPos;
      if (!IsDigit(Peek())) Fail("a digit after '.'");
      while (IsDigit(Peek())) ++FPos;
      integer = false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++FPos;
      if (Peek() == '+' || Peek() == '-') ++FPos;
      if (!IsDigit(Peek())) Fail("a digit in the exponent");
      while (IsDigit(Peek())) ++FPos;
      integer = false;
    }
    const std::string_view text = FText.substr(start, FPos - start);
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    // Whole numbers keep their integer type as far as 64 bits reach, then
    // become doubles, as the library reads them.
    if (integer) {
      if (text[0] == '-') {
        int64_t value = 0;
        if (const auto read = std::from_chars(first, last, value); read.ec == std::errc())
          return value;
      } else {
        uint64_t value = 0;
        if (const auto read = std::from_chars(first, last, value); read.ec == std::errc())
          return value;
      }
    }
    double value = 0;
    if (ScanNumber(text, value) == TNumberScan::Ok) return value;
    return TJson::binary(std::vector<uint8_t>(text.begin(), text.end()), kJsonNumberBeyondRange);
  }

  std::string String() {
    ++FPos;  // the opening quote
    std::string value;
    while (true) {
      // The plain run up to the next quote, escape, control or non-ASCII byte.
      const size_t run = FPos;
      while (FPos < FText.size()) {
        const auto byte = static_cast<unsigned char>(FText[FPos]);
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
        ++FPos;
      }
      value.append(FText, run, FPos - run);
      if (AtEnd()) Fail("the string's closing '\"'");
      const auto byte = static_cast<unsigned char>(FText[FPos]);
      if (byte == '"') {
        ++FPos;
        return value;
      }
      if (byte < 0x20) Fail("no control character in a string (escape it)");
      if (byte == '\\') {
        Escape(value);
        continue;
      }
      const size_t length = Utf8Length();
      if (length == 0) Fail("UTF-8 text in a string");
      value.append(FText, FPos, length);
      FPos += length;
    }
  }

  // The length of the well-formed UTF-8 sequence at the position, or 0.
  size_t Utf8Length() const noexcept {
    const auto at = [&](size_t i) -> unsigned {
      return FPos + i < FText.size() ? static_cast<unsigned char>(FText[FPos + i]) : 0;
    };
    const unsigned lead = at(0);
    const auto tail = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
      return at(i) >= low && at(i) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 0;
    if (lead == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
      return tail(1) && tail(2) ? 3 : 0;
    if (lead == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
    if (lead == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 0;
    if (lead == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
    return 0;
  }

  void Escape(std::string& value) {
    ++FPos;  // the backslash
    const char c = Peek();
    ++FPos;
    switch (c) {
      case '"':
        value += '"';
        return;
      case '\\':
        value += '\\';
        return;
      case '/':
        value += '/';
        return;
      case 'b':
        value += '\b';
        return;
      case 'f':
        value += '\f';
        return;
      case 'n':
        value += '\n';
        return;
      case 'r':
        value += '\r';
        return;
      case 't':
        value += '\t';
        return;
      case 'u':
        break;
      default:
        --FPos;
        Fail("a valid escape");
    }
    char32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Fail("a high surrogate before the low one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (FText.substr(FPos, 2) != "\\u") Fail("a low surrogate after the high one");
      FPos += 2;
      const char32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Fail("a low surrogate after the high one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(value, code);
  }

  char32_t Hex4() {
    char32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      unsigned digit = 0;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        Fail("four hexadecimal digits after '\\u'");
      code = code << 4 | digit;
      ++FPos;
    }
    return code;
  }

  /// Raises with the line and column (in bytes, from 1) of the position.
  [[noreturn]] void Fail(const char* expected) const {
    int64_t line = 1;
    size_t lineStart = 0;
    const size_t at = std::min(FPos, FText.size());
    for (size_t i = 0; i < at; ++i)
      if (FText[i] == '\n') ++line, lineStart = i + 1;
    const auto column = static_cast<int64_t>(at - lineStart + 1);
    rtl::RaiseJSONParseError(
        Format("parse error at line %d, column %d: expected %s", line, column, expected));
  }

  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace

nlohmann::ordered_json ParseOrderedJson(std::string_view text) {
  return TJsonTextParser(text).Parse();
}

bool IsJsonNumberBeyondRange(const nlohmann::ordered_json& value) noexcept {
  if (!value.is_binary()) return false;
  const auto& bytes = value.get_binary();
  return bytes.has_subtype() && bytes.subtype() == kJsonNumberBeyondRange;
}

std::string JsonNumberBeyondRangeText(const nlohmann::ordered_json& value) {
  if (!IsJsonNumberBeyondRange(value)) return {};
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace ovr
