#include "graphics/assets_svg.h"

#include "assets/assets_custom_file.h"
#include "assets/platform_folders.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "graphics/writer_bitmap.h"
#include "vectorimage/xml_encoding.h"

namespace ovr {
namespace {

void Initialize() {
  TovAssetsFactory::RegisterReaderAndWriter(TovAssetSVG::AssetType,
                                            std::make_shared<TovAssetSVGReaderAndWriter>());
}

// The text of a file's bytes: a byte-order mark selects UTF-8 or UTF-16,
// without one the bytes must be UTF-8. False for bytes that are not.
bool DecodeText(std::string_view bytes, std::string& text) {
  const char* encoding = "UTF-8";
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = "UTF-16LE";
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = "UTF-16BE";
    bytes.remove_prefix(2);
  }
  size_t valid = 0;
  return TXmlByteEncoding::ToUtf8(encoding, bytes, text, valid);
}

// Sides that differ by no more than the run time's default tolerance draw
// the same bitmap; NaN differs from everything.
bool SameSize(TSizeF a, TSizeF b) {
  return SameValue(a.cx, b.cx) && SameValue(a.cy, b.cy);
}

// A side read from a configuration item: its number when it is one, else the default.
float ReadSide(const TovJson& json, std::string_view key) {
  const TovJson* value = TovBaseAssetReaderAndWriter::FindValue(json, key);
  if (!value || !TovBaseAssetReaderAndWriter::IsNumber(*value)) return TovAssetSVG::kDefaultSide;
  return TovBaseAssetReaderAndWriter::ReadSingle(*value, key);
}

}  // namespace

const TUnitEntry AssetsSVGUnit = {"OVR.Assets.SVG", Initialize, nullptr};

TovAssetSVG::TovAssetSVG(TovAssetName name, TovPlatform platform, TovDeviceClass deviceClass)
    : TovAsset(std::move(name), platform, deviceClass),
      FVectorDocument(Make<TovVectorDocument>()) {}

TovAssetSVG::~TovAssetSVG() = default;

void TovAssetSVG::SetSVGUri(const std::string& value) {
  if (value == FSVGUri.Value) return;
  SetSVGUriSource(TovAssetUri::FromValue(value));
}

void TovAssetSVG::SetSVGUriSource(const TovAssetUri& value) {
  if (value == FSVGUri) return;
  FSVGUri = value;
  FSVGContent.reset();
  FFileName.clear();
  Change();
}

void TovAssetSVG::SetVectorUri(const std::string& value) {
  if (value == FVectorUri.Value) return;
  SetVectorUriSource(TovAssetUri::FromValue(value));
}

void TovAssetSVG::SetVectorUriSource(const TovAssetUri& value) {
  if (value == FVectorUri) return;
  FVectorUri = value;
  FBitmap.reset();
  Change();
}

void TovAssetSVG::SetLogicalSize(TSizeF value) {
  // Written so that NaN, which compares false, is kept.
  if (value.cx < 1) value.cx = 1;
  if (value.cy < 1) value.cy = 1;
  if (SameSize(value, FSize)) return;
  FSize = value;
  FBitmap.reset();
  Change();
}

std::string TovAssetSVG::SVGFileName() const {
  return ExtractAssetFile(FSVGUri, GetDocumentsPath(), TovExtractionRule::Overwrite, FFileName);
}

std::string TovAssetSVG::VectorFileName() const {
  // Looked for at its target, not at a remembered name: a vector file placed
  // there beforehand is used as it is, with or without a file reader.
  const std::string target = TargetFileName(GetDocumentsPath(), FVectorUri);
  if (FileExists(target)) return target;
  std::string extracted;
  return ExtractAssetFile(FVectorUri, GetDocumentsPath(), TovExtractionRule::Overwrite, extracted);
}

std::string TovAssetSVG::SVGContent() const {
  if (FSVGUri.IsEmpty()) return {};
  if (!FSVGContent) {
    const std::string fileName = SVGFileName();
    if (FileExists(fileName)) {
      try {
        std::string text;
        if (DecodeText(ReadFileContent(fileName), text) && !text.empty())
          FSVGContent = std::move(text);
      } catch (const Exception&) {
        // Unreadable: no text, and the next call tries again.
      }
    }
  }
  return FSVGContent.value_or(std::string());
}

TovBitmap* TovAssetSVG::Bitmap() {
  if (!FBitmap) FBitmap = CreateBitmap(FSize);
  return FBitmap.get();
}

Owned<TovBitmap> TovAssetSVG::CreateBitmap(TSizeF size) {
  try {
    const std::string fileName = VectorFileName();
    FVectorDocument->LoadFromFile(fileName);
    FVectorDocument->Size = size;
    Owned<TovBitmap> bitmap = Make<TovBitmap>();
    TovVectorWriterBitmap::SaveToBitmap(*FVectorDocument, *bitmap);
    return bitmap;
  } catch (const Exception& error) {
    TovLog::Error(SCannotGenerateSvgBitmap, error.Message());
  } catch (const std::exception& error) {
    TovLog::Error(SCannotGenerateSvgBitmap, std::string_view(error.what()));
  }
  return nullptr;
}

void TovAssetSVG::ReleaseFromMemory() {
  TovAsset::ReleaseFromMemory();
  FBitmap.reset();
}

void TovAssetSVG::DoAssign(const TovAsset& asset) {
  const auto* svg = dynamic_cast<const TovAssetSVG*>(&asset);
  if (!svg) rtl::RaiseInvalidCast();
  // The text first: reading it may fail, and then nothing has changed.
  std::string content = svg->SVGContent();
  // The bitmap shows the vector file at the logical size; the links hear
  // of any change once, after the whole copy.
  const bool newPicture = !(FVectorUri == svg->FVectorUri) || !SameSize(FSize, svg->FSize);
  const bool changed = newPicture || !(FSVGUri == svg->FSVGUri);
  FSVGUri = svg->FSVGUri;
  FFileName.clear();
  FVectorUri = svg->FVectorUri;
  // An empty text is no text: the source read none, and the copy reads for
  // itself, as the source does on its next call.
  if (content.empty())
    FSVGContent.reset();
  else
    FSVGContent = std::move(content);
  FSize = svg->FSize;
  if (newPicture) FBitmap.reset();
  if (changed) Change();
}

Owned<TovAsset> TovAssetSVG::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                            TovDeviceClass deviceClass) const {
  return Make<TovAssetSVG>(name, platform, deviceClass);
}

Owned<TovAsset> TovAssetSVGReaderAndWriter::ReadFromJson(const std::string& path,
                                                         const TovJson& json) {
  Owned<TovAssetSVG> asset = CreateAsset<TovAssetSVG>(json);
  asset->SetSVGUriSource(TovAssetUri::Concatenated(path, ReadUriText(json, "uri")));
  asset->SetVectorUriSource(TovAssetUri::Concatenated(path, ReadUriText(json, "vector-uri")));
  // Stored as they are: the reader applies no lower bound.
  asset->FSize = {ReadSide(json, "width"), ReadSide(json, "height")};
  return asset;
}

std::optional<TovJson> TovAssetSVGReaderAndWriter::WriteAsJson(const TovAsset& asset,
                                                               const TovWritingOptions& options) {
  (void)options;
  const auto* svg = dynamic_cast<const TovAssetSVG*>(&asset);
  if (!svg) rtl::RaiseInvalidCast();
  TovJson json = TovJson::object();
  WriteBaseProperties(asset, json);
  if (!svg->SVGUri().empty()) json["uri"] = UriTextToWrite(svg->SVGUriSource());
  if (!svg->VectorUri().empty()) json["vector-uri"] = UriTextToWrite(svg->VectorUriSource());
  const TSizeF size = svg->LogicalSize();
  if (!SameValue(size.cx, TovAssetSVG::kDefaultSide)) json["width"] = double(size.cx);
  if (!SameValue(size.cy, TovAssetSVG::kDefaultSide)) json["height"] = double(size.cy);
  return json;
}

}  // namespace ovr
