// The JSON vector format's reader (unit OVR.VectorImage.Reader): fills a
// vector document from the text that TovVectorWriterVector writes.
//
// A vector file is outside input. The text must be one JSON object (a UTF-8
// byte-order mark before it is skipped); anything else raises before the
// document is touched. Then the document is cleared and filled through its
// own operations, so its rules apply (gradient points sorted and completed,
// empty brushes dropped). Every value is read with its JSON type checked;
// "command", "fillRule" and "color" must be integers in their ranges, every
// other number must fit a single. The first fault raises and ends the load;
// the document keeps what was read before it. The text is followed twice
// through the parser's events and never held as a tree, so the memory a load
// takes follows the document it makes, whatever else the text holds.
#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

#include "vectorimage/vector_image.h"

namespace ovr {

/// Raised, formatted with the limit, for a file with more commands.
inline constexpr const char* SVectorCommandLimitExceeded =
    "The vector document has more than %d commands, the limit of one file";
/// Raised, formatted with the limit, for a text that nests deeper.
inline constexpr const char* SVectorNestingLimitExceeded =
    "The vector document nests more than %d levels, the limit of one file";
/// Raised, formatted with the limit, for a text with more JSON values.
inline constexpr const char* SVectorValueLimitExceeded =
    "The vector document has more than %d values, the limit of one file";
/// Raised (EJSONException) for a JSON text whose value is no object.
inline constexpr const char* SVectorDocumentNotObject = "A vector document must be a JSON object";

class TovVectorReaderVector {
 public:
  TovVectorReaderVector() = delete;

  /// Commands one file may hold: the SVG reader's budget, for the same reason.
  static constexpr int64_t kMaxCommands = 4'000'000;
  /// Levels of nesting and JSON values one text may hold, checked while it
  /// is parsed, so that a hostile text ends before its tree fills memory. A
  /// document nests four levels deep (root, commands, command, points, point).
  static constexpr int32_t kMaxDepth = 32;
  static constexpr int64_t kMaxValues = 16 * kMaxCommands;

  /// Reads a JSON text into the document. Raises, leaving the document as it
  /// was: EJSONException `SJSONParseError` (with the position) for a text that
  /// is not JSON, `SVectorDocumentNotObject` for another value, Exception
  /// `SVectorCommandLimitExceeded`, `SVectorNestingLimitExceeded` or
  /// `SVectorValueLimitExceeded`. Raises, leaving what was read so far:
  /// EJSONException for a missing value (`SJSONValueNotFound`) or one of
  /// another type (`SJSONValueWrongType`), EConvertError for a number that is
  /// no integer where one is needed (`SInvalidInteger`) or is beyond its
  /// type's range (`SJSONValueOutOfRange`), Exception "Unknown svg command
  /// kind" for a command number outside the known kinds.
  static void LoadFromText(TovVectorDocument& document, std::string_view text);
  /// Reads everything from the stream's position to its end, then as
  /// `LoadFromText`. EStreamError `SStreamReadError` when the stream fails.
  static void LoadFromStream(TovVectorDocument& document, std::istream& stream);
};

}  // namespace ovr
