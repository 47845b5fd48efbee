#include "vectorimage/writer_vector_drawable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/types_color.h"
#include "vectorimage/svg_colors.h"

namespace ovr {
namespace {

constexpr const char* SNoDrawableSize =
    "The drawing has no size: the SVG root needs a positive width and height or a viewBox";
constexpr const char* kAndroidNamespace = "http://schemas.android.com/apk/res/android";
constexpr const char* kAaptNamespace = "http://schemas.android.com/aapt";
// SVG paints a shape without a fill property opaque black and strokes 1 unit
// wide; a VectorDrawable path without them is unfilled and strokes 0 wide.
constexpr const char* kDefaultFillColor = "#FF000000";
constexpr const char* kDefaultStrokeWidth = "1";

// The "0.###" form: sizes, the viewport and gradient geometry.
std::string N(float value) {
  return FormatPattern3(value);
}

// The 15-significant-digit form: opacities, stroke widths, radii, transforms.
std::string V(float value) {
  return FormatSignificant15(value);
}

// The shortest text that reads back as the same single: opacities and
// stroke widths, which the input wrote short ("0.3", not the single's
// fifteen digits).
std::string Shortest(float value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : V(value);
}

bool NearZero(float value) {
  return SameValue(value, 0);
}

bool NearOne(float value) {
  return SameValue(value, 1);
}

// Positive as written: the "0.###" form turns a value below 0.0005 into 0.
bool WritesPositive(float value) {
  return std::isfinite(value) && value > 0 && N(value) != "0";
}

// Android refuses a whole file for one number it cannot read, so a value
// that is not finite is left out, with whatever it belongs to.
bool IsFinite(const TovNullable<float>& value) {
  return value.HasValue() && std::isfinite(value.Get());
}

bool IsFinite(const TovVectorTransform& transform) {
  for (const TovVectorTransformStep& step : transform.Steps)
    if (!std::isfinite(step.X) || !std::isfinite(step.Y)) return false;
  return std::isfinite(transform.Translate.X) && std::isfinite(transform.Translate.Y) &&
         std::isfinite(transform.Rotate) && std::isfinite(transform.Scale.X) &&
         std::isfinite(transform.Scale.Y);
}

// A gradient Android can draw: finite geometry and, for a radial one, a
// radius above zero (Android refuses any other).
bool IsDrawable(const TovVectorGradient& gradient) {
  if (auto* linear = dynamic_cast<const TovVectorLinearGradient*>(&gradient))
    return std::isfinite(linear->P1.X) && std::isfinite(linear->P1.Y) &&
           std::isfinite(linear->P2.X) && std::isfinite(linear->P2.Y);
  if (auto* radial = dynamic_cast<const TovVectorRadialGradient*>(&gradient))
    return std::isfinite(radial->Center.X) && std::isfinite(radial->Center.Y) &&
           std::isfinite(radial->Radius) && radial->Radius > 0;
  return true;
}

// As SVG reads offsets: clamped into 0..1 and never below an earlier one;
// NaN counts as 0.
float Offset(float offset, float previous) {
  return std::max(previous, std::isnan(offset) ? 0.0f : std::clamp(offset, 0.0f, 1.0f));
}

std::string ResolveColorName(const std::string& text) {
  // Most colours come as "#..." texts, which no colour keyword matches.
  if (!text.empty() && text[0] == '#') return text;
  std::string color;
  return TsvgColors::TryGetValue(text, color) ? color : text;
}

// What a path is painted with. A gradient and a colour of the same paint
// exclude each other: whichever came later in the scope wins.
struct TPaint {
  TovVectorBrush Brush;
  const TovVectorGradient* FillGradient = nullptr;    // not owned
  const TovVectorGradient* StrokeGradient = nullptr;  // not owned
};

// The names of the elements and attributes written once per shape, kept by
// the output document, so that each is looked up once per document.
struct TNames {
  explicit TNames(TXmlDocument& output)
      : Group(output.Name("group")),
        Path(output.Name("path")),
        PathData(output.Name("android:pathData")),
        FillColor(output.Name("android:fillColor")),
        FillAlpha(output.Name("android:fillAlpha")),
        FillType(output.Name("android:fillType")),
        StrokeColor(output.Name("android:strokeColor")),
        StrokeAlpha(output.Name("android:strokeAlpha")),
        StrokeWidth(output.Name("android:strokeWidth")),
        TranslateX(output.Name("android:translateX")),
        TranslateY(output.Name("android:translateY")),
        Rotation(output.Name("android:rotation")),
        ScaleX(output.Name("android:scaleX")),
        ScaleY(output.Name("android:scaleY")) {}
  TXmlName Group, Path, PathData, FillColor, FillAlpha, FillType, StrokeColor, StrokeAlpha,
      StrokeWidth, TranslateX, TranslateY, Rotation, ScaleX, ScaleY;
};

// One open StoreCanvas: what its RestoreCanvas brings back.
struct TScope {
  TPaint Paint;
  TXmlElement* OutputNode;  // not owned: the parent of the group it opened
};

// The state of one replay of the commands, in the manner of a canvas: the
// output node is where new elements go (a path never becomes it), and each
// StoreCanvas saves the paint and the output node for its RestoreCanvas.
class TVectorDrawableBuilder final : public TovVectorCommandVisitor {
 public:
  explicit TVectorDrawableBuilder(TXmlDocument& output)
      : FNames(output), FRoot(output.Root()), FOutputNode(&FRoot) {}

  void Build(const TovVectorDocument& document) {
    WriteRoot(document);
    Replay(document, *this);
  }

 private:
  void WriteRoot(const TovVectorDocument& document) {
    // Android refuses to inflate a drawable without a positive size and
    // viewport; writing one anyway would report a failure as success.
    const TRectF& viewport = document.ViewportRect;
    if (!WritesPositive(document.Size.cx) || !WritesPositive(document.Size.cy) ||
        !WritesPositive(viewport.Width()) || !WritesPositive(viewport.Height()) ||
        !std::isfinite(viewport.Left) || !std::isfinite(viewport.Top))
      throw Exception(SNoDrawableSize);
    FRoot.AddAttribute("xmlns:android", kAndroidNamespace);
    FRoot.AddAttribute("xmlns:aapt", kAaptNamespace);
    FRoot.AddAttribute("android:width", N(document.Size.cx) + "dp");
    FRoot.AddAttribute("android:height", N(document.Size.cy) + "dp");
    FRoot.AddAttribute("android:viewportWidth", N(viewport.Width()));
    FRoot.AddAttribute("android:viewportHeight", N(viewport.Height()));
    // A VectorDrawable's viewport always starts at (0, 0); a viewBox that
    // starts elsewhere shifts the whole picture back by its origin.
    AddTranslateGroup(-viewport.Left, -viewport.Top);
  }

  // The commands, as Replay hands them over.

  void StoreCanvas() override {
    TXmlElement& group = FOutputNode->AddChild(FNames.Group);
    FScopes.push_back({FPaint, FOutputNode});
    FOutputNode = &group;
  }

  void RestoreCanvas() override {
    if (FScopes.empty()) rtl::RaiseUnbalancedOperation();
    FPaint = std::move(FScopes.back().Paint);
    FOutputNode = FScopes.back().OutputNode;
    FScopes.pop_back();
  }

  void SetGradient(const TovVectorGradient& gradient, bool isFill) override {
    if (isFill) {
      FPaint.FillGradient = &gradient;
      FPaint.Brush.FillColor = {};
    } else {
      FPaint.StrokeGradient = &gradient;
      FPaint.Brush.StrokeColor = {};
    }
  }

  // Fields the command's brush has win; the others keep their running values.
  void SetBrush(const TovVectorBrush& brush) override {
    TovVectorBrush& current = FPaint.Brush;
    if (brush.FillColor.HasValue()) {
      current.FillColor = brush.FillColor;
      FPaint.FillGradient = nullptr;
    }
    if (brush.StrokeColor.HasValue()) {
      current.StrokeColor = brush.StrokeColor;
      FPaint.StrokeGradient = nullptr;
    }
    if (brush.FillOpacity.HasValue()) current.FillOpacity = brush.FillOpacity;
    if (brush.StrokeWidth.HasValue()) current.StrokeWidth = brush.StrokeWidth;
    if (brush.StrokeOpacity.HasValue()) current.StrokeOpacity = brush.StrokeOpacity;
    if (brush.FillRule.HasValue()) current.FillRule = brush.FillRule;
  }

  void DrawPath(const std::string& data) override {
    TXmlElement& path = FOutputNode->AddChild(FNames.Path);
    path.AddAttribute(FNames.PathData, data);
    const TovVectorBrush& brush = FPaint.Brush;
    if (brush.FillColor.HasValue())
      path.AddAttribute(FNames.FillColor, ResolveColorName(brush.FillColor.Get()));
    else if (!FPaint.FillGradient)
      path.AddAttribute(FNames.FillColor, kDefaultFillColor);
    if (IsFinite(brush.FillOpacity) && !NearOne(brush.FillOpacity.Get()))
      path.AddAttribute(FNames.FillAlpha, Shortest(brush.FillOpacity.Get()));
    if (brush.FillRule.HasValue() && brush.FillRule.Get() == TovFillRule::EvenOdd)
      path.AddAttribute(FNames.FillType, "evenOdd");
    if (brush.StrokeColor.HasValue())
      path.AddAttribute(FNames.StrokeColor, ResolveColorName(brush.StrokeColor.Get()));
    if (IsFinite(brush.StrokeOpacity))
      path.AddAttribute(FNames.StrokeAlpha, Shortest(brush.StrokeOpacity.Get()));
    if (IsFinite(brush.StrokeWidth))
      path.AddAttribute(FNames.StrokeWidth, Shortest(brush.StrokeWidth.Get()));
    else if (brush.StrokeColor.HasValue() || FPaint.StrokeGradient)
      path.AddAttribute(FNames.StrokeWidth, kDefaultStrokeWidth);
    if (FPaint.FillGradient) WriteGradient(path, "android:fillColor", *FPaint.FillGradient);
    if (FPaint.StrokeGradient) WriteGradient(path, "android:strokeColor", *FPaint.StrokeGradient);
  }

  static void WriteGradient(TXmlElement& path, const char* name,
                            const TovVectorGradient& gradient) {
    if (!IsDrawable(gradient)) return;
    TXmlElement& attr = path.AddChild("aapt:attr");
    attr.AddAttribute("name", name);
    TXmlElement* element;
    if (auto* linear = dynamic_cast<const TovVectorLinearGradient*>(&gradient)) {
      element = &attr.AddChild("gradient");
      element->AddAttribute("android:type", "linear");
      element->AddAttribute("android:startX", N(linear->P1.X));
      element->AddAttribute("android:startY", N(linear->P1.Y));
      element->AddAttribute("android:endX", N(linear->P2.X));
      element->AddAttribute("android:endY", N(linear->P2.Y));
    } else if (auto* radial = dynamic_cast<const TovVectorRadialGradient*>(&gradient)) {
      element = &attr.AddChild("gradient");
      element->AddAttribute("android:type", "radial");
      element->AddAttribute("android:centerX", N(radial->Center.X));
      element->AddAttribute("android:centerY", N(radial->Center.Y));
      element->AddAttribute("android:gradientRadius", V(radial->Radius));
    } else {
      return;
    }
    float offset = 0;
    for (const TovVectorGradientPoint& point : gradient.Points) {
      TXmlElement& item = element->AddChild("item");
      offset = Offset(point.Offset, offset);
      item.AddAttribute("android:offset", N(offset));
      item.AddAttribute("android:color", TovAlphaColorHelper::ToHexString(point.Color, '#'));
    }
  }

  // One group per step, outermost first, each with that step's own values.
  // A record without steps (made by another reader) only has the letters
  // and the last value of each kind.
  void SetTransform(const TovVectorTransform& transform) override {
    using TKind = TovVectorTransformStep::TKind;
    if (!IsFinite(transform)) return;
    if (!transform.Steps.empty()) {
      for (const TovVectorTransformStep& step : transform.Steps) {
        switch (step.Kind) {
          case TKind::Translate:
            AddTranslateGroup(step.X, step.Y);
            break;
          case TKind::Rotate:
            AddRotateGroup(step.X);
            break;
          case TKind::Scale:
            AddScaleGroup(step.X, step.Y);
            break;
        }
      }
      return;
    }
    for (const char letter : transform.Order) {
      if (letter == 'T')
        AddTranslateGroup(transform.Translate.X, transform.Translate.Y);
      else if (letter == 'R')
        AddRotateGroup(transform.Rotate);
      else if (letter == 'S')
        AddScaleGroup(transform.Scale.X, transform.Scale.Y);
    }
  }

  // Transform groups are not scopes of their own: they end with the
  // StoreCanvas group around them, whose RestoreCanvas leaves them.
  TXmlElement& OpenTransformGroup() {
    FOutputNode = &FOutputNode->AddChild(FNames.Group);
    return *FOutputNode;
  }

  void AddTranslateGroup(float x, float y) {
    if (NearZero(x) && NearZero(y)) return;
    TXmlElement& group = OpenTransformGroup();
    if (!NearZero(x)) group.AddAttribute(FNames.TranslateX, V(x));
    if (!NearZero(y)) group.AddAttribute(FNames.TranslateY, V(y));
  }

  void AddRotateGroup(float degrees) {
    if (NearZero(degrees)) return;
    OpenTransformGroup().AddAttribute(FNames.Rotation, V(degrees));
  }

  void AddScaleGroup(float x, float y) {
    if (NearOne(x) && NearOne(y)) return;
    TXmlElement& group = OpenTransformGroup();
    if (!NearOne(x)) group.AddAttribute(FNames.ScaleX, V(x));
    if (!NearOne(y)) group.AddAttribute(FNames.ScaleY, V(y));
  }

  const TNames FNames;
  TXmlElement& FRoot;
  TXmlElement* FOutputNode;  // not owned
  TPaint FPaint;
  std::vector<TScope> FScopes;
};

}  // namespace

// As SetTransform above writes them.
size_t TransformGroupCount(const TovVectorTransform& transform) {
  using TKind = TovVectorTransformStep::TKind;
  if (!IsFinite(transform)) return 0;
  auto writes = [](TKind kind, float x, float y) {
    switch (kind) {
      case TKind::Translate:
        return !NearZero(x) || !NearZero(y);
      case TKind::Rotate:
        return !NearZero(x);
      case TKind::Scale:
        return !NearOne(x) || !NearOne(y);
    }
    return false;
  };
  size_t count = 0;
  if (!transform.Steps.empty()) {
    for (const TovVectorTransformStep& step : transform.Steps)
      count += writes(step.Kind, step.X, step.Y) ? 1 : 0;
    return count;
  }
  for (const char letter : transform.Order) {
    if (letter == 'T')
      count += writes(TKind::Translate, transform.Translate.X, transform.Translate.Y) ? 1 : 0;
    else if (letter == 'R')
      count += writes(TKind::Rotate, transform.Rotate, 0) ? 1 : 0;
    else if (letter == 'S')
      count += writes(TKind::Scale, transform.Scale.X, transform.Scale.Y) ? 1 : 0;
  }
  return count;
}

TsvgExportVectorDrawable::TsvgExportVectorDrawable(const TovVectorDocument& document,
                                                   size_t maxTextBytes)
    : FOutput("vector") {
  if (maxTextBytes != SIZE_MAX)
    FOutput.LimitTextSize(maxTextBytes, Format(SOutputLimitExceeded, maxTextBytes));
  TVectorDrawableBuilder(FOutput).Build(document);
}

void TsvgExportVectorDrawable::SaveToFile(const std::string& fileName) const {
  FOutput.SaveToFile(fileName);
}

std::string TsvgExportVectorDrawable::SaveToString() const {
  return FOutput.ToString();
}

}  // namespace ovr
