#include "foundation/json_writer.h"

#include <cmath>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendUnit(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

// The character that starts at `text[i]`, strictly decoded (no overlong
// forms, no surrogates, nothing beyond U+10FFFF); `i` moves past it. False
// for a byte sequence that is no UTF-8.
bool DecodeCharacter(std::string_view text, size_t& i, uint32_t& character) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  uint32_t minimum = 0;
  // Leads 0x80–0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 and above (always
  // beyond U+10FFFF) fall to the refusal below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, character = lead & 0x07;
  } else {
    return false;
  }
  // Fewer bytes remain than the lead announces: a truncated character.
  if (text.size() - i < length) return false;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) return false;
    character = (character << 6) | (next & 0x3F);
  }
  // `minimum` catches overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return false;
  i += length;
  return true;
}

}  // namespace

void TJsonWriter::AppendString(std::string& out, std::string_view text, bool escapeSolidus) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      uint32_t character = 0;
      // `i` advances only on success, so the reported index is that of the offending lead byte.
      if (!DecodeCharacter(text, i, character))
        rtl::RaiseJSONInvalidText(
            Format("invalid UTF-8 byte at index %d", static_cast<long long>(i)));
      if (character >= 0x10000) {
        character -= 0x10000;
        AppendUnit(out, 0xD800 + (character >> 10));
        AppendUnit(out, 0xDC00 + (character & 0x3FF));
      } else {
        AppendUnit(out, character);
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '/':
        out += escapeSolidus ? "\\/" : "/";
        break;
      default:
        if (c < 0x20)
          AppendUnit(out, c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
}

void TJsonWriter::BeforeValue() {
  // The value of a pair follows its key with no comma; the key already took the pair's comma.
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  // A root value has no container and so no comma.
  if (FHasValue.empty()) return;
  if (FHasValue.back()) FText += ',';
  FHasValue.back() = true;
}

void TJsonWriter::Open(char bracket) {
  BeforeValue();
  FText += bracket;
  FHasValue.push_back(false);
}

void TJsonWriter::Close(char bracket) {
  // With no open container, only the bracket is written and nothing is raised.
  if (!FHasValue.empty()) FHasValue.pop_back();
  FText += bracket;
}

void TJsonWriter::BeginObject() {
  Open('{');
}

void TJsonWriter::EndObject() {
  Close('}');
}

void TJsonWriter::BeginArray() {
  Open('[');
}

void TJsonWriter::EndArray() {
  Close(']');
}

void TJsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendString(FText, name, FEscapeSolidus);
  FText += ':';
  FAfterKey = true;
}

void TJsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendString(FText, text, FEscapeSolidus);
}

void TJsonWriter::Number(double value) {
  if (!std::isfinite(value))
    rtl::RaiseJSONInvalidText(Format("%s is not a JSON number", FormatJsonNumber(value)));
  BeforeValue();
  FText += FormatJsonNumber(value);
}

void TJsonWriter::Integer(int64_t value) {
  BeforeValue();
  FText += std::to_string(value);
}

void TJsonWriter::Unsigned(uint64_t value) {
  BeforeValue();
  FText += std::to_string(value);
}

void TJsonWriter::Boolean(bool value) {
  BeforeValue();
  FText += value ? "true" : "false";
}

void TJsonWriter::Null() {
  BeforeValue();
  FText += "null";
}

}  // namespace ovr
