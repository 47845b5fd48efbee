// Bitmap-set assets (unit OVR.Assets.BitmapSet): one named picture in
// several versions, one per screen scale, each from an image file or from a
// bitmap in memory, optionally tinted.
//
// The set picks the version that suits the main screen, loads file images
// when they are first drawn, tints on demand, drops reloadable images when
// the manager releases the set, and may first dump in-memory images as PNG
// files so that they become reloadable. Changes of the entries reach the
// asset's links through `Change`, batched between BeginUpdate and EndUpdate.
//
// The entry class keeps its framework name, nested in the set, because the
// bitmaps' pixel layout record (canvas.h) has the same short name.
//
// Outside input, and what keeps it safe: a configuration file gives the
// scales (finite and above 0), tint colours and cap insets (integers in
// range) and the uris (below the configuration's folder, asset_uri.h); the
// set's name (a folder below the dump folder, bitmap_set_dump.h) is refused
// when it would leave the dump folder. A refused or failed dump keeps the
// bitmap in memory. A link's handler may free the set: each report comes
// last in the call that makes it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "foundation/types_state_value.h"
#include "graphics/canvas.h"

namespace ovr {

// Messages of the unit; the Russian texts are the framework's own, spelling included.

/// No entry yields a bitmap for the main screen.
inline constexpr const char* SNoBestBitmap =
    "Не могу взять наиболее подходящий битмап. Ресурс не содерджит никаких изображений.";
/// The set has no entries at all.
inline constexpr const char* SNoBestBitmapInfo =
    "Не могу взять информацию для наиболее подходящего битмапа. Ресурс не содерджит никаких "
    "изображений.";
/// No bitmap for the scale, with the scale.
inline constexpr const char* SNoBitmapForScale =
    "Не могу взять битмап для скейла \"%f\". Ресурс не содержит битмпа для этого скейла.";
/// No entry for the scale, with the scale.
inline constexpr const char* SNoBitmapInfoForScale =
    "Не могу взять информацию о битмапе для скейла \"%f\". Ресурс не содержит информацию для "
    "этого скейла.";
/// Trace line of a dump: the device id, the scale and the file name.
inline constexpr const char* SDumpingBitmap =
    "[Assets]: Выгрузка изображения на диск: id=\"%s\", scale=\"%f\", fileName=\"%s\"";
/// An entry that a set holds cannot be added to a set.
inline constexpr const char* SBitmapInfoHasOwner =
    "Cannot add a bitmap info that a bitmap set already holds.";
/// A scale that is not a finite number above 0, with its text.
inline constexpr const char* SInvalidBitmapScale =
    "A bitmap scale must be a finite number above 0: scale=\"%s\"";

class TovAssetBitmapSet : public TovAsset {
  OVR_CLASS(TovAssetBitmapSet)

 public:
  class TovBitmapInfo;
  static constexpr const char* AssetType = "bitmap-set";

  explicit TovAssetBitmapSet(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                             TovDeviceClass deviceClass = TovDeviceClass::Universal);
  ~TovAssetBitmapSet() override;

  /// Adds the entry under its scale and reports the change. Raises, leaving
  /// the entry with the caller: EListError "Duplicates not allowed" for a
  /// scale the set has, EovAssetException `SInvalidBitmapScale` for a scale
  /// that is not finite and above 0, `SBitmapInfoHasOwner` for an entry of a set.
  /// Null when a link handler told of the change freed the set or removed
  /// the entry.
  TovBitmapInfo* Add(Owned<TovBitmapInfo>&& bitmapInfo);
  /// Gives the entry of `scale` the bitmap (a new entry when there is none),
  /// which it owns from now on. Null as for `Add`.
  TovBitmapInfo* AddBitmap(Owned<TovBitmap> bitmap, float scale);
  /// Frees the entry of exactly `scale`, if any; reports nothing.
  void Remove(float scale);
  /// Frees every entry, then reports the change.
  void Clear();
  bool Contains(float scale) const;
  /// The entry of exactly `scale`.
  TovBitmapInfo* FindBitmapInfo(float scale) const;
  /// The bitmap of the entry of exactly `scale` (which may load and tint it).
  TovBitmap* FindBitmap(float scale) const;
  /// As the finds; EovAssetException `SNoBitmapInfoForScale`, `SNoBitmapForScale`.
  TovBitmapInfo& GetBitmapInfo(float scale) const;
  TovBitmap& GetBitmap(float scale) const;

  /// The entry that suits the main screen best: the entry of the screen's
  /// scale when it has a bitmap, else the nearest scale's when it has one,
  /// else the first other in ascending order that has one; when none has, the
  /// largest scale other than the nearest (the nearest when it is the only
  /// one). Null only for an empty set. EovPlatformService without a screen service.
  TovBitmapInfo* FindBestBitmapInfo() const;
  /// The best entry's bitmap; null when it yields none.
  TovBitmap* FindBestBitmap() const;
  /// EovAssetException `SNoBestBitmapInfo` for an empty set.
  TovBitmapInfo& GetBestBitmapInfo() const;
  /// EovAssetException `SNoBestBitmap` when the best entry yields no bitmap.
  TovBitmap& GetBestBitmap() const;

  /// The entries by ascending scale.
  std::vector<TovBitmapInfo*> BitmapInfos() const;
  /// The entries in the order they were added (the order they are written in).
  const std::vector<Owned<TovBitmapInfo>>& Entries() const noexcept { return FSet; }

  void BeginUpdate() { FState->BeginUpdate(); }
  /// The outermost one reports the entries' changes of the update as one.
  void EndUpdate() { FState->EndUpdate(); }
  bool IsUpdating() const noexcept { return FState->IsUpdating(); }

  /// Releases every entry's bitmaps in one update (in-memory ones only when
  /// they can be dumped), then traces. The update is closed also when an
  /// entry raises.
  void ReleaseFromMemory() override;
  /// No entry is best: true only for an empty set. EovPlatformService
  /// without a screen service, as every choice of the best entry.
  bool IsEmpty() const override;

 protected:
  TovAssetType GetType() const override { return AssetType; }
  /// Copies every entry of another set: its uri, cap insets and tint colour,
  /// and a copy of its in-memory bitmap. Each entry added reports a change.
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  friend class TovBitmapInfo;

  /// Runs `report`, then hands back the entry, or null once it is no longer
  /// the set's or the set is gone.
  TovBitmapInfo* Reported(TovBitmapInfo* entry, const std::function<void()>& report);
  /// An entry changed: marked during an update, else reported at once.
  void EntryChanged();
  void StateEndUpdate();
  /// Any entry of any bitmap set of the manager holds `fileName` as its uri.
  bool IsFileOfAnotherEntry(const std::string& fileName, const TovBitmapInfo* entry) const;

  // Freed last-to-first: the update counter, then the entries.
  std::vector<Owned<TovBitmapInfo>> FSet;  ///< owned, in the order added
  /// The entries of `FSet` by scale, so that an entry is found, and a
  /// duplicate refused, without a walk of the set: a configuration may give
  /// one set any number of images. Ordered, as outside text gives the keys.
  std::map<float, TovBitmapInfo*> FScales;
  Owned<TovStateValue> FState;
  bool FIsChanged = false;
};

/// One version of the picture: the image of one scale.
class TovAssetBitmapSet::TovBitmapInfo : public TObject {
  OVR_CLASS(TovBitmapInfo)

 public:
  enum class TovSource : uint8_t {
    Undefined = 0,  ///< no bitmap
    Uri = 1,        ///< loaded from the uri
    Instance = 2    ///< a bitmap given in memory
  };

  /// No bitmap.
  explicit TovBitmapInfo(float scale);
  /// From the uri (also an empty one).
  TovBitmapInfo(const TovAssetUri& uri, float scale);
  TovBitmapInfo(const std::string& uri, float scale)
      : TovBitmapInfo(TovAssetUri::FromValue(uri), scale) {}
  /// From the bitmap, which the entry owns from now on.
  TovBitmapInfo(Owned<TovBitmap> bitmap, float scale);
  ~TovBitmapInfo() override;

  /// The set that holds the entry; null until it is added. Not owning.
  TovAssetBitmapSet* Owner() const noexcept { return FOwner; }
  float Scale() const noexcept { return FScale; }
  const TRect& CapInsets() const noexcept { return FCapInsets; }
  void SetCapInsets(const TRect& value);
  TovSource Source() const noexcept { return FBitmapSource; }
  /// The loaded or given bitmap; a file image is loaded on first use. Null
  /// when there is none, or when the image cannot be loaded.
  TovBitmap* RawBitmap();
  /// The tinted copy of the raw bitmap for a tinted entry (made on first
  /// use), else the raw bitmap.
  TovBitmap* Bitmap();
  /// Takes the bitmap (null: none) in place of the entry's bitmaps and uri.
  /// The entry's own raw bitmap changes nothing; its own tinted copy becomes
  /// its raw bitmap.
  void SetBitmap(Owned<TovBitmap> bitmap);
  const std::string& Uri() const noexcept { return FUri.Value; }
  /// Drops the bitmaps; the image is loaded from the uri from now on.
  void SetUri(const std::string& value);
  /// The uri with what a writer writes back.
  const TovAssetUri& UriSource() const noexcept { return FUri; }
  void SetUriSource(const TovAssetUri& value);
  TAlphaColor TintColor() const noexcept { return FTintColor; }
  /// 0: not tinted. A change drops the tinted copy.
  void SetTintColor(TAlphaColor value);

  /// A bitmap is given in memory, or a uri names one.
  bool HasBitmap() const noexcept;
  bool IsTinted() const noexcept { return FTintColor != 0; }
  /// Drops the bitmaps that can be had again: a file image always, an
  /// in-memory one only when the set's manager can dump and the dump succeeds.
  void ReleaseBitmap();
  /// Writes the in-memory bitmap as a PNG file into the set's folder below
  /// the manager's dump folder; the entry then reads from that file. False,
  /// and nothing changed, without a bitmap, a set or a manager, for a set
  /// name that would leave the dump folder, for a file that another entry
  /// reads from, or when the folder or the file cannot be written.
  bool DumpToDisk();

 private:
  friend class TovAssetBitmapSet;

  void NotifyOwner();
  void FreeBitmaps() noexcept;
  Owned<TovBitmap> LoadFromUri() const;

  TovAssetBitmapSet* FOwner = nullptr;  ///< not owning
  float FScale;
  TovAssetUri FUri;
  // Freed last-to-first: the tinted copy, then the raw bitmap.
  Owned<TovBitmap> FRawBitmap;
  TovSource FBitmapSource;
  TRect FCapInsets;
  TAlphaColor FTintColor = 0;
  Owned<TovBitmap> FTintedBitmap;
};

/// "images": one object per entry with "scale", "uri", "tint-color" and
/// "cap-insets". A uri gets the configuration's directory in front; a uri
/// text that would leave that folder (asset_uri.h) fails the item when read
/// and the save when written (a dumped image's file among them).
class TovAssetBitmapSetReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "bitmap-set".
extern const TUnitEntry AssetsBitmapSetUnit;

}  // namespace ovr
