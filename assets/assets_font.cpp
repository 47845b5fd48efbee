/*
 * Registers the font reader/writer at start-up and gives font assets a uri that tells their links
 * only when it really changes. Reading joins the configuration's directory with the item's "uri"
 * text. Writing adds the common keys, then that text, placed below "fonts" when the file targets
 * Android or iOS.
 */
#include "assets/assets_font.h"

namespace ovr {
namespace {

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetFont::AssetType,
                                            std::make_shared<TovAssetFontReaderAndWriter>());
}

}  // namespace

const TUnitEntry AssetsFontUnit = {"OVR.Assets.Font", Initialize, nullptr};

void TovAssetFont::SetUri(const std::string& uri) {
  // Only the plain value is compared, so an equal value keeps the current source and calls no
  // Change.
  if (uri == FUri.Value) return;
  FUri = TovAssetUri::FromValue(uri);
  Change();
}

void TovAssetFont::SetUriSource(const TovAssetUri& uri) {
  if (uri == FUri) return;
  FUri = uri;
  Change();
}

void TovAssetFont::DoAssign(const TovAsset& asset) {
  const auto* font = dynamic_cast<const TovAssetFont*>(&asset);
  // Only another font can be assigned; its uri arrives through SetUriSource, so equal uris raise
  // no change.
  if (!font) rtl::RaiseInvalidCast();
  SetUriSource(font->FUri);
}

Owned<TovAsset> TovAssetFont::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                             TovDeviceClass deviceClass) const {
  return Make<TovAssetFont>(name, platform, deviceClass);
}

Owned<TovAsset> TovAssetFontReaderAndWriter::ReadFromJson(const std::string& path,
                                                          const TovJson& json) {
  Owned<TovAssetFont> asset = CreateAsset<TovAssetFont>(json);
  // A missing "uri" gives an empty text; a text that would leave its folder raises before the
  // asset is kept.
  asset->SetUriSource(TovAssetUri::Joined(path, ReadUriText(json, "uri")));
  return asset;
}

std::optional<TovJson> TovAssetFontReaderAndWriter::WriteAsJson(const TovAsset& asset,
                                                                const TovWritingOptions& options) {
  const auto* font = dynamic_cast<const TovAssetFont*>(&asset);
  if (!font) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  // A font without a uri gets no "uri" key.
  if (!font->Uri().empty()) {
    // Raises SAssetUriOutside for a uri that reading would refuse.
    const std::string& text = UriTextToWrite(font->UriSource());
    // For an Android target, a text "a.ttf" is written as CombinePath("fonts", "a.ttf").
    const bool mobile = options.TargetPlatfrom == TovPlatform::Android ||
                        options.TargetPlatfrom == TovPlatform::iOS;
    json["uri"] = mobile ? CombinePath("fonts", text) : text;
  }
  return json;
}

}  // namespace ovr
