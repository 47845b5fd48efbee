// Font assets (unit OVR.Assets.Font): a packaged font file under a name.
#pragma once

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"

namespace ovr {

class TovAssetFont : public TovAsset {
  OVR_CLASS(TovAssetFont)

 public:
  static constexpr const char* AssetType = "font";

  explicit TovAssetFont(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                        TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  /// The packaged font file.
  const std::string& Uri() const noexcept { return FUri.Value; }
  /// Tells the links of the name when the uri changes.
  void SetUri(const std::string& uri);
  /// The uri with what a writer writes back.
  const TovAssetUri& UriSource() const noexcept { return FUri; }
  void SetUriSource(const TovAssetUri& uri);
  bool IsEmpty() const override { return FUri.IsEmpty(); }

 protected:
  TovAssetType GetType() const override { return AssetType; }
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  TovAssetUri FUri;
};

/// "uri": the configuration directory path-joined with the text, whose
/// backslashes become "/". Written as the text was read, below "fonts" when
/// the file is written for Android or iOS.
class TovAssetFontReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "font".
extern const TUnitEntry AssetsFontUnit;

}  // namespace ovr
