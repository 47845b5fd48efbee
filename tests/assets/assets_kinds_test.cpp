/*
 * Checks the four built-in asset kinds against a manager and the faked file reader service: which
 * setters reach the links, the kinds' defaults, type names and clones, how file-backed kinds copy
 * a packaged file into the user's folders and when they copy it again, the errors for bad uris,
 * locations, rules or a missing service, and how the factory reads colour numbers and font uris.
 * Each test adds assets through AssetKindsTest, whose links count the changes they hear of, and
 * reads the fake's record of extractions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets_color.h"
#include "assets/assets_custom_file.h"
#include "assets/assets_font.h"
#include "assets/assets_lottie_animation.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using TExtraction = fakes::TFakeFileReaderService::TExtraction;
using Extractions = std::vector<TExtraction>;

// Turns an Exception thrown by `action` into "ClassName: Message" so a test can compare the whole
// text. A run that throws nothing gives "no exception", and exceptions outside the Exception
// hierarchy pass through.
template <class Action>
std::string MessageOf(Action&& action) {
  try {
    action();
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.Message();
  }
  return "no exception";
}

// The full text raised when a file-backed asset must extract but no file reader service is
// registered, compared as it stands.
const std::string kServiceMissing =
    "EovPlatformService: Сервис не поддерживается. id=\"IOVRFileReaderService\"";

class AssetKindsTest : public test::AssetsTest {
 protected:
  template <class Kind>
  Kind* Add(const std::string& name) {
    // The pointer Add returns is cast back to the kind that was made, without a check.
    return static_cast<Kind*>(FManager->Add(Make<Kind>(name)));
  }
  /// Counts the changes the links of `name` hear of.
  int* Watch(const std::string& name) {
    // Each recorder and each counter sits behind its own unique_ptr, so its address stays fixed
    // while the vectors grow. The lambda keeps the counter's pointer, and the link is built from
    // the recorder's event.
    FWatchers.push_back(std::make_unique<test::TLinkRecorder>());
    test::TLinkRecorder& recorder = *FWatchers.back();
    FLinks.push_back(Make<TovAssetLink>(FManager.get(), recorder.Event()));
    FLinks.back()->SetName(name);
    FCounts.push_back(std::make_unique<int>(0));
    int* count = FCounts.back().get();
    recorder.Action = [count](TovAsset*) { ++*count; };
    return count;
  }

  // Declared before FLinks, so it is destroyed after them: the links let go of their assets while
  // the manager still exists.
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
  std::vector<std::unique_ptr<test::TLinkRecorder>> FWatchers;
  std::vector<std::unique_ptr<int>> FCounts;
  std::vector<Owned<TovAssetLink>> FLinks;
};

TEST_F(AssetKindsTest, SettersTellTheLinksOnlyOfRealChanges) {
  auto* color = Add<TovAssetColor>("C");
  auto* font = Add<TovAssetFont>("F");
  auto* file = Add<TovAssetFile>("D");
  auto* animation = Add<TovAssetLottieAnimation>("L");
  int* colors = Watch("C");
  int* fonts = Watch("F");
  int* files = Watch("D");
  int* animations = Watch("L");
  // These values equal the fresh defaults (colour 0, empty uri), so no link may hear of them.
  color->SetColor(0);
  font->SetUri("");
  file->SetUri("");
  animation->SetUri("");
  EXPECT_EQ(*colors + *fonts + *files + *animations, 0);
  color->SetColor(0xFF112233);
  font->SetUri("a.ttf");
  file->SetUri("a.bin");
  animation->SetUri("a.json");
  // The second round repeats the same values, so each counter must stay at 1, from the first round
  // only.
  color->SetColor(0xFF112233);
  font->SetUri("a.ttf");
  file->SetUri("a.bin");
  animation->SetUri("a.json");
  EXPECT_EQ(*colors, 1);
  EXPECT_EQ(*fonts, 1);
  EXPECT_EQ(*files, 1);
  EXPECT_EQ(*animations, 1);
  // Location and rule are plain fields.
  file->SetFileLocation(TovFileLocation::PublicPath);
  file->SetExtractionRule(TovExtractionRule::Overwrite);
  EXPECT_EQ(*files, 1);
}

TEST_F(AssetKindsTest, DefaultsAndEmptiness) {
  // A colour is not empty even at its default of 0, while the uri kinds stay empty until they get
  // a uri.
  const TovAssetColor color("c");
  EXPECT_EQ(color.Color(), 0u);
  EXPECT_FALSE(color.IsEmpty());
  const TovAssetFile file("f");
  EXPECT_EQ(file.FileLocation(), TovFileLocation::DocumentsPath);
  EXPECT_EQ(file.ExtractionRule(), TovExtractionRule::SkipIfFileExists);
  EXPECT_TRUE(file.IsEmpty());
  EXPECT_TRUE(TovAssetFont("f").IsEmpty());
  EXPECT_TRUE(TovAssetLottieAnimation("l").IsEmpty());
  EXPECT_EQ(color.Type(), "color");
  EXPECT_EQ(TovAssetFont("f").Type(), "font");
  EXPECT_EQ(file.Type(), "file");
  EXPECT_EQ(TovAssetLottieAnimation("l").Type(), "lottie-json");
}

TEST_F(AssetKindsTest, ClonesCopyTheirKindsData) {
  TovAssetFile file("f", TovPlatform::Android);
  file.SetUriSource(TovAssetUri::Concatenated("conf/", "a.bin"));
  file.SetFileLocation(TovFileLocation::PublicPath);
  file.SetExtractionRule(TovExtractionRule::RaiseIfFileExists);
  // Cloning under a new name keeps the file's source, location, rule and platform.
  Owned<TovAsset> clone = file.Clone("g");
  auto& copy = dynamic_cast<TovAssetFile&>(*clone);
  EXPECT_EQ(copy.UriSource(), file.UriSource());
  EXPECT_EQ(copy.FileLocation(), TovFileLocation::PublicPath);
  EXPECT_EQ(copy.ExtractionRule(), TovExtractionRule::RaiseIfFileExists);
  EXPECT_EQ(copy.Platform(), TovPlatform::Android);

  TovAssetColor color("c");
  color.SetColor(0x80FF0000);
  EXPECT_EQ(dynamic_cast<TovAssetColor&>(*color.Clone("d")).Color(), 0x80FF0000u);
  TovAssetFont font("f");
  font.SetUri("x.ttf");
  EXPECT_EQ(dynamic_cast<TovAssetFont&>(*font.Clone("g")).Uri(), "x.ttf");
  TovAssetLottieAnimation animation("l");
  animation.SetUri("x.json");
  EXPECT_EQ(dynamic_cast<TovAssetLottieAnimation&>(*animation.Clone("m")).Uri(), "x.json");
  // Kinds copy only their own kind.
  EXPECT_THROW(font.Assign(animation), EInvalidCast);
}

TEST_F(AssetKindsTest, FileIsExtractedOnceWhileItsCopyExists) {
  auto* file = Add<TovAssetFile>("D");
  file->SetUriSource(TovAssetUri::Concatenated("conf/", "docs\\terms.html"));
  Files().Packaged["conf/docs\\terms.html"] = "terms";
  // Backslashes in the uri become folder separators under the documents folder:
  // "conf/docs\terms.html" gives Documents()/conf/docs/terms.html. The two FileName calls after it
  // must record one extraction only.
  const std::string target = Documents() + "/conf/docs/terms.html";
  EXPECT_EQ(file->TargetFileName(), target);
  EXPECT_EQ(file->FileName(), target);
  EXPECT_EQ(file->FileName(), target);
  EXPECT_EQ(Files().Extractions,
            (Extractions{{"conf/docs\\terms.html", target, TovExtractionRule::SkipIfFileExists}}));
  EXPECT_EQ(test::ReadWholeFile(target), "terms");

  // Gone: extracted again. Without a service a remaining copy still answers.
  std::filesystem::remove(target);
  // Once the copy is removed, FileName extracts again, so the record grows to two.
  EXPECT_EQ(file->FileName(), target);
  EXPECT_EQ(Files().Extractions.size(), 2u);
  // With the service taken away, FileName still answers while the copy exists; the missing service
  // only shows after the copy is removed.
  WithoutFileReader();
  EXPECT_EQ(file->FileName(), target);
  std::filesystem::remove(target);
  EXPECT_EQ(MessageOf([&] { file->FileName(); }), kServiceMissing);
}

TEST_F(AssetKindsTest, FileLocationsAndRulesReachTheService) {
  auto* file = Add<TovAssetFile>("D");
  file->SetUri("a.bin");
  file->SetFileLocation(TovFileLocation::PublicPath);
  file->SetExtractionRule(TovExtractionRule::RaiseIfFileExists);
  // The fake's WriteFiles is turned off here; FileName still returns the path under the shared
  // folder, and the record shows the rule that was passed on.
  Files().WriteFiles = false;
  EXPECT_EQ(file->FileName(), Public() + "/a.bin");
  EXPECT_EQ(Files().Extractions.back().Rule, TovExtractionRule::RaiseIfFileExists);

  file->SetUri("b.bin");
  // A location outside the named values fails with its own message.
  file->SetFileLocation(static_cast<TovFileLocation>(2));
  EXPECT_EQ(MessageOf([&] { file->FileName(); }),
            "EovAssetException: Cannot define target file name. Unknown TovFileLocation value.");
  file->SetFileLocation(TovFileLocation::DocumentsPath);
  // An out-of-range rule raises an assertion instead. Neither failure adds to the record, which
  // still holds only the first extraction.
  file->SetExtractionRule(static_cast<TovExtractionRule>(7));
  EXPECT_THROW(file->FileName(), EovAssertError);
  EXPECT_EQ(Files().Extractions.size(), 1u);
}

TEST_F(AssetKindsTest, AFailedExtractionIsTriedAgain) {
  auto* animation = Add<TovAssetLottieAnimation>("L");
  animation->SetUri("anim/missing.json");
  const std::string target = Documents() + "/anim/missing.json";
  // Nothing is packaged yet, so the extraction fails with EFOpenError and leaves no copy behind.
  // The next call tries again, and both attempts use the Overwrite rule, unlike the file kind's
  // SkipIfFileExists default.
  EXPECT_THROW(animation->FileName(), EFOpenError);
  Files().Packaged["anim/missing.json"] = "{}";
  EXPECT_EQ(animation->FileName(), target);
  EXPECT_EQ(Files().Extractions,
            (Extractions{{"anim/missing.json", target, TovExtractionRule::Overwrite},
                         {"anim/missing.json", target, TovExtractionRule::Overwrite}}));
}

TEST_F(AssetKindsTest, ChangingTheUriForgetsTheLocalCopy) {
  auto* file = Add<TovAssetFile>("D");
  auto* animation = Add<TovAssetLottieAnimation>("L");
  Files().Packaged = {{"one", "1"}, {"two", "2"}};
  file->SetUri("one");
  animation->SetUri("one");
  EXPECT_EQ(file->FileName(), Documents() + "/one");
  EXPECT_EQ(animation->FileName(), Documents() + "/one");
  // After the uri changes, FileName must give the new target and its new content, not the copy
  // made for "one".
  file->SetUri("two");
  animation->SetUri("two");
  EXPECT_EQ(file->FileName(), Documents() + "/two");
  EXPECT_EQ(animation->FileName(), Documents() + "/two");
  EXPECT_EQ(test::ReadWholeFile(Documents() + "/two"), "2");
}

TEST_F(AssetKindsTest, EmptyOrEscapingUrisExtractNothing) {
  auto* file = Add<TovAssetFile>("D");
  auto* animation = Add<TovAssetLottieAnimation>("L");
  EXPECT_EQ(MessageOf([&] { file->FileName(); }),
            "EovAssetException: Cannot define target file name. Uri is empty.");
  EXPECT_EQ(MessageOf([&] { animation->FileName(); }),
            "EovAssetException: Cannot define target file name. Uri is empty.");
  // A parent step, an absolute path and backslash steps that climb two levels from one folder all
  // leave the target folder, so each is refused.
  for (const char* uri : {"../outside", "/abs/file", "a\\..\\..\\b"}) {
    file->SetUri(uri);
    EXPECT_THROW(file->FileName(), EovAssetException) << uri;
  }
  // The uri is checked before the service is asked, so even without one.
  WithoutFileReader();
  EXPECT_EQ(MessageOf([&] { file->FileName(); }),
            "EovAssetException: Cannot define target file name. Uri must be a relative path "
            "inside its folder: uri=\"a\\..\\..\\b\"");
}

TEST_F(AssetKindsTest, ATargetThatIsItsOwnSourceCountsAsExtracted) {
  // The packaged files are local here: run from the documents folder, the
  // uri names the very file that would be its copy.
  test::WriteWholeFile(Documents() + "/anim/a.json", "original");
  // The working folder is switched so that the relative uri names the same file as its target. The
  // test then expects no extraction and the content left as written.
  const std::string previous = std::filesystem::current_path();
  ASSERT_EQ(chdir(Documents().c_str()), 0);
  auto* animation = Add<TovAssetLottieAnimation>("L");
  animation->SetUri("anim/a.json");
  const std::string name = animation->FileName();
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(name, Documents() + "/anim/a.json");
  EXPECT_TRUE(Files().Extractions.empty());
  EXPECT_EQ(test::ReadWholeFile(name), "original");
}

TEST_F(AssetKindsTest, ColourNumbersKeepTheirLow32Bits) {
  Files().Files["c.json"] = R"({"assets": [
      {"type": "color", "name": "Red", "color": 4294901760},
      {"type": "color", "name": "Minus", "color": -1},
      {"type": "color", "name": "Wide", "color": 4294967296},
      {"type": "color", "name": "Text", "color": "4294901760"},
      {"type": "color", "name": "None"}]})";
  TovAssetsFactory::LoadFromFile(*FManager, "c.json");
  // Only the low 32 bits of a number are kept: 4294901760 is 0xFFFF0000, -1 becomes 0xFFFFFFFF,
  // and 4294967296 is 2^32, whose low bits are all 0. A string or an absent colour leaves the
  // default 0.
  const std::pair<const char*, TAlphaColor> cases[] = {
      {"Red", 0xFFFF0000}, {"Minus", 0xFFFFFFFF}, {"Wide", 0}, {"Text", 0}, {"None", 0}};
  for (const auto& [name, value] : cases) {
    TovAsset* asset = nullptr;
    ASSERT_TRUE(FManager->Find(name, asset)) << name;
    EXPECT_EQ(dynamic_cast<TovAssetColor&>(*asset).Color(), value) << name;
  }
}

TEST_F(AssetKindsTest, FontUrisJoinTheConfigurationFolder) {
  Files().Files["D/assets.json"] =
      R"({"assets": [{"type": "font", "name": "F", "uri": "folder\\file.ttf"}]})";
  TovAssetsFactory::LoadFromFile(*FManager, "D/assets.json");
  TovAsset* asset = nullptr;
  ASSERT_TRUE(FManager->Find("F", asset));
  EXPECT_EQ(dynamic_cast<TovAssetFont&>(*asset).Uri(), "D/folder/file.ttf");
}

}  // namespace
}  // namespace ovr
