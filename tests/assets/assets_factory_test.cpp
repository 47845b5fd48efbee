/*
 * Tests reading and writing the assets configuration through TovAssetsFactory against a manager
 * the fixture owns. Load places a text in the fixture's file table under a name and loads it,
 * Saved writes the manager back as text, and Errors is compared with the lines the loader logged
 * for what it skipped. The golden text is the writer's exact output for one asset of each
 * registered kind, so round trips compare whole strings. Further tests cover broken JSON, bad
 * items and uris, the log cap, failing saves, handlers that free the manager mid-load, and the
 * heap cost of filing items.
 */
#include "assets/assets_factory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/assets_color.h"
#include "assets/assets_custom_file.h"
#include "assets/assets_font.h"
#include "assets/assets_lottie_animation.h"
#include "foundation/json_input.h"
#include "foundation/line_bound.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/raised.h"

namespace ovr {
namespace {

using Names = std::vector<std::string>;

// Ids read name-platform-device class, in the order GetAllAssets gives them; the tests expect that
// order to match the order of the file.
std::vector<std::string> Ids(const TovAssetsManager& manager) {
  std::vector<std::string> ids;
  for (const TovAsset* asset : manager.GetAllAssets()) ids.push_back(asset->UniqueId());
  return ids;
}

// Builds the expected error of one skipped item from its inner message, so tables can list just
// the inner texts.
std::string Item(const std::string& message) {
  return "Cannot load asset: message=\"" + message + "\"";
}

// One file with every kind of this layer, as the writer writes it.
const std::string kGolden =
    R"({"version":"1.0","assets":[)"
    R"({"type":"color","name":"Theme\\Background","color":4286611584},)"
    R"({"type":"color","name":"Theme\\Accent","platform":"android","device-class":"phone","color":4294901760},)"
    R"({"type":"font","name":"Fonts\\Body","uri":"fonts\\Body.ttf"},)"
    R"({"type":"file","name":"Data\\Terms","uri":"docs/terms.html","location":1,"extraction-rule":0},)"
    R"({"type":"lottie-json","name":"Anim\\Loader","platform":"ios","device-class":"watch","uri":"anim/loader.json"},)"
    R"({"type":"color","name":"\u0422\u0435\u043C\u0430\\\u0424\u043E\u043D","color":0}]})"
    "\n";

class AssetsFactoryTest : public test::AssetsTest {
 protected:
  // The default name puts the configuration in conf/, so uris read from it are expected under
  // conf/ in memory.
  void Load(const std::string& text, const std::string& fileName = "conf/assets.json") {
    Files().Files[fileName] = text;
    TovAssetsFactory::LoadFromFile(*FManager, fileName);
  }
  // With no filter every asset is written, which is why whole files compare equal to the golden
  // text.
  std::string Saved(const TovWritingOptions& options = {}) {
    return TovAssetsFactory::ConfigText(*FManager, {}, options);
  }

  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
};

// The four kinds are registered by the units. A second registration for color is refused with an
// exception, and shutting the units down removes the registration.
TEST_F(AssetsFactoryTest, TheUnitsRegisterTheKindsOnce) {
  for (const char* type : {"color", "font", "file", "lottie-json"})
    EXPECT_TRUE(TovAssetsFactory::HasReaderAndWriter(type)) << type;
  EXPECT_EQ(TovAssetsFactory::GetReaderWriter("svg"), nullptr);
  try {
    TovAssetsFactory::RegisterReaderAndWriter("color",
                                              std::make_shared<TovAssetColorReaderAndWriter>());
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Невозможно зарегистрировать читателя и писателя для типа ресурса \"color\". У "
              "менеджера уже существует читатель и писатель.");
  }
  FUnits.Shutdown();
  EXPECT_FALSE(TovAssetsFactory::HasReaderAndWriter("color"));
}

// All six assets load without error and in file order, and write back byte for byte. Colours are
// plain integers: 4286611584 is 0xFF808080, as checked below. In memory a uri is placed under
// conf/ with slashes, yet the text saved is the uri as read, backslash included. The escaped name
// reads back as the id list shows and is saved in the same escaped form.
TEST_F(AssetsFactoryTest, GoldenFileReadsAndWritesBackTheSameText) {
  Load(kGolden);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Ids(*FManager),
            (Names{"Theme\\Background-universal-universal", "Theme\\Accent-android-phone",
                   "Fonts\\Body-universal-universal", "Data\\Terms-universal-universal",
                   "Anim\\Loader-ios-watch", "Тема\\Фон-universal-universal"}));
  EXPECT_EQ(Saved(), kGolden);

  // What the readers made of the file, in the configuration's folder.
  TovAsset* asset = nullptr;
  ASSERT_TRUE(FManager->Find("Theme\\Background", asset));
  EXPECT_EQ(dynamic_cast<TovAssetColor&>(*asset).Color(), 0xFF808080u);
  ASSERT_TRUE(FManager->Find("Fonts\\Body", asset));
  EXPECT_EQ(dynamic_cast<TovAssetFont&>(*asset).Uri(), "conf/fonts/Body.ttf");
  ASSERT_TRUE(FManager->Find("Data\\Terms", asset));
  auto& file = dynamic_cast<TovAssetFile&>(*asset);
  EXPECT_EQ(file.Uri(), "conf/docs/terms.html");
  EXPECT_EQ(file.FileLocation(), TovFileLocation::PublicPath);
  EXPECT_EQ(file.ExtractionRule(), TovExtractionRule::Overwrite);
  ASSERT_TRUE(FManager->Find("Anim\\Loader", TovPlatform::iOS, TovDeviceClass::Watch, asset));
  EXPECT_EQ(dynamic_cast<TovAssetLottieAnimation&>(*asset).Uri(), "conf/anim/loader.json");

  // Load, save, load again from elsewhere: the same assets, the same text.
  Load(Saved(), "/elsewhere/assets.json");
  EXPECT_EQ(Saved(), kGolden);
}

// Key order, letter case of platform and device names, an explicit universal, a missing colour
// (saved as 0), an older version and unknown keys all normalise to the golden text.
TEST_F(AssetsFactoryTest, AnyLayoutOfTheSameAssetsSavesTheSameText) {
  Load(R"({ "assets": [
      {"name": "Theme\\Background", "type": "color", "color": 4286611584},
      {"type": "color", "name": "Theme\\Accent", "platform": "Android", "device-class": "PHONE",
       "color": 4294901760},
      {"type": "font", "name": "Fonts\\Body", "uri": "fonts\\Body.ttf", "platform": "universal"},
      {"type": "file", "name": "Data\\Terms", "uri": "docs/terms.html", "location": 1,
       "extraction-rule": 0},
      {"type": "lottie-json", "name": "Anim\\Loader", "platform": "iOS", "device-class": "watch",
       "uri": "anim/loader.json"},
      {"type": "color", "name": "Тема\\Фон"}
    ], "version": "0.9", "comment": "ignored"})");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Saved(), kGolden);
}

// A filter keeps only the Android colour. A filter that refuses everything still writes the
// wrapper with an empty list. Android writing options put font uris under fonts/, so the golden
// font uri is saved with that prefix.
TEST_F(AssetsFactoryTest, SavingFiltersByPlatformAndTargetsMobileFontFolders) {
  Load(kGolden);
  EXPECT_EQ(
      TovAssetsFactory::ConfigText(
          *FManager,
          [](const TovAsset* asset) { return asset->Platform() == TovPlatform::Android; }, {}),
      R"({"version":"1.0","assets":[{"type":"color","name":"Theme\\Accent","platform":)"
      R"("android","device-class":"phone","color":4294901760}]})"
      "\n");
  EXPECT_EQ(TovAssetsFactory::ConfigText(*FManager, [](const TovAsset*) { return false; }, {}),
            "{\"version\":\"1.0\",\"assets\":[]}\n");
  const std::string android = Saved(TovWritingOptions::Create(false, TovPlatform::Android));
  EXPECT_NE(android.find(R"("uri":"fonts/fonts\\Body.ttf")"), std::string::npos) << android;

  // Saving creates the missing folders out/deeper. A platform list of iOS keeps only the iOS
  // animation, and the call below without a list overwrites the file with the golden text.
  const std::string path = FHome / "out/deeper/assets.json";
  TovAssetsFactory::SaveConfigToFile(*FManager, path, TovPlatforms{TovPlatform::iOS}, {});
  EXPECT_EQ(test::ReadWholeFile(path),
            R"({"version":"1.0","assets":[{"type":"lottie-json","name":"Anim\\Loader",)"
            R"("platform":"ios","device-class":"watch","uri":"anim/loader.json"}]})"
            "\n");
  TovAssetsFactory::SaveConfigToFile(*FManager, path, {});
  EXPECT_EQ(test::ReadWholeFile(path), kGolden);
}

// Without the file reader service, both loading and adding throw, and the assets loaded earlier
// stay as they were.
TEST_F(AssetsFactoryTest, LoadingWithoutTheServiceRaisesAndKeepsTheAssets) {
  Load(kGolden);
  WithoutFileReader();
  try {
    TovAssetsFactory::LoadFromFile(*FManager, "conf/assets.json");
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Не могу загрузить ресурс из файла. Не реализован сервис [IOVRFileReaderService].");
  }
  EXPECT_THROW(TovAssetsFactory::AddFromFile(*FManager, "conf/assets.json"), EovAssetException);
  EXPECT_EQ(Saved(), kGolden);
}

// A missing file logs two lines, the read failure and then a parse failure of the empty result,
// and the assets stay. Worked columns: "{\"assets\": [" is 12 characters and fails at column 13,
// just past the end; "{} {}" fails at column 4, the second brace. A top-level array or string is
// refused without a position.
TEST_F(AssetsFactoryTest, AFileThatCannotBeReadOrParsedKeepsTheAssets) {
  Load(kGolden);
  TovAssetsFactory::LoadFromFile(*FManager, "missing.json");
  EXPECT_EQ(Errors(), (Names{"[Assets]: Cannot read assets config file: fileName=missing.json. "
                             "error=Cannot open file \"missing.json\". No such file",
                             "[Assets]: Не удалось прочитать файл конфигурации: E=\"Configuration "
                             "file contains invalid json data (line 1, column 1)\""}));
  // A text that is no JSON says where it fails.
  const struct {
    const char* Text;
    const char* Message;
  } broken[] = {
      {"{\"assets\": [", "Configuration file contains invalid json data (line 1, column 13)"},
      {"not json", "Configuration file contains invalid json data (line 1, column 1)"},
      {"", "Configuration file contains invalid json data (line 1, column 1)"},
      {"{} {}", "Configuration file contains invalid json data (line 1, column 4)"},
      {"{\n \"a\": 1,\n \"b\": tru\n}",
       "Configuration file contains invalid json data (line 3, column 7)"},
      {"[]", "Configuration file contains invalid json data"},
      {"\"text\"", "Configuration file contains invalid json data"},
  };
  for (const auto& c : broken) {
    FLog->Lines.clear();
    Load(c.Text, "broken.json");
    EXPECT_EQ(Errors(),
              (Names{std::string("[Assets]: Не удалось прочитать файл конфигурации: E=\"") +
                     c.Message + "\""}))
        << c.Text;
  }
  EXPECT_EQ(Saved(), kGolden);
  // A configuration that parses replaces the assets, also by none.
  Load("{\"assets\": 5}");
  EXPECT_TRUE(FManager->GetAllAssets().empty());
}

// 1e400 and -2E+999 are beyond the range of a double. Only the items whose reader reads that key
// fail. A comment key and a nested extra value are not read, so Commented and Deep load, Deep with
// no colour given.
TEST_F(AssetsFactoryTest, ANumberBeyondTheDoubleRangeFailsOnlyTheItemThatReadsIt) {
  Load(R"({"comment": 1e400, "assets": [
      {"type": "color", "name": "Commented", "color": 4294901760, "comment": 1e400},
      {"type": "color", "name": "Huge", "color": 1e400},
      {"type": "color", "name": "Tiny", "color": -2E+999},
      {"type": "color", "name": "Deep", "extra": {"list": [1, -1e9999]}},
      {"type": "file", "name": "Data", "uri": "a.bin", "location": 1e400}
    ]})");
  EXPECT_EQ(Ids(*FManager), (Names{"Commented-universal-universal", "Deep-universal-universal"}));
  EXPECT_EQ(Errors(), (Names{Item("Value 'color' is out of range: 1e400"),
                             Item("Value 'color' is out of range: -2E+999"),
                             Item("Value 'location' is out of range: 1e400")}));
}

// Each bad item logs one error, in file order, and loading goes on. Only Good loads, and its
// repeat is refused as a duplicate id. The non-object item gives the typecast error, and 1.5 and
// 2^64-1 are refused as colour integers.
TEST_F(AssetsFactoryTest, BadItemsAreLoggedAndSkipped) {
  Load(R"({"assets": [
      {"type": "svg", "name": "NoReader"},
      {"type": "color", "name": "Good", "color": 4294901760},
      {"type": "color"},
      {"type": "color", "name": "Good"},
      {"type": "color", "name": "Bad", "platform": "windows"},
      {"type": "color", "name": "Bad", "device-class": "tv"},
      "not an object",
      {"name": "NoType"},
      {"type": 1, "name": "x"},
      {"type": "color", "name": 5},
      {"type": "color", "name": "x", "platform": 1},
      {"type": "color", "name": "Fraction", "color": 1.5},
      {"type": "color", "name": "Huge", "color": 18446744073709551615},
      {"type": "font", "name": "x", "uri": 5}
    ]})");
  EXPECT_EQ(Ids(*FManager), (Names{"Good-universal-universal"}));
  EXPECT_EQ(
      Errors(),
      (Names{Item("Не могу прочитать информацию о ресурсах из конфигурационного файла. Не могу "
                  "найти десериализатор для ресурса с типом [svg]."),
             Item("Value 'name' not found"),
             Item("Невозможно добавить новый ресурс. Ресурс с таким идентификатор уже "
                  "добавлен: id=\"Good-universal-universal\""),
             Item("Не известное название платформы: name=[windows]"),
             Item("Не известное название класса устройства: name=[tv]"),
             Item("Invalid class typecast"), Item("Value 'type' not found"),
             Item("Value 'type' is not a string"), Item("Value 'name' is not a string"),
             Item("Value 'platform' is not a string"), Item("'1.5' is not a valid integer value"),
             Item("'18446744073709551615' is not a valid integer value"),
             Item("Value 'uri' is not a string")}));
}

// kLinesWrittenPerRun item errors are logged, then one line saying no more are; the expected text
// gives 10000 as that count. Two loads show the count restarts with each load, and the good item
// after all the bad ones still loads.
TEST_F(AssetsFactoryTest, ManyBadItemsLogTheFirstLinesThenOneThatSaysNoMoreAre) {
  // Every load has its own count, and the items after the last line still load.
  std::string text = R"({"assets": [)";
  // Each {} has no type, so every one of them fails with the same message.
  for (size_t i = 0; i < kLinesWrittenPerRun + 500; ++i) text += "{},";
  text += R"({"type": "color", "name": "Good", "color": 1}]})";
  for (int load = 0; load < 2; ++load) {
    FLog->Lines.clear();
    Load(text);
    const Names errors = Errors();
    ASSERT_EQ(errors.size(), kLinesWrittenPerRun + 1) << load;
    EXPECT_EQ(errors.front(), Item("Value 'type' not found"));
    EXPECT_EQ(errors[kLinesWrittenPerRun - 1], Item("Value 'type' not found"));
    EXPECT_EQ(errors.back(),
              "[Assets]: Further items that cannot be loaded are not logged: the "
              "first 10000 are");
    EXPECT_EQ(Ids(*FManager), (Names{"Good-universal-universal"}));
  }
}

// The accepted Ok item and the refused 2, 3 and -1 show the ranges: location takes 0 or 1, and
// extraction-rule takes 0 to 2. A quoted number and a fraction each fail their own type check.
TEST_F(AssetsFactoryTest, NumbersOfEnumerationsOutsideTheirRangeFailTheItem) {
  Load(R"({"assets": [
      {"type": "file", "name": "Location", "uri": "a", "location": 2},
      {"type": "file", "name": "Rule", "uri": "a", "extraction-rule": 3},
      {"type": "file", "name": "Negative", "uri": "a", "extraction-rule": -1},
      {"type": "file", "name": "Text", "uri": "a", "location": "1"},
      {"type": "file", "name": "Fraction", "uri": "a", "location": 0.5},
      {"type": "file", "name": "Ok", "uri": "a", "location": 1, "extraction-rule": 2}
    ]})");
  EXPECT_EQ(Ids(*FManager), (Names{"Ok-universal-universal"}));
  EXPECT_EQ(Errors(),
            (Names{Item("Unknown TovFileLocation value: key=\"location\", value=2"),
                   Item("Unknown TovExtractionRule value: key=\"extraction-rule\", value=3"),
                   Item("Unknown TovExtractionRule value: key=\"extraction-rule\", value=-1"),
                   Item("Value 'location' is not a number"),
                   Item("'0.5' is not a valid integer value")}));
}

// A uri that climbs, starts at a root with either separator, or hides ".." after a NUL fails its
// item; five errors are logged, and the first two are checked. Empty loads because an empty uri
// counts as no uri. The load starts no extraction, and asking the empty file for its name throws
// instead of extracting.
TEST_F(AssetsFactoryTest, UrisThatLeaveTheirFolderFailTheItem) {
  Load(R"({"assets": [
      {"type": "file", "name": "Up", "uri": "../../.ssh/id_rsa"},
      {"type": "file", "name": "Absolute", "uri": "/etc/passwd"},
      {"type": "lottie-json", "name": "Back", "uri": "a\\..\\..\\b.json"},
      {"type": "font", "name": "Root", "uri": "\\fonts\\x.ttf"},
      {"type": "file", "name": "Nul", "uri": "a\u0000/../../b"},
      {"type": "file", "name": "Empty", "uri": ""}
    ]})");
  EXPECT_EQ(Ids(*FManager), (Names{"Empty-universal-universal"}));
  const std::string prefix =
      "Cannot define target file name. Uri must be a relative path inside its folder: uri=";
  ASSERT_EQ(Errors().size(), 5u);
  EXPECT_EQ(Errors()[0], Item(prefix + "\"../../.ssh/id_rsa\""));
  EXPECT_EQ(Errors()[1], Item(prefix + "\"/etc/passwd\""));
  EXPECT_TRUE(Files().Extractions.empty());
  // An empty uri is no uri: the asset is empty and extracts nothing.
  TovAsset* empty = nullptr;
  ASSERT_TRUE(FManager->Find("Empty", empty));
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_THROW(dynamic_cast<TovAssetFile&>(*empty).FileName(), EovAssetException);
  EXPECT_TRUE(Files().Extractions.empty());
}

// A nameless asset would be what every link without a name resolves: a
// brush's own default colour would give way to the file's.
TEST_F(AssetsFactoryTest, AnEmptyOrBlankNameFailsTheItem) {
  // Made before the load, so the checks below show the load left nothing for a nameless link to
  // resolve.
  Owned<TovAssetColorLink> link = Make<TovAssetColorLink>(FManager.get(), nullptr);
  link->SetDefaultColor(0xFF00FF00);
  Load(R"({"assets": [
      {"type": "color", "name": "", "color": 4294901760},
      {"type": "color", "name": " \t", "color": 4294901760},
      {"type": "file", "name": "", "uri": "a.bin"},
      {"type": "color", "name": "Named", "color": 4294901760}
    ]})");
  EXPECT_EQ(Ids(*FManager), (Names{"Named-universal-universal"}));
  const std::string empty = Item("Имя ассета не может быть пустым.");
  EXPECT_EQ(Errors(), (Names{empty, empty, empty}));
  EXPECT_EQ(link->Asset(), nullptr);
  EXPECT_EQ(link->Color(), 0xFF00FF00u);
}

// What the reader would refuse is not written either: a uri set in code is
// saved only when it comes back from the file as it went in.
TEST_F(AssetsFactoryTest, AUriSetInCodeIsSavedOnlyAsTheReaderTakesItBack) {
  // For each kind with a uri, a uri the reader would refuse makes the save throw before the file
  // exists. A plain relative uri saves, loads back without error and saves to the same text.
  struct TKind {
    const char* Type;
    std::function<Owned<TovAsset>(const std::string& uri)> Make;
  };
  const TKind kinds[] = {
      {"file",
       [](const std::string& uri) {
         Owned<TovAssetFile> file = Make<TovAssetFile>("K");
         file->SetUri(uri);
         return Owned<TovAsset>(std::move(file));
       }},
      {"font",
       [](const std::string& uri) {
         Owned<TovAssetFont> font = Make<TovAssetFont>("K");
         font->SetUri(uri);
         return Owned<TovAsset>(std::move(font));
       }},
      {"lottie-json",
       [](const std::string& uri) {
         Owned<TovAssetLottieAnimation> animation = Make<TovAssetLottieAnimation>("K");
         animation->SetUri(uri);
         return Owned<TovAsset>(std::move(animation));
       }},
  };
  const std::string path = FHome / "saved/assets.json";
  for (const TKind& kind : kinds) {
    // An absolute uri, a climbing one, a "." segment and a doubled slash: the same shapes
    // IsConfinedUriText refuses.
    for (const char* refused : {"/opt/app/data.bin", "../data.bin", "a/./b", "a//b"}) {
      FManager->Clear();
      FManager->Add(kind.Make(refused));
      try {
        TovAssetsFactory::SaveConfigToFile(*FManager, path, {});
        ADD_FAILURE() << kind.Type << " " << refused;
      } catch (const EovAssetException& error) {
        EXPECT_EQ(error.Message(),
                  "Cannot define target file name. Uri must be a relative path "
                  "inside its folder: uri=\"" +
                      std::string(refused) + "\"");
      }
      EXPECT_FALSE(std::filesystem::exists(path)) << kind.Type << " " << refused;
    }
    // A relative uri set in code goes out and comes back the same.
    FManager->Clear();
    FManager->Add(kind.Make("data/a.bin"));
    const std::string text = Saved();
    FManager->Clear();
    // Loaded from a name with no folder, so the uri comes back unprefixed and saves as it went in.
    Load(text, "assets.json");
    EXPECT_TRUE(Errors().empty()) << kind.Type;
    EXPECT_EQ(Ids(*FManager), (Names{"K-universal-universal"})) << kind.Type;
    EXPECT_EQ(Saved(), text) << kind.Type;
  }
}

// Adding keeps A with colour 1, refuses the file's second A as a duplicate and logs one error, and
// adds B.
TEST_F(AssetsFactoryTest, AddingKeepsWhatIsThereAndFreesRefusedAssets) {
  Load(R"({"assets": [{"type": "color", "name": "A", "color": 1}]})");
  Files().Files["more.json"] =
      R"({"assets": [{"type": "color", "name": "A", "color": 2}, {"type": "color", "name": "B"}]})";
  TovAssetsFactory::AddFromFile(*FManager, "more.json");
  EXPECT_EQ(Ids(*FManager), (Names{"A-universal-universal", "B-universal-universal"}));
  TovAsset* a = nullptr;
  ASSERT_TRUE(FManager->Find("A", a));
  EXPECT_EQ(dynamic_cast<TovAssetColor&>(*a).Color(), 1u);
  // The refused duplicate was freed (the leak checker of the sanitizer run says so).
  EXPECT_EQ(Errors().size(), 1u);
}

// The link's handler frees the manager as soon as it is told of an asset. The load must stop
// there, and the link must end holding nothing and bound to no manager.
TEST_F(AssetsFactoryTest, AHandlerThatFreesTheManagerEndsTheLoad) {
  TovAssetsManager* manager = Make<TovAssetsManager>().release();
  test::TLinkRecorder recorder;
  recorder.Action = [&](TovAsset* asset) {
    if (asset) Free(manager);
  };
  Owned<TovAssetLink> link = Make<TovAssetLink>(manager, recorder.Event());
  link->SetName("A");
  Files().Files["a.json"] =
      R"({"assets": [{"type": "color", "name": "A"}, {"type": "color", "name": "B"}]})";
  TovAssetsFactory::LoadFromFile(*manager, "a.json");
  // The empty start, the clearing, then A: A goes with the manager while the
  // link is still inside its change, which then reports that it holds nothing.
  EXPECT_EQ(recorder.Assets.size(), 4u);
  EXPECT_EQ(recorder.Assets.back(), nullptr);
  EXPECT_EQ(link->Asset(), nullptr);
  EXPECT_EQ(link->AssetsManager(), nullptr);
}

// The test kind has no registered writer, so the save throws and the folder new is never created.
TEST_F(AssetsFactoryTest, SavingWithoutAWriterRaisesAndWritesNothing) {
  const std::string path = FHome / "new/assets.json";
  FManager->Add(Make<test::TTestAsset>("T"));
  try {
    TovAssetsFactory::SaveConfigToFile(*FManager, path, {});
    FAIL();
  } catch (const EovAssetException& error) {
    EXPECT_EQ(error.Message(),
              "Не могу сохранить информацию о ресурсах в конфигурационный файл. Не могу найти "
              "сериализатор для ресурса с типом [test].");
  }
  EXPECT_FALSE(std::filesystem::exists(FHome / "new"));
}

// With the file size capped at 1024 bytes, two hundred colours cannot be written. The save throws
// EFCreateError, and the existing file still holds the golden text afterwards.
TEST_F(AssetsFactoryTest, AFailedSaveKeepsTheOldConfiguration) {
  const std::string path = FHome / "assets.json";
  test::WriteWholeFile(path, kGolden);
  for (int i = 0; i < 200; ++i) FManager->Add(Make<TovAssetColor>("Color" + std::to_string(i)));
  {
    test::TFileSizeLimit limit(1024);
    EXPECT_THROW(TovAssetsFactory::SaveConfigToFile(*FManager, path, {}), EFCreateError);
  }
  EXPECT_EQ(test::ReadWholeFile(path), kGolden);
}

// The byte 0xFF is not UTF-8. The writer throws, and the message names the asset with that byte
// shown as U+FFFD and gives its index, 3, the fourth byte of "bad\xFF".
TEST_F(AssetsFactoryTest, NamesThatAreNotUtf8CannotBeSavedAndTheErrorNamesTheAsset) {
  FManager->Add(Make<TovAssetColor>("Good"));
  FManager->Add(Make<TovAssetColor>("bad\xFF", TovPlatform::Android));
  EXPECT_EQ(test::RaisedMessage<EJSONException>([&] { Saved(); }),
            "Cannot save asset: id=\"bad\uFFFD-android-universal\", message=\"JSON text cannot be "
            "written: invalid UTF-8 byte at index 3\"");
}

// Reading refuses a name that is blank once trimmed; one set in code would
// be saved and then lost by the next load.
TEST_F(AssetsFactoryTest, BlankNamesAreRefusedWithTheReadersMessage) {
  const std::string path = FHome / "blank/assets.json";
  for (const char* blank : {"", "   ", "\t \n"}) {
    FManager->Clear();
    FManager->Add(Make<TovAssetColor>("Kept"));
    FManager->Add(Make<TovAssetColor>(blank));
    EXPECT_EQ(test::RaisedMessage<EovAssetException>(
                  [&] { TovAssetsFactory::SaveConfigToFile(*FManager, path, {}); }),
              "Имя ассета не может быть пустым.");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// A configuration is parsed into a tree once; each item then becomes an
// asset filed under its name. Filing must cost a few blocks per item at any
// size: one entry per name in one table, not a copy of the name per table
// and an id besides, nor tables that grow item by item.
TEST_F(AssetsFactoryTest, FilingAnItemCostsAFewBlocksAtAnySize) {
  // The figures come from counting heap allocations; where the heap is not counted, the test is
  // skipped.
  if (!test::HeapIsCounted()) GTEST_SKIP() << "the heap is not counted under a sanitizer";
  // Two sizes are run so that a cost that grows with the item count would show as a higher
  // per-item figure at 10,000.
  for (const size_t items : {1'000u, 10'000u}) {
    std::string text = R"({"version":"1.0","assets":[)";
    // Names carry seven-digit numbers, so every name has the same length at both sizes and the
    // per-item cost is comparable.
    for (size_t i = 0; i < items; ++i)
      text += (i ? R"(,{"type":"color","name":"Theme\\Colour)"
                 : R"({"type":"color","name":"Theme\\Colour)") +
              std::to_string(1'000'000 + i) + R"(","color":1})";
    text += "]}";
    Files().Files["many.json"] = text;
    // The parse alone is measured and subtracted from the load, leaving the cost of making and
    // filing the assets.
    const size_t parse = test::MeasureHeap([&] { (void)ParseOrderedJson(text); }).Allocations;
    size_t loaded = 0;
    const size_t load = test::MeasureHeap([&] {
                          Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
                          TovAssetsFactory::LoadFromFile(*manager, "many.json");
                          loaded = manager->GetAllAssets().size();
                        }).Allocations;
    ASSERT_EQ(loaded, items);
    // The asset with its name, and the entry of its name with the key: five
    // blocks today, ten when every table kept its own copy of the name.
    EXPECT_LE(double(load - parse) / double(items), 6.0) << items << " items";
  }
}

}  // namespace
}  // namespace ovr
