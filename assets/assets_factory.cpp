#include "assets/assets_factory.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/json_input.h"
#include "foundation/json_writer.h"
#include "foundation/line_bound.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

using TRegistry = std::unordered_map<TovAssetType, std::shared_ptr<IOVRAssetReaderWriter>,
                                     TSeededHash, std::equal_to<>>;

// Main thread only: filled at start-up, read afterwards.
std::unique_ptr<TRegistry> gRegistry;

void Initialize() {
  gRegistry = std::make_unique<TRegistry>();
}

void Finalize() {
  gRegistry.reset();
}

// The message of anything a load step may raise, for its log line.
template <class Action, class Report>
void Protected(Action&& action, Report&& report) {
  try {
    action();
  } catch (const Exception& error) {
    report(std::string_view(error.Message()));
  } catch (const std::exception& error) {
    report(std::string_view(error.what()));
  }
}

void LoadItem(TovAssetsManager& manager, const std::string& path, const TovJson& element) {
  if (!element.is_object()) rtl::RaiseInvalidCast();
  const std::string type = TovBaseAssetReaderAndWriter::ReadString(element, "type");
  const std::shared_ptr<IOVRAssetReaderWriter> readerWriter =
      TovAssetsFactory::GetReaderWriter(type);
  if (!readerWriter) throw EovAssetException(Format(SNoReaderForType, type));
  // A refused asset is freed here, when the Owned goes.
  Owned<TovAsset> asset = readerWriter->ReadFromJson(path, element);
  if (!asset) throw EovAssetException(Format(SAssetIsNil, path));
  manager.Add(std::move(asset));
}

// The items as the shared JSON writer writes them: compact and pure ASCII.
// Our writers build every item, so the depth is theirs and small.
void WriteValue(TJsonWriter& json, const TovJson& value) {
  switch (value.type()) {
    case TovJson::value_t::object:
      json.BeginObject();
      for (const auto& [key, item] : value.items()) {
        json.Key(key);
        WriteValue(json, item);
      }
      json.EndObject();
      break;
    case TovJson::value_t::array:
      json.BeginArray();
      for (const TovJson& item : value) WriteValue(json, item);
      json.EndArray();
      break;
    case TovJson::value_t::string:
      json.String(value.get_ref<const std::string&>());
      break;
    case TovJson::value_t::boolean:
      json.Boolean(value.get<bool>());
      break;
    case TovJson::value_t::number_integer:
      json.Integer(value.get<int64_t>());
      break;
    case TovJson::value_t::number_unsigned:
      json.Unsigned(value.get<uint64_t>());
      break;
    case TovJson::value_t::number_float:
      json.Number(value.get<double>());
      break;
    case TovJson::value_t::null:
      json.Null();
      break;
    case TovJson::value_t::binary:
    case TovJson::value_t::discarded:
      rtl::RaiseJSONInvalidText("a value that is not JSON");
  }
}

// The text with each ill-formed UTF-8 sequence shown as U+FFFD, for a message
// about a text that could not be written.
std::string ReadableText(std::string_view text) {
  std::string result;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0)
      result += "\uFFFD";
    else
      result.append(text.substr(size_t(start), size_t(i - start)));
  }
  return result;
}

}  // namespace

const TUnitEntry AssetsFactoryUnit = {"OVR.Assets.Factory", Initialize, Finalize};

void TovBaseAssetReaderAndWriter::WriteBaseProperties(const TovAsset& asset, TovJson& json) {
  // Reading refuses a blank name; a name set in code may be one.
  if (Trim(asset.Name()).empty()) throw EovAssetException(SAssetNameEmpty);
  json["type"] = asset.Type();
  json["name"] = asset.Name();
  if (asset.Platform() != TovPlatform::Universal)
    json["platform"] = std::string(PlatformToText(asset.Platform()));
  if (asset.DeviceClass() != TovDeviceClass::Universal)
    json["device-class"] = std::string(DeviceClassToText(asset.DeviceClass()));
}

const TovJson* TovBaseAssetReaderAndWriter::FindValue(const TovJson& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  const auto found = json.find(key);
  return found == json.end() ? nullptr : &*found;
}

std::string TovBaseAssetReaderAndWriter::ReadString(const TovJson& json, std::string_view key) {
  std::optional<std::string> text = ReadOptionalString(json, key);
  if (!text) rtl::RaiseJSONValueNotFound(key);
  return std::move(*text);
}

std::optional<std::string> TovBaseAssetReaderAndWriter::ReadOptionalString(const TovJson& json,
                                                                           std::string_view key) {
  const TovJson* value = FindValue(json, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) rtl::RaiseJSONValueWrongType(key, "string");
  return value->get_ref<const std::string&>();
}

bool TovBaseAssetReaderAndWriter::IsNumber(const TovJson& value) noexcept {
  return value.is_number() || IsJsonNumberBeyondRange(value);
}

int64_t TovBaseAssetReaderAndWriter::ReadInteger(const TovJson& value, std::string_view key) {
  if (IsJsonNumberBeyondRange(value))
    rtl::RaiseJSONValueOutOfRange(key, JsonNumberBeyondRangeText(value));
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > uint64_t(std::numeric_limits<int64_t>::max()))
      rtl::RaiseInvalidInteger(value.dump());
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) rtl::RaiseInvalidInteger(value.dump());
  rtl::RaiseJSONValueWrongType(key, "number");
}

float TovBaseAssetReaderAndWriter::ReadSingle(const TovJson& value, std::string_view key) {
  if (IsJsonNumberBeyondRange(value))
    rtl::RaiseJSONValueOutOfRange(key, JsonNumberBeyondRangeText(value));
  if (!value.is_number()) rtl::RaiseJSONValueWrongType(key, "number");
  float result = 0;
  if (!TryNarrowToSingle(value.get<double>(), result))
    rtl::RaiseJSONValueOutOfRange(key, value.dump());
  return result;
}

int64_t TovBaseAssetReaderAndWriter::ReadEnumerationNumber(const TovJson& json,
                                                           std::string_view key, int64_t last,
                                                           const char* typeName, int64_t fallback) {
  const TovJson* value = FindValue(json, key);
  if (!value) return fallback;
  const int64_t number = ReadInteger(*value, key);
  if (number < 0 || number > last)
    throw EovAssetException(Format(SUnknownEnumerationNumber, typeName, key, number));
  return number;
}

std::string TovBaseAssetReaderAndWriter::ReadUriText(const TovJson& json, std::string_view key) {
  std::string text = ReadOptionalString(json, key).value_or(std::string());
  if (!text.empty()) CheckUriText(text);
  return text;
}

const std::string& TovBaseAssetReaderAndWriter::UriTextToWrite(const TovAssetUri& uri) {
  CheckUriText(uri.Text);
  return uri.Text;
}

std::string TovBaseAssetReaderAndWriter::ReadCommonKeys(const TovJson& json, TovPlatform& platform,
                                                        TovDeviceClass& deviceClass) {
  std::string name = ReadString(json, "name");
  // Links never resolve a nameless asset, and a blank name is none either.
  if (Trim(name).empty()) throw EovAssetException(SAssetNameEmpty);
  if (const std::optional<std::string> text = ReadOptionalString(json, "platform"))
    platform = PlatformFromText(*text);
  if (const std::optional<std::string> text = ReadOptionalString(json, "device-class"))
    deviceClass = DeviceClassFromText(*text);
  return name;
}

void TovAssetsFactory::RegisterReaderAndWriter(
    const TovAssetType& assetType, std::shared_ptr<IOVRAssetReaderWriter> readerWriter) {
  if (!gRegistry) gRegistry = std::make_unique<TRegistry>();
  if (gRegistry->contains(assetType))
    throw EovAssetException(Format(SReaderWriterAlreadyRegistered, assetType));
  gRegistry->emplace(assetType, std::move(readerWriter));
}

std::shared_ptr<IOVRAssetReaderWriter> TovAssetsFactory::GetReaderWriter(
    const TovAssetType& assetType) {
  if (!gRegistry) return nullptr;
  const auto found = gRegistry->find(assetType);
  return found == gRegistry->end() ? nullptr : found->second;
}

bool TovAssetsFactory::HasReaderAndWriter(const TovAssetType& assetType) {
  return gRegistry && gRegistry->contains(assetType);
}

void TovAssetsFactory::Load(TovAssetsManager& manager, const std::string& fileName, bool replace) {
  const std::shared_ptr<IOVRFileReaderService> service =
      TovPlatformServicesManager::RequestService<IOVRFileReaderService>();
  if (!service) throw EovAssetException(SFileReaderServiceMissing);

  std::string text;
  Protected(
      [&] { text = service->ReadTextFile(fileName); },
      [&](std::string_view message) { TovLog::Error(SCannotReadConfigFile, fileName, message); });

  Protected(
      [&] {
        TovJson root;
        TJsonTextPosition faultAt;
        try {
          root = ParseOrderedJson(text, faultAt);
        } catch (const EJSONException&) {
          throw EovAssetException(SConfigInvalidJson + JsonTextPositionText(faultAt));
        }
        if (!root.is_object()) throw EovAssetException(SConfigInvalidJson);
        // Link handlers run on every change and may free the manager.
        TLivenessGuard guard(manager.FLiveness);
        // Only a configuration that parsed replaces what the manager holds.
        if (replace) manager.Clear();
        if (!guard.Alive()) return;
        const auto assets = root.find("assets");
        if (assets == root.end() || !assets->is_array()) return;
        const std::string path = ExtractFilePath(fileName);
        // Room for the items at once: growing the tables item by item costs
        // more than the items. Room is only taken for what the text could
        // hold, so that an array of empty values reserves little: no item is
        // shorter than {"type":"file","name":"a"}.
        constexpr size_t kLeastItemBytes = 24;
        manager.Reserve(std::min(assets->size(), text.size() / kLeastItemBytes));
        // Every item can fail with a line longer than itself: the first
        // lines are logged, then one that says no more are.
        TLineBound failures(kLinesWrittenPerRun);
        const auto report = [&](std::string_view message) {
          switch (failures.Next()) {
            case TLineFate::Write:
              TovLog::Error(SCannotLoadAsset, message);
              break;
            case TLineFate::WriteLast:
              TovLog::Error(SAssetErrorsNotLogged, failures.LimitForText());
              break;
            case TLineFate::Drop:
              break;
          }
        };
        for (TovJson& element : *assets) {
          Protected([&] { LoadItem(manager, path, element); }, report);
          if (!guard.Alive()) return;
          // A read item's values go at once: the assets take their place, and
          // the tree and the assets never both hold the whole file.
          element = nullptr;
        }
      },
      [](std::string_view message) { TovLog::Error(SConfigFileFailed, message); });
}

void TovAssetsFactory::LoadFromFile(TovAssetsManager& manager, const std::string& fileName) {
  Load(manager, fileName, true);
}

void TovAssetsFactory::AddFromFile(TovAssetsManager& manager, const std::string& fileName) {
  Load(manager, fileName, false);
}

void TovAssetsFactory::SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                                        const TovWritingOptions& options) {
  SaveConfigToFile(manager, fileName, TovAssetFilterCallback(), options);
}

void TovAssetsFactory::SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                                        TovPlatforms platforms, const TovWritingOptions& options) {
  SaveConfigToFile(
      manager, fileName,
      [platforms](const TovAsset* asset) { return platforms.Contains(asset->Platform()); },
      options);
}

void TovAssetsFactory::SaveConfigToFile(TovAssetsManager& manager, const std::string& fileName,
                                        const TovAssetFilterCallback& filter,
                                        const TovWritingOptions& options) {
  // The whole text first: a failing writer leaves no folder and no file behind.
  const std::string text = ConfigText(manager, filter, options);
  const std::string directory = ExtractFileDir(fileName);
  if (!directory.empty()) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) rtl::RaiseFileCreate(directory, error.message());
  }
  WriteFileContent(fileName, text);
}

std::string TovAssetsFactory::ConfigText(TovAssetsManager& manager,
                                         const TovAssetFilterCallback& filter,
                                         const TovWritingOptions& options) {
  TJsonWriter json;
  json.BeginObject();
  json.Key("version");
  json.String("1.0");
  json.Key("assets");
  json.BeginArray();
  // The filter is user code that may free or add assets: the walk is over a
  // snapshot and skips what is gone.
  const TovAssetsSnapshot assets(manager.GetAllAssets());
  for (size_t i = 0; i < assets.Count(); ++i) {
    if (filter && (!assets.At(i) || !filter(assets.At(i)))) continue;
    const TovAsset* asset = assets.At(i);
    if (!asset) continue;
    const TovAssetType type = asset->Type();
    const std::shared_ptr<IOVRAssetReaderWriter> writer = GetReaderWriter(type);
    if (!writer) throw EovAssetException(Format(SNoWriterForType, type));
    std::optional<TovJson> item = writer->WriteAsJson(*asset, options);
    if (!item) continue;
    // Each item is written at once, so that a value JSON cannot hold (a
    // NaN, a text that is not UTF-8) names its asset.
    try {
      WriteValue(json, *item);
    } catch (const EJSONException& error) {
      throw EJSONException(
          Format(SAssetCannotBeWritten, ReadableText(asset->UniqueId()), error.Message()));
    }
  }
  json.EndArray();
  json.EndObject();
  std::string text = json.TakeText();
  text += '\n';
  return text;
}

}  // namespace ovr
