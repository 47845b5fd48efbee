// Lottie animation assets (unit OVR.Assets.LottieAnimation): a packaged
// animation in JSON, copied to the user's documents folder on first use.
#pragma once

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"

namespace ovr {

class TovAssetLottieAnimation : public TovAsset {
  OVR_CLASS(TovAssetLottieAnimation)

 public:
  static constexpr const char* AssetType = "lottie-json";

  explicit TovAssetLottieAnimation(TovAssetName name = {},
                                   TovPlatform platform = TovPlatform::Universal,
                                   TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  /// The packaged animation.
  const std::string& Uri() const noexcept { return FUri.Value; }
  /// Forgets the local copy and tells the links of the name when the uri changes.
  void SetUri(const std::string& uri);
  /// The uri with what a writer writes back.
  const TovAssetUri& UriSource() const noexcept { return FUri; }
  void SetUriSource(const TovAssetUri& uri);
  /// The local copy in the documents folder, made on first use and
  /// overwriting what is there (`ExtractAssetFile`).
  std::string FileName();
  bool IsEmpty() const override { return FUri.IsEmpty(); }

 protected:
  TovAssetType GetType() const override { return AssetType; }
  /// Copies the uri; not the local copy.
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  TovAssetUri FUri;
  std::string FFileName;  ///< the remembered local copy
};

/// "uri": the configuration directory in front of the text.
class TovAssetLottieAnimationReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "lottie-json".
extern const TUnitEntry AssetsLottieAnimationUnit;

}  // namespace ovr
