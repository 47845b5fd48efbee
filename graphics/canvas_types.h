// The framework's geometric path and its SVG path-data parser, the point
// lists and corner sets the canvas takes, and the layout of mapped bitmap
// memory (unit OVR.Canvas.Types). The unit's brushes and gradients
// (canvas_types_brush.h) and its fonts and start-up (canvas_types_font.h) are
// included here.
//
// A path is an ordered list of six kinds of command, built through a small
// interface that mirrors SVG path data: absolute and relative forms,
// horizontal and vertical lines, smooth curves and the endpoint elliptical arc
// are turned into moves, lines, closes, cubic and quadratic curves and
// (unconverted) arcs as they are added. Coordinates are singles in the
// caller's user space; angles given to the path are degrees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/guid.h"
#include "foundation/set.h"
#include "foundation/types.h"
#include "foundation/types_color.h"
#include "graphics/canvas_types_brush.h"
#include "graphics/canvas_types_font.h"

namespace ovr {

/// Points in order, as the canvas's point, polyline and polygon operations take them.
using TovPoints = std::vector<TPointF>;

enum class TovCorner : uint8_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
using TovCorners = TSet<TovCorner>;

/// How the bitmap service lays out mapped pixel memory. (The bitmap-set
/// asset's entry class shares this short name in the framework; there it is
/// nested in its asset class, so the two never meet.)
struct TovBitmapInfo {
  int32_t BitsPerPixel = 0;
  /// Distance between the starts of two rows, in bytes.
  int32_t BytesPerRow = 0;
  TovBitmapPixelFormat PixelFormat = TovBitmapPixelFormat::Unknown;
  /// Colour channels are stored multiplied by alpha.
  bool IsAlphaPremultiplied = false;
  friend bool operator==(const TovBitmapInfo&, const TovBitmapInfo&) = default;
};

/// Bits that one pixel of `format` occupies: 8 for `Alpha` and `Gray`, 32 for
/// the others (`RGB24` too: its pixels carry a filler byte); 0 for `Unknown`.
constexpr int32_t PixelFormatBits(TovBitmapPixelFormat format) noexcept {
  switch (format) {
    case TovBitmapPixelFormat::Alpha:
    case TovBitmapPixelFormat::Gray:
      return 8;
    case TovBitmapPixelFormat::ARGB:
    case TovBitmapPixelFormat::RGBA:
    case TovBitmapPixelFormat::RGB:
    case TovBitmapPixelFormat::RGB24:
      return 32;
    case TovBitmapPixelFormat::Unknown:
      break;
  }
  return 0;
}

/// Direct access to a bitmap's pixel memory while it is mapped. Every
/// coordinate is checked: 0 <= x < width, 0 <= y < height, and the pixel's
/// bytes must lie inside its row; anything else raises EovBitmap (canvas.h)
/// instead of reaching memory outside the buffer.
class IOVRBitmapData : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{966AB1A0-F2FE-4F7D-86EB-78D64F0A1C91}");
  static constexpr const char* Name = "IOVRBitmapData";

  /// The first byte of row `y`: `GetData` + `BytesPerRow` x `y`.
  virtual uint8_t* GetRowAddress(int32_t y) = 0;
  /// The first byte of pixel (`x`, `y`): the row's address + `BitsPerPixel` x `x` / 8.
  virtual uint8_t* GetPixelAddress(int32_t x, int32_t y) = 0;
  /// The pixel as a colour, un-premultiplied when the memory is premultiplied.
  virtual TAlphaColor GetPixel(int32_t x, int32_t y) = 0;
  /// Writes the colour as a pixel, premultiplied when the memory is.
  virtual void SetPixel(int32_t x, int32_t y, TAlphaColor color) = 0;
  virtual TovBitmapInfo GetInfo() = 0;
  /// The first pixel byte; null when there is none.
  virtual uint8_t* GetData() = 0;
  /// `GetHeight` x `BytesPerRow`, never negative.
  virtual int64_t GetDataSize() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
};

enum class TovPathCommandKind : uint8_t { MoveTo, LineTo, Close, CurveTo, QuadraticCurve, Arc };

/// One drawing command, a small value. `Points` holds the kind's points in
/// order (an arc: its rectangle's top-left and bottom-right corners); the rest
/// is zero. The all-zero record is a move to (0, 0).
struct TovPathCommand {
  TovPathCommandKind Kind = TovPathCommandKind::MoveTo;
  TPointF Points[3] = {};
  float ArcStartAngle = 0;  ///< degrees
  float ArcSweepAngle = 0;  ///< degrees

  static TovPathCommand CreateMoveTo(TPointF point);
  static TovPathCommand CreateLineTo(TPointF point);
  /// A close holding the start point of the figure it closes.
  static TovPathCommand CreateClosePath(TPointF point);
  static TovPathCommand CreateCurveTo(TPointF controlPoint1, TPointF controlPoint2,
                                      TPointF endPoint);
  static TovPathCommand CreateQuadraticCurve(TPointF controlPoint, TPointF endPoint);
  /// Part of the ellipse inscribed in `rect`, from `startAngle` over `sweepAngle`.
  static TovPathCommand CreateArc(const TRectF& rect, float startAngle, float sweepAngle);

  TPointF MovePoint() const noexcept { return Points[0]; }
  TPointF LinePoint() const noexcept { return Points[0]; }
  TPointF ClosePoint() const noexcept { return Points[0]; }
  TPointF CurveControlPoint1() const noexcept { return Points[0]; }
  TPointF CurveControlPoint2() const noexcept { return Points[1]; }
  TPointF CurveEndPoint() const noexcept { return Points[2]; }
  TPointF QCurveControlPoint() const noexcept { return Points[0]; }
  TPointF QCurveEndPoint() const noexcept { return Points[1]; }
  TRectF ArcRect() const noexcept { return {Points[0].X, Points[0].Y, Points[1].X, Points[1].Y}; }

  /// How many of `Points` the kind uses.
  int PointCount() const noexcept;
  /// Where the command starts when the previous one ended at `previousPoint`:
  /// a move's or close's own point, an arc's start on its ellipse, else
  /// `previousPoint`.
  TPointF FirstPoint(TPointF previousPoint) const noexcept;
  /// Where the command ends: its last point, or an arc's end on its ellipse.
  TPointF LastPoint() const noexcept;
  /// The rectangle of the command's points starting from `firstPoint`, control
  /// points included; an arc's chord; a move's is empty at the origin.
  TRectF BoundsRect(TPointF firstPoint) const noexcept;
  /// Moves every point (an arc's rectangle) by `offset`.
  void Translate(TPointF offset) noexcept;
  /// Multiplies every point component-wise by `factor`; angles stay.
  void Scale(TPointF factor) noexcept;

  friend bool operator==(const TovPathCommand&, const TovPathCommand&) = default;
};

/// A path: drawing commands in order. Every appended command reports a
/// change; `AddPath` and a copy into the path report once; moves and fits
/// report nothing. A report runs the owner's handlers, which may free the
/// path: a call that appends several commands works them out first and goes
/// on after each report only while the path is alive.
class TovPath : public TovPersistent {
  OVR_PERSISTENT(TovPath)

 public:
  using TovPersistent::TovPersistent;

  int32_t Count() const noexcept { return static_cast<int32_t>(FData.size()); }
  bool IsEmpty() const noexcept { return FData.empty(); }
  /// The command at `index`; EListError "List index out of bounds (%d)" outside.
  const TovPathCommand& Commands(int32_t index) const;
  std::vector<TovPathCommand>::const_iterator begin() const noexcept { return FData.begin(); }
  std::vector<TovPathCommand>::const_iterator end() const noexcept { return FData.end(); }

  /// Appends `command`; a line or curve on an empty path gets a move to
  /// (0, 0) before it, so that no path starts with an open segment.
  TovPath& AddCommand(const TovPathCommand& command);
  TovPath& MoveTo(TPointF point);
  TovPath& MoveTo(float x, float y) { return MoveTo(TPointF{x, y}); }
  /// Relative forms add the vector to the current point (`LastPoint`).
  TovPath& MoveToRel(TPointF vector);
  TovPath& MoveToRel(float dx, float dy) { return MoveToRel(TPointF{dx, dy}); }
  TovPath& LineTo(TPointF point);
  TovPath& LineTo(float x, float y) { return LineTo(TPointF{x, y}); }
  TovPath& LineToRel(TPointF vector);
  TovPath& LineToRel(float dx, float dy) { return LineToRel(TPointF{dx, dy}); }
  TovPath& HLineTo(float x);
  TovPath& HLineToRel(float dx);
  TovPath& VLineTo(float y);
  TovPath& VLineToRel(float dy);
  TovPath& AddCurve(TPointF controlPoint1, TPointF controlPoint2, TPointF endPoint);
  TovPath& AddCurveRel(TPointF controlPoint1, TPointF controlPoint2, TPointF endPoint);
  /// A cubic curve whose first control point mirrors the previous curve's
  /// second one about its end. After a curve, a zero-length line to the
  /// current point is appended first.
  TovPath& AddSmoothCurve(TPointF controlPoint2, TPointF endPoint);
  TovPath& AddSmoothCurveRel(TPointF controlPoint2, TPointF endPoint);
  TovPath& AddQuadraticCurve(TPointF controlPoint, TPointF endPoint);
  TovPath& AddQuadraticCurveRel(TPointF controlPoint, TPointF endPoint);
  /// A quadratic curve whose control point mirrors the previous one's.
  TovPath& AddSmoothQuadraticCurve(TPointF endPoint);
  TovPath& AddSmoothQuadraticCurveRel(TPointF endPoint);
  /// One arc command, unconverted.
  TovPath& AddArc(const TRectF& rect, float startAngle, float sweepAngle);
  /// SVG's endpoint elliptical arc from the current point, as cubic curves;
  /// see the source for its limits.
  TovPath& AddEllipticalArc(TSizeF radius, float xAxisRotation, bool largeArc, bool sweep,
                            TPointF endPoint);
  /// As `AddEllipticalArc` with `endPoint` relative to the current point.
  TovPath& AddEllipticalArcRel(TSizeF radius, float xAxisRotation, bool largeArc, bool sweep,
                               TPointF endPoint);
  /// Appends every command of `path` (which may be this path), one report.
  TovPath& AddPath(const TovPath& path);
  /// Closes the figure: a close holding its start point, that of the last
  /// move or, after a close, the start that close returned to; (0, 0) without
  /// either. Nothing on an empty path.
  TovPath& ClosePath();
  /// Removes every command and reports a change.
  void Clear();

  /// Moves every command by `offset`, without a report.
  void Translate(TPointF offset);
  /// Maps the frame onto `bounds`, without a report. An axis along which the
  /// frame has no extent is moved, not stretched.
  void FitInto(const TRectF& bounds);
  /// The smallest rectangle holding every command's bounds, each taken from
  /// where the command before ended (the origin for the first); a path with a
  /// move always holds the origin. (0, 0, 0, 0) for an empty path.
  TRectF CalculateFrame() const;

  /// The first or last command; a move to (0, 0) for an empty path.
  TovPathCommand FirstCommand() const noexcept;
  TovPathCommand LastCommand() const noexcept;
  TPointF FirstPoint() const noexcept { return FirstCommand().FirstPoint({}); }
  /// The current point; (0, 0) for an empty path.
  TPointF LastPoint() const noexcept { return LastCommand().LastPoint(); }

  /// "M0.00, 0.00 L10.00, 0.00 10.00, 10.00 Z ": a letter when the kind
  /// changes (always for moves and closes), each point as "%f, %f ".
  std::string ToString() const override;

  /// The signed angle in degrees from `u` to `v`: positive when the turn is
  /// counter-clockwise in a Y-up frame (or the vectors are parallel).
  static double AngleBetweenVectors(TPointF u, TPointF v) noexcept;

 protected:
  /// Into another path: its commands are replaced by these, one report.
  void AssignTo(TPersistent* dest) const override;

 private:
  struct TArcMap;
  /// The curves of an arc; false when the angles give none or a point lies
  /// beyond the singles' range (nothing is appended then). After true the
  /// path may be gone: a report ran user code.
  bool AddArcSegments(TPointF endPoint, const TArcMap& map, double startAngle, double sweep);

  std::vector<TovPathCommand> FData;
};

/// "The parser cannot read the command", formatted with the character.
inline constexpr const char* SPathUnknownCommand = "Парсер не умеет разбирать команду: [%s]";
inline constexpr const char* SPathInvalidNumber = "Invalid number format";
inline constexpr const char* SPathInvalidExponent = "Invalid number format with exponent";
inline constexpr const char* SPathCannotReadNumber = "Cannot read number: number=\"%s\"";

/// Reads SVG path data into a new path by the converter's path-data grammar
/// (`TsvgPathDataReader`), so that whatever the converter keeps or writes is
/// drawn: any white space and at most one comma between numbers and before an
/// implicit repetition, repeated H and V, compact arc flags (a flag is "0" or
/// "1"). The text may also start with a command other than a move, which
/// starts at the origin. S and T reflect the previous control point only
/// right after C or S, Q or T, as SVG draws them (not after an arc's curves).
/// A number must fit a single. Every failure raises
/// EovAssertError and returns no path: a letter where a command is due is
/// "Парсер не умеет разбирать команду", a number beyond the single range
/// "Invalid number format", an exponent without digits "Invalid number format
/// with exponent", any other text where a number is due "Cannot read number".
class TovPathParser : public TObject {
  OVR_CLASS(TovPathParser)

 public:
  /// `source` is UTF-8.
  explicit TovPathParser(std::string source) : FSource(std::move(source)) {}

  /// Parses the whole text from its first character; the caller owns the path.
  Owned<TovPath> Parse();
  /// Parses `data` with a parser of its own.
  static Owned<TovPath> Parse(std::string_view data);

 private:
  std::string FSource;
};

}  // namespace ovr
