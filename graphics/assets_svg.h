// SVG assets (unit OVR.Assets.SVG): a scalable image shipped twice, as the
// SVG file itself and as a vector document in the JSON vector format made
// from it beforehand. The asset gives the SVG text on request and draws the
// vector document into a bitmap of its logical size through the bitmap
// writer. Both files are copied to the user's documents folder on first use
// through the file reader service, each below that folder (asset_uri.h), and
// the vector file is outside input like any other (reader.h). Changes reach
// the links through `Change`, last in each setter and once at the end of a
// copy, since a link's handler may free the asset. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "graphics/canvas.h"
#include "vectorimage/vector_image.h"

namespace ovr {

/// A failure to draw the bitmap, with its message; logged at error level.
inline constexpr const char* SCannotGenerateSvgBitmap =
    "[SVG] Cannot generate bitmap by SVG file: message=\"%s\"";

class TovAssetSVG : public TovAsset {
  OVR_CLASS(TovAssetSVG)

 public:
  static constexpr const char* AssetType = "svg";
  /// The logical size's sides unless set otherwise.
  static constexpr float kDefaultSide = 24;

  explicit TovAssetSVG(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                       TovDeviceClass deviceClass = TovDeviceClass::Universal);
  ~TovAssetSVG() override;

  /// The packaged SVG file.
  const std::string& SVGUri() const noexcept { return FSVGUri.Value; }
  /// A change forgets the cached text and the local copy, then tells the links.
  void SetSVGUri(const std::string& value);
  const TovAssetUri& SVGUriSource() const noexcept { return FSVGUri; }
  void SetSVGUriSource(const TovAssetUri& value);
  /// The packaged vector document.
  const std::string& VectorUri() const noexcept { return FVectorUri.Value; }
  /// A change drops the bitmap, then tells the links.
  void SetVectorUri(const std::string& value);
  const TovAssetUri& VectorUriSource() const noexcept { return FVectorUri; }
  void SetVectorUriSource(const TovAssetUri& value);
  TSizeF LogicalSize() const noexcept { return FSize; }
  /// A side below 1 becomes 1 (NaN is kept); a real change (beyond the run
  /// time's default tolerance) drops the bitmap, then tells the links.
  void SetLogicalSize(TSizeF value);

  /// The local copy of the SVG file, made on first use, overwriting what is
  /// there. EovPlatformService without a file reader service; the service's
  /// errors and EovAssetException for an empty uri or one that would leave
  /// its folder pass to the caller.
  std::string SVGFileName() const;
  /// The local copy of the vector file: its target below the documents
  /// folder, copied there through the file reader service only while no file
  /// is there (so a file placed there needs no service). The same errors.
  std::string VectorFileName() const;
  /// The SVG text, read from the local copy and cached until the uri
  /// changes; empty without a uri (nothing is asked) or when the file cannot
  /// be read. An empty text is not cached: the next call reads again. A byte-order mark selects
  /// UTF-8 or UTF-16; without one the text must be UTF-8. Errors of `SVGFileName` pass to the
  /// caller.
  std::string SVGContent() const;
  /// The document the bitmaps are drawn from, as the last drawing loaded it.
  const TovVectorDocument& VectorDocument() const noexcept { return *FVectorDocument; }
  /// The bitmap of the logical size, drawn on first use and kept until the
  /// asset is released from memory or its vector file or logical size
  /// changes; null when it cannot be drawn (logged).
  TovBitmap* Bitmap();

  /// A new bitmap of the logical size, owned by the caller.
  Owned<TovBitmap> CreateBitmap() { return CreateBitmap(FSize); }
  /// A new bitmap of `size`: the vector file loaded and drawn through the
  /// bitmap writer. Any failure is logged (`SCannotGenerateSvgBitmap`) and
  /// gives null.
  Owned<TovBitmap> CreateBitmap(TSizeF size);

  /// Traces, then drops the bitmap.
  void ReleaseFromMemory() override;
  bool IsEmpty() const override { return FSVGUri.IsEmpty(); }

 protected:
  TovAssetType GetType() const override { return AssetType; }
  /// Copies the uris, the other's SVG text (which may read its file; an
  /// empty text is none, so the copy reads again) and the logical size. A
  /// new vector file or size drops the bitmap; any change tells the links
  /// once, at the end.
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  friend class TovAssetSVGReaderAndWriter;

  TovAssetUri FSVGUri;
  /// Cached after the first successful read.
  mutable std::optional<std::string> FSVGContent;
  TSizeF FSize{kDefaultSide, kDefaultSide};
  TovAssetUri FVectorUri;
  // Freed last-to-first: the bitmap, then the document.
  Owned<TovVectorDocument> FVectorDocument;
  /// The remembered local copy of the SVG file.
  mutable std::string FFileName;
  Owned<TovBitmap> FBitmap;
};

/// "uri" and "vector-uri" (the configuration directory in front of each
/// text), "width" and "height" (24 when absent or not a number; written only
/// when they differ from 24).
class TovAssetSVGReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "svg".
extern const TUnitEntry AssetsSVGUnit;

}  // namespace ovr
