// Hostile shapes of outside JSON through every reader of it: the outside JSON
// reader itself, style files, assets configurations, component streams and
// JSON vector files, at about 1 MB and 10 MB. None may crash, each ends as
// expected, and each read's heap stays within eight times its text (for
// nesting, where every few bytes open a container, within what the JSON
// library's own tree of the same text takes). The heap is this program's
// operator new's count, which a sanitizer's build leaves out: there the
// shapes are only read; time is measured in bench/bench_json_readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "assets/assets_style.h"
#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/json_input.h"
#include "foundation/line_bound.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/json_hostile_shapes.h"
#include "tests/support/value_item.h"
#include "tests/support/watchdog.h"
#include "vectorimage/reader.h"
#include "vectorimage/vector_image.h"

namespace ovr {
namespace {

/// A plain component for the streams, with a collection.
class THostileNode : public TComponent {
  OVR_PERSISTENT(THostileNode)

 public:
  explicit THostileNode(TComponent* owner) noexcept : TComponent(owner) {}
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  TCollection* Items() const noexcept { return FItems.get(); }
  static const TPropInfo PublishedProperties[];

 private:
  std::string FCaption;
  Owned<TCollection> FItems = Make<TCollection>(test::TValueItem::StaticClassInfo);
};

constinit const TPropInfo THostileNode::PublishedProperties[] = {
    Published<&THostileNode::Caption, &THostileNode::SetCaption>("Caption"),
    Published<&THostileNode::Items>("Items"),
};
constinit const TClassInfo THostileNode::StaticClassInfo =
    DescribeClass<THostileNode, TComponent>("Hostile", THostileNode::PublishedProperties);

// One shape: a JSON value of about `size` bytes.
struct TShape {
  const char* Name;
  std::string (*Make)(size_t size);
  /// Every few bytes open a container: measured against the library's tree.
  bool Nesting;
  /// The library refuses it, and so does every reader.
  bool Refused;
};

using test::ObjectOf;
using test::Repeat;

// Keys that share their low eight bits under the unseeded std::hash of
// libstdc++, which once placed them.
std::string CollidingKey(size_t i) {
  static std::vector<std::string> keys;
  const std::hash<std::string_view> hash;
  for (size_t next = keys.size() == 0 ? 0 : std::stoul(keys.back().substr(1)) + 1; keys.size() <= i;
       ++next) {
    std::string key = "c" + std::to_string(next);
    if ((hash(key) & 0xFF) == 0) keys.push_back(std::move(key));
  }
  return keys[i];
}

const TShape kShapes[] = {
    {"NestedArrays", [](size_t size) { return Repeat("[", "", "]", size / 2); }, true, false},
    {"NestedObjects", [](size_t size) { return Repeat("{\"a\":", "0", "}", size / 6); }, true,
     false},
    {"NestedObjectsWithAKeyAfterTheChild",
     [](size_t size) { return Repeat("{\"a\":", "0", ",\"b\":0}", size / 12); }, true, false},
    {"DistinctKeys",
     [](size_t size) { return ObjectOf(size, [](size_t i) { return std::to_string(i); }); }, false,
     false},
    {"OneKeyRepeated",
     [](size_t size) { return ObjectOf(size, [](size_t) { return std::string("a"); }); }, false,
     false},
    {"CollidingKeys", [](size_t size) { return ObjectOf(size, CollidingKey); }, false, false},
    {"NumbersBeyondTheDoubleRange",
     [](size_t size) { return "[" + Repeat("", "", "1e400,", size / 6) + "0]"; }, false, true},
    {"LongStringOfEscapes",
     [](size_t size) { return "[\"" + Repeat("", "", "\\u00e9\\n", size / 8) + "\"]"; }, false,
     false},
};

// A reader of outside JSON, given the shape as a value where it reads or skips it.
struct TReaderCase {
  const char* Name;
  std::function<std::string(const std::string& value)> Wrap;
  /// Reads the text; true when it was read, false when it was refused.
  std::function<bool(const std::string& text)> Read;
  /// The text itself is in the reader's peak (the file service hands it
  /// over, or the reader keeps the text it is given), which is not the
  /// reader's to answer for.
  bool HoldsItsText = false;
};

class JsonReadersHostileTest : public test::AssetsTest,
                               public ::testing::WithParamInterface<TShape> {
 protected:
  JsonReadersHostileTest() { RegisterClass(THostileNode::StaticClassInfo); }
  ~JsonReadersHostileTest() override { UnregisterClass(THostileNode::StaticClassInfo); }

  std::vector<TReaderCase> Readers() {
    return {
        {"ParseOrderedJson", [](const std::string& value) { return value; },
         [](const std::string& text) {
           try {
             (void)ParseOrderedJson(text);
             return true;
           } catch (const EJSONException&) {
             return false;
           }
         }},
        // The pairs of "properties" are what a style reads.
        {"style file",
         [](const std::string& value) {
           return R"({"className":"Hostile.THostileNode","properties":)" + value + "}";
         },
         [](const std::string& text) {
           Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
           style->ReadStyleText(text);
           return style->StyleClass() != nullptr;
         }},
        // An item's key that no reader reads.
        {"assets configuration",
         [this](const std::string& value) {
           std::string text =
               R"({"version":"1.0","assets":[{"type":"color","name":"A","color":1,"x":)" + value +
               "}]}";
           Files().Files["hostile.json"] = text;
           return text;
         },
         [](const std::string&) {
           Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
           TovAssetsFactory::LoadFromFile(*manager, "hostile.json");
           return manager->GetAllAssets().size() == 1;
         },
         true},
        // A property that the class does not have. The reader keeps the
        // text it is given: a caller that moves its text in pays no copy,
        // so the copy made here is not the reader's.
        {"component stream",
         [](const std::string& value) {
           return R"({"class":"Hostile.THostileNode","properties":{"Unknown":)" + value + "}}";
         },
         [](const std::string& text) {
           try {
             (void)TReader(text).ReadRootComponent();
             return true;
           } catch (const Exception&) {
             return false;
           }
         },
         true},
        // A key of the root that no reader reads.
        {"JSON vector file",
         [](const std::string& value) {
           return R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1,"commands":[],"pad":)" +
                  value + "}";
         },
         [](const std::string& text) {
           try {
             auto document = Make<TovVectorDocument>();
             TovVectorReaderVector::LoadFromText(*document, text);
             return true;
           } catch (const Exception&) {
             return false;
           }
         }},
    };
  }
};

// Whether the reader reads the shape: every reader refuses what the library
// refuses; the vector reader bounds its depth; a component stream's
// unknown property is its reader's own affair.
std::optional<bool> Expected(const TShape& shape, std::string_view reader) {
  if (reader == "component stream") return std::nullopt;
  if (shape.Refused) return false;
  if (reader == "JSON vector file" && shape.Nesting) return false;
  return true;
}

TEST_P(JsonReadersHostileTest, NoReaderCrashesAndEachStaysWithinItsMemory) {
  const TShape& shape = GetParam();
  for (const size_t size : {size_t{1} << 20, size_t{10} << 20}) {
    const std::string value = shape.Make(size);
    // The library's own tree of the whole text, for the nesting shapes.
    size_t libraryPeak = 0;
    if (shape.Nesting && test::HeapIsCounted())
      libraryPeak = test::MeasureHeap([&] {
                      const nlohmann::json tree = nlohmann::json::parse(value);
                      EXPECT_TRUE(tree.is_structured());
                    }).Peak;
    for (const TReaderCase& reader : Readers()) {
      SCOPED_TRACE(std::string(reader.Name) + " at " + std::to_string(size >> 20) + " MB");
      const std::string text = reader.Wrap(value);
      bool read = false;
      const test::THeapUse use = test::MeasureHeap([&] { read = reader.Read(text); });
      if (const std::optional<bool> expected = Expected(shape, reader.Name)) {
        EXPECT_EQ(read, *expected);
      }
      const size_t peak = use.Peak - (reader.HoldsItsText ? text.size() : 0);
      const size_t budget =
          shape.Nesting ? std::max(libraryPeak, 8 * text.size()) : 8 * text.size();
      if (test::HeapIsCounted()) {
        EXPECT_LE(peak, budget) << "peak " << peak / double(text.size()) << " x the text";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, JsonReadersHostileTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.Name); });

// Shapes placed where a reader reads them, so that each element is work of
// its own: many items of a component's collection (read, then freed with the
// component, or refused at the last), many items of an assets configuration
// that each fail. Each must take time and memory in proportion to its size:
// the watchdog stops a read that is quadratic at the larger size, and its
// heap may grow with the size no faster than in proportion.
class JsonReadersPlacedTest;

struct TPlacedCase {
  const char* Name;
  const char* Element;
  const char* Last;
  /// Wraps the array of elements.
  std::string (*Wrap)(const std::string& array);
  /// Reads the text and checks the outcome for `elements` elements.
  void (*Read)(JsonReadersPlacedTest& fixture, const std::string& text, size_t elements);
};

class JsonReadersPlacedTest : public test::AssetsTest,
                              public ::testing::WithParamInterface<TPlacedCase> {
 public:
  JsonReadersPlacedTest() { RegisterClass(THostileNode::StaticClassInfo); }
  ~JsonReadersPlacedTest() override { UnregisterClass(THostileNode::StaticClassInfo); }

  void SetFile(const std::string& text) { Files().Files["hostile.json"] = text; }
  void ClearLog() { FLog->Lines.clear(); }
  size_t ErrorCount() const { return Errors().size(); }
};

std::string StreamItems(const std::string& array) {
  return R"({"class":"Hostile.THostileNode","properties":{"Items":)" + array + "}}";
}

std::string ConfigurationItems(const std::string& array) {
  return R"({"version":"1.0","assets":)" + array + "}";
}

const TPlacedCase kPlaced[] = {
    {"CollectionItemsOfAStream", "{}", "", StreamItems,
     [](JsonReadersPlacedTest&, const std::string& text, size_t elements) {
       Owned<TComponent> root = TReader(text).ReadRootComponent();
       const auto* node = dynamic_cast<const THostileNode*>(root.get());
       ASSERT_NE(node, nullptr);
       EXPECT_EQ(static_cast<size_t>(node->Items()->Count()), elements);
     }},
    {"CollectionItemsOfAStreamRefusedAtTheLast", "{}", R"({"Value":"x"})", StreamItems,
     [](JsonReadersPlacedTest&, const std::string& text, size_t) {
       EXPECT_THROW((void)TReader(text).ReadRootComponent(), EReadError);
     }},
    {"FailingItemsOfAnAssetsConfiguration", "{}", "", ConfigurationItems,
     [](JsonReadersPlacedTest& fixture, const std::string& text, size_t) {
       fixture.SetFile(text);
       Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
       fixture.ClearLog();
       TovAssetsFactory::LoadFromFile(*manager, "hostile.json");
       EXPECT_TRUE(manager->GetAllAssets().empty());
       // One line per failed item up to the bound, then one more.
       EXPECT_EQ(fixture.ErrorCount(), kLinesWrittenPerRun + 1);
     }},
};

TEST_P(JsonReadersPlacedTest, EachElementCostsTimeAndMemoryInProportion) {
  const TPlacedCase& placed = GetParam();
  size_t smallerPeak = 0;
  // A sanitizer's build, which counts no heap, takes each element many
  // times longer: it reads a tenth of the sizes, still ten times apart.
  const size_t unit = test::HeapIsCounted() ? size_t{1} << 20 : size_t{100} << 10;
  for (const size_t size : {unit, 10 * unit}) {
    SCOPED_TRACE(std::to_string(size >> 10) + " KB");
    const test::TWatchdog watchdog(std::string("placed shape ") + placed.Name,
                                   std::chrono::seconds(300));
    const std::string text = placed.Wrap(test::ArrayOf(size, placed.Element, placed.Last));
    const size_t elements = test::ArrayLength(size, placed.Element, placed.Last);
    const test::THeapUse use = test::MeasureHeap([&] { placed.Read(*this, text, elements); });
    if (!test::HeapIsCounted()) continue;
    if (smallerPeak > 0) {
      EXPECT_LE(use.Peak, 12 * smallerPeak) << "peak " << use.Peak << " against " << smallerPeak;
    }
    smallerPeak = use.Peak;
  }
}

INSTANTIATE_TEST_SUITE_P(Placed, JsonReadersPlacedTest, ::testing::ValuesIn(kPlaced),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ovr
