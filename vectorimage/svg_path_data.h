// SVG path data as SVG renders it and as Android's path parser must be
// given it. SVG draws path data up to its first error; Android refuses a
// whole file for path data that its own parser cannot read, and its parser
// splits numbers differently: only blanks and commas separate, a number ends
// at a second "." or a "-", so arc flags written without separators
// ("a25 25 0 1020 20") read as other numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/numbers.h"
#include "foundation/types.h"

namespace ovr {

/// One segment of path data: its command letter (an implicit repetition
/// gets the letter it stands for: "l" after "m", "L" after "M") and its
/// numbers, arc flags as 0 and 1.
struct TsvgPathSegment {
  char Command = 'M';
  int Count = 0;  ///< numbers in `Values`: 0 for Z, 1 for H and V, up to 7 for A
  float Values[7] = {};
};

/// Reads path data segment by segment, by the grammar of SVG 1.1 and 2:
/// compact arc flags, implicit repeated commands, numbers such as ".5.5"
/// (two numbers) and "1e2". Stops at the first error; the segments read
/// until then are what SVG draws. A number beyond the single range Android
/// reads is an error too.
class TsvgPathDataReader {
 public:
  /// Without `readValues`, `Next` checks the text just as closely but leaves
  /// each segment's values as they were, but for an arc's radii: a number is
  /// converted only where its text may be beyond the single range.
  explicit TsvgPathDataReader(std::string_view text, bool readValues = true)
      : FText(text), FReadValues(readValues) {}

  /// Lets the text start with any command, not only a move: a path model
  /// starts such a figure at the origin. Called before the first `Next`.
  void AllowAnyFirstCommand() noexcept { FMoveFirst = false; }

  /// The next complete segment; false at the end of the text or at an error.
  bool Next(TsvgPathSegment& segment);
  /// The text stopped at an error (not at its end).
  bool Failed() const noexcept { return FFailed; }
  /// After an error, the byte offset where the text stops being path data.
  size_t ErrorPosition() const noexcept { return FErrorPosition; }
  /// After an error, whether a number (or an arc flag) was due there rather
  /// than a command letter.
  bool ErrorAtNumber() const noexcept { return FErrorAtNumber; }
  /// Every number read so far is one that Android's parser reads from the
  /// text as it stands, in the same place.
  bool AndroidReadsAlike() const noexcept { return FAndroidReadsAlike; }
  /// An arc read so far has a zero radius.
  bool ZeroArcRadius() const noexcept { return FZeroArcRadius; }

 private:
  bool Fail(bool atNumber);
  void SkipBlanks();
  bool SkipSeparator();
  bool AtNumber() const;
  /// `needed`: the value is read even without `readValues`.
  bool ReadNumber(float& value, bool needed);
  bool ReadFlag(float& value);
  bool ReadArguments(TsvgPathSegment& segment);
  void NoteToken(size_t start, size_t end, bool hasDot);

  std::string_view FText;
  bool FReadValues;
  size_t FPosition = 0;
  char FCommand = 0;  ///< the command being repeated; 0 before the first
  bool FStarted = false;
  bool FMoveFirst = true;
  bool FFailed = false;
  bool FErrorAtNumber = false;
  size_t FErrorPosition = 0;
  bool FDone = false;
  bool FAndroidReadsAlike = true;
  bool FZeroArcRadius = false;
  size_t FLastTokenEnd = 0;  ///< where the last number of this command ended; 0: none yet
  bool FLastTokenHasDot = false;
};

/// Whether `text` is path data in the plain form that SVG and Android read
/// alike, whole: at least one segment and no error, numbers without an
/// exponent or a "+", of at most 38 characters, separated by blanks U+0020
/// and commas where the two parsers need a separator, and no arc radius of
/// zero digits only. Such a text is what `AndroidPathData` gives back
/// unchanged; false says nothing about others.
/// It is checked in one pass that converts no number.
bool IsPlainAndroidPathData(std::string_view text);

/// What SVG draws of `text`, as a text Android reads the same way: `text`
/// unchanged when Android already reads it alike and it has no error, else
/// its valid segments written anew ("M10 10 L20 20 Z": commands and numbers
/// separated by blanks, each number in its shortest exact form). An arc with
/// a zero radius is written as the line to its end, which SVG draws and
/// Android's arc code would not; one that ends where it starts stays an arc,
/// which all of them leave out. Empty when nothing is drawn: an empty text or
/// an error before the first segment. `failed` tells whether the text has an
/// error.
std::string AndroidPathData(std::string_view text, bool& failed);

/// Writes one segment in the form of `AndroidPathData`, a blank before it
/// unless `path` is empty.
void AppendPathSegment(std::string& path, const TsvgPathSegment& segment);

/// Reads the whole of `text` as one number of path data, as the reader reads
/// it: an optional sign, digits with an optional "." and fraction (at least
/// one digit in all), an optional exponent with digits; narrowed to single,
/// a value below the single range reading as zero. NotANumber for any other
/// text, Overflow for a value beyond the single range; `value` is written only
/// on Ok.
TNumberScan ScanPathNumber(std::string_view text, float& value);

/// The length of the number of path data's grammar at the start of `text`
/// (sign, digits, point, exponent with digits), whatever its value; 0 when no
/// number starts there.
size_t PathNumberLength(std::string_view text);

/// The shortest text that reads back as exactly `value`.
void AppendPathNumber(std::string& path, float value);

/// The numbers of a points list ("x1,y1 x2,y2 ..."), read up to the first
/// text that is no number or a value beyond the single range; `failed`
/// tells whether there was such a text.
std::vector<float> ReadPointNumbers(std::string_view text, bool& failed);

/// The exact bounds of what SVG draws of `text` (curves and arcs by their
/// extremes, not their control points); false when it draws no segment.
bool TryGetPathDataBounds(std::string_view text, TRectF& bounds);

}  // namespace ovr
