// The one writer of JSON text. Stored JSON formats have fixed texts (the
// vector format's above all), which a general serializer's choices would
// change, so their writers build the text through this one.
//
// The text is compact (no blanks or line breaks between tokens) and pure
// ASCII: quotation mark, backslash and the control characters with short
// escapes are written as \" \\ \b \t \n \f \r; every other character below 32
// and every character above 127 as \u and four upper-case hex digits of its
// UTF-16 code unit (two units for a character beyond the first plane).
// Numbers are written in the number module's JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovr {

class TJsonWriter {
 public:
  /// `escapeSolidus`: also write "/" as \/ (the vector format does).
  explicit TJsonWriter(bool escapeSolidus = false) : FEscapeSolidus(escapeSolidus) {}

  /// Opens an object: as a value, an array element or the root.
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  /// The name of the next pair of the open object.
  void Key(std::string_view name);
  /// A string value. Raises EJSONException `SJSONInvalidText` for a text
  /// that is not UTF-8.
  void String(std::string_view text);
  /// A number in the JSON form: up to 17 significant digits, ".0" after a
  /// whole number. Raises EJSONException `SJSONInvalidText` for NaN and the
  /// infinities, which JSON cannot hold.
  void Number(double value);
  /// A whole number in plain decimal.
  void Integer(int64_t value);
  void Unsigned(uint64_t value);
  void Boolean(bool value);
  void Null();

  /// The text written so far.
  const std::string& Text() const noexcept { return FText; }
  std::string TakeText() noexcept { return std::move(FText); }

  /// `text` as a JSON string, quotes included, appended to `out`.
  static void AppendString(std::string& out, std::string_view text, bool escapeSolidus);

 private:
  /// Writes the comma that separates a value from the one before it.
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);

  std::string FText;
  /// One entry per open object or array: whether it holds a value yet.
  std::vector<bool> FHasValue;
  /// A key was written and its value is due.
  bool FAfterKey = false;
  bool FEscapeSolidus;
};

}  // namespace ovr
