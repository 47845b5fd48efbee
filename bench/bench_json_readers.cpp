// The readers of outside JSON text at three sizes a factor of ten apart, the
// largest above 10 MB: JSON vector files, assets configurations, style files
// and component streams, and hostile shapes placed where they are read (a
// component's collection items, failing configuration items, the images of
// one bitmap set). Each reader's size benchmark ends with an O(N) fit
// (`_BigO` the time per item, `_RMS` how far the three sizes stray from a
// straight line), and `nlohmann::json::parse` of the same texts is timed
// beside it, the floor that a reader's time is compared with. The counters
// give the text's size and the peak of the heap during one read, per item
// and as a multiple of the text (the text itself not counted).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_factory.h"
#include "assets/assets_style.h"
#include "assets/assets_units.h"
#include "bench/support/generated_drawing.h"
#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/component_streaming.h"
#include "foundation/json_input.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "graphics/graphics_units.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/json_hostile_shapes.h"
#include "vectorimage/reader.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/writer.h"

namespace ovr {
namespace {

/// A component with a text and a number, listed under its parent as
/// controls are.
class TBenchNode : public TComponent {
  OVR_PERSISTENT(TBenchNode)

 public:
  explicit TBenchNode(TComponent* owner) noexcept : TComponent(owner) {}
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  int32_t Count() const noexcept { return FCount; }
  void SetCount(int32_t value) { FCount = value; }
  void SetParentComponent(TComponent* parent) override {
    if (auto* node = dynamic_cast<TBenchNode*>(parent)) node->FChildren.push_back(this);
  }
  size_t ChildCount() const noexcept { return FChildren.size(); }
  TCollection* Items() const noexcept { return FItems.get(); }
  static const TPropInfo PublishedProperties[];

 private:
  std::string FCaption;
  int32_t FCount = 0;
  std::vector<TBenchNode*> FChildren;  ///< owned by the root
  Owned<TCollection> FItems = Make<TCollection>(TCollectionItem::StaticClassInfo);
};

constinit const TPropInfo TBenchNode::PublishedProperties[] = {
    Published<&TBenchNode::Caption, &TBenchNode::SetCaption>("Caption"),
    Published<&TBenchNode::Count, &TBenchNode::SetCount>("Count", 0),
    Published<&TBenchNode::Items>("Items"),
};
constinit const TClassInfo TBenchNode::StaticClassInfo =
    DescribeClass<TBenchNode, TComponent>("Bench", TBenchNode::PublishedProperties);

/// Hands the assets factory the configuration text from memory.
class TMemoryFileReader : public TInterfacedObject<IOVRFileReaderService> {
 public:
  std::string ReadTextFile(const std::string& fileName) override {
    (void)fileName;
    return Text;
  }
  void ExtractFile(const std::string&, const std::string&, TovExtractionRule) override {}
  std::string Text;
};

// The generated texts, made once per size.

std::string VectorText(size_t shapes) {
  auto document = Make<TovVectorDocument>();
  Make<TovVectorReaderSVG>(*document)->LoadFromMemory(kestrin::bench::CachedSvg(shapes));
  return TovVectorWriterVector::SaveToText(*document);
}

// A hostile vector file: a frame and nothing but empty objects under a key
// that no reader reads.
std::string EmptyObjectsText(size_t objects) {
  std::string text =
      R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1,"commands":[],"pad":[)";
  for (size_t i = 0; i < objects; ++i) text += i ? ",{}" : "{}";
  return text + "]}";
}

std::string AssetsText(size_t items) {
  std::string text = R"({"version":"1.0","assets":[)";
  for (size_t i = 0; i < items; ++i) {
    if (i) text += ',';
    text += R"({"type":"color","name":"Theme\\Color)" + std::to_string(i) + R"(","color":)" +
            std::to_string(0xFF000000u + i * 7919 % 0xFFFFFF);
    if (i % 4 == 1) text += R"(,"platform":"android","device-class":"phone")";
    text += '}';
  }
  return text + "]}";
}

std::string StyleText(size_t pairs) {
  std::string text = R"({"className":"Bench.TBenchNode","properties":{)";
  for (size_t i = 0; i < pairs; ++i) {
    if (i) text += ',';
    text += "\"Caption" + std::to_string(i) + "\":\"Text " + std::to_string(i) + "\"";
  }
  return text + "}}";
}

std::string StreamText(size_t children) {
  std::string text = R"({"class":"Bench.TBenchNode","name":"Root","children":[)";
  for (size_t i = 0; i < children; ++i) {
    if (i) text += ',';
    text += R"({"class":"Bench.TBenchNode","properties":{"Caption":"Node )" + std::to_string(i) +
            R"(","Count":)" + std::to_string(i) + "}}";
  }
  return text + "]}";
}

template <std::string (*Maker)(size_t)>
const std::string& Cached(size_t items) {
  static std::vector<std::pair<size_t, std::string>> texts;
  for (const auto& [size, text] : texts)
    if (size == items) return text;
  texts.emplace_back(items, Maker(items));
  return texts.back().second;
}

// One read per iteration, its heap peak taken over the last one.
template <class TRead>
void Measure(benchmark::State& state, size_t items, const std::string& text, TRead read) {
  double peak = 0;
  for (auto _ : state) {
    peak = static_cast<double>(test::MeasureHeap(read).Peak);
  }
  state.SetComplexityN(static_cast<int64_t>(items));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["peak_per_item"] = peak / static_cast<double>(items);
  state.counters["peak_per_text"] = peak / static_cast<double>(text.size());
}

void PlainParse(benchmark::State& state, size_t items, const std::string& text) {
  Measure(state, items, text, [&] {
    nlohmann::json json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  });
}

// JSON vector files: items are commands.
size_t VectorCommands(size_t shapes) {
  auto document = Make<TovVectorDocument>();
  TovVectorReaderVector::LoadFromText(*document, Cached<VectorText>(shapes));
  return document->Commands().size();
}

void BM_VectorFile(benchmark::State& state) {
  const auto shapes = static_cast<size_t>(state.range(0));
  const std::string& text = Cached<VectorText>(shapes);
  Measure(state, VectorCommands(shapes), text, [&] {
    auto document = Make<TovVectorDocument>();
    TovVectorReaderVector::LoadFromText(*document, text);
    benchmark::DoNotOptimize(document->Commands().size());
  });
}

void BM_VectorFilePlainParse(benchmark::State& state) {
  const auto shapes = static_cast<size_t>(state.range(0));
  PlainParse(state, VectorCommands(shapes), Cached<VectorText>(shapes));
}

// The hostile vector file: items are the empty objects.
void BM_VectorFileOfEmptyObjects(benchmark::State& state) {
  const auto objects = static_cast<size_t>(state.range(0));
  const std::string& text = Cached<EmptyObjectsText>(objects);
  Measure(state, objects, text, [&] {
    auto document = Make<TovVectorDocument>();
    TovVectorReaderVector::LoadFromText(*document, text);
  });
}

void BM_VectorFileOfEmptyObjectsPlainParse(benchmark::State& state) {
  const auto objects = static_cast<size_t>(state.range(0));
  PlainParse(state, objects, Cached<EmptyObjectsText>(objects));
}

// Assets configurations: items are assets; the manager is freed each time.
void BM_AssetsConfig(benchmark::State& state) {
  const auto items = static_cast<size_t>(state.range(0));
  const std::string& text = Cached<AssetsText>(items);
  auto reader = std::make_shared<TMemoryFileReader>();
  reader->Text = text;
  TovPlatformServicesManager::RegisterService<IOVRFileReaderService>(reader);
  Measure(state, items, text, [&] {
    auto manager = Make<TovAssetsManager>();
    TovAssetsFactory::LoadFromFile(*manager, "assets.json");
    if (manager->GetAllAssets().size() != items) state.SkipWithError("assets went missing");
  });
  TovPlatformServicesManager::UnregisterService<IOVRFileReaderService>();
}

void BM_AssetsConfigPlainParse(benchmark::State& state) {
  const auto items = static_cast<size_t>(state.range(0));
  PlainParse(state, items, Cached<AssetsText>(items));
}

// Style files: items are pairs.
void BM_StyleFile(benchmark::State& state) {
  const auto pairs = static_cast<size_t>(state.range(0));
  const std::string& text = Cached<StyleText>(pairs);
  Measure(state, pairs, text, [&] {
    auto style = Make<TovAssetStyle>("Style", TovPlatform::Universal, TovDeviceClass::Universal);
    style->ReadStyleText(text);
    if (!style->StyleClass()) state.SkipWithError("the style class went missing");
  });
}

void BM_StyleFilePlainParse(benchmark::State& state) {
  const auto pairs = static_cast<size_t>(state.range(0));
  PlainParse(state, pairs, Cached<StyleText>(pairs));
}

// Component streams: items are components.
void BM_ComponentStream(benchmark::State& state) {
  const auto children = static_cast<size_t>(state.range(0));
  const std::string& text = Cached<StreamText>(children);
  Measure(state, children, text, [&] {
    Owned<TComponent> root = TReader(text).ReadRootComponent();
    if (dynamic_cast<TBenchNode&>(*root).ChildCount() != children)
      state.SkipWithError("components went missing");
  });
}

void BM_ComponentStreamPlainParse(benchmark::State& state) {
  const auto children = static_cast<size_t>(state.range(0));
  PlainParse(state, children, Cached<StreamText>(children));
}

// Hostile shapes, each a value of about the given size that a reader reads or
// skips: nesting of arrays, of objects, and of objects with a key after
// their child; distinct keys; one key repeated; numbers beyond the double
// range; a long string of escapes. Items are bytes of the shape.
using test::ObjectOf;
using test::Repeat;

std::string HostileValue(int64_t shape, size_t size) {
  switch (shape) {
    case 0:
      return Repeat("[", "", "]", size / 2);
    case 1:
      return Repeat("{\"a\":", "0", "}", size / 6);
    case 2:
      return Repeat("{\"a\":", "0", ",\"b\":0}", size / 12);
    case 3:
      return ObjectOf(size, [](size_t i) { return std::to_string(i); });
    case 4:
      return ObjectOf(size, [](size_t) { return std::string("a"); });
    case 5:
      return "[" + Repeat("", "", "1e400,", size / 6) + "0]";
    default:
      return "[\"" + Repeat("", "", "\\u00e9\\n", size / 8) + "\"]";
  }
}

// The shape where each reader meets it: the whole text, a style's
// properties, an item's unread key, a component's unknown property, a vector
// file's unread key.
std::string HostileText(int64_t reader, int64_t shape, size_t size) {
  const std::string value = HostileValue(shape, size);
  switch (reader) {
    case 0:
      return value;
    case 1:
      return R"({"className":"Bench.TBenchNode","properties":)" + value + "}";
    case 2:
      return R"({"version":"1.0","assets":[{"type":"color","name":"A","color":1,"x":)" + value +
             "}]}";
    case 3:
      return R"({"class":"Bench.TBenchNode","properties":{"Unknown":)" + value + "}}";
    default:
      return R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1,"commands":[],"pad":)" +
             value + "}";
  }
}

// Reads the text with the reader; a refusal is an outcome, not a failure.
void HostileRead(int64_t reader, const std::string& text) {
  try {
    switch (reader) {
      case 0:
        benchmark::DoNotOptimize(ParseOrderedJson(text));
        return;
      case 1: {
        auto style =
            Make<TovAssetStyle>("Style", TovPlatform::Universal, TovDeviceClass::Universal);
        style->ReadStyleText(text);
        return;
      }
      case 2: {
        auto manager = Make<TovAssetsManager>();
        TovAssetsFactory::LoadFromFile(*manager, "assets.json");
        return;
      }
      case 3:
        (void)TReader(text).ReadRootComponent();
        return;
      default: {
        auto document = Make<TovVectorDocument>();
        TovVectorReaderVector::LoadFromText(*document, text);
        return;
      }
    }
  } catch (const Exception&) {
  }
}

// Arguments: the reader, the shape, the size in bytes.
void BM_Hostile(benchmark::State& state) {
  const int64_t reader = state.range(0);
  const int64_t shape = state.range(1);
  const auto size = static_cast<size_t>(state.range(2));
  const std::string text = HostileText(reader, shape, size);
  auto files = std::make_shared<TMemoryFileReader>();
  if (reader == 2) {
    files->Text = text;
    TovPlatformServicesManager::RegisterService<IOVRFileReaderService>(files);
  }
  Measure(state, text.size(), text, [&] { HostileRead(reader, text); });
  if (reader == 2) TovPlatformServicesManager::UnregisterService<IOVRFileReaderService>();
}

void HostileArguments(benchmark::internal::Benchmark* benchmark) {
  for (int64_t reader = 0; reader < 5; ++reader)
    for (int64_t shape = 0; shape < 7; ++shape)
      for (const int64_t size : {100'000, 1'000'000, 10'000'000})
        benchmark->Args({reader, shape, size});
}

BENCHMARK(BM_Hostile)
    ->Apply(HostileArguments)
    ->ArgNames({"reader", "shape", "bytes"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Hostile shapes placed where a reader reads them, each element work of its
// own: empty items of a component's collection (read, then freed with the
// component), empty items of an assets configuration (each fails and is
// logged), images of one bitmap set. Items are the elements.
std::string PlacedText(int64_t placed, size_t size, size_t& elements) {
  std::string text;
  std::string element = "{}";
  switch (placed) {
    case 0:
      text = R"({"class":"Bench.TBenchNode","properties":{"Items":[)";
      break;
    case 1:
      text = R"({"version":"1.0","assets":[)";
      break;
    default:
      text = R"({"version":"1.0","assets":[{"type":"bitmap-set","name":"many","images":[)";
      break;
  }
  elements = 0;
  while (text.size() < size) {
    if (placed == 2) element = R"({"scale":)" + std::to_string(elements + 1) + "}";
    text += element + ',';
    ++elements;
  }
  text.back() = ']';
  return text + (placed == 0 ? "}}" : placed == 1 ? "}" : "}]}");
}

void PlacedRead(int64_t placed, const std::string& text, size_t elements, benchmark::State& state) {
  if (placed == 0) {
    Owned<TComponent> root = TReader(text).ReadRootComponent();
    if (static_cast<size_t>(dynamic_cast<TBenchNode&>(*root).Items()->Count()) != elements)
      state.SkipWithError("items went missing");
    return;
  }
  auto manager = Make<TovAssetsManager>();
  TovAssetsFactory::LoadFromFile(*manager, "assets.json");
  if (manager->GetAllAssets().size() != (placed == 2 ? 1u : 0u))
    state.SkipWithError("unexpected assets");
}

// Arguments: the shape, the size in bytes.
void BM_Placed(benchmark::State& state) {
  const int64_t placed = state.range(0);
  size_t elements = 0;
  const std::string text = PlacedText(placed, static_cast<size_t>(state.range(1)), elements);
  auto files = std::make_shared<TMemoryFileReader>();
  files->Text = text;
  TovPlatformServicesManager::RegisterService<IOVRFileReaderService>(files);
  Measure(state, elements, text, [&] { PlacedRead(placed, text, elements, state); });
  TovPlatformServicesManager::UnregisterService<IOVRFileReaderService>();
}

BENCHMARK(BM_Placed)
    ->ArgsProduct({{0, 1, 2}, {100'000, 1'000'000, 10'000'000}})
    ->ArgNames({"shape", "bytes"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Sizes that give about 0.1, 1 and 10 MB of text and more.
#define KESTRIN_SIZES(name, small)    \
  BENCHMARK(name)                     \
      ->Arg(small)                    \
      ->Arg(small * 10)               \
      ->Arg(small * 100)              \
      ->Unit(benchmark::kMillisecond) \
      ->Complexity(benchmark::oN)

KESTRIN_SIZES(BM_VectorFile, 1'000);
KESTRIN_SIZES(BM_VectorFilePlainParse, 1'000);
KESTRIN_SIZES(BM_VectorFileOfEmptyObjects, 35'000);
KESTRIN_SIZES(BM_VectorFileOfEmptyObjectsPlainParse, 35'000);
KESTRIN_SIZES(BM_AssetsConfig, 1'500);
KESTRIN_SIZES(BM_AssetsConfigPlainParse, 1'500);
KESTRIN_SIZES(BM_StyleFile, 4'000);
KESTRIN_SIZES(BM_StyleFilePlainParse, 4'000);
KESTRIN_SIZES(BM_ComponentStream, 1'300);
KESTRIN_SIZES(BM_ComponentStreamPlainParse, 1'300);

}  // namespace
}  // namespace ovr

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The graphics layer's units include the assets layer's and add the bitmap set.
  ovr::TUnitsScope units(ovr::GraphicsUnits());
  ovr::RegisterClass(ovr::TBenchNode::StaticClassInfo);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
