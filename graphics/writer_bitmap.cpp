#include "graphics/writer_bitmap.h"

#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"
#include "foundation/screen.h"
#include "foundation/types_color.h"

namespace ovr {

namespace {

/// Below this an opacity paints nothing, and the path is not drawn at all.
constexpr float kNoOpacity = 0.0001f;

int32_t BitmapSide(float side, float scale, int32_t maxSide) noexcept {
  // The product is a single, as the document's numbers are; Trunc keeps a
  // NaN, an infinity or a huge value defined, and the service's limit caps it.
  const float product = NarrowToSingle(static_cast<double>(side) * scale);
  return static_cast<int32_t>(std::clamp<int64_t>(Trunc(product), 0, std::max(maxSide, 0)));
}

bool IsFinite(const TMatrix& m) noexcept {
  for (const float value : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33})
    if (!std::isfinite(value)) return false;
  return true;
}

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TovVectorWriterBitmap::TovVectorWriterBitmap(const TovVectorDocument& document)
    : FDocument(&document), FBitmap(Make<TovBitmap>()) {}

void TovVectorWriterBitmap::SaveToBitmap(const TovVectorDocument& document, TovBitmap& bitmap) {
  Owned<TovVectorWriterBitmap> writer = Make<TovVectorWriterBitmap>(document);
  writer->Render();
  bitmap.Assign(writer->FBitmap.get());
}

TSize TovVectorWriterBitmap::BitmapSize(TSizeF size, float scale, TSize maxSize) noexcept {
  return {BitmapSide(size.cx, scale, maxSize.cx), BitmapSide(size.cy, scale, maxSize.cy)};
}

TMatrix TovVectorWriterBitmap::ViewMatrix(TSizeF size, const TRectF& viewport) noexcept {
  return TMatrix::CreateTranslation(-viewport.Left, -viewport.Top) *
         TMatrix::CreateScaling(size.cx / viewport.Width(), size.cy / viewport.Height());
}

bool TovVectorWriterBitmap::TryParseColor(std::string_view text, TAlphaColor& color) {
  if (!text.starts_with('#')) return false;
  const std::string_view digits = text.substr(1);
  std::string hex;
  if (digits.size() == 6) {
    hex = "FF" + std::string(digits);
  } else if (digits.size() == 3) {
    hex = "FF";
    for (const char c : digits) hex.append(2, c);
  } else {
    hex = digits;
  }
  // The run time's integer conversion of "$" and the digits: at least one
  // hexadecimal digit, nothing else, and a value that fits 32 bits.
  uint64_t value = 0;
  bool valid = !hex.empty();
  for (const char c : hex) {
    const int digit = HexDigit(c);
    if (digit < 0 || value > 0x0FFFFFFFu) {
      valid = false;
      break;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  if (!valid) rtl::RaiseInvalidInteger("$" + hex);
  color = static_cast<TAlphaColor>(value);
  return true;
}

void TovVectorWriterBitmap::Render() {
  FStrokeOpacity = 1;
  FFillOpacity = 1;
  const float scale = TovScreenManager::Main().Scale;
  FBitmap->SetSize(BitmapSize(FDocument->Size, scale, TovBitmapFactory::GetBitmapMaxSize()));
  FBitmap->SetScale(scale);
  // There is nothing to draw on, and an empty bitmap has no canvas.
  if (FBitmap->IsEmpty()) return;
  TovCanvas& canvas = Canvas();
  canvas.BeginPaint();
  try {
    canvas.Fill().SetColor(0xFF000000);
    canvas.Fill().SetKind(TovBrushKind::Solid);
    canvas.Stroke().SetColor(0);
    // A viewport without width or height maps nothing anywhere: draw nothing.
    const TMatrix view = ViewMatrix(FDocument->Size, FDocument->ViewportRect);
    if (IsFinite(view)) {
      canvas.SetMatrix(view);
      Replay(*FDocument, *this);
    }
  } catch (...) {
    canvas.EndPaint();
    throw;
  }
  canvas.EndPaint();
}

void TovVectorWriterBitmap::DrawPath(const std::string& data) {
  const Owned<TovPath> path = TovPathParser::Parse(data);
  // SVG paints the fill first: a stroke drawn before it would lose its inner
  // half under an opaque fill.
  if (std::fabs(FFillOpacity) > kNoOpacity) Canvas().FillPath(*path);
  if (std::fabs(FStrokeOpacity) > kNoOpacity) Canvas().DrawPath(*path);
}

void TovVectorWriterBitmap::StoreCanvas() {
  FStates.push_back({Canvas().SaveState(), FStrokeOpacity, FFillOpacity});
}

void TovVectorWriterBitmap::RestoreCanvas() {
  if (FStates.empty()) rtl::RaiseUnbalancedOperation();
  const TovState state = std::move(FStates.back());
  FStates.pop_back();
  FFillOpacity = state.FillOpacity;
  FStrokeOpacity = state.StrokeOpacity;
  Canvas().RestoreState(state.CanvasState);
}

void TovVectorWriterBitmap::SetTransform(const TovVectorTransform& transform) {
  // The command's transform applies to points first, then everything set so far.
  Canvas().SetMatrix(transform.Matrix * Canvas().Matrix());
}

void TovVectorWriterBitmap::SetGradient(const TovVectorGradient& gradient, bool isFill) {
  TovCanvas& canvas = Canvas();
  TovBrush& brush = isFill ? static_cast<TovBrush&>(canvas.Fill()) : canvas.Stroke();
  // Style and stops first, the kind last, in one batch: the implementation
  // hears of the gradient once, and never with the previous stops.
  brush.InBatch([&](const TLivenessGuard&) {
    TovGradient& target = *brush.Gradient();
    TovGradientStyle style;
    if (dynamic_cast<const TovVectorRadialGradient*>(&gradient))
      style = TovGradientStyle::Radial;
    else if (dynamic_cast<const TovVectorLinearGradient*>(&gradient))
      style = TovGradientStyle::Linear;
    else {
      brush.SetKind(TovBrushKind::Gradient);
      return;
    }
    target.SetStyle(style);
    // The document's points are sorted already; inside the batch of the
    // points they keep its order.
    TovGradientPoints& points = *target.Points();
    points.BeginUpdate();
    try {
      target.Clear();
      for (const TovVectorGradientPoint& point : gradient.Points)
        target.AddPoint(point.Offset, point.Color);
    } catch (...) {
      points.EndUpdate();
      throw;
    }
    points.EndUpdate();
    brush.SetKind(TovBrushKind::Gradient);
  });
}

void TovVectorWriterBitmap::SetBrush(const TovVectorBrush& brush) {
  TovCanvas& canvas = Canvas();
  if (brush.StrokeOpacity.HasValue()) FStrokeOpacity = brush.StrokeOpacity.Get();
  if (brush.FillOpacity.HasValue()) FFillOpacity = brush.FillOpacity.Get();
  if (brush.StrokeWidth.HasValue()) canvas.Stroke().SetThickness(brush.StrokeWidth.Get());
  TAlphaColor color = 0;
  // An opacity applies to colours set with it or later; a colour already on
  // the brush is not multiplied again.
  if (brush.StrokeColor.HasValue() && TryParseColor(brush.StrokeColor.Get(), color)) {
    canvas.Stroke().SetColor(TovAlphaColorHelper::MultiplyOpacity(color, FStrokeOpacity));
    canvas.Stroke().SetKind(TovBrushKind::Solid);
  }
  if (brush.FillColor.HasValue() && TryParseColor(brush.FillColor.Get(), color)) {
    canvas.Fill().SetColor(TovAlphaColorHelper::MultiplyOpacity(color, FFillOpacity));
    canvas.Fill().SetKind(TovBrushKind::Solid);
  }
}

}  // namespace ovr
