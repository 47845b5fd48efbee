// Settings objects whose batch begins with a call out (the change event of
// their batching state, which anyone may set) that frees the object: the
// change made in the batch ends there quietly.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "graphics/canvas_types.h"
#include "tests/assets/assets_fixture.h"

namespace ovr {
namespace {

// Frees the object it watches as its next batch begins, once.
class TFreeOnBatch {
 public:
  template <class T>
  void Watch(Owned<T>& object) {
    FFree = [&object] { object.reset(); };
    object->State().SetOnChange(TovStateValue::TovChangeEvent::Bind<&TFreeOnBatch::Changed>(this));
  }
  void Changed(TovStateValue::TovChangeKind kind) {
    if (kind != TovStateValue::TovChangeKind::BeginUpdate) return;
    if (const std::function<void()> free = std::exchange(FFree, nullptr)) free();
  }

 private:
  std::function<void()> FFree;
};

class BatchCallOutTest : public test::AssetsTest {};

TEST_F(BatchCallOutTest, AnObjectFreedAsItsBatchBeginsTakesNoChange) {
  struct TCase {
    const char* What;
    std::function<bool(TFreeOnBatch&)> Run;  ///< true when the object went
  };
  const TCase cases[] = {
      {"a font copied into",
       [](TFreeOnBatch& watch) {
         Owned<TovFont> font = Make<TovFont>();
         const Owned<TovFont> source = Make<TovFont>();
         source->SetFamily("Serif");
         watch.Watch(font);
         font->Assign(source.get());
         return font == nullptr;
       }},
      {"a brush copied into",
       [](TFreeOnBatch& watch) {
         Owned<TovBrush> brush = Make<TovBrush>();
         const Owned<TovBrush> source = Make<TovBrush>();
         source->SetKind(TovBrushKind::Gradient);
         watch.Watch(brush);
         brush->Assign(source.get());
         return brush == nullptr;
       }},
      {"a gradient given a point",
       [](TFreeOnBatch& watch) {
         Owned<TovGradient> gradient = Make<TovGradient>();
         watch.Watch(gradient);
         gradient->AddPoint(0.5f, 0xFFFF0000);
         return gradient == nullptr;
       }},
      {"a path given another's commands",
       [](TFreeOnBatch& watch) {
         Owned<TovPath> path = Make<TovPath>();
         const Owned<TovPath> source = Make<TovPath>();
         source->MoveTo(1, 1).LineTo(2, 2);
         watch.Watch(path);
         path->AddPath(*source);
         return path == nullptr;
       }},
      {"a path copied into",
       [](TFreeOnBatch& watch) {
         Owned<TovPath> path = Make<TovPath>();
         const Owned<TovPath> source = Make<TovPath>();
         source->MoveTo(1, 1);
         watch.Watch(path);
         path->Assign(source.get());
         return path == nullptr;
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TFreeOnBatch watch;
    EXPECT_TRUE(k.Run(watch));
  }
}

}  // namespace
}  // namespace ovr
