// Colour assets (unit OVR.Assets.Color): one ARGB colour under a name, and
// its configuration item's "color" key, a number.
#pragma once

#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "foundation/types.h"

namespace ovr {

class TovAssetColor : public TovAsset {
  OVR_CLASS(TovAssetColor)

 public:
  static constexpr const char* AssetType = "color";

  explicit TovAssetColor(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                         TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  /// Transparent black (0) by default.
  TAlphaColor Color() const noexcept { return FColor; }
  /// Tells the links of the name when the colour changes.
  void SetColor(TAlphaColor color);

 protected:
  TovAssetType GetType() const override { return AssetType; }
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  TAlphaColor FColor = 0;
};

/// "color": the integer of the number's text, its low 32 bits as ARGB; 0 when
/// absent or not a number. Written as the unsigned decimal of the colour.
class TovAssetColorReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "color".
extern const TUnitEntry AssetsColorUnit;

}  // namespace ovr
