// The abstract canvas and the bitmap (unit OVR.Canvas).
//
// A canvas is the framework's drawing surface: it owns the current fill,
// stroke, font and matrix, counts nested paints, saves and restores its
// drawing state, and forwards each drawing operation that would draw
// something to the platform's canvas, a subclass that only the bitmap service
// makes. A bitmap is a pixel size and a scale with a platform handle and a
// canvas made on demand; it never touches pixels itself except to rotate
// them, and everything else goes through `TovBitmapFactory` to the platform's
// bitmap service. No such service exists in this system: every bitmap
// operation that needs one raises EovPlatformService. Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/delegate.h"
#include "foundation/exceptions.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/types.h"
#include "graphics/canvas_types.h"
#include "graphics/text.h"

namespace ovr {

/// Raised by bitmaps for their own rules.
OVR_DECLARE_EXCEPTION(EovBitmap, Exception);

/// A bitmap changed while mapped. The first letter is the Cyrillic capital Es
/// (U+0421), as the framework has always written it; callers compare the text.
inline constexpr const char* SBitmapIsMapped = "\u0421all first UnmapData method";
inline constexpr const char* SBitmapMapFailed = "Failed to map raw data";
/// A pixel outside the mapped memory, with its coordinates.
inline constexpr const char* SBitmapPixelOutOfRange = "Pixel (%d, %d) is outside the bitmap data";
/// A size with a negative side, with both sides.
inline constexpr const char* SBitmapNegativeSize = "Bitmap size (%d, %d) has a negative side";
/// The service answered without the object asked for, with its kind.
inline constexpr const char* SBitmapServiceNoResult = "The bitmap service returned no %s";

class TovBitmap;

// ---------------------------------------------------------------------------
// Canvas

/// A saved drawing state: an opaque handle that lives while it is referenced.
class IOVRCanvasState : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0C9BA099-050F-43AA-8A1C-FDDEA1C68432}");
  static constexpr const char* Name = "IOVRCanvasState";
};

/// The abstract drawing surface: the current fill, stroke, font and matrix,
/// nested paints, saved states, and drawing operations that check whether
/// anything would be drawn before they reach the platform's canvas.
/// Coordinates are logical units before the current matrix is applied as a
/// row vector; angles are degrees. Make it with `Make`: construction reports
/// the fill and then the stroke to the implementation, so a subclass that
/// overrides `AfterConstruction` calls the base first.
class TovCanvas : public TObject {
  OVR_CLASS(TovCanvas)

 public:
  /// A state saved by a canvas; only such a state can be restored.
  class IOVRInternalCanvasState : public IOVRCanvasState {
   public:
    static constexpr TGUID IID = TGUID::Parse("{D61222D0-8AC1-4241-8725-EE072EFE1A49}");
    static constexpr const char* Name = "IOVRInternalCanvasState";
    /// Copies the saved fill, stroke and font into `canvas`, then sets its matrix.
    virtual void ApplyTo(TovCanvas& canvas) = 0;
  };

  TovCanvas();
  ~TovCanvas() override;
  /// Reports the fill, then the stroke (not the font), so the implementation
  /// holds both before anything is drawn.
  void AfterConstruction() override;

  /// The drawing area in logical units.
  float Width() const { return GetWidth(); }
  float Height() const { return GetHeight(); }
  /// Pixels of the surface per logical unit.
  float DefaultScale() const { return GetDefaultScale(); }
  /// Width x DefaultScale rounded half to even, clamped to 32 bits; NaN gives 0.
  int32_t PhysicalWidth() const;
  int32_t PhysicalHeight() const;

  /// The current fill; every change reaches `DoFillChanged`.
  TovBrush& Fill() const noexcept { return *FFill; }
  /// Copies `brush` into the current fill.
  void SetFill(const TovBrush& brush);
  /// The current stroke; every change reaches `DoStrokeChanged`.
  TovStrokeBrush& Stroke() const noexcept { return *FStroke; }
  void SetStroke(const TovStrokeBrush& brush);
  /// The current font; every change reaches `DoFontChanged`.
  TovFont& Font() const noexcept { return *FFont; }
  void SetFont(const TovFont& font);
  const TMatrix& Matrix() const noexcept { return FMatrix; }
  /// Stores the matrix and reports it to the implementation, also when unchanged.
  void SetMatrix(const TMatrix& value);

  /// Paints nest; only the outermost pair reaches `DoBeginPaint` and
  /// `DoEndPaint`. An `EndPaint` without a `BeginPaint` does nothing.
  void BeginPaint();
  void EndPaint();
  /// A `BeginPaint` is open (the name is the framework's own spelling).
  bool IsInPaintng() const noexcept { return FPaintState->IsUpdating(); }

  /// Copies of the current fill, stroke, font and matrix, independent of later changes.
  std::shared_ptr<IOVRCanvasState> SaveState() const;
  /// Brings back a state this or another canvas saved; any other state, null
  /// included, is ignored. A state can be restored any number of times.
  void RestoreState(const std::shared_ptr<IOVRCanvasState>& state);

  // Drawing. "Stroked" operations do nothing while `Stroke` is of kind None,
  // "filled" ones while `Fill` is; rectangles given as four numbers are taken
  // as they are, not normalised.

  /// Stroked.
  void DrawPoint(TPointF point);
  void DrawPoint(float x, float y) { DrawPoint(TPointF{x, y}); }
  /// Stroked, with at least two points.
  void DrawPoints(const TovPoints& points);
  /// Stroked.
  void DrawLine(TPointF point1, TPointF point2);
  void DrawLine(float x1, float y1, float x2, float y2) { DrawLine({x1, y1}, {x2, y2}); }
  /// Stroked, with at least two points: the open polyline.
  void DrawLines(const TovPoints& points);
  /// Stroked.
  void DrawRect(const TRectF& rect);
  void DrawRect(float left, float top, float right, float bottom) {
    DrawRect(TRectF{left, top, right, bottom});
  }
  /// Stroked: the ellipse inscribed in the rectangle.
  void DrawEllipse(const TRectF& rect);
  void DrawEllipse(float left, float top, float right, float bottom) {
    DrawEllipse(TRectF{left, top, right, bottom});
  }
  void DrawEllipse(TPointF center, float radiusX, float radiusY);
  /// Stroked: part of the inscribed ellipse, with the path's arc angles.
  void DrawArc(const TRectF& rect, float startAngle, float sweepAngle);
  void DrawArc(TPointF center, float radiusX, float radiusY, float startAngle, float sweepAngle);
  /// Stroked.
  void DrawCircle(TPointF center, float radius);
  void DrawCircle(float centerX, float centerY, float radius) {
    DrawCircle(TPointF{centerX, centerY}, radius);
  }
  /// Stroked: every figure of the path.
  void DrawPath(const TovPath& path);
  /// Stroked: the outline of `BuildRoundRectPath`.
  void DrawRoundRect(const TRectF& rect, float radiusX, float radiusY, TovCorners corners);
  void DrawRoundRect(float left, float top, float right, float bottom, float radiusX, float radiusY,
                     TovCorners corners) {
    DrawRoundRect(TRectF{left, top, right, bottom}, radiusX, radiusY, corners);
  }
  /// The whole bitmap stretched into `destRect`, unless that is empty; no brush.
  void DrawBitmap(TovBitmap& bitmap, const TRectF& destRect);
  /// Part of the bitmap in pixels, unless either rectangle is empty.
  void DrawBitmap(TovBitmap& bitmap, const TRect& sourceRectPx, const TRectF& destRect);
  /// The whole bitmap at its logical size with its top-left corner at (left, top); always.
  void DrawBitmap(TovBitmap& bitmap, float left, float top);
  /// The whole bitmap masked by the whole mask, as the next overload.
  void DrawBitmapWithMask(TovBitmap& bitmap, const TRectF& destRect, TovBitmap& mask,
                          const TRectF& maskDestRect);
  /// Unless a rectangle is empty or the two destinations do not overlap.
  void DrawBitmapWithMask(TovBitmap& bitmap, const TRect& sourceRectPx, const TRectF& destRect,
                          TovBitmap& mask, const TRect& maskSourceRectPx,
                          const TRectF& maskDestRect);
  /// The whole area in `color`, whatever the fill.
  void FillColor(TAlphaColor color);
  /// Filled; also with fewer than three points.
  void FillPolygon(const TovPoints& points);
  /// Filled.
  void FillRect(const TRectF& rect);
  void FillRect(float left, float top, float right, float bottom) {
    FillRect(TRectF{left, top, right, bottom});
  }
  /// Filled, all four corners rounded.
  void FillRoundRect(const TRectF& rect, float radiusX, float radiusY);
  void FillRoundRect(float left, float top, float right, float bottom, float radiusX,
                     float radiusY) {
    FillRoundRect(TRectF{left, top, right, bottom}, radiusX, radiusY);
  }
  /// Filled: the outline of `BuildRoundRectPath`.
  void FillRoundRect(const TRectF& rect, float radiusX, float radiusY, TovCorners corners);
  void FillRoundRect(float left, float top, float right, float bottom, float radiusX, float radiusY,
                     TovCorners corners) {
    FillRoundRect(TRectF{left, top, right, bottom}, radiusX, radiusY, corners);
  }
  /// Filled.
  void FillCircle(TPointF center, float radius);
  void FillCircle(float centerX, float centerY, float radius) {
    FillCircle(TPointF{centerX, centerY}, radius);
  }
  /// Filled: the inscribed ellipse.
  void FillEllipse(const TRectF& rect);
  void FillEllipse(float left, float top, float right, float bottom) {
    FillEllipse(TRectF{left, top, right, bottom});
  }
  /// Filled, every figure closed.
  void FillPath(const TovPath& path);
  /// Filled: the text as `PrepareText` leaves it, with the current font.
  void FillText(const TRectF& rect, const std::string& text, bool wordWrap,
                TovHorizontalAlignment horizontalAlign, TovVerticalAlignment verticalAlign);
  /// The size the text needs, at most `maxSize` on each side; (0, 0) for an
  /// empty text without asking the implementation.
  TSizeF MeasureText(const std::string& text, TSizeF maxSize, bool wordWrap);

  /// The text as drawn: with word wrap unchanged, without it every CR LF pair
  /// becomes one blank (a lone CR or LF stays).
  static std::string PrepareText(const std::string& text, bool wordWrap);

 protected:
  // What a platform canvas implements. The change reports have empty bases.
  virtual void DoFillChanged(TovBrush& fill) { (void)fill; }
  virtual void DoStrokeChanged(TovStrokeBrush& stroke) { (void)stroke; }
  virtual void DoFontChanged(TovFont& font) { (void)font; }
  virtual void DoMatrixChanged(const TMatrix& matrix) { (void)matrix; }
  virtual float GetHeight() const = 0;
  virtual float GetWidth() const = 0;
  virtual float GetDefaultScale() const = 0;
  virtual void DoDrawPoint(TPointF point) = 0;
  virtual void DoDrawPoints(const TovPoints& points) = 0;
  virtual void DoDrawLine(TPointF point1, TPointF point2) = 0;
  virtual void DoDrawLines(const TovPoints& points) = 0;
  virtual void DoDrawRect(const TRectF& rect) = 0;
  virtual void DoDrawEllipse(const TRectF& rect) = 0;
  virtual void DoDrawArc(const TRectF& rect, float startAngle, float sweepAngle) = 0;
  virtual void DoDrawCircle(TPointF center, float radius) = 0;
  /// The pixel rectangle of the bitmap stretched into `destRect`; no brush.
  virtual void DoDrawBitmap(TovBitmap& bitmap, const TRect& sourceRectPx,
                            const TRectF& destRect) = 0;
  virtual void DoDrawPath(const TovPath& path) = 0;
  virtual void DoDrawBitmapWithMask(TovBitmap& bitmap, const TRect& sourceRectPx,
                                    const TRectF& destRect, TovBitmap& mask,
                                    const TRect& maskSourceRectPx, const TRectF& maskDestRect) = 0;
  virtual void DoFillColor(TAlphaColor color) = 0;
  virtual void DoFillPolygon(const TovPoints& points) = 0;
  virtual void DoFillRect(const TRectF& rect) = 0;
  virtual void DoFillRoundRect(const TRectF& rect, float radiusX, float radiusY) = 0;
  virtual void DoFillCircle(TPointF center, float radius) = 0;
  virtual void DoFillEllipse(const TRectF& rect) = 0;
  virtual void DoFillPath(const TovPath& path) = 0;
  virtual void DoFillText(const TRectF& rect, const std::string& text, bool wordWrap,
                          TovHorizontalAlignment horizontalAlign,
                          TovVerticalAlignment verticalAlign) = 0;
  /// The size `DoFillText` would need, lines broken within `maxSize`'s width with word wrap.
  virtual TSizeF DoMeasureText(const std::string& text, TSizeF maxSize, bool wordWrap) = 0;
  /// Prepares the surface; the outermost `BeginPaint` only.
  virtual void DoBeginPaint() {}
  /// Puts what was drawn into the surface's pixels; the outermost `EndPaint` only.
  virtual void DoEndPaint() {}

 private:
  void FillChanged(TObject* sender);
  void StrokeChanged(TObject* sender);
  void FontChanged(TObject* sender);
  bool CanStroke() const noexcept;
  bool CanFill() const noexcept;

  // A saved state's steps each report to the implementation, which may free
  // the canvas.
  friend class TovInternalCanvasState;

  // Declared in the order of freeing, last first.
  Owned<TovBrush> FFill;
  Owned<TovStrokeBrush> FStroke;
  Owned<TovFont> FFont;
  Owned<TovStateValue> FPaintState;
  TMatrix FMatrix;
  TLiveness FLiveness;
};

/// The corner is in `corners` and neither radius counts as zero (|r| <= 0.0001).
bool IsCornerRounded(TovCorner corner, TovCorners corners, float radiusX, float radiusY) noexcept;

/// Fills `path` with the outline of `rect` whose `corners` are rounded by the
/// radii: from the top-left corner down the left side first (counter-clockwise
/// on a screen whose y axis points down), closed along the top edge. Radii are
/// not limited to half the sides.
void BuildRoundRectPath(TovPath& path, const TRectF& rect, float radiusX, float radiusY,
                        TovCorners corners);

// ---------------------------------------------------------------------------
// Bitmaps

/// The platform's handle of a bitmap's pixels, made and understood only by the
/// bitmap service; the bitmap owns it.
class TovBitmapHandle : public TObject {
  OVR_CLASS(TovBitmapHandle)

 public:
  /// The platform's own bitmap object.
  virtual std::shared_ptr<IInterface> GetNativeBitmap() = 0;
};

enum class TovImageFormat : uint8_t { JPEG = 0, PNG = 1 };

struct TovBitmapSaveParams {
  int32_t Quality = 100;

  /// Quality 100.
  static TovBitmapSaveParams Default() noexcept { return {}; }
  /// 0 <= Quality <= 100.
  bool IsValid() const noexcept { return Quality >= 0 && Quality <= 100; }
};

/// A clockwise turn; the values are the angles in degrees.
enum class TovRotation : uint16_t {
  Degrees0 = 0,
  Degrees90 = 90,
  Degrees180 = 180,
  Degrees270 = 270
};

/// The platform's bitmap service: the bitmap reaches it only through
/// `TovBitmapFactory`. Each operation's comment says what the bitmap relies on.
class IOVRBitmapService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{371E05BE-DC32-43E1-A146-565FE210C997}");
  static constexpr const char* Name = "IOVRBitmapService";

  /// A new handle of that many pixels.
  virtual Owned<TovBitmapHandle> CreateBitmap(int32_t width, int32_t height) = 0;
  /// A new, independent handle with a copy of `handle`'s pixels and size.
  virtual Owned<TovBitmapHandle> CreateFromBitmap(TovBitmapHandle& handle) = 0;
  /// A handle over a platform bitmap; `newSize` receives its pixel size.
  virtual Owned<TovBitmapHandle> CreateHandleForNativeBitmap(
      const std::shared_ptr<IInterface>& nativeBitmap, TSize& newSize) = 0;
  /// The image file decoded into `handle`, replacing its pixels; `newSize`
  /// receives the new size. False when loading failed.
  virtual bool LoadFromFile(TovBitmapHandle& handle, const std::string& fileName,
                            TSize& newSize) = 0;
  /// As `LoadFromFile`, from the stream's current position.
  virtual bool LoadFromStream(TovBitmapHandle& handle, std::istream& stream, TSize& newSize) = 0;
  /// The pixels encoded into the file in a format of the service's choice.
  virtual bool SaveToFile(TovBitmapHandle& handle, const std::string& fileName,
                          const TovBitmapSaveParams& params) = 0;
  virtual bool SaveToStream(TovBitmapHandle& handle, std::ostream& stream, TovImageFormat format,
                            const TovBitmapSaveParams& params) = 0;
  /// A new canvas drawing on `handle` in logical units of the handle's scale;
  /// what is drawn between its outermost BeginPaint and EndPaint is in the
  /// pixels afterwards.
  virtual Owned<TovCanvas> CreateCanvasForBitmap(TovBitmapHandle& handle) = 0;
  virtual void SetSize(TovBitmapHandle& handle, int32_t width, int32_t height) = 0;
  /// Canvases on the handle draw with that many pixels per logical unit.
  virtual void SetScale(TovBitmapHandle& handle, float scale) = 0;
  /// The largest bitmap the platform supports.
  virtual TSize GetBitmapMaxSize() = 0;
  /// Tints the pixels with the colour in place.
  virtual void ApplyTintColor(TovBitmapHandle& handle, TAlphaColor tintColor) = 0;
  /// On true `rawData` addresses the first row, laid out as `info` says,
  /// readable and writable until `UnmapBitmapData`.
  virtual bool MapBitmapData(TovBitmapHandle& handle, TovBitmapInfo& info, uint8_t*& rawData) = 0;
  /// Releases the mapped memory; what was written stays in the pixels.
  virtual bool UnmapBitmapData(TovBitmapHandle& handle) = 0;
};

/// The bitmap service's operations for bitmaps. The service is requested once
/// and kept until shut-down; a failed request is not kept, so a later call
/// asks again. Without a service every operation raises EovPlatformService.
/// A handle or canvas the service fails to make raises EovBitmap.
class TovBitmapFactory {
 public:
  TovBitmapFactory() = delete;

  static std::shared_ptr<IOVRBitmapService> GetService();
  /// Forgets the kept service: at shut-down, and in tests that change services.
  static void ReleaseService() noexcept;

  static Owned<TovBitmapHandle> CreateBitmap(int32_t width, int32_t height);
  static Owned<TovBitmapHandle> CreateFromBitmap(TovBitmapHandle& handle);
  static Owned<TovBitmapHandle> CreateHandleForNativeBitmap(
      const std::shared_ptr<IInterface>& nativeBitmap, TSize& newSize);
  static bool LoadFromFile(TovBitmapHandle& handle, const std::string& fileName, TSize& newSize);
  static bool LoadFromStream(TovBitmapHandle& handle, std::istream& stream, TSize& newSize);
  static bool SaveToFile(TovBitmapHandle& handle, const std::string& fileName,
                         const TovBitmapSaveParams& params);
  static bool SaveToStream(TovBitmapHandle& handle, std::ostream& stream, TovImageFormat format,
                           const TovBitmapSaveParams& params);
  static Owned<TovCanvas> CreateCanvasForBitmap(TovBitmapHandle& handle);
  static void SetSize(TovBitmapHandle& handle, int32_t width, int32_t height);
  static void SetScale(TovBitmapHandle& handle, float scale);
  static TSize GetBitmapMaxSize();
  static void ApplyTintColor(TovBitmapHandle& handle, TAlphaColor tintColor);
  static bool MapBitmapData(TovBitmapHandle& handle, TovBitmapInfo& info, uint8_t*& rawData);
  static bool UnmapBitmapData(TovBitmapHandle& handle);
};

/// A bitmap: a size in pixels, a scale in pixels per logical unit, and a
/// platform handle and canvas made on first need. While mapped, everything
/// that would change the handle raises EovBitmap `SBitmapIsMapped`.
class TovBitmap : public TPersistent {
  OVR_PERSISTENT(TovBitmap)

 public:
  class TovCustomBitmapData;
  class TovBitmapData;
  class TovBufferedBitmapData;

  /// An empty bitmap.
  TovBitmap();
  /// No handle and no canvas yet; scale 1. A negative side raises EovBitmap.
  TovBitmap(int32_t width, int32_t height);
  explicit TovBitmap(TSize size);
  /// Unmaps a mapped bitmap first, then frees its data object, canvas and handle.
  ~TovBitmap() override;

  /// A bitmap of `bitmap`'s size and scale with a copy of its handle, if it has one.
  static Owned<TovBitmap> CreateFromBitmap(const TovBitmap& bitmap);
  /// The result of the load is dropped.
  static Owned<TovBitmap> CreateFromFile(const std::string& fileName);
  static Owned<TovBitmap> CreateFromStream(std::istream& stream);
  /// Scale 1, which the handle is not told.
  static Owned<TovBitmap> CreateFromNativeBitmap(const std::shared_ptr<IInterface>& nativeBitmap);

  /// (0, 0, Width, Height) in pixels.
  TRect Bounds() const noexcept { return {0, 0, FSize.cx, FSize.cy}; }
  /// (0, 0, LogicalWidth, LogicalHeight).
  TRectF LogicalBounds() const noexcept { return {0, 0, LogicalWidth(), LogicalHeight()}; }
  /// Null until made.
  TovBitmapHandle* Handle() const noexcept { return FHandle.get(); }
  /// The canvas on the handle, made with the handle on first use; the same
  /// canvas until the size changes or the handle is replaced.
  TovCanvas& Canvas();

  TSize Size() const noexcept { return FSize; }
  /// A real change resizes the handle (made when both sides are non-zero,
  /// freed otherwise), drops the canvas and fires `OnChanged`. A negative side
  /// raises EovBitmap `SBitmapNegativeSize` and changes nothing.
  void SetSize(TSize value);
  int32_t Width() const noexcept { return FSize.cx; }
  int32_t Height() const noexcept { return FSize.cy; }
  void SetWidth(int32_t value) { SetSize({value, FSize.cy}); }
  void SetHeight(int32_t value) { SetSize({FSize.cx, value}); }
  /// Width / Scale; nothing checks the scale, so a scale of 0 gives an infinity or NaN.
  float LogicalWidth() const noexcept { return static_cast<float>(FSize.cx) / FScale; }
  float LogicalHeight() const noexcept { return static_cast<float>(FSize.cy) / FScale; }
  TSizeF LogicalSize() const noexcept { return {LogicalWidth(), LogicalHeight()}; }
  float Scale() const noexcept { return FScale; }
  /// Passes a real change to the handle, if there is one; fires nothing.
  void SetScale(float value);

  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(TNotifyEvent event) noexcept { FOnChanged = event; }

  /// Loads into the handle (a 1 x 1 one is made first when there is none) and
  /// takes the size the service reports; the canvas stays. The service's answer.
  bool LoadFromFile(const std::string& fileName);
  /// As `LoadFromFile`, without passing the scale again afterwards.
  bool LoadFromStream(std::istream& stream);
  /// Replaces the handle by one over the platform bitmap; scale 1.
  void LoadFromNativeBitmap(const std::shared_ptr<IInterface>& nativeBitmap);
  /// False without a handle; no mapped check.
  bool SaveToFile(const std::string& fileName,
                  const TovBitmapSaveParams& params = TovBitmapSaveParams::Default());
  /// PNG at quality 100.
  bool SaveToStream(std::ostream& stream);
  bool SaveToStream(std::ostream& stream, TovImageFormat format, const TovBitmapSaveParams& params);

  /// Maps the pixels for direct access. `data` is always the bitmap's data
  /// object, valid as long as the bitmap; false for an empty bitmap, one
  /// already mapped, or when the service refuses.
  bool MapData(IOVRBitmapData*& data);
  /// False when not mapped, or when the service refuses.
  bool UnmapData();
  /// Tints through the service; a colour of 0 or a bitmap without handle does nothing.
  void ApplyTintColor(TAlphaColor tintColor);
  /// Turns the picture clockwise; 90 and 270 swap the sides. Each pixel's
  /// bytes move unchanged, so premultiplied memory keeps its values. Raises
  /// EovBitmap `SBitmapMapFailed` when the bitmap cannot be mapped.
  void Rotate(TovRotation rotation);

  /// Fires `OnChanged`.
  void Changed();
  bool IsHandleCreated() const noexcept { return FHandle != nullptr; }
  bool IsEmpty() const noexcept { return FSize.cx == 0 || FSize.cy == 0; }
  bool IsMapped() const noexcept;

 protected:
  /// Into another bitmap: a copy of the handle that carries this scale, the
  /// size and the scale, then the destination's `OnChanged`.
  void AssignTo(TPersistent* dest) const override;

 private:
  void CheckNotMapped() const;
  void CreateHandle();
  void NeedHandle();
  /// Frees the canvas, then the handle it draws on.
  void DestroyHandle() noexcept;
  void SetHandle(Owned<TovBitmapHandle> handle);
  /// Resizes to `targetSize` and moves each pixel of `source` from (x, y) to `target(x, y)`.
  template <class Target>
  void MovePixels(IOVRBitmapData& source, TSize targetSize, Target target);

  // Declared in the order of freeing, last first: the data object, then the
  // canvas, then the handle they both refer to.
  Owned<TovBitmapHandle> FHandle;
  Owned<TovCanvas> FCanvas;
  Owned<TovBitmapData> FBitmapData;
  TSize FSize;
  float FScale = 1;
  TNotifyEvent FOnChanged;
};

/// The pixel access of mapped memory; subclasses say where the bytes are.
/// References through the interface never free it.
class TovBitmap::TovCustomBitmapData : public TovNaturalInterfacedObject<IOVRBitmapData> {
 public:
  static constexpr const char* StaticClassName = "TovCustomBitmapData";
  const char* ClassName() const noexcept override { return StaticClassName; }

  bool IsMapped() const noexcept { return FIsMapped; }
  /// Stores the layout, lets the subclass take the memory, then counts as mapped.
  void Map(const TovBitmapInfo& info, uint8_t* rawData);
  void Unmap();

  uint8_t* GetRowAddress(int32_t y) override;
  uint8_t* GetPixelAddress(int32_t x, int32_t y) override;
  TAlphaColor GetPixel(int32_t x, int32_t y) override;
  void SetPixel(int32_t x, int32_t y, TAlphaColor color) override;
  TovBitmapInfo GetInfo() override { return FInfo; }
  uint8_t* GetData() override { return DoGetData(); }
  int64_t GetDataSize() override;
  int32_t GetWidth() override { return DoGetWidth(); }
  int32_t GetHeight() override { return DoGetHeight(); }

 protected:
  virtual void DoMap(uint8_t* rawData) = 0;
  virtual void DoUnmap() = 0;
  virtual uint8_t* DoGetData() = 0;
  virtual int32_t DoGetWidth() = 0;
  virtual int32_t DoGetHeight() = 0;

 private:
  /// The first of `byteCount` bytes of pixel (x, y), all inside the row;
  /// raises EovBitmap `SBitmapPixelOutOfRange` otherwise.
  uint8_t* PixelBytes(int32_t x, int32_t y, int32_t byteCount);

  TovBitmapInfo FInfo;
  bool FIsMapped = false;
};

/// The service's memory itself, for as long as the bitmap is mapped.
class TovBitmap::TovBitmapData : public TovCustomBitmapData {
 public:
  static constexpr const char* StaticClassName = "TovBitmapData";
  const char* ClassName() const noexcept override { return StaticClassName; }

  /// `owner` is not owned; it gives the width and height.
  explicit TovBitmapData(const TovBitmap& owner) noexcept : FOwner(&owner) {}

 protected:
  void DoMap(uint8_t* rawData) override { FRawData = rawData; }
  void DoUnmap() override { FRawData = nullptr; }
  uint8_t* DoGetData() override { return FRawData; }
  int32_t DoGetWidth() override { return FOwner->Width(); }
  int32_t DoGetHeight() override { return FOwner->Height(); }

 private:
  const TovBitmap* FOwner;
  uint8_t* FRawData = nullptr;
};

/// A private copy of mapped memory that stays valid after the bitmap is unmapped.
class TovBitmap::TovBufferedBitmapData : public TovCustomBitmapData {
 public:
  static constexpr const char* StaticClassName = "TovBufferedBitmapData";
  const char* ClassName() const noexcept override { return StaticClassName; }

  explicit TovBufferedBitmapData(TSize size) noexcept : FSize(size) {}

 protected:
  /// Copies `GetDataSize` bytes; nothing from null memory.
  void DoMap(uint8_t* rawData) override;
  void DoUnmap() override { FBuffer.clear(); }
  uint8_t* DoGetData() override { return FBuffer.empty() ? nullptr : FBuffer.data(); }
  int32_t DoGetWidth() override { return FSize.cx; }
  int32_t DoGetHeight() override { return FSize.cy; }

 private:
  TSize FSize;
  std::vector<uint8_t> FBuffer;
};

/// Shut-down releases the bitmap factory's kept service.
extern const TUnitEntry CanvasUnit;

}  // namespace ovr
