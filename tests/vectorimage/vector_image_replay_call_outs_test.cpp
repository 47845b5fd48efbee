// Replays whose visitor changes or frees the document being replayed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vectorimage/vector_image.h"

namespace ovr {
namespace {

// Notes the paths it is handed and runs `OnPath` once, on the first.
class TPathVisitor : public TovVectorCommandVisitor {
 public:
  std::vector<std::string> Paths;
  std::function<void()> OnPath;
  void DrawPath(const std::string& data) override {
    Paths.push_back(data);
    if (const std::function<void()> act = std::exchange(OnPath, nullptr)) act();
  }
  void StoreCanvas() override {}
  void RestoreCanvas() override {}
  void SetTransform(const TovVectorTransform&) override {}
  void SetGradient(const TovVectorGradient&, bool) override {}
  void SetBrush(const TovVectorBrush&) override {}
};

// A visitor draws into, empties or frees the document it is replaying: the
// replay goes over the commands still there from when it began, and ends
// with the document.
TEST(ReplayCallOuts, AVisitorThatChangesTheDocumentEndsOrFinishesTheReplaySafely) {
  struct TCase {
    const char* What;
    std::function<void(TovVectorDocument*&)> Act;
  };
  const TCase cases[] = {
      {"draws into it",
       [](TovVectorDocument*& d) {
         for (int i = 0; i < 64; ++i) d->DrawPath("M0 0");
       }},
      {"empties it", [](TovVectorDocument*& d) { d->Clear(); }},
      {"frees it", [](TovVectorDocument*& d) { Free(std::exchange(d, nullptr)); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TovVectorDocument* document = Make<TovVectorDocument>().release();
    document->DrawPath("M1 1");
    document->DrawPath("M2 2");
    TPathVisitor visitor;
    visitor.OnPath = [&] { c.Act(document); };
    Replay(*document, visitor);
    ASSERT_FALSE(visitor.Paths.empty());
    EXPECT_EQ(visitor.Paths.front(), "M1 1");
    if (document) Free(document);
  }
}

}  // namespace
}  // namespace ovr
