// The reader/writer registry and the assets configuration file (unit
// OVR.Assets.Factory).
//
// A configuration is one JSON object: "version" and an array "assets" of
// items, each with "type", "name", optional "platform" and "device-class",
// and the keys of its kind. The registry maps each type text to the kind's
// reader/writer. Loading is forgiving: a failed item is logged and skipped.
// A configuration file is outside input: every value is read with its JSON
// type checked, numbers of enumerations are range-checked, and a uri text
// must stay inside its folder (asset_uri.h). Saving gives the same text for
// the same assets every time (the manager keeps its order) and never damages
// the file it replaces; what reading would refuse or change is refused when
// saving, with the reader's message.
//
// Loading runs link handlers at every added asset, and saving calls the
// filter: user code that may free, add or remove anything, the manager
// included. Loading stops when the manager is freed; saving walks a snapshot
// of the assets and skips those that are gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "foundation/guid.h"
#include "foundation/json_input.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace ovr {

/// The JSON values of configuration files, keys in file order; files are read
/// with `ParseOrderedJson`, linear in their size.
using TovJson = nlohmann::ordered_json;

/// Options of writing one asset.
struct TovWritingOptions {
  /// Read by the bitmap-set writer.
  bool EmitEmptyAssets = false;
  /// The platform the file is written for; read by the font writer.
  TovPlatform TargetPlatfrom = TovPlatform::Universal;

  static constexpr TovWritingOptions Create(bool emitEmptyAssets, TovPlatform targetPlatform) {
    return {emitEmptyAssets, targetPlatform};
  }
  static constexpr TovWritingOptions Default() { return {}; }
};

/// True to write the asset.
using TovAssetFilterCallback = std::function<bool(const TovAsset* asset)>;

/// Reads one kind's assets from configuration items and writes them back.
class IOVRAssetReaderWriter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{965003C8-1632-410A-BE29-33356176E7AC}");
  static constexpr const char* Name = "IOVRAssetReaderWriter";
  /// A new, unowned asset from one item; `path` is the configuration's
  /// directory with its trailing "/" (empty when it has none).
  virtual Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) = 0;
  /// The item of one asset, or nothing to leave the asset out of the file.
  virtual std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                             const TovWritingOptions& options) = 0;
};

/// The base of every kind's reader/writer: the common keys, and reading of
/// values whose JSON type is checked.
class TovBaseAssetReaderAndWriter : public TInterfacedObject<IOVRAssetReaderWriter> {
 public:
  /// Reads "name" (required; EovAssetException `SAssetNameEmpty` when it is
  /// empty once trimmed), "platform" and "device-class" (optional) and makes
  /// an asset of `Kind` with them.
  template <class Kind>
  static Owned<Kind> CreateAsset(const TovJson& json) {
    TovPlatform platform = TovPlatform::Universal;
    TovDeviceClass deviceClass = TovDeviceClass::Universal;
    std::string name = ReadCommonKeys(json, platform, deviceClass);
    return Make<Kind>(std::move(name), platform, deviceClass);
  }
  /// Adds "type", "name", and "platform" and "device-class" unless universal.
  /// A blank name raises EovAssetException `SAssetNameEmpty`, as reading does.
  static void WriteBaseProperties(const TovAsset& asset, TovJson& json);

  /// The value of `key`, or null when the object has none.
  static const TovJson* FindValue(const TovJson& json, std::string_view key);
  /// The text of a required string value; EJSONException when it is missing
  /// or not a string.
  static std::string ReadString(const TovJson& json, std::string_view key);
  /// The text of an optional string value; EJSONException when it is present
  /// and not a string.
  static std::optional<std::string> ReadOptionalString(const TovJson& json, std::string_view key);
  /// A JSON number, also one beyond the double range (json_input.h), which
  /// `ReadInteger` and `ReadSingle` refuse as out of range.
  static bool IsNumber(const TovJson& value) noexcept;
  /// The integer of a JSON number's text: EConvertError for a number that is
  /// not a whole number in the 64-bit range, EJSONException for another type.
  static int64_t ReadInteger(const TovJson& value, std::string_view key);
  /// A JSON number as a single: EJSONException for another type, EConvertError
  /// `SJSONValueOutOfRange` beyond the single range (the conversion would be
  /// undefined).
  static float ReadSingle(const TovJson& value, std::string_view key);
  /// An optional number naming a value of an enumeration 0..`last`;
  /// EovAssetException `SUnknownEnumerationNumber` outside it.
  template <class Enum>
  static Enum ReadEnumeration(const TovJson& json, std::string_view key, Enum last,
                              const char* typeName, Enum fallback) {
    return static_cast<Enum>(ReadEnumerationNumber(json, key, static_cast<int64_t>(last), typeName,
                                                   static_cast<int64_t>(fallback)));
  }
  /// An optional uri text; a text that would leave its folder raises
  /// EovAssetException `SAssetUriOutside`. Empty when absent.
  static std::string ReadUriText(const TovJson& json, std::string_view key);
  /// The text to write for `uri`: what `ReadUriText` takes back, else
  /// EovAssetException `SAssetUriOutside` (a uri set in code may be any
  /// path), so that no saved file loses an asset when it is read again.
  static const std::string& UriTextToWrite(const TovAssetUri& uri);

 private:
  static std::string ReadCommonKeys(const TovJson& json, TovPlatform& platform,
                                    TovDeviceClass& deviceClass);
  static int64_t ReadEnumerationNumber(const TovJson& json, std::string_view key, int64_t last,
                                       const char* typeName, int64_t fallback);
};

/// The registry of reader/writers and the configuration file.
class TovAssetsFactory {
 public:
  TovAssetsFactory() = delete;

  /// Raises EovAssetException `SReaderWriterAlreadyRegistered` for a type
  /// that has one.
  static void RegisterReaderAndWriter(const TovAssetType& assetType,
                                      std::shared_ptr<IOVRAssetReaderWriter> readerWriter);
  /// The type's reader/writer, or null.
  static std::shared_ptr<IOVRAssetReaderWriter> GetReaderWriter(const TovAssetType& assetType);
  static bool HasReaderAndWriter(const TovAssetType& assetType);

  /// Replaces the manager's assets by those of the file. The file is read and
  /// parsed first: without the file reader service (EovAssetException
  /// `SFileReaderServiceMissing`), or when the file cannot be read or is not
  /// a JSON object (logged), the manager keeps what it has.
  static void LoadFromFile(TovAssetsManager& manager, const std::string& fileName);
  /// Adds the file's assets to the manager's. Raises only for a missing
  /// service; everything else is logged, item by item: the first
  /// `kLinesWrittenPerRun` failed items, then one line that says no more
  /// are logged.
  static void AddFromFile(TovAssetsManager& manager, const std::string& fileName);

  /// Writes every asset (or those of `platforms`, or those the filter
  /// takes): the text of `ConfigText`, which replaces the file only once it
  /// is written whole. Missing folders are made.
  static void SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                               const TovWritingOptions& options);
  static void SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                               TovPlatforms platforms, const TovWritingOptions& options);
  static void SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                               const TovAssetFilterCallback& filter,
                               const TovWritingOptions& options);
  /// The configuration of the assets the filter takes (all without one), in
  /// the manager's order: compact JSON, pure ASCII, and a line break, as the
  /// shared JSON writer writes it (json_writer.h; "/" is not escaped). Raises
  /// EovAssetException `SNoWriterForType` for a kind without a writer and
  /// `SAssetUriOutside` for a uri that reading would refuse and
  /// `SAssetNameEmpty` for a blank name, and EJSONException
  /// `SAssetCannotBeWritten`, naming the asset, for a text that is not UTF-8
  /// or a number that is not finite.
  static std::string ConfigText(TovAssetsManager& manager, const TovAssetFilterCallback& filter,
                                const TovWritingOptions& options);

 private:
  static void Load(TovAssetsManager& manager, const std::string& fileName, bool replace);
};

/// Start-up makes the registry; shut-down frees it with its reader/writers.
extern const TUnitEntry AssetsFactoryUnit;

}  // namespace ovr
