/*
 * Implements the platform-independent side of a canvas. It owns the fill, stroke and font, and
 * forwards their change reports and each drawing call to virtual Do… operations that an
 * implementation overrides, skipping calls that would draw nothing. BeginPaint and EndPaint go
 * through a TovStateValue whose update events call DoBeginPaint and DoEndPaint. SaveState copies
 * the paint into a TovInternalCanvasState, and RestoreState replays only states of that class.
 * Change reports run implementation code that may free the canvas or the state, so operations with
 * several steps check liveness guards between the steps.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "foundation/numbers.h"
#include "graphics/canvas.h"

namespace ovr {

namespace {

// Clamps the rounded value to the int32 range, so an oversized product saturates instead of
// wrapping: 2e9 x 2 yields 2147483647.
int32_t RoundToInt32(long double value) noexcept {
  const int64_t rounded = RoundHalfEven(value);
  return static_cast<int32_t>(std::clamp<int64_t>(rounded, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

/// Copies of a canvas's paint, owned by the state and told nothing of later changes.
class TovInternalCanvasState : public TObject,
                               public TInterfacedObject<TovCanvas::IOVRInternalCanvasState> {
  OVR_CLASS(TovInternalCanvasState)

 public:
  // Each brush and font is made fresh and then assigned from the canvas's, so later changes to the
  // canvas do not reach the copy; the matrix is copied by value.
  explicit TovInternalCanvasState(const TovCanvas& canvas)
      : FFill(Make<TovBrush>()),
        FStroke(Make<TovStrokeBrush>()),
        FFont(Make<TovFont>()),
        FMatrix(canvas.Matrix()) {
    FFill->Assign(&canvas.Fill());
    FStroke->Assign(&canvas.Stroke());
    FFont->Assign(&canvas.Font());
  }

  void* QueryInterface(const TGUID& iid) noexcept override {
    // IOVRCanvasState is answered through the internal interface's path to it; every other IID
    // goes to the base lookup.
    if (iid == IOVRCanvasState::IID)
      return static_cast<IOVRCanvasState*>(static_cast<IOVRInternalCanvasState*>(this));
    return TInterfacedObject::QueryInterface(iid);
  }

  void ApplyTo(TovCanvas& canvas) override {
    // Each step reports to the implementation, whose code may free the
    // canvas or this state: the steps go on only while both live.
    const TLivenessGuard canvasAlive(canvas.FLiveness);
    const TLivenessGuard alive(FLiveness);
    // Fill, stroke and font are assigned before the matrix, and each assignment reports to the
    // implementation before the next step starts.
    const std::function<void()> steps[] = {
        [&] { canvas.SetFill(*FFill); },
        [&] { canvas.SetStroke(*FStroke); },
        [&] { canvas.SetFont(*FFont); },
        [&] { canvas.SetMatrix(FMatrix); },
    };
    for (const std::function<void()>& step : steps) {
      // The check runs before every step, including the first, so nothing freed by an earlier
      // report is touched again.
      if (!canvasAlive.Alive() || !alive.Alive()) return;
      step();
    }
  }

 private:
  Owned<TovBrush> FFill;
  Owned<TovStrokeBrush> FStroke;
  Owned<TovFont> FFont;
  TMatrix FMatrix;
  // Lets ApplyTo notice that this state was freed while one of its steps ran.
  TLiveness FLiveness;
};

namespace {

bool IsEmptyRect(const TRectF& r) noexcept {
  // A zero or negative width or height counts as empty, so an inverted rectangle draws nothing.
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool IsEmptyRect(const TRect& r) noexcept {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool Intersect(const TRectF& a, const TRectF& b) noexcept {
  // The comparisons are strict: rectangles that only share an edge do not intersect.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

// Construction and state

TovCanvas::TovCanvas()
    : FFill(Make<TovBrush>(nullptr, TNotifyEvent::Bind<&TovCanvas::FillChanged>(this))),
      FStroke(Make<TovStrokeBrush>(nullptr, TNotifyEvent::Bind<&TovCanvas::StrokeChanged>(this))),
      FFont(Make<TovFont>(nullptr, TNotifyEvent::Bind<&TovCanvas::FontChanged>(this))),
      FPaintState(Make<TovStateValue>()) {
  // Bound to the virtual operations, so the implementation's overrides run.
  FPaintState->SetOnBeginUpdate(
      TovStateValue::TovUpdateEvent::Bind<&TovCanvas::DoBeginPaint>(this));
  FPaintState->SetOnEndUpdate(TovStateValue::TovUpdateEvent::Bind<&TovCanvas::DoEndPaint>(this));
}

TovCanvas::~TovCanvas() = default;

void TovCanvas::AfterConstruction() {
  TObject::AfterConstruction();
  // The report runs the implementation's code, which may free the canvas.
  const TLivenessGuard alive(FLiveness);
  // The first fill and stroke are reported only once the object is fully built, so the
  // implementation's overrides receive them; the font is not reported here.
  FFill->Changed();
  // This step is skipped if the fill report freed the canvas.
  if (alive.Alive()) FStroke->Changed();
}

// The reports reach the implementation only once the canvas holds the
// object: what a brush or font reports while it is being made is no change.
void TovCanvas::FillChanged(TObject*) {
  if (FFill) DoFillChanged(*FFill);
}

void TovCanvas::StrokeChanged(TObject*) {
  if (FStroke) DoStrokeChanged(*FStroke);
}

void TovCanvas::FontChanged(TObject*) {
  if (FFont) DoFontChanged(*FFont);
}

int32_t TovCanvas::PhysicalWidth() const {
  // The logical width times the default scale: 100 x 1.5 gives 150 physical pixels.
  return RoundToInt32(static_cast<long double>(Width()) * DefaultScale());
}

int32_t TovCanvas::PhysicalHeight() const {
  return RoundToInt32(static_cast<long double>(Height()) * DefaultScale());
}

void TovCanvas::SetFill(const TovBrush& brush) {
  // Assign makes the brush report a change, which FillChanged forwards to DoFillChanged.
  FFill->Assign(&brush);
}

void TovCanvas::SetStroke(const TovStrokeBrush& brush) {
  FStroke->Assign(&brush);
}

void TovCanvas::SetFont(const TovFont& font) {
  FFont->Assign(&font);
}

void TovCanvas::SetMatrix(const TMatrix& value) {
  // The matrix has no change event of its own, so the implementation is told directly.
  FMatrix = value;
  DoMatrixChanged(FMatrix);
}

void TovCanvas::BeginPaint() {
  // DoBeginPaint is reached through the begin-update event that the constructor bound.
  FPaintState->BeginUpdate();
}

void TovCanvas::EndPaint() {
  FPaintState->EndUpdate();
}

std::shared_ptr<IOVRCanvasState> TovCanvas::SaveState() const {
  // The state holds its own copies, so it stays valid after the canvas changes, and the
  // RestoreState of any canvas can apply it.
  return std::shared_ptr<TovInternalCanvasState>(Make<TovInternalCanvasState>(*this));
}

void TovCanvas::RestoreState(const std::shared_ptr<IOVRCanvasState>& state) {
  // Only a state a canvas saved applies: anything else might run foreign code.
  if (auto* internal = dynamic_cast<TovInternalCanvasState*>(state.get())) internal->ApplyTo(*this);
}

// Drawing

bool TovCanvas::CanStroke() const noexcept {
  // A stroke of kind None draws nothing, so each Draw… call below skips its Do… operation in that
  // case.
  return FStroke->Kind() != TovBrushKind::None;
}

bool TovCanvas::CanFill() const noexcept {
  return FFill->Kind() != TovBrushKind::None;
}

void TovCanvas::DrawPoint(TPointF point) {
  if (CanStroke()) DoDrawPoint(point);
}

void TovCanvas::DrawPoints(const TovPoints& points) {
  // Fewer than two points are dropped without drawing.
  if (CanStroke() && points.size() >= 2) DoDrawPoints(points);
}

void TovCanvas::DrawLine(TPointF point1, TPointF point2) {
  if (CanStroke()) DoDrawLine(point1, point2);
}

void TovCanvas::DrawLines(const TovPoints& points) {
  if (CanStroke() && points.size() >= 2) DoDrawLines(points);
}

void TovCanvas::DrawRect(const TRectF& rect) {
  if (CanStroke()) DoDrawRect(rect);
}

void TovCanvas::DrawEllipse(const TRectF& rect) {
  if (CanStroke()) DoDrawEllipse(rect);
}

void TovCanvas::DrawEllipse(TPointF center, float radiusX, float radiusY) {
  // For example, center (10, 10) with radii 4 and 2 becomes the rectangle (6, 8, 14, 12).
  DrawEllipse(
      TRectF{center.X - radiusX, center.Y - radiusY, center.X + radiusX, center.Y + radiusY});
}

void TovCanvas::DrawArc(const TRectF& rect, float startAngle, float sweepAngle) {
  if (CanStroke()) DoDrawArc(rect, startAngle, sweepAngle);
}

void TovCanvas::DrawArc(TPointF center, float radiusX, float radiusY, float startAngle,
                        float sweepAngle) {
  DrawArc(TRectF{center.X - radiusX, center.Y - radiusY, center.X + radiusX, center.Y + radiusY},
          startAngle, sweepAngle);
}

void TovCanvas::DrawCircle(TPointF center, float radius) {
  if (CanStroke()) DoDrawCircle(center, radius);
}

void TovCanvas::DrawPath(const TovPath& path) {
  if (CanStroke()) DoDrawPath(path);
}

void TovCanvas::DrawRoundRect(const TRectF& rect, float radiusX, float radiusY,
                              TovCorners corners) {
  // Building a path allows only the chosen corners to be rounded; DrawPath then applies the stroke
  // check.
  Owned<TovPath> path = Make<TovPath>();
  BuildRoundRectPath(*path, rect, radiusX, radiusY, corners);
  DrawPath(*path);
}

void TovCanvas::DrawBitmap(TovBitmap& bitmap, const TRectF& destRect) {
  // The whole bitmap is the source; an empty destination draws nothing.
  if (!IsEmptyRect(destRect)) DoDrawBitmap(bitmap, bitmap.Bounds(), destRect);
}

void TovCanvas::DrawBitmap(TovBitmap& bitmap, const TRect& sourceRectPx, const TRectF& destRect) {
  if (!IsEmptyRect(destRect) && !IsEmptyRect(sourceRectPx))
    DoDrawBitmap(bitmap, sourceRectPx, destRect);
}

void TovCanvas::DrawBitmap(TovBitmap& bitmap, float left, float top) {
  // No emptiness check is made here: the destination is the bitmap's logical size placed at (left,
  // top).
  DoDrawBitmap(bitmap, bitmap.Bounds(),
               {left, top, left + bitmap.LogicalWidth(), top + bitmap.LogicalHeight()});
}

void TovCanvas::DrawBitmapWithMask(TovBitmap& bitmap, const TRectF& destRect, TovBitmap& mask,
                                   const TRectF& maskDestRect) {
  DrawBitmapWithMask(bitmap, bitmap.Bounds(), destRect, mask, mask.Bounds(), maskDestRect);
}

void TovCanvas::DrawBitmapWithMask(TovBitmap& bitmap, const TRect& sourceRectPx,
                                   const TRectF& destRect, TovBitmap& mask,
                                   const TRect& maskSourceRectPx, const TRectF& maskDestRect) {
  // Nothing is drawn when any rectangle is empty or the two destinations do not overlap.
  if (IsEmptyRect(destRect) || IsEmptyRect(sourceRectPx) || IsEmptyRect(maskSourceRectPx) ||
      IsEmptyRect(maskDestRect) || !Intersect(destRect, maskDestRect))
    return;
  DoDrawBitmapWithMask(bitmap, sourceRectPx, destRect, mask, maskSourceRectPx, maskDestRect);
}

void TovCanvas::FillColor(TAlphaColor color) {
  // There is no CanFill check: the colour is passed on directly, not the fill brush.
  DoFillColor(color);
}

void TovCanvas::FillPolygon(const TovPoints& points) {
  if (CanFill()) DoFillPolygon(points);
}

void TovCanvas::FillRect(const TRectF& rect) {
  if (CanFill()) DoFillRect(rect);
}

void TovCanvas::FillRoundRect(const TRectF& rect, float radiusX, float radiusY) {
  if (CanFill()) DoFillRoundRect(rect, radiusX, radiusY);
}

void TovCanvas::FillRoundRect(const TRectF& rect, float radiusX, float radiusY,
                              TovCorners corners) {
  Owned<TovPath> path = Make<TovPath>();
  BuildRoundRectPath(*path, rect, radiusX, radiusY, corners);
  FillPath(*path);
}

void TovCanvas::FillCircle(TPointF center, float radius) {
  if (CanFill()) DoFillCircle(center, radius);
}

void TovCanvas::FillEllipse(const TRectF& rect) {
  if (CanFill()) DoFillEllipse(rect);
}

void TovCanvas::FillPath(const TovPath& path) {
  if (CanFill()) DoFillPath(path);
}

void TovCanvas::FillText(const TRectF& rect, const std::string& text, bool wordWrap,
                         TovHorizontalAlignment horizontalAlign,
                         TovVerticalAlignment verticalAlign) {
  // The text is prepared first, so without word wrap each CR LF pair reaches the implementation as
  // one space.
  if (CanFill())
    DoFillText(rect, PrepareText(text, wordWrap), wordWrap, horizontalAlign, verticalAlign);
}

TSizeF TovCanvas::MeasureText(const std::string& text, TSizeF maxSize, bool wordWrap) {
  // Empty text measures (0, 0) without asking the implementation.
  if (text.empty()) return {};
  // The measured size is then limited per axis: 120 x 30 within 100 x 50 gives 100 x 30.
  TSizeF size = DoMeasureText(PrepareText(text, wordWrap), maxSize, wordWrap);
  // The smaller of each pair, the maximum when the comparison fails (a NaN).
  if (!(size.cx < maxSize.cx)) size.cx = maxSize.cx;
  if (!(size.cy < maxSize.cy)) size.cy = maxSize.cy;
  return size;
}

std::string TovCanvas::PrepareText(const std::string& text, bool wordWrap) {
  if (wordWrap) return text;
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the two-byte CR LF pair is joined: "a\r\nb" becomes "a b", while a lone CR or LF is
    // kept as it is.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      result += ' ';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace ovr
