// The bitmap writer of vector documents (unit OVR.VectorImage.Writer.Bitmap):
// draws a vector document onto a bitmap through the abstract canvas, at the
// scale of the main screen.
//
// The document's commands are played in order onto the canvas of a bitmap of
// the document's size times the screen's scale, in logical units. It needs
// the screen service and the bitmap service; without them it raises before
// anything is drawn, and the caller's bitmap is left as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object.h"
#include "graphics/canvas.h"
#include "vectorimage/vector_image.h"

namespace ovr {

class TovVectorWriterBitmap : public TObject, private TovVectorCommandVisitor {
  OVR_CLASS(TovVectorWriterBitmap)

 public:
  /// Draws `document` into a bitmap of its own and copies that into `bitmap`,
  /// which is untouched when the drawing fails.
  static void SaveToBitmap(const TovVectorDocument& document, TovBitmap& bitmap);

  /// The pixel size of a document of `size` at `scale`: each side W x scale
  /// rounded to single and truncated (NaN gives 0), at most the service's
  /// largest side `maxSize`; a side of 0 or less is 0.
  static TSize BitmapSize(TSizeF size, float scale, TSize maxSize) noexcept;
  /// The view transform: the viewport's top-left corner to the origin, then
  /// scaled so that the viewport covers `size`.
  static TMatrix ViewMatrix(TSizeF size, const TRectF& viewport) noexcept;
  /// Reads a "#" colour: six or three digits are opaque, eight carry their own
  /// alpha, other counts are taken as they are. False for a text without "#"
  /// (keywords, gradient references). A "#" whose rest is no 32-bit
  /// hexadecimal number raises EConvertError naming the text as "$...".
  static bool TryParseColor(std::string_view text, TAlphaColor& color);

 private:
  template <class T, class... Args>
  friend Owned<T> Make(Args&&... args);

  /// What a group saved: the canvas's paint and the opacities.
  struct TovState {
    std::shared_ptr<IOVRCanvasState> CanvasState;
    float StrokeOpacity;
    float FillOpacity;
  };

  explicit TovVectorWriterBitmap(const TovVectorDocument& document);

  void Render();
  TovCanvas& Canvas() { return FBitmap->Canvas(); }

  void DrawPath(const std::string& data) override;
  void StoreCanvas() override;
  void RestoreCanvas() override;
  void SetTransform(const TovVectorTransform& transform) override;
  void SetGradient(const TovVectorGradient& gradient, bool isFill) override;
  void SetBrush(const TovVectorBrush& brush) override;

  const TovVectorDocument* FDocument;  ///< not owned
  Owned<TovBitmap> FBitmap;
  float FStrokeOpacity = 1;
  float FFillOpacity = 1;
  std::vector<TovState> FStates;
};

}  // namespace ovr
