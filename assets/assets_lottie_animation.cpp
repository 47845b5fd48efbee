/*
 * Registers a reader/writer for the "lottie-json" asset type at unit start-up, and implements that
 * asset as a uri plus a remembered local copy in the documents folder. Changing the uri clears the
 * remembered copy and calls Change. Reading joins the configuration path to the JSON "uri" text;
 * writing emits the base properties and "uri".
 */
#include "assets/assets_lottie_animation.h"

#include "assets/assets_custom_file.h"
#include "assets/platform_folders.h"

namespace ovr {
namespace {

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(
      TovAssetLottieAnimation::AssetType,
      std::make_shared<TovAssetLottieAnimationReaderAndWriter>());
}

}  // namespace

const TUnitEntry AssetsLottieAnimationUnit = {"OVR.Assets.LottieAnimation", Initialize, nullptr};

void TovAssetLottieAnimation::SetUri(const std::string& uri) {
  // Comparing the raw text first lets an unchanged uri skip building a TovAssetUri and raise no
  // Change.
  if (uri == FUri.Value) return;
  SetUriSource(TovAssetUri::FromValue(uri));
}

void TovAssetLottieAnimation::SetUriSource(const TovAssetUri& uri) {
  if (uri == FUri) return;
  FUri = uri;
  // Clearing the remembered copy makes the next FileName extract again from the new uri.
  FFileName.clear();
  Change();
}

std::string TovAssetLottieAnimation::FileName() {
  return ExtractAssetFile(FUri, GetDocumentsPath(), TovExtractionRule::Overwrite, FFileName);
}

void TovAssetLottieAnimation::DoAssign(const TovAsset& asset) {
  const auto* animation = dynamic_cast<const TovAssetLottieAnimation*>(&asset);
  if (!animation) rtl::RaiseInvalidCast();
  // Going through SetUriSource means an equal uri keeps the local copy and raises no change.
  SetUriSource(animation->FUri);
}

Owned<TovAsset> TovAssetLottieAnimation::CreateSameKind(const TovAssetName& name,
                                                        TovPlatform platform,
                                                        TovDeviceClass deviceClass) const {
  return Make<TovAssetLottieAnimation>(name, platform, deviceClass);
}

Owned<TovAsset> TovAssetLottieAnimationReaderAndWriter::ReadFromJson(const std::string& path,
                                                                     const TovJson& json) {
  Owned<TovAssetLottieAnimation> asset = CreateAsset<TovAssetLottieAnimation>(json);
  asset->SetUriSource(TovAssetUri::Concatenated(path, ReadUriText(json, "uri")));
  return asset;
}

std::optional<TovJson> TovAssetLottieAnimationReaderAndWriter::WriteAsJson(
    const TovAsset& asset, const TovWritingOptions& options) {
  (void)options;
  const auto* animation = dynamic_cast<const TovAssetLottieAnimation*>(&asset);
  if (!animation) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  // An empty uri leaves the key out entirely.
  if (!animation->Uri().empty()) json["uri"] = UriTextToWrite(animation->UriSource());
  return json;
}

}  // namespace ovr
