// The "bitmap-set" item of the assets configuration file.
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/numbers.h"
#include "graphics/assets_bitmap_set.h"

namespace ovr {
namespace {

using TEntry = TovAssetBitmapSet::TovBitmapInfo;

// Side names in the order left, top, right, bottom. Reading and writing both index their side
// arrays in this same order, so index i pairs a name with its field.
constexpr const char* kSides[] = {"left", "top", "right", "bottom"};

// Registers this file's reader and writer under the bitmap set's asset type; the unit entry below
// names it as its start-up step.
void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetBitmapSet::AssetType,
                                            std::make_shared<TovAssetBitmapSetReaderAndWriter>());
}

// An integer of [0, last]; EConvertError otherwise.
int64_t ReadInteger(const TovJson& value, std::string_view key, int64_t last) {
  const int64_t number = TovBaseAssetReaderAndWriter::ReadInteger(value, key);
  // Both bounds are inclusive. For a cap inset side the last value is the 32-bit signed maximum,
  // so 2147483648 raises; for a tint it is the 32-bit unsigned maximum, so any 32-bit colour fits.
  if (number < 0 || number > last) rtl::RaiseJSONValueOutOfRange(key, value.dump());
  return number;
}

TRect ReadCapInsets(const TovJson& json) {
  TRect insets;
  const TovJson* object = TovBaseAssetReaderAndWriter::FindValue(json, "cap-insets");
  // Without a "cap-insets" key the rectangle keeps its default, and a side absent from the object
  // keeps its default value too.
  if (!object) return insets;
  if (!object->is_object()) rtl::RaiseJSONValueWrongType("cap-insets", "object");
  int32_t* const sides[] = {&insets.Left, &insets.Top, &insets.Right, &insets.Bottom};
  for (int i = 0; i < 4; ++i)
    if (const TovJson* value = TovBaseAssetReaderAndWriter::FindValue(*object, kSides[i]))
      *sides[i] =
          static_cast<int32_t>(ReadInteger(*value, kSides[i], std::numeric_limits<int32_t>::max()));
  return insets;
}

Owned<TEntry> ReadImage(const std::string& path, const TovJson& image) {
  // An entry of "images" that is not an object raises, which fails the whole item.
  if (!image.is_object()) rtl::RaiseInvalidCast();
  float scale = 1;
  if (const TovJson* value = TovBaseAssetReaderAndWriter::FindValue(image, "scale"))
    scale = TovBaseAssetReaderAndWriter::ReadSingle(*value, "scale");
  // The image is read from this path as it stands: the text must keep it
  // below the configuration's folder.
  const TovAssetUri uri =
      TovAssetUri::Concatenated(path, TovBaseAssetReaderAndWriter::ReadUriText(image, "uri"));
  const TRect insets = ReadCapInsets(image);
  TAlphaColor tint = 0;
  if (const TovJson* value = TovBaseAssetReaderAndWriter::FindValue(image, "tint-color"))
    tint = static_cast<TAlphaColor>(
        ReadInteger(*value, "tint-color", std::numeric_limits<uint32_t>::max()));
  Owned<TEntry> entry = Make<TEntry>(uri, scale);
  entry->SetCapInsets(insets);
  entry->SetTintColor(tint);
  return entry;
}

TovJson WriteImage(const TEntry& entry) {
  TovJson image = TovJson::object();
  // Each key is left out when it holds its reading default (scale 1, tint 0, zero insets), so an
  // entry that is written and read back keeps its values.
  if (!SameSingle(entry.Scale(), 1)) image["scale"] = static_cast<double>(entry.Scale());
  if (!entry.Uri().empty())
    image["uri"] = TovBaseAssetReaderAndWriter::UriTextToWrite(entry.UriSource());
  if (entry.TintColor() != 0) image["tint-color"] = entry.TintColor();
  const TRect& insets = entry.CapInsets();
  const int32_t sides[] = {insets.Left, insets.Top, insets.Right, insets.Bottom};
  TovJson written = TovJson::object();
  for (int i = 0; i < 4; ++i) {
    // Reading refuses a negative side; left out, it would read back as 0.
    if (sides[i] < 0) rtl::RaiseJSONValueOutOfRange(kSides[i], std::to_string(sides[i]));
    if (sides[i] > 0) written[kSides[i]] = sides[i];
  }
  if (!written.empty()) image["cap-insets"] = std::move(written);
  return image;
}

}  // namespace

const TUnitEntry AssetsBitmapSetUnit = {"OVR.Assets.BitmapSet", Initialize, nullptr};

Owned<TovAsset> TovAssetBitmapSetReaderAndWriter::ReadFromJson(const std::string& path,
                                                               const TovJson& json) {
  Owned<TovAssetBitmapSet> set = CreateAsset<TovAssetBitmapSet>(json);
  const TovJson* images = FindValue(json, "images");
  // A missing or non-array "images" value is not an error: the set comes back with no entries.
  if (images && images->is_array()) {
    // A failing image fails the item; the set, unowned, goes with it.
    for (const TovJson& image : *images) {
      Owned<TEntry> entry = ReadImage(path, image);
      set->Add(std::move(entry));
    }
  }
  return set;
}

std::optional<TovJson> TovAssetBitmapSetReaderAndWriter::WriteAsJson(
    const TovAsset& asset, const TovWritingOptions& options) {
  const auto* set = dynamic_cast<const TovAssetBitmapSet*>(&asset);
  if (!set) rtl::RaiseInvalidCast();
  TovJson item = TovJson::object();
  WriteBaseProperties(asset, item);
  TovJson images = TovJson::array();
  for (const Owned<TEntry>& entry : set->Entries()) {
    const TRect& insets = entry->CapInsets();
    // An inverted or zero-width rectangle counts as empty, so the all-zero insets do as well.
    const bool insetsEmpty = insets.Right <= insets.Left || insets.Bottom <= insets.Top;
    // With EmitEmptyAssets set, an entry that has neither a uri nor a non-empty inset rectangle is
    // left out.
    if (options.EmitEmptyAssets && entry->Uri().empty() && insetsEmpty) continue;
    images.push_back(WriteImage(*entry));
  }
  if (!images.empty()) {
    item["images"] = std::move(images);
  } else if (options.EmitEmptyAssets) {
    return std::nullopt;
  }
  return item;
}

}  // namespace ovr
