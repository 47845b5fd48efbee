// File assets (unit OVR.Assets.CustomFile): a packaged file that is copied to
// a local folder through the file reader service on first use, and the copy
// step that every asset with a packaged file shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "foundation/platform.h"

namespace ovr {

/// The local folder a file asset is copied into.
enum class TovFileLocation : uint8_t {
  /// The user's documents folder.
  DocumentsPath = 0,
  /// The platform's shared folder.
  PublicPath = 1
};

/// The local copy of the packaged file `uri` below `baseFolder`, made on
/// first use. `remembered` is the asset's remembered copy: while a file
/// exists there it is the answer and nothing is asked. Otherwise the target
/// is computed (asset_uri.h: an empty uri, or one that would leave its
/// folder, raises EovAssetException and nothing is extracted); a target that
/// is the uri's own file counts as extracted; else the file reader service
/// (EovPlatformService `SServiceNotSupported` without one) copies the uri
/// there by `rule`. The target stays remembered also when the copy fails, so
/// the next call tries again.
std::string ExtractAssetFile(const TovAssetUri& uri, std::string_view baseFolder,
                             TovExtractionRule rule, std::string& remembered);

class TovAssetFile : public TovAsset {
  OVR_CLASS(TovAssetFile)

 public:
  static constexpr const char* AssetType = "file";

  explicit TovAssetFile(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                        TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  /// The packaged file.
  const std::string& Uri() const noexcept { return FUri.Value; }
  /// Forgets the local copy and tells the links of the name when the uri changes.
  void SetUri(const std::string& uri);
  /// The uri with what a writer writes back.
  const TovAssetUri& UriSource() const noexcept { return FUri; }
  void SetUriSource(const TovAssetUri& uri);
  TovFileLocation FileLocation() const noexcept { return FFileLocation; }
  void SetFileLocation(TovFileLocation location) noexcept { FFileLocation = location; }
  TovExtractionRule ExtractionRule() const noexcept { return FExtractionRule; }
  void SetExtractionRule(TovExtractionRule rule) noexcept { FExtractionRule = rule; }
  /// The local copy, made on first use by the asset's extraction rule
  /// (`ExtractAssetFile`); EovAssetException `SUnknownFileLocation` for a
  /// location outside the enumeration.
  std::string FileName();
  /// The path of the local copy, whether or not it exists yet.
  std::string TargetFileName() const;
  bool IsEmpty() const override { return FUri.IsEmpty(); }

 protected:
  TovAssetType GetType() const override { return AssetType; }
  /// Copies uri, extraction rule and location; not the local copy.
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  /// The folder of the location; EovAssetException `SUnknownFileLocation`.
  std::string BaseFolder() const;

  TovAssetUri FUri;
  std::string FFileName;  ///< the remembered local copy
  TovFileLocation FFileLocation = TovFileLocation::DocumentsPath;
  TovExtractionRule FExtractionRule = TovExtractionRule::SkipIfFileExists;
};

/// "uri" (the configuration directory in front of the text), "location" and
/// "extraction-rule" (numbers of their enumerations; another number fails
/// the item). Both numbers are always written.
class TovAssetFileReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// Start-up registers the reader/writer under "file".
extern const TUnitEntry AssetsCustomFileUnit;

}  // namespace ovr
