#include "vectorimage/svg_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_path_data.h"

namespace ovr {
namespace {

using TKind = TovVectorTransformStep::TKind;

constexpr double kRadiansPerDegree = 0.017453292519943295;

// A double as a single; beyond the single range an infinity, which the list
// refuses like any value that is not finite.
float Single(double value) {
  float result = 0;
  if (TryNarrowToSingle(value, result)) return result;
  return value < 0 ? -std::numeric_limits<float>::infinity()
                   : std::numeric_limits<float>::infinity();
}

// A plain number of the grammar within the single range (`ParseFloat`
// without the raise).
bool TryReadOperand(std::string_view text, float& value) {
  double wide = 0;
  float narrow = 0;
  if (ScanNumber(text, wide) != TNumberScan::Ok || !TryNarrowToSingle(wide, narrow)) return false;
  value = narrow;
  return true;
}

bool IsFiniteMatrix(const TMatrix& m) {
  for (const float value : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33})
    if (!std::isfinite(value)) return false;
  return true;
}

// The transform being read: its record, its steps and its matrix.
class TListReader {
 public:
  /// Without `keepSteps` only the matrix is made: the record stays empty.
  TListReader(TovVectorTransform& transform, bool keepSteps)
      : FTransform(transform), FKeepSteps(keepSteps) {
    FTransform = TovVectorTransform();
  }

  void Apply(TKind kind, float x, float y) {
    Note({kind, x, y});
    switch (kind) {
      case TKind::Translate:
        FMatrix = TMatrix::CreateTranslation(x, y) * FMatrix;
        break;
      case TKind::Rotate:
        FMatrix = TMatrix::CreateRotation(static_cast<float>(x * kRadiansPerDegree)) * FMatrix;
        break;
      case TKind::Scale:
        FMatrix = TMatrix::CreateScaling(x, y) * FMatrix;
        break;
    }
  }

  // Any other map: its own matrix, and as steps a group can hold.
  void ApplyMatrix(const TMatrix& step) {
    for (const TovVectorTransformStep& part : AffineSteps(step)) Note(part);
    FMatrix = step * FMatrix;
  }

  void Skew(float angle, bool alongX) {
    TMatrix step;
    (alongX ? step.m21 : step.m12) = Single(std::tan(angle * kRadiansPerDegree));
    ApplyMatrix(step);
  }

  // The list's matrix; false when a step or the product is not finite.
  bool Finish() {
    FTransform.Matrix = FMatrix;
    return FFinite && IsFiniteMatrix(FMatrix);
  }

 private:
  void Note(const TovVectorTransformStep& step) {
    FFinite = FFinite && std::isfinite(step.X) && std::isfinite(step.Y);
    if (!FKeepSteps) return;
    switch (step.Kind) {
      case TKind::Translate:
        FTransform.Translate = {step.X, step.Y};
        FTransform.Order += 'T';
        break;
      case TKind::Rotate:
        FTransform.Rotate = step.X;
        FTransform.Order += 'R';
        break;
      case TKind::Scale:
        FTransform.Scale = {step.X, step.Y};
        FTransform.Order += 'S';
        break;
    }
    FTransform.Steps.push_back(step);
  }

  TovVectorTransform& FTransform;
  const bool FKeepSteps;
  bool FFinite = true;
  TMatrix FMatrix;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The functions of a list, by name in any letter case, with how many
// operands each takes.
enum class TFunction : uint8_t {
  Translate,
  TranslateX,
  TranslateY,
  Scale,
  ScaleX,
  ScaleY,
  Rotate,
  SkewX,
  SkewY,
  Matrix
};

struct TFunctionRow {
  std::string_view Name;
  TFunction Function;
  uint8_t Fewest, Most;
};

constexpr TFunctionRow kFunctions[] = {
    {"translate", TFunction::Translate, 1, 2},   {"translatex", TFunction::TranslateX, 1, 1},
    {"translatey", TFunction::TranslateY, 1, 1}, {"scale", TFunction::Scale, 1, 2},
    {"scalex", TFunction::ScaleX, 1, 1},         {"scaley", TFunction::ScaleY, 1, 1},
    {"rotate", TFunction::Rotate, 1, 3},         {"skewx", TFunction::SkewX, 1, 1},
    {"skewy", TFunction::SkewY, 1, 1},           {"matrix", TFunction::Matrix, 6, 6},
};

// The list's text read in place, function by function, by SVG's grammar:
// names, blanks, parentheses, and operands of path data's number grammar
// separated by blanks, one comma or neither (".5.5" and "12-5" are two
// numbers each). Any error refuses the whole list, as SVG asks.
class TListText {
 public:
  explicit TListText(std::string_view text) : FText(text) { SkipBlanks(); }

  bool AtEnd() const { return FPosition >= FText.size(); }

  // The next function, its operands in `values` (angles in degrees); false
  // for an error.
  bool Next(const TFunctionRow*& row, float (&values)[6], int& count) {
    const size_t nameStart = FPosition;
    while (FPosition < FText.size() && IsLetter(FText[FPosition])) ++FPosition;
    row = Find(FText.substr(nameStart, FPosition - nameStart));
    if (!row) return false;
    SkipBlanks();
    if (!Take('(')) return false;
    SkipBlanks();
    count = 0;
    const bool angles = row->Function == TFunction::Rotate || row->Function == TFunction::SkewX ||
                        row->Function == TFunction::SkewY;
    while (!AtEnd() && FText[FPosition] != ')') {
      if (count == row->Most) return false;
      // A comma only between two numbers.
      if (count > 0 && Take(',')) SkipBlanks();
      if (!ReadNumber(values[count])) return false;
      if (angles && count == 0 && !ReadAngleUnit(values[0])) return false;
      ++count;
      SkipBlanks();
    }
    if (count < row->Fewest || (row->Function == TFunction::Rotate && count == 2)) return false;
    // A list cut short after its last operands is closed by its end, as in CSS.
    Take(')');
    SkipBlanks();
    if (Take(',')) SkipBlanks();
    return true;
  }

 private:
  static const TFunctionRow* Find(std::string_view name) {
    for (const TFunctionRow& row : kFunctions)
      if (SameText(row.Name, name)) return &row;
    return nullptr;
  }

  void SkipBlanks() {
    while (FPosition < FText.size() && IsBlank(FText[FPosition])) ++FPosition;
  }

  bool Take(char c) {
    if (AtEnd() || FText[FPosition] != c) return false;
    ++FPosition;
    return true;
  }

  bool ReadNumber(float& value) {
    const std::string_view rest = FText.substr(FPosition);
    const size_t length = PathNumberLength(rest);
    if (length == 0 || ScanPathNumber(rest.substr(0, length), value) != TNumberScan::Ok)
      return false;
    FPosition += length;
    return true;
  }

  // An angle's unit written right after its number, in any letter case:
  // degrees as they stand, grads and radians converted.
  bool ReadAngleUnit(float& value) {
    const size_t start = FPosition;
    while (FPosition < FText.size() && IsLetter(FText[FPosition])) ++FPosition;
    const std::string_view unit = FText.substr(start, FPosition - start);
    double degrees = value;
    if (SameText(unit, "grad"))
      degrees = degrees * 360 / 400;
    else if (SameText(unit, "rad"))
      degrees = degrees * 57.29577951308232;
    else if (!unit.empty() && !SameText(unit, "deg"))
      return false;
    return TryNarrowToSingle(degrees, value);
  }

  std::string_view FText;
  size_t FPosition = 0;
};

void ApplyFunction(const TFunctionRow& row, const float (&v)[6], int count, TListReader& list) {
  switch (row.Function) {
    case TFunction::Translate:
      list.Apply(TKind::Translate, v[0], count > 1 ? v[1] : 0);
      break;
    case TFunction::TranslateX:
      list.Apply(TKind::Translate, v[0], 0);
      break;
    case TFunction::TranslateY:
      list.Apply(TKind::Translate, 0, v[0]);
      break;
    case TFunction::Scale:
      list.Apply(TKind::Scale, v[0], count > 1 ? v[1] : v[0]);
      break;
    case TFunction::ScaleX:
      list.Apply(TKind::Scale, v[0], 1);
      break;
    case TFunction::ScaleY:
      list.Apply(TKind::Scale, 1, v[0]);
      break;
    case TFunction::Rotate:
      if (count == 3) {
        // About a point: there, turn, and back.
        list.Apply(TKind::Translate, v[1], v[2]);
        list.Apply(TKind::Rotate, v[0], 0);
        list.Apply(TKind::Translate, -v[1], -v[2]);
      } else {
        list.Apply(TKind::Rotate, v[0], 0);
      }
      break;
    case TFunction::SkewX:
    case TFunction::SkewY:
      list.Skew(v[0], row.Function == TFunction::SkewX);
      break;
    case TFunction::Matrix: {
      TMatrix step;
      step.m11 = v[0];
      step.m12 = v[1];
      step.m21 = v[2];
      step.m22 = v[3];
      step.m31 = v[4];
      step.m32 = v[5];
      list.ApplyMatrix(step);
      break;
    }
  }
}

}  // namespace

bool TryReadTransformList(std::string_view text, TovVectorTransform& transform) {
  bool tooManySteps = false;
  return TryReadTransformList(text, transform, SIZE_MAX, tooManySteps);
}

namespace {

bool ReadList(std::string_view text, TovVectorTransform& transform, bool keepSteps, size_t maxSteps,
              bool& tooManySteps) {
  TListReader list(transform, keepSteps);
  tooManySteps = false;
  // One function at a time: a list of any length is never held as a list
  // of pieces, nor copied, and stops at its step bound before the steps
  // past it are made.
  TListText reader(text);
  while (!reader.AtEnd()) {
    const TFunctionRow* row = nullptr;
    float values[6] = {};
    int count = 0;
    if (!reader.Next(row, values, count)) return false;
    ApplyFunction(*row, values, count, list);
    // A function adds at most four steps.
    if (transform.Steps.size() > maxSteps) {
      tooManySteps = true;
      return false;
    }
  }
  return list.Finish();
}

}  // namespace

bool TryReadTransformList(std::string_view text, TovVectorTransform& transform, size_t maxSteps,
                          bool& tooManySteps) {
  return ReadList(text, transform, true, maxSteps, tooManySteps);
}

bool TryReadTransformMatrix(std::string_view text, TMatrix& matrix) {
  TovVectorTransform transform;
  bool tooManySteps = false;
  if (!ReadList(text, transform, false, SIZE_MAX, tooManySteps)) return false;
  matrix = transform.Matrix;
  return true;
}

bool TryParseMatrix(std::string_view text, TMatrix& matrix) {
  const std::vector<std::string_view> pieces = SplitNonEmpty(text, " ,\t\r\n", 6);
  float v[6];
  if (pieces.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (!TryReadOperand(pieces[i], v[i])) return false;
  matrix.m11 = v[0];
  matrix.m12 = v[1];
  matrix.m21 = v[2];
  matrix.m22 = v[3];
  matrix.m31 = v[4];
  matrix.m32 = v[5];
  return true;
}

std::vector<TovVectorTransformStep> AffineSteps(const TMatrix& m) {
  // x' = a x + c y + e, y' = b x + d y + f.
  const double a = m.m11, b = m.m12, c = m.m21, d = m.m22;
  const double e = (a + d) / 2, f = (a - d) / 2, g = (b + c) / 2, h = (b - c) / 2;
  const double q = std::hypot(e, h), r = std::hypot(f, g);
  const double a2 = std::atan2(h, e);
  // Without a stretch the scale is uniform and one rotation does.
  const double a1 = r == 0 ? a2 : std::atan2(g, f);
  constexpr double kDegrees = 57.29577951308232;
  const float first = Single((a2 - a1) / 2 * kDegrees), last = Single((a2 + a1) / 2 * kDegrees);
  const float sx = Single(q + r), sy = Single(q - r);
  std::vector<TovVectorTransformStep> steps;
  if (m.m31 != 0 || m.m32 != 0) steps.push_back({TKind::Translate, m.m31, m.m32});
  if (last != 0) steps.push_back({TKind::Rotate, last, 0});
  if (sx != 1 || sy != 1) steps.push_back({TKind::Scale, sx, sy});
  if (first != 0) steps.push_back({TKind::Rotate, first, 0});
  return steps;
}

}  // namespace ovr
