// The "bitmap-set" item of the assets configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets_factory.h"
#include "graphics/assets_bitmap_set.h"
#include "tests/graphics/graphics_assets_fixture.h"
#include "tests/support/raised.h"

namespace ovr {
namespace {

using TEntry = TovAssetBitmapSet::TovBitmapInfo;
using Texts = std::vector<std::string>;
using namespace std::string_literals;

// Prefix of the message that both reading and writing raise for a uri that would leave the
// configuration's folder; each test appends the quoted uri to it.
constexpr const char* kOutside =
    "Cannot define target file name. Uri must be a relative path inside its folder: uri=";

class BitmapSetJsonTest : public test::GraphicsAssetsTest {
 protected:
  // Wraps the items in a version "1.0" configuration, stores it in the fake file store under
  // fileName and loads it into the manager. A failing item shows up in Errors() and is not raised
  // to the test, which WrongValuesFailTheirItem relies on.
  void Load(const std::string& items, const std::string& fileName = "/D/assets.json") {
    Files().Files[fileName] = R"({"version":"1.0","assets":[)" + items + "]}";
    TovAssetsFactory::LoadFromFile(*FManager, fileName);
  }
  // Writes the manager's whole configuration as text. The default options keep entries and sets
  // that hold nothing, as EmptyEntriesAndSetsAreLeftOutOnRequest shows.
  std::string Saved(const TovWritingOptions& options = {}) {
    return TovAssetsFactory::ConfigText(*FManager, {}, options);
  }
  TovAssetBitmapSet& Set(const std::string& name) {
    TovAsset* asset = nullptr;
    EXPECT_TRUE(FManager->Find(name, asset)) << name;
    // The cast to a reference raises std::bad_cast when the named asset is of another type.
    return dynamic_cast<TovAssetBitmapSet&>(*asset);
  }
};

TEST_F(BitmapSetJsonTest, ReadsImagesAndWritesThemBack) {
  // Uris are resolved against the configuration's folder "/D" on reading, giving "/D/a.png" and
  // "/D/icons\\b.png". Saved still writes them back exactly as the file gave them. The second
  // image's tint-color 4294901760 equals 0xFFFF0000.
  const std::string item =
      R"({"type":"bitmap-set","name":"logo","images":[{"uri":"a.png"},)"
      R"({"scale":2.0,"uri":"icons\\b.png","tint-color":4294901760,"cap-insets":{"left":4}}]})";
  Load(item);
  EXPECT_EQ(Errors(), Texts{});
  TovAssetBitmapSet& set = Set("logo");
  ASSERT_EQ(set.Entries().size(), 2u);
  // Entries are looked up by scale: the first image gives no scale and gets 1, and the second
  // gives 2.
  const TEntry& first = set.GetBitmapInfo(1);
  EXPECT_EQ(first.Uri(), "/D/a.png");
  EXPECT_EQ(first.TintColor(), 0u);
  // Tint and insets that are not given read as zero, and a lone "left" of 4 gives TRect{4, 0, 0,
  // 0}.
  EXPECT_EQ(first.CapInsets(), TRect{});
  const TEntry& second = set.GetBitmapInfo(2);
  EXPECT_EQ(second.Uri(), "/D/icons\\b.png");
  EXPECT_EQ(second.TintColor(), 0xFFFF0000u);
  EXPECT_EQ(second.CapInsets(), (TRect{4, 0, 0, 0}));
  // The texts as the file gave them, scale 1 left out.
  EXPECT_EQ(Saved(), R"({"version":"1.0","assets":[)" + item + "]}\n");
}

TEST_F(BitmapSetJsonTest, ItemsWithoutImagesHaveNoEntries) {
  // Three ways of giving no images: no "images" key at all, an object instead of an array, and an
  // empty array. All three load without errors and are written back without "images".
  Load(R"({"type":"bitmap-set","name":"a"},{"type":"bitmap-set","name":"b","images":{}},)"
       R"({"type":"bitmap-set","name":"c","images":[]})");
  EXPECT_EQ(Errors(), Texts{});
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(Set(name).Entries().empty()) << name;
  EXPECT_EQ(Saved(), R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"a"},)"
                     R"({"type":"bitmap-set","name":"b"},{"type":"bitmap-set","name":"c"}]})"
                     "\n");
}

TEST_F(BitmapSetJsonTest, EmptyEntriesAndSetsAreLeftOutOnRequest) {
  TovAssetBitmapSet* set =
      static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("set")));
  // Both entries have empty uris and carry only cap insets.
  set->Add(Make<TEntry>(std::string(), 1))->SetCapInsets({5, 5, 5, 5});
  set->Add(Make<TEntry>(std::string(), 2))->SetCapInsets({1, 2, 3, 4});
  TovAssetBitmapSet* empty =
      static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("empty")));
  empty->Add(Make<TEntry>(std::string(), 1));
  // With the first argument set to true, the set "empty" and the scale-1 entry of "set" are left
  // out. The default options write both, and the lone entry is written as "{}".
  EXPECT_EQ(Saved(TovWritingOptions::Create(true, TovPlatform::Universal)),
            R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"set","images":[)"
            R"({"scale":2.0,"cap-insets":{"left":1,"top":2,"right":3,"bottom":4}}]}]})"
            "\n");
  EXPECT_EQ(Saved(), R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"set","images":[)"
                     R"({"cap-insets":{"left":5,"top":5,"right":5,"bottom":5}},)"
                     R"({"scale":2.0,"cap-insets":{"left":1,"top":2,"right":3,"bottom":4}}]},)"
                     R"({"type":"bitmap-set","name":"empty","images":[{}]}]})"
                     "\n");
}

// A dumped image's file lies outside the configuration's folder, where a
// configuration may not lead: the set is not written, with the message the
// reader would give, rather than written and lost on the next load.
TEST_F(BitmapSetJsonTest, ADumpedImageIsNotWrittenAsAPathReadingRefuses) {
  TovAssetBitmapSet* set =
      static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("logo")));
  Owned<TovBitmap> bitmap = Make<TovBitmap>();
  bitmap->SetSize({2, 2});
  // The bitmap exists only in memory, at scale 3. ReleaseFromMemory dumps it under Cache(), naming
  // the file from the set's name and the scale times ten ("@30x").
  set->AddBitmap(std::move(bitmap), 3);
  set->ReleaseFromMemory();
  const std::string dumped = Cache() + "/logo/universal-universal@30x.png";
  ASSERT_EQ(set->GetBitmapInfo(3).Uri(), dumped);
  // The dumped uri is absolute, so writing refuses it with the reader's message.
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { Saved(); }),
            std::string(kOutside) + "\"" + dumped + "\"");
}

// The writer takes back only what the reader reads: a uri set in code that
// would leave the configuration's folder is refused with the reader's message.
TEST_F(BitmapSetJsonTest, UrisThatWouldLeaveTheFolderAreNotWritten) {
  TovAssetBitmapSet* set =
      static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("logo")));
  TEntry* entry = set->Add(Make<TEntry>(std::string("icons/a.png"), 1));
  // A relative uri inside the folder is written back unchanged.
  EXPECT_EQ(Saved(), R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"logo",)"
                     R"("images":[{"uri":"icons/a.png"}]}]})"
                     "\n");
  // The uri climbs with "/", is absolute, and climbs with backslashes. Each is refused in turn
  // with that uri quoted.
  for (const char* uri : {"../../../etc/hostname", "/etc/hostname", "a\\..\\..\\b.png"}) {
    entry->SetUri(uri);
    EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { Saved(); }),
              std::string(kOutside) + "\"" + uri + "\"");
  }
}

TEST_F(BitmapSetJsonTest, WrongValuesFailTheirItem) {
  struct Case {
    std::string Images;
    std::string Message;
  };
  // Each case loads a set "s" whose "images" value is the case's text. In the 1e-50 case the value
  // reads as the float 0 and is refused as not above 0, while 1e39 lies beyond the float range.
  // The duplicate case works because an image without a scale takes 1.
  const Case cases[] = {
      {R"([{"scale":0}])", R"(A bitmap scale must be a finite number above 0: scale="0")"},
      {R"([{"scale":-2}])", R"(A bitmap scale must be a finite number above 0: scale="-2")"},
      {R"([{"scale":1e-50}])", R"(A bitmap scale must be a finite number above 0: scale="0")"},
      {R"([{"scale":1e39}])", "Value 'scale' is out of range: 1e+39"},
      {R"([{"scale":"2"}])", "Value 'scale' is not a number"},
      {R"([{"tint-color":-1}])", "Value 'tint-color' is out of range: -1"},
      {R"([{"tint-color":4294967296}])", "Value 'tint-color' is out of range: 4294967296"},
      {R"([{"tint-color":1.5}])", "'1.5' is not a valid integer value"},
      {R"([{"cap-insets":{"left":-1}}])", "Value 'left' is out of range: -1"},
      {R"([{"cap-insets":{"bottom":2147483648}}])", "Value 'bottom' is out of range: 2147483648"},
      {R"([{"cap-insets":[4]}])", "Value 'cap-insets' is not a object"},
      {R"([{"uri":7}])", "Value 'uri' is not a string"},
      {R"([3])", "Invalid class typecast"},
      {R"([{"uri":"a.png"},{"scale":1.0}])", "Duplicates not allowed"},
      // Uris that would leave the configuration's folder.
      {R"([{"uri":"../../../etc/hostname"}])", kOutside + R"("../../../etc/hostname")"s},
      {R"([{"uri":"/etc/hostname"}])", kOutside + R"("/etc/hostname")"s},
      {R"([{"uri":"\\b.png"}])", kOutside + R"("\b.png")"s},
      {R"([{"uri":"a/./b.png"}])", kOutside + R"("a/./b.png")"s},
  };
  for (const Case& c : cases) {
    // Clearing the log lines makes Errors() show only this case's message.
    FLog->Lines.clear();
    Load(R"({"type":"bitmap-set","name":"s","images":)" + c.Images + "}");
    EXPECT_EQ(Errors(), Texts{"Cannot load asset: message=\"" + c.Message + "\""}) << c.Images;
    EXPECT_FALSE(FManager->Contains("s")) << c.Images;
  }
}

}  // namespace
}  // namespace ovr
