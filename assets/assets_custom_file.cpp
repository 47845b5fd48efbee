/*
 * Implements file assets, which copy a packaged file into a local folder the first time it is
 * needed, and registers their JSON reader/writer under "file" at unit start-up. TovAssetFile holds
 * the uri, the folder location and the extraction rule. It keeps the path of the local copy in
 * FFileName. FileName hands that field to ExtractAssetFile, which fills it in. Setting a different
 * uri clears it, so the next FileName call extracts again.
 */
#include "assets/assets_custom_file.h"

#include "assets/platform_folders.h"
#include "foundation/asserts.h"
#include "foundation/files.h"

namespace ovr {
namespace {

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetFile::AssetType,
                                            std::make_shared<TovAssetFileReaderAndWriter>());
}

}  // namespace

const TUnitEntry AssetsCustomFileUnit = {"OVR.Assets.CustomFile", Initialize, nullptr};

std::string ExtractAssetFile(const TovAssetUri& uri, std::string_view baseFolder,
                             TovExtractionRule rule, std::string& remembered) {
  if (!remembered.empty() && FileExists(remembered)) return remembered;
  // The remembered-copy shortcut above runs first, so an existing copy is returned even when the
  // rule is out of range.
  if (static_cast<uint8_t>(rule) > static_cast<uint8_t>(TovExtractionRule::RaiseIfFileExists))
    RaiseUnknownValue("TovExtractionRule");
  // The target is checked before the service is asked: a bad uri copies nothing.
  const std::string target = ovr::TargetFileName(baseFolder, uri);
  // Copying a file onto itself would destroy it.
  if (IsSameExistingFile(uri.Value, target)) {
    remembered = target;
    return remembered;
  }
  const std::shared_ptr<IOVRFileReaderService> service = RequireService<IOVRFileReaderService>();
  remembered = target;
  service->ExtractFile(uri.Value, target, rule);
  return remembered;
}

void TovAssetFile::SetUri(const std::string& uri) {
  if (uri == FUri.Value) return;
  SetUriSource(TovAssetUri::FromValue(uri));
}

void TovAssetFile::SetUriSource(const TovAssetUri& uri) {
  if (uri == FUri) return;
  FUri = uri;
  // Without this, FileName would keep returning the old uri's copy while that file still exists.
  FFileName.clear();
  Change();
}

std::string TovAssetFile::BaseFolder() const {
  switch (FFileLocation) {
    case TovFileLocation::DocumentsPath:
      return GetDocumentsPath();
    case TovFileLocation::PublicPath:
      return GetPublicPath();
  }
  // Reached only for a location value outside both named cases, for example one cast from an
  // unchecked number.
  throw EovAssetException(SUnknownFileLocation);
}

std::string TovAssetFile::TargetFileName() const {
  return ovr::TargetFileName(BaseFolder(), FUri);
}

std::string TovAssetFile::FileName() {
  // Checking here before calling BaseFolder means a bad location raises nothing while a copy still
  // exists.
  if (!FFileName.empty() && FileExists(FFileName)) return FFileName;
  return ExtractAssetFile(FUri, BaseFolder(), FExtractionRule, FFileName);
}

void TovAssetFile::DoAssign(const TovAsset& asset) {
  const auto* file = dynamic_cast<const TovAssetFile*>(&asset);
  if (!file) rtl::RaiseInvalidCast();
  // Rule and location are copied before SetUriSource, so the Change it fires sees them. When the
  // uris are equal, no Change fires even if these two differ.
  FExtractionRule = file->FExtractionRule;
  FFileLocation = file->FFileLocation;
  SetUriSource(file->FUri);
}

Owned<TovAsset> TovAssetFile::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                             TovDeviceClass deviceClass) const {
  return Make<TovAssetFile>(name, platform, deviceClass);
}

Owned<TovAsset> TovAssetFileReaderAndWriter::ReadFromJson(const std::string& path,
                                                          const TovJson& json) {
  Owned<TovAssetFile> asset = CreateAsset<TovAssetFile>(json);
  // The uri text is read relative to the configuration's path, and the writer writes back the text
  // that UriSource keeps.
  asset->SetUriSource(TovAssetUri::Concatenated(path, ReadUriText(json, "uri")));
  asset->SetFileLocation(ReadEnumeration(json, "location", TovFileLocation::PublicPath,
                                         "TovFileLocation", TovFileLocation::DocumentsPath));
  asset->SetExtractionRule(
      ReadEnumeration(json, "extraction-rule", TovExtractionRule::RaiseIfFileExists,
                      "TovExtractionRule", TovExtractionRule::SkipIfFileExists));
  return asset;
}

std::optional<TovJson> TovAssetFileReaderAndWriter::WriteAsJson(const TovAsset& asset,
                                                                const TovWritingOptions& options) {
  (void)options;
  const auto* file = dynamic_cast<const TovAssetFile*>(&asset);
  if (!file) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  // An empty uri leaves the key out, while both enumeration numbers below are always written.
  if (!file->Uri().empty()) json["uri"] = UriTextToWrite(file->UriSource());
  json["location"] = static_cast<int>(file->FileLocation());
  json["extraction-rule"] = static_cast<int>(file->ExtractionRule());
  return json;
}

}  // namespace ovr
