// Style assets (unit OVR.Assets.Style): a packaged JSON file that names a
// class and values for its published properties, applied to objects of that
// class through the class registry; the process-wide list of the classes that
// take styles; and the settings object that follows a style by name.
//
// A style file is outside input. Its class is looked up by exact qualified
// name ("OVR.Canvas.Types.TovFont"); a pair whose path names no published
// property, whose value has another form than the property's kind asks for,
// or whose property holds a set, a point or an object, is left out silently,
// and nothing but a value of the property's own kind is ever written. A path
// of several names ("Gradient.Style") goes through published object
// properties; applying it reaches the sub-object through their getters and
// skips the value when one of them gives none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_uri.h"
#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "foundation/class_info.h"
#include "foundation/types.h"

namespace ovr {

/// The link type of styles.
class TovAssetStyleLink : public TovAssetLink {
  OVR_CLASS(TovAssetStyleLink)

 public:
  using TovAssetLink::TovAssetLink;
};

/// One declared property value of a style.
class TovAssetStyleProperty : public TObject {
  OVR_CLASS(TovAssetStyleProperty)

 public:
  /// The path as written, names joined by ".".
  std::string FullQualifiedName;
  /// The object properties that lead from the styled object to the one that
  /// holds `RttiProperty`, in order; empty for a property of its own.
  std::vector<const TPropInfo*> Path;
  /// The writable property the path ends at.
  const TPropInfo* RttiProperty = nullptr;
  /// The value to set.
  TPropertyValue Value;
};

class TovAssetStyle : public TovAsset {
  OVR_CLASS(TovAssetStyle)

 public:
  static constexpr const char* AssetType = "style";

  explicit TovAssetStyle(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                         TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  /// The packaged style file.
  const std::string& Uri() const noexcept { return FUri.Value; }
  /// A different uri forgets the class, the declared values and the local
  /// copy, and tells the links of the name.
  void SetUri(const std::string& uri);
  /// The uri with what a writer writes back.
  const TovAssetUri& UriSource() const noexcept { return FUri; }
  void SetUriSource(const TovAssetUri& uri);
  /// The local copy in the documents folder, made on first use and
  /// overwriting what is there (`ExtractAssetFile`).
  std::string FileName();

  /// The style class, read from the style file while none is known; null
  /// without one. Extracting and reading the file may raise.
  const TClassInfo* StyleClass();
  /// Forgets the declared values, then takes the class (EovAssetException
  /// `SStyleClassNotFound` when the registry does not know its name) or,
  /// with null, forgets it; tells the links of the name. A class set so
  /// keeps the style file from being read.
  void SetStyleClass(const TClassInfo* styleClass);
  int32_t PropertiesCount() const noexcept {
    return static_cast<int32_t>(FDeclaredProperties.size());
  }
  /// The declared value at `index`; EListError outside.
  const TovAssetStyleProperty& Properties(int32_t index) const;

  /// Sets the declared values, in order, on `object` when its class is the
  /// style class or derives from it; anything else is left alone. A settings
  /// object takes them in one batch and reports once. The file is read first
  /// while the style has no class; its errors, and a value given in code that
  /// the property cannot take, raise.
  void Apply(TObject* object);
  /// Declares one more value in code, without reading the style file.
  /// EovAssetException `SStylePropertyNotResolved` when the path does not
  /// resolve against the style class (or there is none).
  void AddPropertyValue(std::string_view propertyName, const TPropertyValue& value);
  /// Forgets every declared value.
  void ClearValues() noexcept { FDeclaredProperties.clear(); }
  /// Reads the bytes of a style file as loading does: a byte-order mark
  /// selects UTF-8 or UTF-16, otherwise the text is UTF-8. Malformed JSON
  /// and an unknown class end the reading silently; each pair that does not
  /// fit is skipped on its own.
  void ReadStyleText(std::string_view bytes);

  bool IsEmpty() const override { return FUri.IsEmpty(); }

 protected:
  TovAssetType GetType() const override { return AssetType; }
  /// Copies the uri only.
  void DoAssign(const TovAsset& asset) override;
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override;

 private:
  /// Reads the style file while the style has no class and a file is there.
  void LoadStyleFile();
  /// Resolves `path` against the style class: false when there is none, a
  /// name is unknown, a name before the last is no published object or the
  /// last property cannot be written.
  bool ResolvePath(std::string_view path, std::vector<const TPropInfo*>& objects,
                   const TPropInfo*& property) const;
  void AddFileValue(const std::string& path, const TovJson& value);

  TovAssetUri FUri;
  std::vector<Owned<TovAssetStyleProperty>> FDeclaredProperties;
  const TClassInfo* FStyleClass = nullptr;
  std::string FFileName;  ///< the remembered local copy
};

/// "uri": the configuration directory in front of the text. "style-class"
/// is written (when the style has a class, which may read the style file)
/// and never read.
class TovAssetStyleReaderAndWriter : public TovBaseAssetReaderAndWriter {
 public:
  Owned<TovAsset> ReadFromJson(const std::string& path, const TovJson& json) override;
  std::optional<TovJson> WriteAsJson(const TovAsset& asset,
                                     const TovWritingOptions& options) override;
};

/// The classes that take styles, each once, in the order registered.
class TovAssetStyleManager : public TObject {
  OVR_CLASS(TovAssetStyleManager)

 public:
  /// The one manager, made on first use and freed by the unit's shut-down.
  static TovAssetStyleManager& Instance();

  /// Appends the class unless it is listed already.
  void Register(const TClassInfo& objectClass);
  int32_t StyleClassCount() const noexcept { return static_cast<int32_t>(FStyleClasses.size()); }
  /// The class at `index`; EListError outside.
  const TClassInfo& GetStyleClass(int32_t index) const;

 private:
  std::vector<const TClassInfo*> FStyleClasses;
};

/// A settings object that applies the style its style link resolves to
/// itself, and reports a change each time the link resolves again.
class TovStyledPersistent : public TovPersistent {
  OVR_PERSISTENT(TovStyledPersistent)

 public:
  explicit TovStyledPersistent(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {});

  TovAssetStyleLink* StyleLink() const noexcept { return FStyleLink.get(); }
  /// The style link's name.
  std::string StyleName() const { return FStyleLink->Name(); }
  void SetStyleName(const std::string& name) { FStyleLink->SetName(name); }

 private:
  void StyleChanged(TObject* sender, TovAsset* asset);

  Owned<TovAssetStyleLink> FStyleLink;
};

/// Start-up registers the reader/writer under "style"; shut-down frees the
/// style manager.
extern const TUnitEntry AssetsStyleUnit;

}  // namespace ovr
