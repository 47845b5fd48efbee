#include <unicode/uchar.h>

#include "foundation/asserts.h"
#include "foundation/format.h"
#include "graphics/canvas_types.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

// The number reader's states.
enum class TovState : uint8_t {
  Start,
  Sign,
  IntegerPart,
  FractionPart,
  DecimalPoint,
  Exponent,
  ExponentDigits,
  Finished
};

// A decimal digit of any script (Unicode's decimal-number category).
bool IsDigit(char32_t c) noexcept {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_isdigit(static_cast<UChar32>(c)) != 0;
}

[[noreturn]] void Raise(std::string message) {
  throw EovAssertError(std::move(message));
}

// The UTF-8 text of one code point.
std::string Utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

}  // namespace

TovPathParser::TChar TovPathParser::At(size_t position) const noexcept {
  const size_t size = FSource.size();
  if (position >= size) return {0, 0};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(FSource[i]); };
  const unsigned char lead = byte(position);
  if (lead < 0x80) return {lead, 1};
  // The sequence's length and the smallest code point it may hold, so that
  // overlong forms, surrogates and stray bytes each count as one invalid byte.
  size_t length = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  if (size - position < length) return {0xFFFD, 1};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(position + i);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0xFFFD, 1};
  return {code, length};
}

Owned<TovPath> TovPathParser::Parse() {
  FPath = Make<TovPath>();
  FCursor = 0;
  SkipSpaces();
  while (FCursor < FSource.size()) {
    ReadCommand();
    SkipSpaces();
  }
  return std::move(FPath);
}

Owned<TovPath> TovPathParser::Parse(std::string_view data) {
  TovPathParser parser{std::string(data)};
  return parser.Parse();
}

void TovPathParser::SkipSpaces() noexcept {
  while (FCursor < FSource.size()) {
    const char c = FSource[FCursor];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++FCursor;
  }
}

void TovPathParser::ReadCommand() {
  const TChar c = At(FCursor);
  FCursor += c.Length;
  const bool relative = c.Code >= 'a' && c.Code <= 'z';
  switch (c.Code) {
    case 'M':
    case 'm':
      return ParseMoveTo(relative);
    case 'L':
    case 'l':
      return ParseLineTo(relative);
    case 'H':
    case 'h':
      return ParseHorizontalLineTo(relative);
    case 'V':
    case 'v':
      return ParseVerticalLineTo(relative);
    case 'C':
    case 'c':
      return ParseCurveTo(relative);
    case 'S':
    case 's':
      return ParseSmoothCurve(relative);
    case 'Q':
    case 'q':
      return ParseQuadraticCurve(relative);
    case 'T':
    case 't':
      return ParseSmoothQuadraticCurve(relative);
    case 'Z':
    case 'z':
      FPath->ClosePath();
      return;
    case 'A':
    case 'a':
      return ParseEllipticalArc(relative);
    default:
      Raise(Format(SPathUnknownCommand, Utf8(c.Code)));
  }
}

float TovPathParser::ReadNumber() {
  SkipSpaces();
  // The number's text runs from the cursor to `i`: every state but the first
  // takes the character it stands on.
  size_t i = FCursor;
  TovState state = TovState::Start;
  while (state != TovState::Finished) {
    if (state != TovState::Start) i += At(i).Length;
    const bool atEnd = i >= FSource.size();
    const char32_t c = At(i).Code;
    const bool digit = IsDigit(c);
    switch (state) {
      case TovState::Start:
        state = c == '+' || c == '-' ? TovState::Sign
                : c == '.'           ? TovState::DecimalPoint
                : digit              ? TovState::IntegerPart
                                     : TovState::Finished;
        break;
      case TovState::Sign:
        state = atEnd      ? TovState::Finished
                : c == '.' ? TovState::DecimalPoint
                : digit    ? TovState::IntegerPart
                           : TovState::Finished;
        break;
      case TovState::IntegerPart:
        state = atEnd                  ? TovState::Finished
                : c == '.'             ? TovState::DecimalPoint
                : c == 'e' || c == 'E' ? TovState::Exponent
                : digit                ? TovState::IntegerPart
                                       : TovState::Finished;
        break;
      case TovState::FractionPart:
        state = c == 'e' || c == 'E' ? TovState::Exponent
                : digit              ? TovState::FractionPart
                                     : TovState::Finished;
        break;
      case TovState::DecimalPoint:
        if (atEnd)
          state = TovState::Finished;
        else if (digit)
          state = TovState::FractionPart;
        else
          Raise(SPathInvalidNumber);
        break;
      case TovState::Exponent:
        if (c == '+' || c == '-')
          state = TovState::Exponent;
        else if (digit)
          state = TovState::ExponentDigits;
        else
          Raise(SPathInvalidExponent);
        break;
      case TovState::ExponentDigits:
        state = !atEnd && digit ? TovState::ExponentDigits : TovState::Finished;
        break;
      default:
        RaiseUnknownValue("TovState");
    }
  }
  // The text converts as the converter's path data check converts its
  // numbers: whole, or not at all.
  const std::string_view text = std::string_view(FSource).substr(FCursor, i - FCursor);
  float value = 0;
  switch (ScanPathNumber(text, value)) {
    case TNumberScan::Ok:
      break;
    case TNumberScan::Overflow:
      // No single holds the number.
      Raise(SPathInvalidNumber);
    case TNumberScan::NotANumber:
      Raise(Format(SPathCannotReadNumber, text));
  }
  FCursor = i;
  if (FCursor < FSource.size() && (FSource[FCursor] == ' ' || FSource[FCursor] == ',')) ++FCursor;
  return value;
}

TPointF TovPathParser::ReadPoint() {
  const float x = ReadNumber();
  return {x, ReadNumber()};
}

bool TovPathParser::ReadFlag() {
  return ReadNumber() == 1;
}

bool TovPathParser::IsNumberNext() const noexcept {
  const char32_t c = At(FCursor).Code;
  return c == '.' || c == '-' || c == '+' || IsDigit(c);
}

void TovPathParser::ParseMoveTo(bool relative) {
  TPointF point = ReadPoint();
  relative ? FPath->MoveToRel(point) : FPath->MoveTo(point);
  // Further points draw lines.
  while (IsNumberNext()) {
    point = ReadPoint();
    relative ? FPath->LineToRel(point) : FPath->LineTo(point);
  }
}

void TovPathParser::ParseLineTo(bool relative) {
  do {
    const TPointF point = ReadPoint();
    relative ? FPath->LineToRel(point) : FPath->LineTo(point);
  } while (IsNumberNext());
}

void TovPathParser::ParseHorizontalLineTo(bool relative) {
  const float x = ReadNumber();
  relative ? FPath->HLineToRel(x) : FPath->HLineTo(x);
}

void TovPathParser::ParseVerticalLineTo(bool relative) {
  const float y = ReadNumber();
  relative ? FPath->VLineToRel(y) : FPath->VLineTo(y);
}

void TovPathParser::ParseCurveTo(bool relative) {
  do {
    const TPointF control1 = ReadPoint();
    const TPointF control2 = ReadPoint();
    const TPointF end = ReadPoint();
    relative ? FPath->AddCurveRel(control1, control2, end)
             : FPath->AddCurve(control1, control2, end);
  } while (IsNumberNext());
}

void TovPathParser::ParseSmoothCurve(bool relative) {
  do {
    const TPointF control2 = ReadPoint();
    const TPointF end = ReadPoint();
    relative ? FPath->AddSmoothCurveRel(control2, end) : FPath->AddSmoothCurve(control2, end);
  } while (IsNumberNext());
}

void TovPathParser::ParseQuadraticCurve(bool relative) {
  do {
    const TPointF control = ReadPoint();
    const TPointF end = ReadPoint();
    relative ? FPath->AddQuadraticCurveRel(control, end) : FPath->AddQuadraticCurve(control, end);
  } while (IsNumberNext());
}

void TovPathParser::ParseSmoothQuadraticCurve(bool relative) {
  do {
    const TPointF end = ReadPoint();
    relative ? FPath->AddSmoothQuadraticCurveRel(end) : FPath->AddSmoothQuadraticCurve(end);
  } while (IsNumberNext());
}

void TovPathParser::ParseEllipticalArc(bool relative) {
  do {
    const TPointF radii = ReadPoint();
    const float rotation = ReadNumber();
    const bool largeArc = ReadFlag();
    const bool sweep = ReadFlag();
    const TPointF end = ReadPoint();
    const TSizeF radius{radii.X, radii.Y};
    relative ? FPath->AddEllipticalArcRel(radius, rotation, largeArc, sweep, end)
             : FPath->AddEllipticalArc(radius, rotation, largeArc, sweep, end);
  } while (IsNumberNext());
}

}  // namespace ovr
