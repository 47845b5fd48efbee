// Style files from arbitrary bytes, read and applied to the classes that take
// styles. Whatever a file declares, the objects keep their own rules: a
// font's size stays within 1..512 and its defaults agree with its values,
// every enumeration holds one of its values, a stroke's dash pattern is its
// style's preset, and a second application leaves the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/assets_style.h"
#include "foundation/numbers.h"
#include "graphics/canvas_types.h"
#include "graphics/graphics_units.h"

namespace {

using namespace ovr;

void Check(bool rule) {
  if (!rule) abort();
}

std::string BrushState(const TovBrush& brush) {
  const TovGradient& gradient = *brush.Gradient();
  std::string state = std::to_string(static_cast<int>(brush.Kind())) + "|" +
                      std::to_string(brush.Color()) + "|" + brush.ColorName() + "|" +
                      std::to_string(static_cast<int>(gradient.Style()));
  for (int32_t i = 0; i < gradient.Count(); ++i)
    state += "|" + std::to_string(gradient.Offsets(i)) + ":" + std::to_string(gradient.Colors(i));
  return state;
}

std::string StrokeState(const TovStrokeBrush& stroke) {
  return BrushState(stroke) + "|" + std::to_string(stroke.Thickness()) + "|" +
         std::to_string(static_cast<int>(stroke.Join())) + "|" +
         std::to_string(static_cast<int>(stroke.Cap())) + "|" +
         std::to_string(static_cast<int>(stroke.Dash()));
}

void CheckBrush(const TovBrush& brush) {
  Check(static_cast<int>(brush.Kind()) <= static_cast<int>(TovBrushKind::Gradient));
  Check(static_cast<int>(brush.Gradient()->Style()) <= static_cast<int>(TovGradientStyle::Radial));
}

void CheckStroke(const TovStrokeBrush& stroke) {
  CheckBrush(stroke);
  Check(static_cast<int>(stroke.Join()) <= static_cast<int>(TovStrokeJoin::Bevel));
  Check(static_cast<int>(stroke.Cap()) <= static_cast<int>(TovStrokeCap::Butt));
  Check(static_cast<int>(stroke.Dash()) <= static_cast<int>(TovStrokeDash::DashDotDot));
  Check(stroke.DashArray() == TovStrokeBrush::DashPreset(stroke.Dash()));
  Check(stroke.Thickness() >= 0);
}

void CheckFont(const TovFont& font) {
  using P = TovFont::TovFontParameter;
  Check(font.Size() >= 1 && font.Size() <= 512);
  Check(font.Default().Contains(P::Size) == SameSingle(font.Size(), TovFont::DefaultSize));
  Check(font.Default().Contains(P::Family) == (font.Family() == TovFont::DefaultFamily));
  Check(font.Default().Contains(P::Style) == font.Style().IsEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TUnitsScope units(GraphicsUnits());
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("Fuzz");
  style->ReadStyleText(std::string_view(reinterpret_cast<const char*>(data), size));
  // Only declared values that fit their properties were kept.
  for (int32_t i = 0; i < style->PropertiesCount(); ++i)
    Check(style->Properties(i).RttiProperty && style->Properties(i).RttiProperty->Set);

  Owned<TovFont> font = Make<TovFont>();
  Owned<TovBrush> brush = Make<TovBrush>();
  Owned<TovStrokeBrush> stroke = Make<TovStrokeBrush>();
  style->Apply(font.get());
  style->Apply(brush.get());
  style->Apply(stroke.get());
  CheckFont(*font);
  CheckBrush(*brush);
  CheckStroke(*stroke);

  const std::string fontState = font->ToString(), brushState = BrushState(*brush),
                    strokeState = StrokeState(*stroke);
  style->Apply(font.get());
  style->Apply(brush.get());
  style->Apply(stroke.get());
  Check(font->ToString() == fontState);
  Check(BrushState(*brush) == brushState);
  Check(StrokeState(*stroke) == strokeState);
  return 0;
}
