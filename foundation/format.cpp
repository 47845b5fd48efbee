/*
 * FormatArgs walks the format once, copying literal runs and turning each specifier into text from
 * the next argument, in order. The specifier's type letter picks a branch, and that branch checks
 * the argument's kind. A mismatch, a missing argument or an unknown letter ends in
 * RaiseInvalidFormat. The helpers below make upper-case digits, count or cut UTF-8 code points,
 * and group thousands. Width padding is applied last, in code points.
 */
#include "foundation/format.h"

#include <charconv>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

[[noreturn]] void RaiseInvalidFormat(std::string_view format) {
  // The message quotes the format itself; formatting it again would recurse.
  std::string message = rtl::SInvalidFormat;
  message.replace(message.find("%s"), 2, format);
  throw EConvertError(message);
}

// Only bases 10 and 16 are used here, and a 64-bit value then needs at most 20 digits, which fits
// the buffer. to_chars writes lower-case letters, so 255 in base 16 comes out as "FF".
std::string Digits(unsigned long long value, int base) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  (void)ec;
  std::string text(buffer, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Counts UTF-8 code points, so widths and precisions of texts act on characters.
size_t CodePoints(std::string_view text) {
  size_t count = 0;
  // A byte of the form 10xxxxxx continues a character, so only lead bytes are counted: "é" (C3 A9)
  // counts 1.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Cuts just before the lead byte of character count + 1, so continuation bytes stay with their
// character: "héllo" with count 2 gives "hé", 3 bytes. A count of 0 gives "", and a shorter text
// comes back whole.
std::string_view FirstCodePoints(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

// Expects FormatFixed's output (non-empty): a comma follows each integer digit that has a multiple
// of 3 digits left before the point. So "-1234567.50" becomes "-1,234,567.50".
std::string Thousands(const std::string& fixed) {
  size_t start = fixed[0] == '-' ? 1 : 0;
  size_t point = fixed.find('.');
  if (point == std::string::npos) point = fixed.size();
  std::string result = fixed.substr(0, start);
  for (size_t i = start; i < point; ++i) {
    result += fixed[i];
    const size_t left = point - i - 1;
    if (left > 0 && left % 3 == 0) result += ',';
  }
  result.append(fixed, point, std::string::npos);
  return result;
}

}  // namespace

std::string FormatArgs(std::string_view format, std::span<const TFormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      const size_t pct = format.find('%', i);
      const size_t stop = pct == std::string_view::npos ? format.size() : pct;
      out.append(format, i, stop - i);
      i = stop;
      continue;
    }
    ++i;
    // "%%" gives one "%" and uses no argument.
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') left = true, ++i;
    size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      width = std::min<size_t>(width * 10 + (format[i++] - '0'), 4096);
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A "." without digits means precision 0. For "s" that gives empty text, while "g" and "e"
      // treat it as 15.
      precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        precision = std::min(precision * 10 + (format[i++] - '0'), 4096);
    }
    // Format's extra sentinel argument lies outside the span, so one specifier too many raises
    // here.
    if (i >= format.size() || next >= args.size()) RaiseInvalidFormat(format);
    // Setting bit 0x20 makes "D" read as "d". A non-letter may become some other character and
    // then fails at default.
    const char type = static_cast<char>(format[i] | 0x20);  // lower case
    ++i;
    const TFormatArg& arg = args[next++];
    using K = TFormatArg::TKind;
    const bool integral = arg.Kind == K::Integer || arg.Kind == K::Unsigned;
    std::string text;
    switch (type) {
      case 'd':
      case 'u': {
        if (!integral) RaiseInvalidFormat(format);
        const bool negative = arg.Kind == K::Integer && arg.Integer < 0;
        // 0 − value in unsigned arithmetic gives the magnitude even of the smallest long long,
        // without signed overflow.
        const unsigned long long magnitude =
            arg.Kind == K::Unsigned ? arg.Unsigned
            : negative              ? 0ULL - static_cast<unsigned long long>(arg.Integer)
                                    : static_cast<unsigned long long>(arg.Integer);
        text = Digits(magnitude, 10);
        // Zeros go in before the sign, so "%.4d" of -7 gives "-0007".
        if (precision > 0 && text.size() < static_cast<size_t>(precision))
          text.insert(0, precision - text.size(), '0');
        if (negative) text.insert(text.begin(), '-');
        break;
      }
      case 'x': {
        if (!integral) RaiseInvalidFormat(format);
        // A negative number shows the bits of its own type, not of the widened one.
        unsigned long long bits =
            arg.Kind == K::Unsigned ? arg.Unsigned : static_cast<unsigned long long>(arg.Integer);
        // An int8_t of -1 has Size 1, so the mask leaves 0xFF and the text is "FF".
        if (arg.Size < sizeof bits) bits &= (1ULL << (arg.Size * 8)) - 1;
        text = Digits(bits, 16);
        if (precision > 0 && text.size() < static_cast<size_t>(precision))
          text.insert(0, precision - text.size(), '0');
        break;
      }
      case 'f':
      case 'g':
      case 'e':
      case 'n': {
        if (arg.Kind != K::Float) RaiseInvalidFormat(format);
        if (type == 'f') text = FormatFixed(arg.Float, precision < 0 ? 2 : precision);
        if (type == 'n') text = Thousands(FormatFixed(arg.Float, precision < 0 ? 2 : precision));
        if (type == 'g') text = FormatGeneral(arg.Float, precision <= 0 ? 15 : precision);
        if (type == 'e') text = FormatScientific(arg.Float, precision <= 0 ? 15 : precision);
        break;
      }
      case 's':
        if (arg.Kind != K::Text) RaiseInvalidFormat(format);
        text = precision >= 0 ? FirstCodePoints(arg.Text, precision) : arg.Text;
        break;
      case 'p':
        if (arg.Kind != K::Pointer) RaiseInvalidFormat(format);
        text = Digits(reinterpret_cast<uintptr_t>(arg.Pointer), 16);
        // Zero-padded to two digits per pointer byte, 16 on a 64-bit build.
        text.insert(0, sizeof(void*) * 2 - std::min(text.size(), sizeof(void*) * 2), '0');
        break;
      default:
        RaiseInvalidFormat(format);
    }
    // Padding counts characters, so "%3s" of "é" adds two spaces.
    const size_t length = CodePoints(text);
    if (length < width) {
      if (left)
        text.append(width - length, ' ');
      else
        text.insert(0, width - length, ' ');
    }
    out += text;
  }
  return out;
}

}  // namespace ovr
