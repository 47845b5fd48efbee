#include "vectorimage/svg_path_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "foundation/numbers.h"

namespace ovr {
namespace {

// Numbers a command takes per repetition; -1 for a letter that is no command.
int ArgumentCount(char command) {
  switch (command) {
    case 'Z':
    case 'z':
      return 0;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
      return 1;
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'T':
    case 't':
      return 2;
    case 'S':
    case 's':
    case 'Q':
    case 'q':
      return 4;
    case 'C':
    case 'c':
      return 6;
    case 'A':
    case 'a':
      return 7;
    default:
      return -1;
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Powers of ten that a single holds exactly.
constexpr float kSinglePowers10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                     1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The usual number, a few digits and a small exponent, without the general
// conversion: its digits as an integer and the power of ten are both exact
// singles, so one multiplication or division rounds as the conversion does.
// `text` follows the grammar; false for any other number.
bool TryConvertShortNumber(std::string_view text, float& value) {
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') ++i;
  uint32_t digits = 0;
  int scale = 0;
  bool fraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (c == 'e' || c == 'E') break;
    digits = digits * 10 + static_cast<uint32_t>(c - '0');
    if (digits > (1u << 24)) return false;
    if (fraction) --scale;
  }
  if (i < text.size()) {
    ++i;
    bool negativeExponent = false;
    if (text[i] == '+' || text[i] == '-') negativeExponent = text[i++] == '-';
    int exponent = 0;
    for (; i < text.size(); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > 100) return false;
    }
    scale += negativeExponent ? -exponent : exponent;
  }
  if (scale < -10 || scale > 10) return false;
  const auto whole = static_cast<float>(digits);
  const float magnitude =
      scale < 0 ? whole / kSinglePowers10[-scale] : whole * kSinglePowers10[scale];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The single that the number text reads as, the way a C library's strtof
// reads it; false for a value beyond the single range.
bool ConvertNumber(std::string_view text, float& value) {
  if (TryConvertShortNumber(text, value)) return true;
  if (text.front() == '+') text.remove_prefix(1);
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (error == std::errc() && end == last) return true;
  // Out of range: below it the value is zero, beyond it no single holds it.
  double wide = 0;
  if (ScanNumber(text, wide) != TNumberScan::Ok || std::fabs(wide) > 1) return false;
  value = static_cast<float>(wide);
  return true;
}

// The end of the number of SVG's grammar at `position`; `position` itself
// when no number is there.
size_t NumberEnd(std::string_view text, size_t position, bool& hasDot, bool& hasExponent) {
  const size_t size = text.size();
  size_t p = position;
  if (p < size && (text[p] == '+' || text[p] == '-')) ++p;
  size_t digits = 0;
  while (p < size && IsDigit(text[p])) ++p, ++digits;
  hasDot = false;
  hasExponent = false;
  if (p < size && text[p] == '.') {
    hasDot = true;
    ++p;
    while (p < size && IsDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0) return position;
  // An exponent only when digits follow: "1e" is the number 1 and a stray "e".
  if (p < size && (text[p] == 'e' || text[p] == 'E')) {
    size_t q = p + 1;
    if (q < size && (text[q] == '+' || text[q] == '-')) ++q;
    if (q < size && IsDigit(text[q])) {
      while (q < size && IsDigit(text[q])) ++q;
      p = q;
      hasExponent = true;
    }
  }
  return p;
}

// Without an exponent, a number of at most 38 characters has at most 38
// digits before its point: below 10^38, well within the single range (about
// 3.4E38), so no conversion can refuse it.
constexpr size_t kLongestUnrefusedNumber = 38;

bool MayLeaveSingleRange(std::string_view number, bool hasExponent) {
  return hasExponent || number.size() > kLongestUnrefusedNumber;
}

// One number of SVG's grammar at `position`, which moves past it; false,
// leaving `position`, for a text that is no number there or a value beyond
// the single range.
bool ScanNumber(std::string_view text, size_t& position, float& value, bool& hasDot) {
  bool hasExponent = false;
  const size_t end = NumberEnd(text, position, hasDot, hasExponent);
  if (end == position || !ConvertNumber(text.substr(position, end - position), value)) return false;
  position = end;
  return true;
}

// The plain form as a finite automaton: one table step per byte, so that
// checking the usual text takes no branch that depends on it. It follows
// the reader's grammar (TsvgPathDataReader::Next) and its check of how
// Android splits numbers (NoteToken), cut down to the plain form; numbers
// too long for it are caught apart, by the longest run of number characters.
// An arc radius without a digit but "0" is left out of the plain form: such
// an arc may have to be written anew.
struct TPlainAutomaton {
  // What a byte is to the grammar; a move is a line command anywhere but first.
  enum TClass : uint8_t {
    kZero,
    kOne,
    kDigit,
    kDot,
    kMinus,
    kBlank,
    kComma,
    kMove,
    kClose,
    kCommand1,  // H and V
    kCommand2,  // L and T
    kCommand4,  // S and Q
    kCommand6,  // C
    kArc,
    kOther,
    kClassCount = 16  // a power of two: a step is a shift and an add
  };
  static constexpr uint8_t kRejected = 0;  // every step from here stays here
  static constexpr int kMaxStates = 256;

  uint8_t Classes[256] = {};
  // The steps, a row of classes per state; a state is the index of its row,
  // so that a step is one addition and one load.
  uint16_t Steps[kMaxStates * kClassCount] = {};
  uint16_t Start = 0;
  bool Final[kMaxStates] = {};  // by state number
  // All ones for a character that may be part of a number, else zero.
  uint32_t RunMasks[256] = {};

  constexpr TPlainAutomaton() {
    for (int c = 0; c < 256; ++c) Classes[c] = kOther;
    for (char c = '2'; c <= '9'; ++c) Classes[static_cast<unsigned char>(c)] = kDigit;
    const std::pair<std::string_view, TClass> letters[] = {
        {"0", kZero},        {"1", kOne},         {".", kDot},         {"-", kMinus},
        {" ", kBlank},       {",", kComma},       {"Mm", kMove},       {"Zz", kClose},
        {"HhVv", kCommand1}, {"LlTt", kCommand2}, {"SsQq", kCommand4}, {"Cc", kCommand6},
        {"Aa", kArc}};
    for (const auto& [characters, kind] : letters)
      for (const char c : characters) Classes[static_cast<unsigned char>(c)] = kind;
    for (const char c : std::string_view("0123456789.-"))
      RunMasks[static_cast<unsigned char>(c)] = ~0u;

    // Built by state number, then laid out in `Steps`.
    uint8_t Next[kMaxStates][kClassCount] = {};
    int count = 1;  // state 0 rejects
    auto add = [&count] { return static_cast<uint8_t>(count++); };
    const uint8_t start = add();
    const uint8_t closed = add();  // after Z
    // The first state of each command with arguments, by class.
    uint8_t commandStart[kClassCount] = {};
    struct TCommand {
      TClass Class;
      int Arguments;
    };
    const TCommand commands[] = {{kMove, 2},     {kCommand1, 1}, {kCommand2, 2},
                                 {kCommand4, 4}, {kCommand6, 6}, {kArc, 7}};
    for (const TCommand& command : commands) commandStart[command.Class] = add();
    auto toCommands = [&](uint8_t from) {
      for (const TCommand& command : commands)
        Next[from][command.Class] = commandStart[command.Class];
      Next[from][kClose] = closed;
    };

    Next[start][kBlank] = start;
    Next[start][kMove] = commandStart[kMove];
    Next[closed][kBlank] = closed;
    toCommands(closed);
    Final[closed] = true;

    for (const TCommand& command : commands) {
      const int n = command.Arguments;
      auto isFlag = [&](int i) { return command.Class == kArc && (i == 3 || i == 4); };
      auto isRadius = [&](int i) { return command.Class == kArc && i < 2; };
      // Per argument: the states within its number (or after its flag), and
      // the blanks and the comma after it.
      struct TArgument {
        uint8_t Sign = 0, Whole = 0, Dot = 0, Fraction = 0;  // "-", "1", "." or "-.", "1." or ".5"
        // A radius with no digit but "0" so far: "0", "-0." or ".00". At its
        // end it rejects, having no step on.
        uint8_t ZeroWhole = 0, ZeroFraction = 0;
        uint8_t Flag = 0, Blanks = 0, Comma = 0;
      };
      TArgument arguments[7];
      for (int i = 0; i < n; ++i) {
        TArgument& a = arguments[i];
        if (isFlag(i)) {
          a.Flag = add();
        } else {
          a.Sign = add(), a.Whole = add(), a.Dot = add(), a.Fraction = add();
          // Elsewhere a "0" is a digit like any other.
          a.ZeroWhole = isRadius(i) ? add() : a.Whole;
          a.ZeroFraction = isRadius(i) ? add() : a.Fraction;
        }
        a.Blanks = add(), a.Comma = add();
      }
      // Where argument `i` starts, after a separator or the command letter.
      auto startArgument = [&](uint8_t from, int i) {
        const TArgument& a = arguments[i];
        if (isFlag(i)) {
          Next[from][kZero] = Next[from][kOne] = a.Flag;
          return;
        }
        Next[from][kOne] = Next[from][kDigit] = a.Whole;
        Next[from][kZero] = a.ZeroWhole;
        Next[from][kDot] = a.Dot;
        Next[from][kMinus] = a.Sign;
      };
      const uint8_t first = commandStart[command.Class];
      Next[first][kBlank] = first;
      startArgument(first, 0);
      for (int i = 0; i < n; ++i) {
        const TArgument& a = arguments[i];
        const bool last = i == n - 1;
        // After the last argument, more numbers repeat the command.
        const int following = last ? 0 : i + 1;
        // Right after the argument, with no separator: Android splits a
        // number from the one before only at a "-" or at the second ".".
        auto afterArgument = [&](uint8_t from, bool hasDot) {
          Next[from][kBlank] = a.Blanks;
          Next[from][kComma] = a.Comma;
          if (!isFlag(following)) {
            Next[from][kMinus] = arguments[following].Sign;
            if (hasDot) Next[from][kDot] = arguments[following].Dot;
          }
          if (last) {
            toCommands(from);
            Final[from] = true;
          }
        };
        if (isFlag(i)) {
          // Right after a flag only a "-" starts a number alike.
          afterArgument(a.Flag, false);
        } else {
          afterArgument(a.Whole, false);
          afterArgument(a.Fraction, true);
          for (const TClass digit : {kZero, kOne, kDigit}) {
            Next[a.Sign][digit] = a.Whole;
            Next[a.Whole][digit] = a.Whole;
            Next[a.Dot][digit] = a.Fraction;
            Next[a.Fraction][digit] = a.Fraction;
            Next[a.ZeroWhole][digit] = a.Whole;
            Next[a.ZeroFraction][digit] = a.Fraction;
          }
          Next[a.Sign][kZero] = a.ZeroWhole;
          Next[a.Dot][kZero] = a.ZeroFraction;
          Next[a.ZeroWhole][kZero] = a.ZeroWhole;
          Next[a.ZeroFraction][kZero] = a.ZeroFraction;
          Next[a.Sign][kDot] = a.Dot;
          Next[a.Whole][kDot] = a.Fraction;
          Next[a.ZeroWhole][kDot] = a.ZeroFraction;
        }
        Next[a.Blanks][kBlank] = a.Blanks;
        Next[a.Blanks][kComma] = a.Comma;
        startArgument(a.Blanks, following);
        Next[a.Comma][kBlank] = a.Comma;
        startArgument(a.Comma, following);
        // A comma may stand only between two numbers.
        if (last) {
          toCommands(a.Blanks);
          Final[a.Blanks] = true;
        }
      }
    }
    if (count > kMaxStates) throw "too many states";
    Start = start * kClassCount;
    for (int state = 0; state < kMaxStates; ++state)
      for (int c = 0; c < kClassCount; ++c)
        Steps[state * kClassCount + c] = static_cast<uint16_t>(Next[state][c] * kClassCount);
  }
};

constexpr TPlainAutomaton kPlain;

}  // namespace

bool TsvgPathDataReader::Fail(bool atNumber) {
  FFailed = true;
  FErrorAtNumber = atNumber;
  FErrorPosition = FPosition;
  FDone = true;
  return false;
}

void TsvgPathDataReader::SkipBlanks() {
  while (FPosition < FText.size() && IsBlank(FText[FPosition])) {
    // Android separates numbers by blanks U+0020 only; other white space
    // inside a number's text makes it read the number wrongly or twice.
    if (FText[FPosition] != ' ') FAndroidReadsAlike = false;
    ++FPosition;
  }
}

bool TsvgPathDataReader::SkipSeparator() {
  SkipBlanks();
  if (FPosition >= FText.size() || FText[FPosition] != ',') return false;
  ++FPosition;
  SkipBlanks();
  return true;
}

bool TsvgPathDataReader::AtNumber() const {
  if (FPosition >= FText.size()) return false;
  const char c = FText[FPosition];
  return IsDigit(c) || c == '.' || c == '-' || c == '+';
}

void TsvgPathDataReader::NoteToken(size_t start, size_t end, bool hasDot) {
  // Written right after the previous number, Android splits the two only
  // at a "-" or at the second "." of the previous one.
  if (FLastTokenEnd != 0 && start == FLastTokenEnd) {
    const char c = FText[start];
    if (!(c == '-' || (c == '.' && FLastTokenHasDot))) FAndroidReadsAlike = false;
  }
  FLastTokenEnd = end;
  FLastTokenHasDot = hasDot;
}

bool TsvgPathDataReader::ReadNumber(float& value, bool needed) {
  const size_t start = FPosition;
  bool hasDot = false, hasExponent = false;
  const size_t end = NumberEnd(FText, start, hasDot, hasExponent);
  if (end == start) return false;
  const std::string_view number = FText.substr(start, end - start);
  // Checking needs the value only where the range may refuse it.
  const bool read = FReadValues || needed;
  if (read || MayLeaveSingleRange(number, hasExponent)) {
    float converted = 0;
    if (!ConvertNumber(number, converted)) return false;
    if (read) value = converted;
  }
  FPosition = end;
  NoteToken(start, end, hasDot);
  return true;
}

bool TsvgPathDataReader::ReadFlag(float& value) {
  if (FPosition >= FText.size()) return false;
  const char c = FText[FPosition];
  if (c != '0' && c != '1') return false;
  if (FReadValues) value = c == '1' ? 1.0f : 0.0f;
  NoteToken(FPosition, FPosition + 1, false);
  ++FPosition;
  return true;
}

bool TsvgPathDataReader::ReadArguments(TsvgPathSegment& segment) {
  segment.Command = FCommand;
  segment.Count = ArgumentCount(FCommand);
  const bool arc = Lower(FCommand) == 'a';
  for (int i = 0; i < segment.Count; ++i) {
    if (i > 0) SkipSeparator();
    const bool read = arc && (i == 3 || i == 4) ? ReadFlag(segment.Values[i])
                                                : ReadNumber(segment.Values[i], arc && i < 2);
    if (!read) return Fail(true);
  }
  if (arc && (segment.Values[0] == 0 || segment.Values[1] == 0)) FZeroArcRadius = true;
  return true;
}

bool TsvgPathDataReader::Next(TsvgPathSegment& segment) {
  if (FDone) return false;
  if (!FStarted) {
    // Path data starts with a move; anything else is an error at the start.
    SkipBlanks();
    if (FPosition >= FText.size()) {
      FDone = true;
      return false;
    }
    if (FMoveFirst && FText[FPosition] != 'M' && FText[FPosition] != 'm') return Fail(false);
    FStarted = true;
  } else if (ArgumentCount(FCommand) > 0) {
    // More numbers repeat the command; after a move they draw lines.
    const bool comma = SkipSeparator();
    if (AtNumber()) {
      if (FCommand == 'M') FCommand = 'L';
      if (FCommand == 'm') FCommand = 'l';
      return ReadArguments(segment);
    }
    if (comma) return Fail(true);
  }
  SkipBlanks();
  if (FPosition >= FText.size()) {
    FDone = true;
    return false;
  }
  const char command = FText[FPosition];
  const int count = ArgumentCount(command);
  if (count < 0) return Fail(false);
  ++FPosition;
  FCommand = command;
  // Android splits the text at command letters before it reads numbers.
  FLastTokenEnd = 0;
  if (count == 0) {
    segment.Command = command;
    segment.Count = 0;
    return true;
  }
  SkipBlanks();
  return ReadArguments(segment);
}

std::vector<float> ReadPointNumbers(std::string_view text, bool& failed) {
  // wsp* (number comma-wsp?)* wsp*: a comma only between two numbers.
  std::vector<float> numbers;
  size_t position = 0;
  auto skipBlanks = [&] {
    while (position < text.size() && IsBlank(text[position])) ++position;
  };
  skipBlanks();
  failed = false;
  while (position < text.size()) {
    float value = 0;
    bool hasDot = false;
    if (!ScanNumber(text, position, value, hasDot)) {
      failed = true;
      break;
    }
    numbers.push_back(value);
    skipBlanks();
    if (position < text.size() && text[position] == ',') {
      ++position;
      skipBlanks();
      if (position >= text.size()) failed = true;
    }
  }
  return numbers;
}

TNumberScan ScanPathNumber(std::string_view text, float& value) {
  bool hasDot = false, hasExponent = false;
  if (text.empty() || NumberEnd(text, 0, hasDot, hasExponent) != text.size())
    return TNumberScan::NotANumber;
  float converted = 0;
  if (!ConvertNumber(text, converted)) return TNumberScan::Overflow;
  value = converted;
  return TNumberScan::Ok;
}

size_t PathNumberLength(std::string_view text) {
  bool hasDot = false, hasExponent = false;
  return NumberEnd(text, 0, hasDot, hasExponent);
}

void AppendPathNumber(std::string& path, float value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  path.append(buffer, error == std::errc() ? end : buffer);
}

void AppendPathSegment(std::string& path, const TsvgPathSegment& segment) {
  if (!path.empty()) path += ' ';
  path += segment.Command;
  for (int i = 0; i < segment.Count; ++i) {
    if (i > 0) path += ' ';
    AppendPathNumber(path, segment.Values[i]);
  }
}

bool IsPlainAndroidPathData(std::string_view text) {
  uint32_t state = kPlain.Start;
  uint32_t run = 0, longestRun = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    state = kPlain.Steps[state + kPlain.Classes[byte]];
    if (state == TPlainAutomaton::kRejected) return false;
    run = (run + 1) & kPlain.RunMasks[byte];
    longestRun = std::max(longestRun, run);
  }
  return kPlain.Final[state / TPlainAutomaton::kClassCount] &&
         longestRun <= kLongestUnrefusedNumber;
}

namespace {

// The current point as the path is built from the segments: in singles,
// each relative number added to it, a close going back to the start of its
// subpath, which stays the start of what follows until the next move. Both
// Android's parser and the framework's path keep it so, and tell an arc
// whose end is that point (which SVG omits) by it.
struct TCurrentPoint {
  float X = 0, Y = 0, StartX = 0, StartY = 0;

  // Moves to where `s` ends; true for an arc with a zero radius that ends
  // elsewhere, which SVG draws as the line to its end and Android's arc
  // code, dividing by the radius, would leave out.
  bool Follow(const TsvgPathSegment& s) noexcept {
    const float* v = s.Values;
    const bool relative = s.Command == Lower(s.Command);
    const float ox = relative ? X : 0, oy = relative ? Y : 0;
    switch (Lower(s.Command)) {
      case 'm':
        X = StartX = ox + v[0];
        Y = StartY = oy + v[1];
        return false;
      case 'h':
        X = ox + v[0];
        return false;
      case 'v':
        Y = oy + v[0];
        return false;
      case 'z':
        X = StartX;
        Y = StartY;
        return false;
      case 'a': {
        const float x = ox + v[5], y = oy + v[6];
        if (x == X && y == Y) return false;
        X = x;
        Y = y;
        return v[0] == 0 || v[1] == 0;
      }
      default:  // lines and curves end at their last two numbers
        X = ox + v[s.Count - 2];
        Y = oy + v[s.Count - 1];
        return false;
    }
  }
};

void WriteAsLine(TsvgPathSegment& arc) noexcept {
  arc.Command = arc.Command == 'A' ? 'L' : 'l';
  arc.Count = 2;
  arc.Values[0] = arc.Values[5];
  arc.Values[1] = arc.Values[6];
}

}  // namespace

std::string AndroidPathData(std::string_view text, bool& failed) {
  if (IsPlainAndroidPathData(text)) {
    failed = false;
    return std::string(text);
  }
  // One pass to check, converting no number that cannot fail but arc radii,
  // and a second one only to write what needs writing anew.
  TsvgPathDataReader reader(text, false);
  TsvgPathSegment segment;
  size_t count = 0;
  while (reader.Next(segment)) ++count;
  failed = reader.Failed();
  if (count == 0) return {};
  if (!failed && reader.AndroidReadsAlike()) {
    // Which arcs with a zero radius end elsewhere, to be written as lines,
    // the current point tells, every number read.
    bool lines = false;
    if (reader.ZeroArcRadius()) {
      TsvgPathDataReader again(text);
      TCurrentPoint current;
      while (!lines && again.Next(segment)) lines = current.Follow(segment);
    }
    if (!lines) return std::string(text);
  }
  std::string path;
  path.reserve(text.size());
  TsvgPathDataReader again(text);
  TCurrentPoint current;
  while (again.Next(segment)) {
    if (current.Follow(segment)) WriteAsLine(segment);
    AppendPathSegment(path, segment);
  }
  return path;
}

}  // namespace ovr
