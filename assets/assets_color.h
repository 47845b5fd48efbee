// Colour assets (unit OVR.Assets.Color): one ARGB colour under a name, its
// configuration item's "color" key, a number, and the link through which a
// brush follows a named colour with a colour of its own as fallback.
//
// The link's events and the release event of the asset it lets go are user
// code that may free the link, its assets or the manager: the link goes on
// after each only while it is alive (liveness guards).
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

/// A link whose colour is its colour asset's, or its default colour while
/// the name resolves no colour asset.
class TovAssetColorLink : public TovAssetLink {
  OVR_CLASS(TovAssetColorLink)

 public:
  using TovAssetColorChanged = TDelegate<void(TObject* sender, TAlphaColor newColor)>;

  /// Bound to the current manager; default colour 0.
  explicit TovAssetColorLink(TovAssetLinkChangedEvent onChange = {}) : TovAssetLink(onChange) {}
  /// Bound to the current manager, without a change event.
  explicit TovAssetColorLink(TovAssetColorChanged onColorChange)
      : TovAssetLink(TovAssetLinkChangedEvent()), FOnColorChange(onColorChange) {}
  /// Bound to `manager` (may be null).
  TovAssetColorLink(TovAssetsManager* manager, TovAssetLinkChangedEvent onChange)
      : TovAssetLink(manager, onChange) {}

  /// The colour used while no colour asset is resolved.
  TAlphaColor DefaultColor() const noexcept { return FDefaultColor; }
  /// Recomputes the colour and fires the events when the default differs;
  /// the name is not resolved again.
  void SetDefaultColor(TAlphaColor color);
  /// The resolved colour asset's colour, else the default colour.
  TAlphaColor Color() const noexcept { return FColor; }
  /// Stores the default colour and the name and resolves it; fires nothing.
  void SetColorWithoutChange(TAlphaColor defaultColor, std::string_view name);

  const TovAssetColorChanged& OnChangeColor() const noexcept { return FOnColorChange; }
  void SetOnChangeColor(TovAssetColorChanged event) noexcept { FOnColorChange = event; }

 protected:
  /// Recomputes the colour, fires `OnChange`, then `OnChangeColor` when the
  /// colour, read again once `OnChange` returned, moved.
  void DoChange() override;
  /// Fires `OnChangeColor`.
  virtual void DoColorChanged();

 private:
  TAlphaColor ComputeColor() const noexcept;

  TAlphaColor FDefaultColor = 0;
  TAlphaColor FColor = 0;
  TovAssetColorChanged FOnColorChange;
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
