#include <unicode/uchar.h>

#include "foundation/asserts.h"
#include "foundation/format.h"
#include "graphics/canvas_types.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

[[noreturn]] void Raise(std::string message) {
  throw EovAssertError(std::move(message));
}

// One character at a byte position: its code point and its length in bytes
// (0 at the end; an invalid byte is U+FFFD of length 1).
struct TChar {
  char32_t Code;
  size_t Length;
};

TChar CharAt(std::string_view text, size_t position) noexcept {
  const size_t size = text.size();
  if (position >= size) return {0, 0};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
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

// A character that may belong to what a writer meant as a number: digits of
// any script (which the grammar does not read), signs, points, exponents.
bool IsNumberCharacter(char32_t c) noexcept {
  if (c < 0x80)
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
  return u_isdigit(static_cast<UChar32>(c)) != 0;
}

// Why the text stopped being path data at `position`.
[[noreturn]] void RaiseAt(std::string_view text, size_t position, bool atNumber) {
  if (!atNumber) Raise(Format(SPathUnknownCommand, Utf8(CharAt(text, position).Code)));
  const std::string_view rest = text.substr(position);
  // A number of the grammar beyond the single range; any other number there
  // stands where an arc flag is due.
  float value = 0;
  if (ScanPathNumber(rest.substr(0, PathNumberLength(rest)), value) == TNumberScan::Overflow)
    Raise(SPathInvalidNumber);
  size_t end = position;
  while (end < text.size()) {
    const TChar c = CharAt(text, end);
    if (!IsNumberCharacter(c.Code)) break;
    end += c.Length;
  }
  const std::string_view token = text.substr(position, end - position);
  // "1e" is the number 1 and a stray "e": an exponent that lost its digits.
  const bool afterNumber =
      position > 0 &&
      ((text[position - 1] >= '0' && text[position - 1] <= '9') || text[position - 1] == '.');
  if (afterNumber && !token.empty() && (token[0] == 'e' || token[0] == 'E'))
    Raise(SPathInvalidExponent);
  Raise(Format(SPathCannotReadNumber, token));
}

TPointF Add(TPointF a, TPointF b) noexcept {
  return {a.X + b.X, a.Y + b.Y};
}

bool IsCommandOf(char command, char absolute) noexcept {
  return command == absolute || command == absolute + ('a' - 'A');
}

// `previous` is the command of the segment before, 0 for none.
void AddSegment(TovPath& path, const TsvgPathSegment& s, char previous) {
  const float* v = s.Values;
  const bool relative = s.Command >= 'a' && s.Command <= 'z';
  const TPointF p0{v[0], v[1]}, p1{v[2], v[3]}, p2{v[4], v[5]};
  const TPointF from = path.LastPoint();
  switch (s.Command) {
    case 'M':
    case 'm':
      relative ? path.MoveToRel(p0) : path.MoveTo(p0);
      return;
    case 'L':
    case 'l':
      relative ? path.LineToRel(p0) : path.LineTo(p0);
      return;
    case 'H':
    case 'h':
      relative ? path.HLineToRel(v[0]) : path.HLineTo(v[0]);
      return;
    case 'V':
    case 'v':
      relative ? path.VLineToRel(v[0]) : path.VLineTo(v[0]);
      return;
    case 'C':
    case 'c':
      relative ? path.AddCurveRel(p0, p1, p2) : path.AddCurve(p0, p1, p2);
      return;
    // SVG reflects a control point only after a curve of the same kind; the
    // path reflects after whatever curve it ended with, such as an arc's last
    // one, or the curve before an arc left out as it ends where it starts.
    case 'S':
    case 's':
      if (IsCommandOf(previous, 'C') || IsCommandOf(previous, 'S'))
        relative ? path.AddSmoothCurveRel(p0, p1) : path.AddSmoothCurve(p0, p1);
      else
        path.AddCurve(from, relative ? Add(from, p0) : p0, relative ? Add(from, p1) : p1);
      return;
    case 'Q':
    case 'q':
      relative ? path.AddQuadraticCurveRel(p0, p1) : path.AddQuadraticCurve(p0, p1);
      return;
    case 'T':
    case 't':
      if (IsCommandOf(previous, 'Q') || IsCommandOf(previous, 'T'))
        relative ? path.AddSmoothQuadraticCurveRel(p0) : path.AddSmoothQuadraticCurve(p0);
      else
        path.AddQuadraticCurve(from, relative ? Add(from, p0) : p0);
      return;
    case 'A':
    case 'a': {
      const TSizeF radius{v[0], v[1]};
      const TPointF end{v[5], v[6]};
      relative ? path.AddEllipticalArcRel(radius, v[2], v[3] != 0, v[4] != 0, end)
               : path.AddEllipticalArc(radius, v[2], v[3] != 0, v[4] != 0, end);
      return;
    }
    case 'Z':
    case 'z':
      path.ClosePath();
      return;
    default:
      RaiseUnknownValue("TsvgPathSegment");
  }
}

}  // namespace

Owned<TovPath> TovPathParser::Parse() {
  Owned<TovPath> path = Make<TovPath>();
  TsvgPathDataReader reader(FSource);
  reader.AllowAnyFirstCommand();
  TsvgPathSegment segment;
  char previous = 0;
  while (reader.Next(segment)) {
    AddSegment(*path, segment, previous);
    previous = segment.Command;
  }
  if (reader.Failed()) RaiseAt(FSource, reader.ErrorPosition(), reader.ErrorAtNumber());
  return path;
}

Owned<TovPath> TovPathParser::Parse(std::string_view data) {
  TovPathParser parser{std::string(data)};
  return parser.Parse();
}

}  // namespace ovr
