#include "assets/assets_style.h"

#include <limits>
#include <optional>

#include "assets/assets_custom_file.h"
#include "assets/platform_folders.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/json_input.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

Owned<TovAssetStyleManager>& StyleManager() {
  static Owned<TovAssetStyleManager> manager;
  return manager;
}

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetStyle::AssetType,
                                            std::make_shared<TovAssetStyleReaderAndWriter>());
}

void Finalize() {
  StyleManager().reset();
}

// Style files name Boolean values as the run time names them.
constexpr const char* kBooleanNames[] = {"False", "True"};
constexpr TEnumInfo kBooleanInfo{"Boolean", kBooleanNames};

// UTF-16 after its byte-order mark; a lone surrogate or a last odd byte is
// U+FFFD, which the JSON parser then refuses only inside markup.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  std::string text;
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    char32_t code = unit(i);
    i += 2;
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < bytes.size()) {
      const char32_t low = unit(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    AppendUtf8(text, code);
  }
  if (i < bytes.size()) AppendUtf8(text, 0xFFFD);
  return text;
}

// The text as UTF-8: UTF-16 is decoded into `decoded`; UTF-8 is read where
// it is, so that a large file is not held twice.
std::string_view DecodeStyleText(std::string_view bytes, std::string& decoded) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.starts_with("\xFF\xFE")) return decoded = Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decoded = Utf16ToUtf8(bytes.substr(2), true);
  return bytes;
}

const TClassInfo* FindStyleClass(std::string_view qualifiedName) {
  const TClassInfo* info = GetClass(qualifiedName);
  if (!info) throw EovAssetException(Format(SStyleClassNotFound, qualifiedName));
  return info;
}

// The value of a pair in the form its property's kind asks for, or nothing:
// a value of another JSON type, a number outside the property's range, an
// unknown name and every kind that a style cannot set are left out.
std::optional<TPropertyValue> StyleValue(const TPropInfo& property, const TovJson& json) {
  switch (property.Kind) {
    case TPropertyKind::Integer:
      // The integer of the number's text: a fraction (any number written
      // with a point or an exponent) or a value beyond 32 bits is none.
      if (json.is_number_unsigned()) {
        const auto value = json.get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
          return static_cast<int32_t>(value);
      } else if (json.is_number_integer()) {
        const auto value = json.get<int64_t>();
        if (value >= std::numeric_limits<int32_t>::min() &&
            value <= std::numeric_limits<int32_t>::max())
          return static_cast<int32_t>(value);
      }
      return std::nullopt;
    case TPropertyKind::Single:
      if (json.is_number()) {
        float value = 0;
        if (TryNarrowToSingle(json.get<double>(), value)) return value;
      }
      return std::nullopt;
    case TPropertyKind::Boolean:
      if (json.is_string()) {
        const int32_t ordinal = kBooleanInfo.OrdinalOf(json.get_ref<const std::string&>());
        if (ordinal >= 0) return ordinal == 1;
      }
      return std::nullopt;
    case TPropertyKind::Enumeration:
      if (json.is_string() && property.EnumInfo) {
        const int32_t ordinal = property.EnumInfo->OrdinalOf(json.get_ref<const std::string&>());
        if (ordinal >= 0) return ordinal;
      }
      return std::nullopt;
    case TPropertyKind::String:
      if (json.is_string()) return json.get<std::string>();
      return std::nullopt;
    case TPropertyKind::PointF:
    case TPropertyKind::Object:
    case TPropertyKind::Set:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const TUnitEntry AssetsStyleUnit = {"OVR.Assets.Style", Initialize, Finalize};

// Style assets

void TovAssetStyle::SetUri(const std::string& uri) {
  if (uri == FUri.Value) return;
  SetUriSource(TovAssetUri::FromValue(uri));
}

void TovAssetStyle::SetUriSource(const TovAssetUri& uri) {
  if (uri == FUri) return;
  FUri = uri;
  // Another file: what the old one declared no longer holds.
  FFileName.clear();
  FStyleClass = nullptr;
  ClearValues();
  Change();
}

std::string TovAssetStyle::FileName() {
  return ExtractAssetFile(FUri, GetDocumentsPath(), TovExtractionRule::Overwrite, FFileName);
}

const TClassInfo* TovAssetStyle::StyleClass() {
  LoadStyleFile();
  return FStyleClass;
}

void TovAssetStyle::SetStyleClass(const TClassInfo* styleClass) {
  ClearValues();
  FStyleClass = styleClass ? FindStyleClass(styleClass->QualifiedName()) : nullptr;
  Change();
}

const TovAssetStyleProperty& TovAssetStyle::Properties(int32_t index) const {
  if (index < 0 || index >= PropertiesCount()) rtl::RaiseListIndexError(index);
  return *FDeclaredProperties[static_cast<size_t>(index)];
}

void TovAssetStyle::LoadStyleFile() {
  if (FStyleClass) return;
  // A style without a uri has no file to read.
  if (FUri.IsEmpty()) return;
  const std::string fileName = FileName();
  if (!FileExists(fileName)) return;
  ReadStyleText(ReadFileContent(fileName));
}

void TovAssetStyle::ReadStyleText(std::string_view bytes) {
  try {
    std::string decoded;
    TovJson json;
    TJsonTextPosition faultAt;
    try {
      json = ParseOrderedJson(DecodeStyleText(bytes, decoded), faultAt);
    } catch (const EJSONException&) {
      // The one fault worth a line: an author cannot find it otherwise.
      TovLog::Error(SStyleInvalidJson, JsonTextPositionText(faultAt));
      return;
    }
    if (!json.is_object()) return;
    if (const auto name = json.find("className"); name != json.end() && name->is_string())
      FStyleClass = FindStyleClass(name->get_ref<const std::string&>());
    const auto properties = json.find("properties");
    if (properties == json.end() || !properties->is_object()) return;
    for (const auto& [path, value] : properties->items()) {
      try {
        AddFileValue(path, value);
      } catch (const Exception&) {
        // A pair that fails is skipped; the others are still read.
      }
    }
  } catch (const Exception&) {
    // Malformed JSON or an unknown class ends the reading; what was read stays.
  }
}

void TovAssetStyle::AddFileValue(const std::string& path, const TovJson& value) {
  std::vector<const TPropInfo*> objects;
  const TPropInfo* property = nullptr;
  if (!ResolvePath(path, objects, property)) return;
  std::optional<TPropertyValue> converted = StyleValue(*property, value);
  if (!converted) return;
  Owned<TovAssetStyleProperty> declared = Make<TovAssetStyleProperty>();
  declared->FullQualifiedName = path;
  declared->Path = std::move(objects);
  declared->RttiProperty = property;
  declared->Value = std::move(*converted);
  FDeclaredProperties.push_back(std::move(declared));
}

bool TovAssetStyle::ResolvePath(std::string_view path, std::vector<const TPropInfo*>& objects,
                                const TPropInfo*& property) const {
  if (!FStyleClass) return false;
  const TClassInfo* current = FStyleClass;
  size_t start = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    const std::string_view name =
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    const TPropInfo* found = FindProperty(*current, name);
    if (!found) return false;
    if (dot == std::string_view::npos) {
      if (!found->Set) return false;
      property = found;
      return true;
    }
    // Only a published object leads further.
    if (found->Kind != TPropertyKind::Object || !found->PropertyClass) return false;
    objects.push_back(found);
    current = found->PropertyClass;
    start = dot + 1;
  }
}

void TovAssetStyle::AddPropertyValue(std::string_view propertyName, const TPropertyValue& value) {
  std::vector<const TPropInfo*> objects;
  const TPropInfo* property = nullptr;
  if (!ResolvePath(propertyName, objects, property))
    throw EovAssetException(Format(SStylePropertyNotResolved, propertyName));
  Owned<TovAssetStyleProperty> declared = Make<TovAssetStyleProperty>();
  declared->FullQualifiedName = std::string(propertyName);
  declared->Path = std::move(objects);
  declared->RttiProperty = property;
  declared->Value = value;
  FDeclaredProperties.push_back(std::move(declared));
}

void TovAssetStyle::Apply(TObject* object) {
  LoadStyleFile();
  if (!FStyleClass) return;
  auto* styled = dynamic_cast<TPersistent*>(object);
  if (!styled || !styled->ClassInfo()->InheritsFrom(*FStyleClass)) return;

  // A copy: a setter's handler may change or free this style.
  struct TValue {
    std::vector<const TPropInfo*> Path;
    const TPropInfo* Property;
    TPropertyValue Value;
  };
  std::vector<TValue> values;
  values.reserve(FDeclaredProperties.size());
  for (const auto& declared : FDeclaredProperties)
    values.push_back({declared->Path, declared->RttiProperty, declared->Value});

  // A setter or getter runs the object's own code, whose handlers (a control's
  // `OnResized` for "Size.Width") may free the object: the values after that
  // have nowhere to go.
  const TLivenessGuard alive(styled->FLiveness);
  auto applyAll = [&] {
    for (const TValue& value : values) {
      TPersistent* target = styled;
      for (const TPropInfo* step : value.Path) {
        // The getter may give nothing, or an object that is not of the
        // property's published class: the value then has no place.
        auto* next = dynamic_cast<TPersistent*>(std::get<TObject*>(step->Get(*target)));
        if (!alive.Alive()) return;
        target = next && next->ClassInfo()->InheritsFrom(*step->PropertyClass) ? next : nullptr;
        if (!target) break;
      }
      if (target) SetPropertyValue(*target, *value.Property, value.Value);
      if (!alive.Alive()) return;
    }
  };
  if (auto* settings = dynamic_cast<TovPersistent*>(styled))
    settings->InBatch([&](const TLivenessGuard&) { applyAll(); });
  else
    applyAll();
}

void TovAssetStyle::DoAssign(const TovAsset& asset) {
  const auto* style = dynamic_cast<const TovAssetStyle*>(&asset);
  if (!style) rtl::RaiseInvalidCast();
  SetUriSource(style->FUri);
}

Owned<TovAsset> TovAssetStyle::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                              TovDeviceClass deviceClass) const {
  return Make<TovAssetStyle>(name, platform, deviceClass);
}

// Reading and writing configuration items

Owned<TovAsset> TovAssetStyleReaderAndWriter::ReadFromJson(const std::string& path,
                                                           const TovJson& json) {
  Owned<TovAssetStyle> asset = CreateAsset<TovAssetStyle>(json);
  asset->SetUriSource(TovAssetUri::Concatenated(path, ReadUriText(json, "uri")));
  return asset;
}

std::optional<TovJson> TovAssetStyleReaderAndWriter::WriteAsJson(const TovAsset& asset,
                                                                 const TovWritingOptions& options) {
  (void)options;
  const auto* style = dynamic_cast<const TovAssetStyle*>(&asset);
  if (!style) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  if (!style->Uri().empty()) json["uri"] = UriTextToWrite(style->UriSource());
  // Asking for the class may read the style file: the asset itself is not
  // const, only this writer's view of it.
  if (const TClassInfo* styleClass = const_cast<TovAssetStyle*>(style)->StyleClass())
    json["style-class"] = styleClass->QualifiedName();
  return json;
}

// The style manager

TovAssetStyleManager& TovAssetStyleManager::Instance() {
  Owned<TovAssetStyleManager>& manager = StyleManager();
  if (!manager) manager = Make<TovAssetStyleManager>();
  return *manager;
}

void TovAssetStyleManager::Register(const TClassInfo& objectClass) {
  for (const TClassInfo* known : FStyleClasses)
    if (known == &objectClass) return;
  FStyleClasses.push_back(&objectClass);
}

const TClassInfo& TovAssetStyleManager::GetStyleClass(int32_t index) const {
  if (index < 0 || index >= StyleClassCount()) rtl::RaiseListIndexError(index);
  return *FStyleClasses[static_cast<size_t>(index)];
}

// Styled settings objects

constinit const TClassInfo TovStyledPersistent::StaticClassInfo =
    DescribeClass<TovStyledPersistent, TovPersistent>("OVR.Assets.Style");

TovStyledPersistent::TovStyledPersistent(TPersistent* owner, TNotifyEvent onInternalChanged)
    : TovPersistent(owner, onInternalChanged),
      FStyleLink(Make<TovAssetStyleLink>(
          TovAssetLink::TovAssetLinkChangedEvent::Bind<&TovStyledPersistent::StyleChanged>(this))) {
}

void TovStyledPersistent::StyleChanged(TObject*, TovAsset* asset) {
  // The style's values and the link's own change make one report. Their
  // handlers may free this object, which then reports nothing more.
  InBatch([&](const TLivenessGuard& alive) {
    if (auto* style = dynamic_cast<TovAssetStyle*>(asset)) style->Apply(this);
    if (alive.Alive()) Changed();
  });
}

}  // namespace ovr
