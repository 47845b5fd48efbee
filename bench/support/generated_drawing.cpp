/*
 * Generates repeatable synthetic drawings from a seeded generator: SVG text, a TovVectorDocument
 * describing the same drawing, and lists of number texts and floats. Walk draws groups and shapes
 * from one random sequence and hands them to callbacks; MakeSvg appends their text while
 * MakeDocument issues document calls. The two agree because the callbacks draw no random numbers
 * themselves, so both forms consume the same sequence. Each TShape carries its SVG element
 * together with the path data and brush recorded for it. Numbers are written by hand in
 * hundredths, and a path writer drops separators where optimisers do.
 */
#include "bench/support/generated_drawing.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <utility>

namespace kestrin::bench {
namespace {

using ovr::Owned;
using ovr::TovVectorBrush;
using ovr::TovVectorDocument;
using ovr::TovVectorTransform;
using ovr::TovVectorTransformStep;

// Defs gives gradient i the palette entries i to i + 2 as stops, so kGradients + 1 must stay a
// valid palette index.
constexpr int kGradients = 6;
// Class cN fills with kPalette[N] in both the style sheet and the recorded brush, so this must not
// exceed the palette size.
constexpr int kClasses = 8;
// Shapes per group: real drawings nest a handful of shapes per transformed group.
constexpr uint32_t kGroupEvery = 12;

const char* const kPalette[] = {"#1E88E5", "#43A047", "#E53935", "#FDD835", "#8E24AA",
                                "#00ACC1", "#FB8C00", "#6D4C41", "#546E7A", "#212121",
                                "#F06292", "#AED581", "#fff",    "#000",    "#3949AB"};
// Element count of kPalette, the range Color draws from.
constexpr size_t kPaletteSize = sizeof kPalette / sizeof kPalette[0];
const char* const kNamedColors[] = {"red", "navy", "teal", "orange", "black", "white"};

// Appends a value given in hundredths with at most two decimals, trailing
// zeros dropped and, as optimisers write path data, no leading zero (".5").
// Formatting by hand keeps the text independent of any locale.
void AppendHundredths(std::string& out, long hundredths, bool dropLeadingZero) {
  // With dropLeadingZero, -50 writes '-', then whole 0 and fraction 50; the zero is skipped and
  // the fraction's trailing zero dropped, giving "-.5". 1207 gives "12.07", and 0 gives "0"
  // because a zero fraction always keeps the whole part.
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  const long whole = hundredths / 100;
  const long fraction = hundredths % 100;
  if (whole != 0 || fraction == 0 || !dropLeadingZero) out += std::to_string(whole);
  if (fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
  }
}

// Rounds to the nearest hundredth and keeps the leading zero: 3.14159 becomes 314 hundredths and
// "3.14", 0.5 becomes "0.5".
std::string Number(double value) {
  std::string text;
  AppendHundredths(text, std::lround(value * 100), false);
  return text;
}

// Writes path numbers with the separators an optimiser leaves: none before a
// minus sign, none before ".5" after a number that already has a point.
class TPathWriter {
 public:
  explicit TPathWriter(std::string& out) : FOut(out) {}
  void Command(char letter) {
    FOut += letter;
    FAfterNumber = false;
  }
  void Value(double value) {
    const long hundredths = std::lround(value * 100);
    std::string text;
    AppendHundredths(text, hundredths, true);
    // Trace: after "1.5" the value .25 joins as "1.5.25", after "3" it needs a blank as "3 .25",
    // and a negative value never gets one, "3-2". Right after a command letter no blank is
    // written.
    const bool needsBlank = FAfterNumber && text[0] != '-' && !(text[0] == '.' && FLastHadPoint);
    if (needsBlank) FOut += ' ';
    FOut += text;
    FAfterNumber = true;
    // A following ".5" can only join directly when this number already has its point, since a
    // second point must start a new number.
    FLastHadPoint = text.find('.') != std::string::npos;
  }

 private:
  std::string& FOut;
  // True once a number follows the last command letter; Command resets it.
  bool FAfterNumber = false;
  bool FLastHadPoint = false;
};

std::string Color(TRandom& random) {
  // One colour in ten is named; Below(6) matches the six entries of kNamedColors.
  if (random.Below(10) == 0) return kNamedColors[random.Below(6)];
  return kPalette[random.Below(kPaletteSize)];
}

// The transform of a group: most translate, some rotate about a point or scale.
struct TGroupTransform {
  // The transform attribute text written on the group.
  std::string Text;
  // The same transform as the document records it.
  TovVectorTransform Record;
};

void AddStep(TovVectorTransform& record, TovVectorTransformStep::TKind kind, float x, float y) {
  using TKind = TovVectorTransformStep::TKind;
  // Each step is kept in Steps and also folded into its single slot (Translate, Rotate or Scale),
  // the letter string Order (translate then rotate gives "TR") and the accumulated Matrix.
  record.Steps.push_back({kind, x, y});
  ovr::TMatrix step;
  switch (kind) {
    case TKind::Translate:
      record.Order += 'T';
      record.Translate = {x, y};
      step = ovr::TMatrix::CreateTranslation(x, y);
      break;
    case TKind::Rotate:
      record.Order += 'R';
      record.Rotate = x;
      // The record keeps degrees while the matrix takes radians: 90 becomes pi / 2.
      step = ovr::TMatrix::CreateRotation(x * std::numbers::pi_v<float> / 180);
      break;
    case TKind::Scale:
      record.Order += 'S';
      record.Scale = {x, y};
      step = ovr::TMatrix::CreateScaling(x, y);
      break;
  }
  // SVG applies the last step of a list to the points first.
  record.Matrix = step * record.Matrix;
}

TGroupTransform MakeTransform(TRandom& random) {
  using TKind = TovVectorTransformStep::TKind;
  TGroupTransform result;
  // One decimal from -50: Between scales by 10 and picks one of 2000 steps, so -50.0 up to 149.9.
  const double x = random.Between(-50, 150, 1);
  const double y = random.Between(-50, 150, 1);
  result.Text = "translate(" + Number(x) + " " + Number(y) + ")";
  AddStep(result.Record, TKind::Translate, static_cast<float>(x), static_cast<float>(y));
  // Every group translates; a quarter also rotate, a quarter also scale uniformly, and the rest
  // translate only.
  switch (random.Below(4)) {
    case 0: {
      const double angle = random.Between(-180, 180, 0);
      result.Text += " rotate(" + Number(angle) + ")";
      AddStep(result.Record, TKind::Rotate, static_cast<float>(angle), 0);
      break;
    }
    case 1: {
      const double scale = random.Between(0.25, 2, 2);
      result.Text += " scale(" + Number(scale) + ")";
      AddStep(result.Record, TKind::Scale, static_cast<float>(scale), static_cast<float>(scale));
      break;
    }
    default:
      break;
  }
  return result;
}

// One drawing element: its SVG text, and what the reader records for it.
struct TShape {
  // The complete SVG element, paint attributes included.
  std::string Element;
  // The geometry as path data; shapes other than path get the equivalent outline built below.
  std::string PathData;
  TovVectorBrush Brush;
  int Gradient = -1;  // the fill gradient, or none
};

TShape MakeShape(TRandom& random) {
  TShape shape;
  std::string geometry;
  const uint32_t kind = random.Below(100);
  if (kind < 45) {
    shape.PathData = MakePathData(random, 4 + static_cast<int>(random.Below(14)));
    geometry = "<path d=\"" + shape.PathData + "\"";
  } else if (kind < 62) {
    const double cx = random.Between(10, 190, 1), cy = random.Between(10, 190, 1);
    const double r = random.Between(1, 40, 1);
    geometry =
        "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" + Number(r) + "\"";
    // Two relative half-arcs from the leftmost point, out by 2r and back: cx 50, cy 60, r 10 give
    // "M40,60a10,10 0 1,0 20,0a10,10 0 1,0 -20,0z".
    shape.PathData = "M" + Number(cx - r) + "," + Number(cy) + "a" + Number(r) + "," + Number(r) +
                     " 0 1,0 " + Number(2 * r) + ",0a" + Number(r) + "," + Number(r) + " 0 1,0 " +
                     Number(-2 * r) + ",0z";
  } else if (kind < 80) {
    const double x = random.Between(0, 180, 1), y = random.Between(0, 180, 1);
    const double w = random.Between(2, 80, 1), h = random.Between(2, 80, 1);
    geometry = "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
               "\" height=\"" + Number(h) + "\"";
    if (random.Below(3) == 0) geometry += " rx=\"2\"";
    // Outline from the top-left corner with relative h and v moves, closed back to the start.
    shape.PathData = "M" + Number(x) + "," + Number(y) + "h" + Number(w) + "v" + Number(h) + "h" +
                     Number(-w) + "z";
  } else if (kind < 87) {
    const double cx = random.Between(10, 190, 1), cy = random.Between(10, 190, 1);
    const double rx = random.Between(1, 40, 1), ry = random.Between(1, 40, 1);
    geometry = "<ellipse cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" rx=\"" + Number(rx) +
               "\" ry=\"" + Number(ry) + "\"";
    shape.PathData = "M" + Number(cx - rx) + "," + Number(cy) + "a" + Number(rx) + "," +
                     Number(ry) + " 0 1,0 " + Number(2 * rx) + ",0a" + Number(rx) + "," +
                     Number(ry) + " 0 1,0 " + Number(-2 * rx) + ",0z";
  } else if (kind < 93) {
    const double x1 = random.Between(0, 200, 1), y1 = random.Between(0, 200, 1);
    const double x2 = random.Between(0, 200, 1), y2 = random.Between(0, 200, 1);
    geometry = "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) +
               "\" y2=\"" + Number(y2) + "\"";
    shape.PathData = "M" + Number(x1) + "," + Number(y1) + "L" + Number(x2) + "," + Number(y2);
  } else {
    const bool polygon = random.Below(2) == 0;
    std::string points;
    shape.PathData = "M";
    // Three to eight points; a polygon closes its path with z, a polyline leaves it open.
    const uint32_t count = 3 + random.Below(6);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string x = Number(random.Between(0, 200, 1));
      const std::string y = Number(random.Between(0, 200, 1));
      if (i > 0) {
        points += ' ';
        shape.PathData += 'L';
      }
      points += x + "," + y;
      shape.PathData += x + "," + y;
    }
    if (polygon) shape.PathData += 'z';
    geometry = std::string(polygon ? "<polygon" : "<polyline") + " points=\"" + points + "\"";
  }

  // Paint: presentation attributes, a style attribute, a CSS class or a gradient.
  std::string paint;
  // Shares out of 100: presentation attributes 50, style attribute 20, class 18, gradient 4; the
  // remaining 8 carry no paint.
  const uint32_t how = random.Below(100);
  if (how < 50) {
    const std::string fill = Color(random);
    paint = " fill=\"" + fill + "\"";
    shape.Brush.FillColor = fill;
    if (random.Below(4) == 0) {
      const std::string stroke = Color(random);
      const double width = random.Between(0.5, 4, 1);
      paint += " stroke=\"" + stroke + "\" stroke-width=\"" + Number(width) + "\"";
      shape.Brush.StrokeColor = stroke;
      shape.Brush.StrokeWidth = static_cast<float>(width);
    }
    if (random.Below(8) == 0) {
      const double opacity = random.Between(0.1, 1, 2);
      paint += " fill-opacity=\"" + Number(opacity) + "\"";
      shape.Brush.FillOpacity = static_cast<float>(opacity);
    }
  } else if (how < 70) {
    const std::string fill = Color(random);
    const std::string stroke = Color(random);
    const double width = random.Between(0.5, 3, 1);
    paint = " style=\"fill:" + fill + ";stroke:" + stroke + ";stroke-width:" + Number(width) + "\"";
    shape.Brush.FillColor = fill;
    shape.Brush.StrokeColor = stroke;
    shape.Brush.StrokeWidth = static_cast<float>(width);
  } else if (how < 88) {
    const uint32_t cls = random.Below(kClasses);
    paint = " class=\"c" + std::to_string(cls) + "\"";
    // The recorded fill is the colour the style sheet from Defs gives class cN.
    shape.Brush.FillColor = std::string(kPalette[cls]);
  } else if (how < 92) {
    // A gradient fill leaves the recorded brush at its defaults; MakeDocument attaches the
    // gradient separately.
    shape.Gradient = static_cast<int>(random.Below(kGradients));
    paint = " fill=\"url(#g" + std::to_string(shape.Gradient) + ")\"";
  }
  // else: inherits the group's paint.
  shape.Element = geometry + paint + "/>";
  return shape;
}

// Even indexes become linear gradients whose end point drops 50 units per index, odd ones radial
// with radius 40 plus 10 per index; MakeGradient builds the same geometry for the document.
std::string Defs() {
  std::string text = "<defs>\n";
  for (int i = 0; i < kGradients; ++i) {
    const std::string id = "g" + std::to_string(i);
    if (i % 2 == 0) {
      text += "<linearGradient id=\"" + id +
              "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"200\" y2=\"" +
              std::to_string(50 * i) + "\">";
    } else {
      text += "<radialGradient id=\"" + id +
              "\" gradientUnits=\"userSpaceOnUse\" cx=\"100\" cy=\"100\" r=\"" +
              std::to_string(40 + 10 * i) + "\">";
    }
    text += "<stop offset=\"0\" stop-color=\"" + std::string(kPalette[i]) + "\"/>";
    text += "<stop offset=\".5\" stop-color=\"" + std::string(kPalette[i + 1]) +
            "\" stop-opacity=\".8\"/>";
    text += "<stop offset=\"1\" stop-color=\"" + std::string(kPalette[i + 2]) + "\"/>";
    text += i % 2 == 0 ? "</linearGradient>\n" : "</radialGradient>\n";
  }
  text += "</defs>\n<style>";
  for (int i = 0; i < kClasses; ++i)
    text += ".c" + std::to_string(i) + "{fill:" + kPalette[i] + "}";
  text += "</style>\n";
  return text;
}

// Builds gradient `index` with the geometry and id Defs writes for it; its stop list is the same
// for every index.
Owned<ovr::TovVectorGradient> MakeGradient(int index) {
  Owned<ovr::TovVectorGradient> gradient;
  if (index % 2 == 0) {
    auto linear = ovr::Make<ovr::TovVectorLinearGradient>();
    linear->P1 = {0, 0};
    linear->P2 = {200, static_cast<float>(50 * index)};
    gradient = std::move(linear);
  } else {
    auto radial = ovr::Make<ovr::TovVectorRadialGradient>();
    radial->Center = {100, 100};
    radial->Radius = static_cast<float>(40 + 10 * index);
    gradient = std::move(radial);
  }
  gradient->Id = "g" + std::to_string(index);
  gradient->Points = {{0, 0xFF1E88E5}, {0.5f, 0xCC43A047}, {1, 0xFFE53935}};
  return gradient;
}

// Walks the same sequence of groups and shapes for the SVG text and the
// document, so both describe one drawing.
template <class TOnGroupStart, class TOnGroupEnd, class TOnShape>
void Walk(size_t shapes, uint64_t seed, TOnGroupStart onGroupStart, TOnGroupEnd onGroupEnd,
          TOnShape onShape) {
  // Every kGroupEvery shapes the open group is closed and a new one opens two times in three, so
  // 30 shapes give runs of 12, 12 and 6. A group's transform and colour are drawn before its first
  // shape.
  TRandom random(seed);
  bool inGroup = false;
  for (size_t i = 0; i < shapes; ++i) {
    if (i % kGroupEvery == 0) {
      if (inGroup) onGroupEnd();
      inGroup = random.Below(3) != 0;
      if (inGroup) {
        TGroupTransform transform = MakeTransform(random);
        onGroupStart(transform, Color(random));
      }
    }
    onShape(MakeShape(random));
  }
  // Closes the last run's group so the callbacks always see balanced starts and ends.
  if (inGroup) onGroupEnd();
}

}  // namespace

uint64_t TRandom::Next() {
  // xorshift64*: small, fast and the same everywhere.
  FState ^= FState >> 12;
  FState ^= FState << 25;
  FState ^= FState >> 27;
  return FState * 0x2545F4914F6CDD1Dull;
}

// Picks one of (high - low) * 10^decimals evenly spaced values from low upward, high excluded:
// Between(0.25, 2, 2) gives 0.25 plus k/100 for k in 0..174, so 0.25 to 1.99. A span under one is
// raised to one, so equal bounds return low.
double TRandom::Between(double low, double high, int decimals) {
  const double unit = std::pow(10.0, decimals);
  const double span = (high - low) * unit;
  return low + static_cast<double>(Next() % static_cast<uint64_t>(std::max(span, 1.0))) / unit;
}

std::string MakePathData(TRandom& random, int commands) {
  std::string data;
  TPathWriter path(data);
  // Relative offsets from -12 to 11.99 in hundredths.
  auto small = [&random] { return random.Between(-12, 12, 2); };
  path.Command('M');
  path.Value(random.Between(2, 198, 2));
  path.Value(random.Between(2, 198, 2));
  for (int i = 0; i < commands; ++i) {
    // Twelve outcomes weight the commands: c three times, l twice, and h, v, s, q, a, L and H once
    // each, H taking the default.
    switch (random.Below(12)) {
      case 0:
        path.Command('h');
        path.Value(small());
        break;
      case 1:
        path.Command('v');
        path.Value(small());
        break;
      case 2:
      case 3:
        path.Command('l');
        path.Value(small());
        path.Value(small());
        break;
      case 4:
      case 5:
      case 6:
        path.Command('c');
        for (int k = 0; k < 6; ++k) path.Value(small());
        break;
      case 7:
        path.Command('s');
        for (int k = 0; k < 4; ++k) path.Value(small());
        break;
      case 8:
        path.Command('q');
        for (int k = 0; k < 4; ++k) path.Value(small());
        break;
      case 9: {
        path.Command('a');
        const double r = random.Between(1, 10, 1);
        path.Value(r);
        path.Value(r);
        // The arc's rotation is 0, then its large-arc and sweep flags are written as 0 or 1.
        path.Value(0);
        path.Value(random.Below(2));
        path.Value(random.Below(2));
        path.Value(small());
        path.Value(small());
        break;
      }
      case 10:
        path.Command('L');
        path.Value(random.Between(0, 200, 2));
        path.Value(random.Between(0, 200, 2));
        break;
      default:
        path.Command('H');
        path.Value(random.Between(0, 200, 1));
        break;
    }
  }
  path.Command('z');
  return data;
}

std::string MakeSvg(size_t shapes, uint64_t seed) {
  // Width, height and viewBox match the 200 by 200 size MakeDocument sets.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\" "
      "viewBox=\"0 0 200 200\">\n";
  text += Defs();
  Walk(
      shapes, seed,
      [&text](const TGroupTransform& transform, const std::string& fill) {
        text += "<g transform=\"" + transform.Text + "\" fill=\"" + fill + "\">\n";
      },
      [&text] { text += "</g>\n"; },
      [&text](const TShape& shape) {
        text += shape.Element;
        text += '\n';
      });
  text += "</svg>\n";
  return text;
}

std::string MakeSvgOfSize(size_t bytes, uint64_t seed) {
  // Shapes average a little over 150 bytes. The same seed draws the same shapes in
  // the same order, so adding shapes only extends the drawing.
  constexpr size_t kAverageShapeBytes = 155;
  // A 1 MiB request starts at 1048576 / 155 + 1 = 6766 shapes; text 10,000 bytes short adds 10000
  // / 155 + 1 = 65 more. Each pass adds at least one shape, and since the drawing only grows, the
  // loop ends.
  size_t shapes = bytes / kAverageShapeBytes + 1;
  for (;;) {
    std::string text = MakeSvg(shapes, seed);
    if (text.size() >= bytes) return text;
    shapes += (bytes - text.size()) / kAverageShapeBytes + 1;
  }
}

Owned<TovVectorDocument> MakeDocument(size_t shapes, uint64_t seed) {
  auto document = ovr::Make<TovVectorDocument>();
  document->Size = {200, 200};
  document->ViewportRect = {0, 0, 200, 200};
  TovVectorDocument& d = *document;
  Walk(
      shapes, seed,
      [&d](const TGroupTransform& transform, const std::string& fill) {
        d.BeginGroup();
        d.SetTransform(transform.Record);
        TovVectorBrush brush;
        brush.FillColor = fill;
        d.SetBrush(std::move(brush));
      },
      [&d] { d.EndGroup(); },
      [&d](const TShape& shape) {
        // Each shape gets its own group so its brush and gradient apply to its path alone.
        d.BeginGroup();
        d.SetBrush(shape.Brush);
        if (shape.Gradient >= 0) d.SetGradient(MakeGradient(shape.Gradient), true);
        d.DrawPath(shape.PathData);
        d.EndGroup();
      });
  return document;
}

std::vector<std::string> MakeNumberTexts(size_t count, uint64_t seed) {
  TRandom random(seed);
  std::vector<std::string> texts;
  texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // One in eight is an integer below 256, one in eight an exponent form from "1.5e-0" to
    // "1.5e-8", and the rest are two-decimal values from -500.
    switch (random.Below(8)) {
      case 0:
        texts.push_back(std::to_string(random.Below(256)));
        break;
      case 1:
        texts.push_back("1.5e-" + std::to_string(random.Below(9)));
        break;
      default:
        texts.push_back(Number(random.Between(-500, 500, 2)));
        break;
    }
  }
  return texts;
}

std::vector<float> MakeNumbers(size_t count, uint64_t seed) {
  TRandom random(seed);
  std::vector<float> numbers;
  numbers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // One in four is an opacity, one in four an angle, and half are coordinates.
    switch (random.Below(4)) {
      case 0:  // an opacity
        numbers.push_back(static_cast<float>(random.Between(0, 1, 2)));
        break;
      case 1:  // an angle
        numbers.push_back(static_cast<float>(random.Between(-180, 180, 1)));
        break;
      default:  // a coordinate
        numbers.push_back(static_cast<float>(random.Between(-200, 200, 2)));
        break;
    }
  }
  return numbers;
}

const std::string& CachedSvg(size_t shapes) {
  // Keyed by shape count and filled once per count with MakeSvg's default seed; std::map keeps
  // each string in place, so returned references stay valid as other sizes are added.
  static std::map<size_t, std::string> texts;
  auto [it, added] = texts.try_emplace(shapes);
  if (added) it->second = MakeSvg(shapes);
  return it->second;
}

}  // namespace kestrin::bench
