// The hostile JSON shapes that only the graphics layer reads: many images of
// one bitmap set in an assets configuration, at about 1 MB and 10 MB. Each
// image is work of its own; the watchdog stops a read whose time grows
// faster than the images, as it did when each image walked the set.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "assets/assets_factory.h"
#include "graphics/assets_bitmap_set.h"
#include "tests/graphics/graphics_assets_fixture.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

using JsonReadersPlacedTest = test::GraphicsAssetsTest;

// A sanitizer's build takes each image many times longer: it reads a tenth
// of the sizes, still ten times apart.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kUnit = size_t{100} << 10;
#else
constexpr size_t kUnit = size_t{1} << 20;
#endif

// A bitmap set of images of scales 1, 2, 3... up to the size; the last one
// repeats the first scale when asked.
std::string ManyImages(size_t size, bool duplicateLast, size_t& images) {
  std::string text = R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"many","images":[)";
  images = 0;
  while (text.size() < size) text += R"({"scale":)" + std::to_string(++images) + "},";
  if (duplicateLast) text += R"({"scale":1},)";
  text.back() = ']';
  return text + "}]}";
}

TEST_F(JsonReadersPlacedTest, ManyImagesOfOneBitmapSetReadInProportion) {
  for (const size_t size : {kUnit, 10 * kUnit})
    for (const bool duplicateLast : {false, true}) {
      SCOPED_TRACE(std::to_string(size >> 10) + " KB" + (duplicateLast ? ", duplicate" : ""));
      const test::TWatchdog watchdog("many images of one bitmap set", std::chrono::seconds(300));
      size_t images = 0;
      Files().Files["many.json"] = ManyImages(size, duplicateLast, images);
      Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
      TovAssetsFactory::LoadFromFile(*manager, "many.json");
      TovAsset* asset = nullptr;
      if (duplicateLast) {
        // A duplicate fails the item, after every image before it was added.
        EXPECT_FALSE(manager->Find("many", asset));
        continue;
      }
      ASSERT_TRUE(manager->Find("many", asset));
      const auto& set = dynamic_cast<const TovAssetBitmapSet&>(*asset);
      EXPECT_EQ(set.Entries().size(), images);
      EXPECT_NE(set.FindBitmapInfo(static_cast<float>(images)), nullptr);
    }
}

}  // namespace
}  // namespace ovr
