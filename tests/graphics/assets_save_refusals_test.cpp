// What a saved configuration cannot give back is refused when it is saved:
// values the reader refuses or changes, and values JSON cannot hold.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "assets/assets_factory.h"
#include "graphics/assets_bitmap_set.h"
#include "graphics/assets_svg.h"
#include "tests/graphics/graphics_assets_fixture.h"
#include "tests/support/raised.h"

namespace ovr {
namespace {

using TEntry = TovAssetBitmapSet::TovBitmapInfo;

class AssetSaveRefusalsTest : public test::GraphicsAssetsTest {
 protected:
  // Writes the whole configuration with default options; a refused value surfaces as the raised
  // exception.
  std::string Saved() { return TovAssetsFactory::ConfigText(*FManager, {}, {}); }
};

TEST_F(AssetSaveRefusalsTest, NegativeCapInsetsAreRefusedWithTheReadersMessage) {
  struct TCase {
    TRect Insets;
    const char* Message;
  };
  const TCase cases[] = {
      {{-5, 0, 7, 0}, "Value 'left' is out of range: -5"},
      {{0, -1, 0, 0}, "Value 'top' is out of range: -1"},
      {{1, 2, 3, -2147483647 - 1}, "Value 'bottom' is out of range: -2147483648"},
  };
  for (const TCase& test : cases) {
    // Clears the manager so that each case holds a single set "Set".
    FManager->Clear();
    auto* set = static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>("Set")));
    Owned<TEntry> entry = Make<TEntry>(std::string("a.png"), 1.0f);
    entry->SetCapInsets(test.Insets);
    set->Add(std::move(entry));
    EXPECT_EQ(test::RaisedMessage<EConvertError>([&] { Saved(); }), test.Message);
  }
  // What the reader takes goes out and comes back the same.
  FManager->Clear();
  // The round trip: load, save, clear, load that text again and save again, which gives the same
  // text with no errors.
  Files().Files["/D/assets.json"] =
      R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"Set","images":[)"
      R"({"uri":"a.png","cap-insets":{"left":5,"right":7}}]}]})"
      "\n";
  TovAssetsFactory::LoadFromFile(*FManager, "/D/assets.json");
  const std::string text = Saved();
  FManager->Clear();
  Files().Files["/D/assets.json"] = text;
  TovAssetsFactory::LoadFromFile(*FManager, "/D/assets.json");
  EXPECT_EQ(Saved(), text);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(AssetSaveRefusalsTest, AValueJsonCannotHoldNamesItsAsset) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // A NaN width or an infinite height cannot go into JSON. The error names the asset's id
  // "Icon-ios-phone" rather than "Fine".
  for (const TSizeF size : {TSizeF{nan, 48}, TSizeF{48, infinity}}) {
    FManager->Clear();
    FManager->Add(Make<TovAssetSVG>("Fine"));
    auto* svg = static_cast<TovAssetSVG*>(
        FManager->Add(Make<TovAssetSVG>("Icon", TovPlatform::iOS, TovDeviceClass::Phone)));
    svg->SetLogicalSize(size);
    const std::string message = test::RaisedMessage<EJSONException>([&] { Saved(); });
    // Only the message's start is compared: rfind from position 0 succeeds only when the text
    // begins with it.
    EXPECT_EQ(message.rfind("Cannot save asset: id=\"Icon-ios-phone\", message=\"JSON text cannot "
                            "be written: ",
                            0),
              0u)
        << message;
  }
}

}  // namespace
}  // namespace ovr
