// Outside JSON text read into an order-keeping tree (nlohmann::ordered_json)
// in one pass whose time and memory are linear in the text.
//
// `ordered_json`'s own parser looks every new key up among the keys before it,
// so an object of n keys costs n² comparisons; this reader settles a repeated
// key when its value comes, through an index under a per-process seeded hash
// (the first place, the last value, as `ordered_json` keeps them), and builds
// each container once, when it closes. It also keeps a number beyond the
// double range, which the library would refuse with the whole text: such a
// number is held as a binary value of subtype `kJsonNumberBeyondRange` with
// its text, which is neither a number nor anything else a reader accepts, so
// only the reader that asks for that value fails. Such a value costs many
// times its text, so a text holding more of them than its own size pays for
// (or than 64 KB, in a small text) is refused, as the library refuses it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ovr {

/// The binary subtype of a number beyond the double range; the bytes are its text.
inline constexpr uint8_t kJsonNumberBeyondRange = 'N';

/// The one JSON value of `text` (a UTF-8 byte-order mark before it is
/// skipped; blanks around it allowed, anything else after it is not), with
/// the grammar, escapes and UTF-8 rules of the library's strict parser.
/// Raises EJSONException `SJSONParseError` with the line and column of the
/// first fault. Nesting is not limited here: the tree is built and freed
/// without recursion, and each reader bounds the depth it walks.
nlohmann::ordered_json ParseOrderedJson(std::string_view text);

/// Where a text stops being JSON: line and column, both from 1, the column
/// counted in bytes.
struct TJsonTextPosition {
  int64_t Line = 0;
  int64_t Column = 0;
};

/// The line and column of the byte at `offset` of `text` (its end when
/// `offset` is beyond it).
TJsonTextPosition JsonTextPositionAt(std::string_view text, size_t offset) noexcept;

/// The position in the one form that a reader whose own message replaces
/// the JSON layer's appends to that message: " (line 3, column 7)".
std::string JsonTextPositionText(TJsonTextPosition position);

/// `ParseOrderedJson` that also tells, when it raises, where the fault is.
nlohmann::ordered_json ParseOrderedJson(std::string_view text, TJsonTextPosition& faultAt);

/// The value is a number that the text held beyond the double range.
bool IsJsonNumberBeyondRange(const nlohmann::ordered_json& value) noexcept;

/// The text of a number beyond the double range, as the file wrote it; empty
/// for any other value.
std::string JsonNumberBeyondRangeText(const nlohmann::ordered_json& value);

}  // namespace ovr
