#include "assets/assets_color.h"

namespace ovr {
namespace {

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetColor::AssetType,
                                            std::make_shared<TovAssetColorReaderAndWriter>());
}

}  // namespace

const TUnitEntry AssetsColorUnit = {"OVR.Assets.Color", Initialize, nullptr};

void TovAssetColor::SetColor(TAlphaColor color) {
  if (color == FColor) return;
  FColor = color;
  Change();
}

void TovAssetColor::DoAssign(const TovAsset& asset) {
  const auto* color = dynamic_cast<const TovAssetColor*>(&asset);
  if (!color) rtl::RaiseInvalidCast();
  SetColor(color->FColor);
}

Owned<TovAsset> TovAssetColor::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                              TovDeviceClass deviceClass) const {
  return Make<TovAssetColor>(name, platform, deviceClass);
}

void TovAssetColorLink::SetDefaultColor(TAlphaColor color) {
  if (color == FDefaultColor) return;
  FDefaultColor = color;
  DoChange();
}

void TovAssetColorLink::SetColorWithoutChange(TAlphaColor defaultColor, std::string_view name) {
  FDefaultColor = defaultColor;
  // The release of the old asset is user code, which may free this link.
  TLivenessGuard alive(FLiveness);
  SetNameWithoutChange(name);
  if (alive.Alive()) FColor = ComputeColor();
}

TAlphaColor TovAssetColorLink::ComputeColor() const noexcept {
  if (const auto* asset = dynamic_cast<const TovAssetColor*>(Asset())) return asset->Color();
  return FDefaultColor;
}

void TovAssetColorLink::DoChange() {
  TLivenessGuard alive(FLiveness);
  for (;;) {
    const TAlphaColor old = FColor;
    FColor = ComputeColor();
    TovAssetLink::DoChange();
    if (!alive.Alive()) return;
    // The handler may have removed the asset or changed its colour: the
    // colour told is the one the link has now.
    FColor = ComputeColor();
    if (FColor == old) return;
    DoColorChanged();
    if (!alive.Alive() || ComputeColor() == FColor) return;
    // The colour's handler changed it again, which the link heard while it
    // was reporting: every handler hears of the newest colour.
  }
}

void TovAssetColorLink::DoColorChanged() {
  FOnColorChange(this, FColor);
}

Owned<TovAsset> TovAssetColorReaderAndWriter::ReadFromJson(const std::string& path,
                                                           const TovJson& json) {
  (void)path;
  Owned<TovAssetColor> asset = CreateAsset<TovAssetColor>(json);
  if (const TovJson* value = FindValue(json, "color"); value && IsNumber(*value)) {
    // Only the low 32 bits count, so a negative number is a colour too.
    const auto bits = static_cast<uint64_t>(ReadInteger(*value, "color"));
    asset->SetColor(static_cast<TAlphaColor>(bits & 0xFFFFFFFFu));
  }
  return asset;
}

std::optional<TovJson> TovAssetColorReaderAndWriter::WriteAsJson(const TovAsset& asset,
                                                                 const TovWritingOptions& options) {
  (void)options;
  const auto* color = dynamic_cast<const TovAssetColor*>(&asset);
  if (!color) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  json["color"] = color->Color();
  return json;
}

}  // namespace ovr
