#include "vectorimage/svg_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/svg_numbers.h"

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

  void Skew(std::string_view angleText, bool alongX) {
    float angle = 0;
    if (!TryParseAngle(Trim(angleText), angle)) return;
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

// The first operand and an optional second one of translate() and scale():
// false when the first is missing or either is no number.
bool TryReadPair(std::string_view operands, float& first, float& second, bool& hasSecond) {
  const auto args = SplitNonEmpty(operands, " ", 2);
  hasSecond = args.size() > 1;
  return !args.empty() && TryReadOperand(args[0], first) &&
         (!hasSecond || TryReadOperand(args[1], second));
}

// One function of the list, lower-cased, commas and line breaks as blanks,
// without its ")": false when it is in error.
bool ReadFunction(std::string_view p, TListReader& list) {
  float x = 0, y = 0;
  bool hasSecond = false;
  if (p.starts_with("translate(")) {
    if (!TryReadPair(p.substr(10), x, y, hasSecond)) return false;
    list.Apply(TKind::Translate, x, hasSecond ? y : 0);
  } else if (p.starts_with("translatex(")) {
    if (!TryReadOperand(p.substr(11), x)) return false;
    list.Apply(TKind::Translate, x, 0);
  } else if (p.starts_with("translatey(")) {
    if (!TryReadOperand(p.substr(11), y)) return false;
    list.Apply(TKind::Translate, 0, y);
  } else if (p.starts_with("rotate(")) {
    const std::string_view rest = p.substr(7);
    const auto args = SplitNonEmpty(rest, " ", 4);
    float angle = 0, cx = 0, cy = 0;
    if (args.size() == 3) {
      // About a point: there, turn, and back.
      if (TryParseAngle(args[0], angle) && TryReadNumber(args[1], cx) &&
          TryReadNumber(args[2], cy)) {
        list.Apply(TKind::Translate, cx, cy);
        list.Apply(TKind::Rotate, angle, 0);
        list.Apply(TKind::Translate, -cx, -cy);
      }
    } else if (TryParseAngle(rest, angle)) {
      list.Apply(TKind::Rotate, angle, 0);
    }
  } else if (p.starts_with("scale(")) {
    if (!TryReadPair(p.substr(6), x, y, hasSecond)) return false;
    list.Apply(TKind::Scale, x, hasSecond ? y : x);
  } else if (p.starts_with("scalex(")) {
    if (!TryReadOperand(p.substr(7), x)) return false;
    list.Apply(TKind::Scale, x, 1);
  } else if (p.starts_with("scaley(")) {
    if (!TryReadOperand(p.substr(7), y)) return false;
    list.Apply(TKind::Scale, 1, y);
  } else if (p.starts_with("matrix(")) {
    TMatrix step;
    if (!TryParseMatrix(p.substr(7), step)) return false;
    list.ApplyMatrix(step);
  } else if (p.starts_with("skewx(")) {
    list.Skew(p.substr(6), true);
  } else if (p.starts_with("skewy(")) {
    list.Skew(p.substr(6), false);
  }
  return true;
}

// The function as the readers above take it, made in one copy of its text
// (a function's operands can be megabytes that entities made): lower case,
// blanks for commas and line breaks, no blank before "(", and a sign that
// follows a number parts it from that number ("10-10" is two operands), as
// SVG's grammar has it; an exponent's sign stays.
std::string Normalized(std::string_view cut) {
  cut = Trim(cut);
  std::string result;
  result.reserve(cut.size());
  bool inOperands = false;
  char previous = '(';
  for (char c : cut) {
    if (c == ',' || c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!inOperands) {
      if (result.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
      if (c == '(') {
        while (!result.empty() && static_cast<unsigned char>(result.back()) <= 0x20)
          result.pop_back();
        inOperands = true;
      }
      result += c;
      continue;
    }
    if ((c == '-' || c == '+') && ((previous >= '0' && previous <= '9') || previous == '.'))
      result += ' ';
    result += c;
    previous = c;
  }
  while (!result.empty() && static_cast<unsigned char>(result.back()) <= 0x20) result.pop_back();
  return result;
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
  // One function at a time, each up to its ")": a list of any length is
  // never held as a list of pieces, and stops at its step bound before the
  // steps past it are made.
  std::string_view rest = Trim(text);
  while (!rest.empty()) {
    const size_t close = rest.find(')');
    const std::string_view cut = rest.substr(0, close);
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    if (cut.empty()) continue;
    const std::string piece = Normalized(cut);
    if (!ReadFunction(piece, list)) return false;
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
