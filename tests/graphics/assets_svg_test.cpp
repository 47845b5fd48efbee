#include "graphics/assets_svg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "assets/assets_factory.h"
#include "foundation/files.h"
#include "tests/graphics/graphics_assets_fixture.h"
#include "tests/support/raised.h"

using namespace std::string_literals;

namespace ovr {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kVector =
    R"({"width":10.0,"height":10.0,"viewportWidth":48.0,"viewportHeight":48.0,"commands":[)"
    R"({"command":5,"fillColor":"#F00"},{"command":0,"path":"M0 0H48V48Z"}]})";

class SvgAssetTest : public test::GraphicsAssetsTest {
 protected:
  void Load(const std::string& items, const std::string& fileName = "/D/assets.json") {
    Files().Files[fileName] = R"({"version":"1.0","assets":[)" + items + "]}";
    TovAssetsFactory::LoadFromFile(*FManager, fileName);
  }
  std::string Saved() { return TovAssetsFactory::ConfigText(*FManager, {}, {}); }
  TovAssetSVG& Svg(const std::string& name) {
    TovAsset* asset = nullptr;
    EXPECT_TRUE(FManager->Find(name, asset)) << name;
    return dynamic_cast<TovAssetSVG&>(*asset);
  }
  /// An asset of the manager with both files packaged.
  TovAssetSVG& Packaged(const std::string& vector = kVector) {
    Files().Packaged["/D/icons/a.svg"] = "<svg/>";
    Files().Packaged["/D/icons/a.json"] = vector;
    Load(R"({"type":"svg","name":"a","uri":"icons/a.svg","vector-uri":"icons/a.json"})");
    return Svg("a");
  }
};

TEST_F(SvgAssetTest, LogicalSizeHasALowerBoundAndReportsRealChanges) {
  TovAssetSVG* svg = static_cast<TovAssetSVG*>(FManager->Add(Make<TovAssetSVG>("a")));
  EXPECT_EQ(svg->LogicalSize(), (TSizeF{24, 24}));
  EXPECT_TRUE(svg->IsEmpty());
  EXPECT_EQ(svg->Type(), "svg");
  int* changes = Watch("a");
  svg->SetLogicalSize({0.5f, 30});
  EXPECT_EQ(svg->LogicalSize(), (TSizeF{1, 30}));
  svg->SetLogicalSize({0.5f, 30});
  svg->SetLogicalSize({1, 30.001f});  // within the default tolerance
  EXPECT_EQ(*changes, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  svg->SetLogicalSize({nan, 2});
  EXPECT_TRUE(std::isnan(svg->LogicalSize().cx));
  svg->SetSVGUri("a.svg");
  svg->SetSVGUri("a.svg");
  svg->SetVectorUri("a.json");
  svg->SetVectorUri("a.json");
  EXPECT_EQ(*changes, 4);
}

TEST_F(SvgAssetTest, ConfigurationItems) {
  const std::string full =
      R"({"type":"svg","name":"full","uri":"icons/a.svg","vector-uri":"icons/a.json",)"
      R"("width":0.5,"height":48.0})";
  Load(full + R"(,{"type":"svg","name":"plain"},)"
              R"({"type":"svg","name":"odd","width":"wide","height":null})");
  EXPECT_EQ(Errors(), Texts{});
  EXPECT_EQ(Svg("full").SVGUri(), "/D/icons/a.svg");
  EXPECT_EQ(Svg("full").VectorUri(), "/D/icons/a.json");
  // The reader applies no lower bound.
  EXPECT_EQ(Svg("full").LogicalSize(), (TSizeF{0.5f, 48}));
  EXPECT_EQ(Svg("plain").LogicalSize(), (TSizeF{24, 24}));
  EXPECT_EQ(Svg("odd").LogicalSize(), (TSizeF{24, 24}));
  EXPECT_EQ(Saved(), R"({"version":"1.0","assets":[)" + full +
                         R"(,{"type":"svg","name":"plain"},{"type":"svg","name":"odd"}]})"
                         "\n");
}

TEST_F(SvgAssetTest, ItemsWithHostileValuesFail) {
  struct Case {
    std::string Item;
    std::string Message;
  };
  const Case cases[] = {
      {R"("uri":"..\\..\\x.svg")",
       R"(Cannot define target file name. Uri must be a relative path inside its folder: )"
       R"(uri="..\..\x.svg")"},
      {R"("vector-uri":"/etc/x.json")",
       R"(Cannot define target file name. Uri must be a relative path inside its folder: )"
       R"(uri="/etc/x.json")"},
      {R"("width":1e39)", "Value 'width' is out of range: 1e+39"},
  };
  for (const Case& c : cases) {
    FLog->Lines.clear();
    Load(R"({"type":"svg","name":"s",)" + c.Item + "}");
    EXPECT_EQ(Errors(), Texts{"Cannot load asset: message=\"" + c.Message + "\""}) << c.Item;
  }
  // A uri set in code is refused where the copy would be made.
  TovAssetSVG svg("code");
  svg.SetSVGUri("../x.svg");
  EXPECT_THROW(svg.SVGFileName(), EovAssetException);
  EXPECT_TRUE(Files().Extractions.empty());
  // Nor is it written: the reader would drop the asset when the file comes back.
  auto* owned = static_cast<TovAssetSVG*>(FManager->Add(Make<TovAssetSVG>("code")));
  owned->SetVectorUri("/opt/x.json");
  const std::string prefix =
      "Cannot define target file name. Uri must be a relative path inside its folder: uri=";
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { Saved(); }), prefix + "\"/opt/x.json\"");
  owned->SetVectorUri("x.json");
  owned->SetSVGUri("a\\..\\..\\x.svg");
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { Saved(); }),
            prefix + "\"a\\..\\..\\x.svg\"");
}

TEST_F(SvgAssetTest, TheSvgTextIsReadOnceFromItsLocalCopy) {
  TovAssetSVG svg("s");
  EXPECT_EQ(svg.SVGContent(), "");
  EXPECT_TRUE(Files().Extractions.empty());

  Files().Packaged["a.svg"] = "\xFF\xFE<\0s\0>\0\xE9\0"s;
  svg.SetSVGUri("a.svg");
  EXPECT_EQ(svg.SVGContent(), "<s>\xC3\xA9");
  EXPECT_EQ(svg.SVGContent(), "<s>\xC3\xA9");
  ASSERT_EQ(Files().Extractions.size(), 1u);
  EXPECT_EQ(Files().Extractions[0].Target, Documents() + "/a.svg");
  EXPECT_EQ(Files().Extractions[0].Rule, TovExtractionRule::Overwrite);

  // A new uri forgets the text; a text that is no UTF-8 is none.
  Files().Packaged["b.svg"] = "\xFF<svg/>";
  svg.SetSVGUri("b.svg");
  EXPECT_EQ(svg.SVGContent(), "");
  Files().Packaged["c.svg"] = "\xEF\xBB\xBF<svg/>";
  svg.SetSVGUri("c.svg");
  EXPECT_EQ(svg.SVGContent(), "<svg/>");
}

TEST_F(SvgAssetTest, WithoutAFileReaderThereIsNoBitmapAndOneErrorPerRead) {
  TovAssetSVG svg("s");
  svg.SetSVGUri("a.svg");
  svg.SetVectorUri("a.json");
  WithoutFileReader();
  EXPECT_EQ(svg.Bitmap(), nullptr);
  EXPECT_EQ(svg.Bitmap(), nullptr);
  const std::string line =
      "[SVG] Cannot generate bitmap by SVG file: message=\"Сервис не поддерживается. "
      "id=\"IOVRFileReaderService\"\"";
  EXPECT_EQ(Errors(), (Texts{line, line}));
  EXPECT_THROW(svg.SVGFileName(), EovPlatformService);
}

// The vector file is looked for at its target, not at a name remembered
// from an earlier copy: a file already there is used as it is, and the file
// reader is asked only when there is none.
TEST_F(SvgAssetTest, AVectorFileAlreadyAtItsTargetIsUsedWithoutAskingTheFileReader) {
  TovAssetSVG svg("s");
  svg.SetVectorUri("icons/a.json");
  const std::string target = Documents() + "/icons/a.json";
  std::filesystem::create_directories(Documents() + "/icons");
  WriteFileContent(target, kVector);
  WithoutFileReader();
  EXPECT_EQ(svg.VectorFileName(), target);
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_EQ(Errors(), Texts{});
}

TEST_F(SvgAssetTest, TheVectorFileIsExtractedOnlyWhileNoneIsAtItsTarget) {
  Files().Packaged["a.json"] = kVector;
  TovAssetSVG svg("s");
  svg.SetVectorUri("a.json");
  const std::string target = Documents() + "/a.json";
  EXPECT_EQ(svg.VectorFileName(), target);
  EXPECT_EQ(svg.VectorFileName(), target);
  ASSERT_EQ(Files().Extractions.size(), 1u);
  EXPECT_EQ(Files().Extractions[0].Target, target);
  EXPECT_EQ(Files().Extractions[0].Rule, TovExtractionRule::Overwrite);
  // Gone from its target: copied again.
  std::filesystem::remove(target);
  EXPECT_EQ(svg.VectorFileName(), target);
  EXPECT_EQ(Files().Extractions.size(), 2u);
  EXPECT_TRUE(FileExists(target));
  // An extraction error passes to the caller.
  std::filesystem::remove(target);
  Files().Packaged.clear();
  EXPECT_THROW(svg.VectorFileName(), Exception);
}

TEST_F(SvgAssetTest, TheBitmapIsTheVectorFileDrawnAtTheLogicalSize) {
  TovAssetSVG& svg = Packaged();
  EXPECT_EQ(svg.SVGContent(), "<svg/>");
  FScreen->SetScale(2);
  TovBitmap* bitmap = svg.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Errors(), Texts{});
  // The SVG file for the text, the vector file for the bitmap.
  ASSERT_EQ(Files().Extractions.size(), 2u);
  EXPECT_EQ(Files().Extractions[0].Target, Documents() + "/D/icons/a.svg");
  EXPECT_EQ(Files().Extractions[1].Target, Documents() + "/D/icons/a.json");
  EXPECT_EQ(bitmap->Size(), (TSize{48, 48}));
  EXPECT_EQ(bitmap->Scale(), 2);
  EXPECT_EQ(svg.VectorDocument().Size, (TSizeF{24, 24}));
  EXPECT_EQ(svg.VectorDocument().Commands().size(), 2u);
  EXPECT_FALSE(BitmapCalls("#").empty());  // the canvas drew

  // Kept until released from memory, then drawn again.
  EXPECT_EQ(svg.Bitmap(), bitmap);
  const size_t canvases = BitmapCalls("CreateCanvasForBitmap").size();
  svg.ReleaseFromMemory();
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_GT(BitmapCalls("CreateCanvasForBitmap").size(), canvases);
  // A bitmap of another size, owned by the caller.
  Owned<TovBitmap> large = svg.CreateBitmap({100, 50});
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->Size(), (TSize{200, 100}));
}

// The bitmap is the picture at the logical size: a new vector file or size,
// set or copied from another asset, drops the bitmap drawn before and tells
// the links once; values that change nothing keep both.
TEST_F(SvgAssetTest, AChangedPictureDropsTheBitmapAndTellsTheLinksOnce) {
  constexpr const char* kOther =
      R"({"width":10.0,"height":10.0,"viewportWidth":48.0,"viewportHeight":48.0,"commands":[)"
      R"({"command":5,"fillColor":"#0F0"},{"command":0,"path":"M0 0H9Z"},)"
      R"({"command":0,"path":"M0 0V9Z"}]})";
  TovAssetSVG& svg = Packaged();
  const TovAssetUri first = svg.VectorUriSource();
  Files().Packaged["b.json"] = kOther;
  FScreen->SetScale(3);
  int* changes = Watch("a");
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_EQ(svg.Bitmap()->Size(), (TSize{72, 72}));

  svg.SetLogicalSize({48, 48});
  EXPECT_EQ(*changes, 1);
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_EQ(svg.Bitmap()->Size(), (TSize{144, 144}));

  const size_t canvases = BitmapCalls("CreateCanvasForBitmap").size();
  svg.SetVectorUri("b.json");
  EXPECT_EQ(*changes, 2);
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_GT(BitmapCalls("CreateCanvasForBitmap").size(), canvases);
  EXPECT_EQ(svg.VectorDocument().Commands().size(), 3u);

  TovAssetSVG other("a");
  other.SetSVGUriSource(svg.SVGUriSource());
  other.SetVectorUriSource(first);
  other.SetLogicalSize({16, 16});
  svg.Assign(other);
  EXPECT_EQ(*changes, 3);
  ASSERT_NE(svg.Bitmap(), nullptr);
  EXPECT_EQ(svg.Bitmap()->Size(), (TSize{48, 48}));
  EXPECT_EQ(svg.VectorDocument().Commands().size(), 2u);

  // Nothing changes: the bitmap stays, and the links hear nothing.
  TovBitmap* kept = svg.Bitmap();
  svg.Assign(other);
  svg.SetLogicalSize({16, 16});
  svg.SetVectorUriSource(first);
  EXPECT_EQ(*changes, 3);
  EXPECT_EQ(svg.Bitmap(), kept);
}

TEST_F(SvgAssetTest, AVectorFileThatIsNoDocumentGivesNoBitmap) {
  TovAssetSVG& svg = Packaged("[1, 2]");
  EXPECT_EQ(svg.Bitmap(), nullptr);
  EXPECT_EQ(Errors(), Texts{"[SVG] Cannot generate bitmap by SVG file: message=\"A vector "
                            "document must be a JSON object\""});
}

TEST_F(SvgAssetTest, CopiesTakeTheUrisTheTextAndTheSize) {
  TovAssetSVG& svg = Packaged();
  svg.SetLogicalSize({32, 16});
  Owned<TovAsset> clone = svg.Clone("b");
  auto& copy = static_cast<TovAssetSVG&>(*clone);
  EXPECT_EQ(copy.SVGUri(), svg.SVGUri());
  EXPECT_EQ(copy.VectorUri(), svg.VectorUri());
  EXPECT_EQ(copy.LogicalSize(), (TSizeF{32, 16}));
  // The source's text was read for the copy; the copy asks nothing more.
  const size_t extractions = Files().Extractions.size();
  EXPECT_EQ(copy.SVGContent(), "<svg/>");
  EXPECT_EQ(Files().Extractions.size(), extractions);
}

// A read that failed, or found an empty file, leaves no text, and a copy
// taken then holds none either: source and copies read again once the file
// holds a text.
TEST_F(SvgAssetTest, CopiesOfAnUnreadOrEmptyTextReadAgain) {
  for (const std::string& unread : {"\xFF<svg/>"s /* no UTF-8 */, ""s}) {
    SCOPED_TRACE(unread);
    Files().Packaged["a.svg"] = unread;
    TovAssetSVG svg("s");
    svg.SetSVGUri("a.svg");
    Owned<TovAsset> clone = svg.Clone("b");
    TovAssetSVG assigned("c");
    assigned.Assign(svg);
    EXPECT_EQ(svg.SVGContent(), "");

    Files().Packaged["a.svg"] = "<svg/>";
    std::filesystem::remove(Documents() + "/a.svg");
    EXPECT_EQ(svg.SVGContent(), "<svg/>");
    EXPECT_EQ(static_cast<TovAssetSVG&>(*clone).SVGContent(), "<svg/>");
    EXPECT_EQ(assigned.SVGContent(), "<svg/>");
    std::filesystem::remove(Documents() + "/a.svg");
  }
}

}  // namespace
}  // namespace ovr
