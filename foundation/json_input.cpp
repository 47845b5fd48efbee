#include "foundation/json_input.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/json_key_index.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

using TJson = nlohmann::ordered_json;

// Numbers beyond the double range are kept while their trees (some 80 bytes
// each, against the few bytes of their text) cost no more than the text
// itself, or this much in a small text. The library refuses any of them, so
// a text that holds more is refused as it would be.
constexpr size_t kBeyondRangeFloor = 64 * 1024;
constexpr size_t kBeyondRangeCost = 80;

// The reader builds every container when it closes, from its values kept
// until then in stacks that all open containers share, so that no container
// grows after it holds values: `ordered_json`'s pairs have a const key, a
// vector of them copies every pair (and so its whole subtree) when it grows,
// which made deep trees recurse and cost the square of their size. Building
// bottom-up, a value is moved once into its container and never copied; the
// stacks are deques, which grow without moving what they hold and give their
// blocks back as they shrink. A repeated key is settled when its value comes
// (the first place, the last value, as `ordered_json` keeps them), so copies
// of one key hold one pair. Nothing here recurses, and the library frees a
// tree without recursion.
class TJsonTextParser {
 public:
  explicit TJsonTextParser(std::string_view text, TJsonTextPosition* faultAt = nullptr)
      : FText(text),
        FBeyondRangeBudget(std::max(kBeyondRangeFloor, text.size())),
        FFaultAt(faultAt) {}

  TJson Parse() {
    if (FText.starts_with("\xEF\xBB\xBF")) FPos = 3;
    bool expectValue = true;  // otherwise a "," or the container's end
    while (true) {
      SkipBlanks();
      if (!expectValue) {
        if (FFrames.empty()) break;
        const bool isObject = IsObject(FFrames.back());
        if (Peek() == ',') {
          ++FPos;
          if (isObject) ReadKey();
          expectValue = true;
          continue;
        }
        if (Peek() != (isObject ? '}' : ']')) Fail(isObject ? "'}' or ','" : "']' or ','");
        ++FPos;
        Place(Close());
        continue;
      }
      const char c = Peek();
      if (c == '{' || c == '[') {
        ++FPos;
        const bool isObject = c == '{';
        SkipBlanks();
        if (Peek() == (isObject ? '}' : ']')) {
          ++FPos;
          Place(isObject ? TJson::object() : TJson::array());
          expectValue = false;
          continue;
        }
        Open(isObject);
        if (isObject) ReadKey();
        continue;
      }
      Place(Scalar());
      expectValue = false;
    }
    if (FPos != FText.size()) Fail("the end of the text");
    return std::move(FRoot);
  }

 private:
  /// The key of a pair not yet in its object, a word so that a pending pair
  /// costs little more than its value: the offset of its bytes (shifted left
  /// by one) in the text when it has no escape, where the closing quote ends
  /// it; otherwise, with the low bit set, the offset of its length and bytes
  /// in `FDecodedKeys`.
  using TKeyRef = uint64_t;
  // An open container: where its values start in its stack, and its kind.
  static uint64_t Frame(size_t start, bool isObject) noexcept {
    return static_cast<uint64_t>(start) << 1 | (isObject ? 1 : 0);
  }
  static bool IsObject(uint64_t frame) noexcept { return (frame & 1) != 0; }
  static size_t Start(uint64_t frame) noexcept { return static_cast<size_t>(frame >> 1); }

  static bool IsDecoded(TKeyRef key) noexcept { return (key & 1) != 0; }
  static size_t OffsetOf(TKeyRef key) noexcept { return static_cast<size_t>(key >> 1); }

  std::string_view KeyText(TKeyRef key) const noexcept {
    const size_t offset = OffsetOf(key);
    if (!IsDecoded(key)) return FText.substr(offset, FText.find('"', offset) - offset);
    size_t length = 0;
    std::memcpy(&length, FDecodedKeys.data() + offset, sizeof length);
    return std::string_view(FDecodedKeys).substr(offset + sizeof length, length);
  }

  // The end of a decoded key's bytes in `FDecodedKeys`.
  size_t DecodedEnd(TKeyRef key) const noexcept {
    const std::string_view text = KeyText(key);
    return static_cast<size_t>(text.data() + text.size() - FDecodedKeys.data());
  }

  void Open(bool isObject) {
    // A container that is a pair's value keeps its key until it closes.
    if (!FFrames.empty() && IsObject(FFrames.back())) FOpenKeys.push_back(FKey);
    FFrames.push_back(Frame(isObject ? FKeys.size() : FValues.size(), isObject));
  }

  /// The innermost open container, built from its values, which leave the stacks.
  TJson Close() {
    const uint64_t frame = FFrames.back();
    FFrames.pop_back();
    const size_t start = Start(frame);
    TJson built;
    if (IsObject(frame)) {
      if (!FIndexes.empty() && FIndexes.back().first == FFrames.size() + 1) FIndexes.pop_back();
      built = TJson::object();
      auto& pairs = built.get_ref<TJson::object_t&>();
      pairs.reserve(FKeys.size() - start);
      size_t decodedFrom = FDecodedKeys.size();
      for (size_t i = start; i < FKeys.size(); ++i) {
        const TKeyRef key = FKeys[i];
        if (IsDecoded(key)) decodedFrom = std::min(decodedFrom, OffsetOf(key));
        pairs.emplace_back(std::string(KeyText(key)), std::move(FPairValues[i]));
      }
      FKeys.resize(start);
      FPairValues.resize(start);
      FDecodedKeys.resize(decodedFrom);
    } else {
      built = TJson::array();
      auto& values = built.get_ref<TJson::array_t&>();
      values.reserve(FValues.size() - start);
      for (size_t i = start; i < FValues.size(); ++i) values.push_back(std::move(FValues[i]));
      FValues.resize(start);
    }
    if (!FFrames.empty() && IsObject(FFrames.back())) {
      FKey = FOpenKeys.back();
      FOpenKeys.pop_back();
    }
    return built;
  }

  /// Gives a complete value to the innermost open container, or makes it the root.
  void Place(TJson value) {
    if (FFrames.empty()) {
      FRoot = std::move(value);
      return;
    }
    const uint64_t frame = FFrames.back();
    if (!IsObject(frame)) {
      FValues.push_back(std::move(value));
      return;
    }
    const size_t start = Start(frame);
    const size_t at = FindOrAddKey(start);
    if (at < FKeys.size() - start) {
      FPairValues[start + at] = std::move(value);
      // The repeated key's own bytes are no longer needed.
      if (IsDecoded(FKey) && DecodedEnd(FKey) == FDecodedKeys.size())
        FDecodedKeys.resize(OffsetOf(FKey));
      return;
    }
    FKeys.push_back(FKey);
    FPairValues.push_back(std::move(value));
  }

  /// The position of the current key among the innermost object's pairs,
  /// which begin at `start`; the count of its pairs when the key is new.
  size_t FindOrAddKey(size_t start) {
    const size_t count = FKeys.size() - start;
    const std::string_view key = KeyText(FKey);
    const auto keyAt = [&](uint32_t i) { return KeyText(FKeys[start + i]); };
    const size_t depth = FFrames.size();
    if (FIndexes.empty() || FIndexes.back().first != depth) {
      for (size_t i = 0; i < count; ++i)
        if (KeyText(FKeys[start + i]) == key) return i;
      if (count < TJsonKeyIndex::kSmall) return count;
      // A large object: its keys are indexed from now on.
      FIndexes.emplace_back(depth, TJsonKeyIndex());
      for (uint32_t i = 0; i < count; ++i) FIndexes.back().second.FindOrAdd(keyAt(i), keyAt);
    }
    if (count >= std::numeric_limits<uint32_t>::max() - 1) Fail("fewer pairs in one object");
    return FIndexes.back().second.FindOrAdd(key, keyAt);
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

  /// Reads a key and its ':' into `FKey`.
  void ReadKey() {
    SkipBlanks();
    if (Peek() != '"') Fail("a string as the key");
    const size_t mark = FDecodedKeys.size();
    const size_t first = FPos + 1;
    size_t length = 0;
    FDecodedKeys.append(sizeof length, '\0');
    if (String(FDecodedKeys)) {
      length = FDecodedKeys.size() - mark - sizeof length;
      std::memcpy(FDecodedKeys.data() + mark, &length, sizeof length);
      FKey = static_cast<TKeyRef>(mark) << 1 | 1;
    } else {
      // No escape: the key is the text up to its closing quote.
      FDecodedKeys.resize(mark);
      FKey = static_cast<TKeyRef>(first) << 1;
    }
    SkipBlanks();
    if (Peek() != ':') Fail("':'");
    ++FPos;
  }

  TJson Scalar() {
    const char c = Peek();
    if (c == '"') {
      std::string value;
      String(value);
      return value;
    }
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
    FBeyondRangeCost += kBeyondRangeCost + text.size();
    if (FBeyondRangeCost > FBeyondRangeBudget) Fail(start, "a number within the double range");
    return TJson::binary(std::vector<uint8_t>(text.begin(), text.end()), kJsonNumberBeyondRange);
  }

  /// Appends the string at the position to `value`; true when it held an escape.
  bool String(std::string& value) {
    ++FPos;  // the opening quote
    bool escaped = false;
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
        return escaped;
      }
      if (byte < 0x20) Fail("no control character in a string (escape it)");
      if (byte == '\\') {
        Escape(value);
        escaped = true;
        continue;
      }
      const size_t length = Utf8Length();
      value.append(FText, FPos, length);
      FPos += length;
    }
  }

  // The length of the well-formed UTF-8 sequence at the position; raises at
  // the first byte that breaks it, where the library reports it.
  size_t Utf8Length() const {
    const auto at = [&](size_t i) -> unsigned {
      return FPos + i < FText.size() ? static_cast<unsigned char>(FText[FPos + i]) : 0;
    };
    const unsigned lead = at(0);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      Fail("UTF-8 text in a string");
    }
    for (size_t i = 1; i < length; ++i) {
      const unsigned byte = at(i);
      if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF))
        Fail(FPos + i, "UTF-8 text in a string");
    }
    return length;
  }

  void Escape(std::string& value) {
    const size_t start = FPos;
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
    // A surrogate at fault is reported where its escape starts.
    char32_t code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Fail(start, "a high surrogate before the low one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (FText.substr(FPos, 2) != "\\u") Fail(start, "a low surrogate after the high one");
      FPos += 2;
      const char32_t low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Fail(start, "a low surrogate after the high one");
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

  [[noreturn]] void Fail(const char* expected) const { Fail(FPos, expected); }

  /// Raises with the line and column (in bytes, from 1) of the byte at `at`.
  [[noreturn]] void Fail(size_t at, const char* expected) const {
    const TJsonTextPosition position = JsonTextPositionAt(FText, at);
    if (FFaultAt) *FFaultAt = position;
    rtl::RaiseJSONParseError(Format("parse error at line %d, column %d: expected %s", position.Line,
                                    position.Column, expected));
  }

  std::string_view FText;
  size_t FPos = 0;
  TJson FRoot;
  /// The open containers, outermost first. A deque, as the other stacks: in
  /// a text of pure nesting a vector's doubling would leave up to twice the
  /// frames' own size reserved beside the nearly finished tree.
  std::deque<uint64_t> FFrames;
  /// The values of the open arrays, each array's after its parent's.
  std::deque<TJson> FValues;
  /// The settled pairs of the open objects, each object's after its parent's.
  std::deque<TKeyRef> FKeys;
  std::deque<TJson> FPairValues;
  /// The key of each open container that is a pair's value, outermost first.
  std::deque<TKeyRef> FOpenKeys;
  /// The key just read.
  TKeyRef FKey = 0;
  /// The lengths and bytes of the keys that held escapes, as `FKeys` and
  /// `FOpenKeys` refer to them.
  std::string FDecodedKeys;
  /// The key index of each open object past the small size, with its depth.
  std::vector<std::pair<size_t, TJsonKeyIndex>> FIndexes;
  size_t FBeyondRangeCost = 0;
  const size_t FBeyondRangeBudget;
  /// Where a fault was, for the caller that asks.
  TJsonTextPosition* const FFaultAt;
};

}  // namespace

nlohmann::ordered_json ParseOrderedJson(std::string_view text) {
  return TJsonTextParser(text).Parse();
}

nlohmann::ordered_json ParseOrderedJson(std::string_view text, TJsonTextPosition& faultAt) {
  return TJsonTextParser(text, &faultAt).Parse();
}

TJsonTextPosition JsonTextPositionAt(std::string_view text, size_t offset) noexcept {
  offset = std::min(offset, text.size());
  int64_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  return {line, static_cast<int64_t>(offset - lineStart + 1)};
}

std::string JsonTextPositionText(TJsonTextPosition position) {
  return Format(" (line %d, column %d)", position.Line, position.Column);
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
