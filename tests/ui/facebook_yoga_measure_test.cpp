// Measure functions are user code that Yoga calls in the middle of a layout,
// while it walks children lists and styles. A measure function may not change
// a tree: every change and every nested layout is refused, a node it frees
// leaves Yoga's tree only when the layout ends, and an exception it raises
// ends the layout and reaches the caller. Yoga's recursion bounds the depth of
// a tree it can lay out; deeper ones are refused before Yoga starts.
// Meant to run under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "ui/facebook_yoga.h"

namespace ovr {
namespace {

using TMeasure = std::function<void(YGNodeRef)>;

// The node's context carries the test's handler.
YGSize CallHandler(YGNodeRef node, float, YGMeasureMode, float, YGMeasureMode) {
  auto* const handler = static_cast<TMeasure*>(YGNodeGetContext(node));
  if (handler && *handler) (*handler)(node);
  return {10, 10};
}

void SetMeasure(TYogaNode& node, TMeasure* handler) {
  YGNodeSetContext(node.NativePointer(), handler);
  YGNodeSetMeasureFunc(node.NativePointer(), &CallHandler);
}

/// The wrapper's children of `node` are Yoga's, in the same order, and link back.
void ExpectMirrored(const TYogaNode& node) {
  const YGNodeRef native = node.NativePointer();
  ASSERT_EQ(static_cast<uint32_t>(node.GetChildCount()), YGNodeGetChildCount(native));
  for (int32_t i = 0; i < node.GetChildCount(); ++i) {
    const TYogaNode* const child = node.GetChildAt(i);
    EXPECT_EQ(YGNodeGetChild(native, static_cast<uint32_t>(i)), child->NativePointer());
    EXPECT_EQ(child->Parent(), &node);
    EXPECT_EQ(YGNodeGetOwner(child->NativePointer()), native);
  }
}

/// A row R of A, B and C, each 20 wide; B's size comes from its measure function.
struct TRow {
  TRow() {
    for (TYogaNode* node : {A.get(), B.get(), C.get()}) R->AddChild(node);
    for (TYogaNode* node : {A.get(), C.get()}) node->SetWidth(20);
    R->SetFlexDirection(YGFlexDirectionRow);
    SetMeasure(*B, &Measure);
  }
  std::unique_ptr<TYogaNode> R = std::make_unique<TYogaNode>();
  std::unique_ptr<TYogaNode> A = std::make_unique<TYogaNode>();
  std::unique_ptr<TYogaNode> B = std::make_unique<TYogaNode>();
  std::unique_ptr<TYogaNode> C = std::make_unique<TYogaNode>();
  TYogaNode D;
  TMeasure Measure;
};

TEST(TYogaNodeMeasure, AMeasureFunctionCannotChangeTheTree) {
  const struct {
    const char* Name;
    std::function<void(TRow&)> Change;
  } cases[] = {
      {"removes a sibling", [](TRow& t) { t.R->RemoveChild(t.C.get()); }},
      {"removes a sibling by index", [](TRow& t) { t.R->RemoveChildAt(2); }},
      {"moves a sibling", [](TRow& t) { t.A->RemoveFromParent(); }},
      {"removes its own node", [](TRow& t) { t.B->RemoveFromParent(); }},
      {"adds a child to its parent", [](TRow& t) { t.R->AddChild(&t.D); }},
      {"adds a child to a sibling", [](TRow& t) { t.A->AddChild(&t.D); }},
      {"restyles a sibling", [](TRow& t) { t.C->SetMarginPercent(YGEdgeLeft, 10); }},
      {"copies a style", [](TRow& t) { t.A->CopyStyle(t.C.get()); }},
      {"marks itself dirty", [](TRow& t) { t.B->Dirty(); }},
      {"resets a node of no tree", [](TRow& t) { t.D.Reset(); }},
      {"lays its tree out again", [](TRow& t) { t.R->CalculateLayout(50, 50); }},
      {"lays another tree out", [](TRow& t) { t.D.CalculateLayout(50, 50); }},
  };
  const test::TWatchdog watchdog("a measure function that changes the tree");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRow row;
    std::vector<std::string> refusals;
    row.Measure = [&](YGNodeRef) {
      try {
        c.Change(row);
      } catch (const EYogaLayoutRunning& e) {
        refusals.push_back(e.Message());
      }
    };
    row.R->CalculateLayout(200, 100);
    ASSERT_FALSE(refusals.empty());
    for (const std::string& refusal : refusals) EXPECT_EQ(refusal, SYogaChangeInLayout);
    ASSERT_EQ(row.R->GetChildCount(), 3);
    EXPECT_EQ(row.R->GetChildAt(0), row.A.get());
    EXPECT_EQ(row.R->GetChildAt(2), row.C.get());
    ExpectMirrored(*row.R);
    EXPECT_EQ(row.D.Parent(), nullptr);
    EXPECT_EQ(row.C->Position().X, 30);
    // Once the layout is over, the same change goes through.
    row.Measure = nullptr;
    EXPECT_NO_THROW(c.Change(row));
  }
}

TEST(TYogaNodeMeasure, NodesFreedByAMeasureFunctionLeaveYogasTreeWhenTheLayoutEnds) {
  const struct {
    const char* Name;
    std::function<void(TRow&)> Free;
  } cases[] = {
      {"its own node", [](TRow& t) { t.B.reset(); }},
      {"a later sibling", [](TRow& t) { t.C.reset(); }},
      {"an earlier sibling", [](TRow& t) { t.A.reset(); }},
      {"every sibling and itself",
       [](TRow& t) {
         t.A.reset();
         t.C.reset();
         t.B.reset();
       }},
      {"the root", [](TRow& t) { t.R.reset(); }},
  };
  const test::TWatchdog watchdog("a measure function that frees nodes");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRow row;
    row.Measure = [&](YGNodeRef) { c.Free(row); };
    TYogaNode* const root = row.R.get();
    // Freeing the root frees the node being laid out: the layout must not
    // read it afterwards either.
    root->CalculateLayout(200, 100);
    for (TYogaNode* node : {row.R.get(), row.A.get(), row.C.get()}) {
      if (node) ExpectMirrored(*node);
    }
    if (row.R && row.B) {
      EXPECT_EQ(row.R->IndexOf(row.B.get()), row.A ? 1 : 0);
    }
    if (!row.R) {
      // The children became roots, in Yoga too.
      for (TYogaNode* node : {row.A.get(), row.C.get()}) {
        EXPECT_EQ(node->Parent(), nullptr);
        EXPECT_EQ(YGNodeGetOwner(node->NativePointer()), nullptr);
      }
      continue;
    }
    row.Measure = nullptr;
    EXPECT_NO_THROW(row.R->CalculateLayout(200, 100));
  }
}

TEST(TYogaNodeMeasure, AnExceptionFromAMeasureFunctionReachesTheCallerAndTheTreeStaysUsable) {
  TRow row;
  row.Measure = [&](YGNodeRef) {
    row.C.reset();
    throw Exception("measure failed");
  };
  try {
    row.R->CalculateLayout(200, 100);
    ADD_FAILURE() << "the measure function's exception was lost";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "measure failed");
  }
  ExpectMirrored(*row.R);
  EXPECT_EQ(row.R->GetChildCount(), 2);
  // No layout is taken as running any more.
  row.Measure = nullptr;
  row.R->AddChild(&row.D);
  row.R->CalculateLayout(200, 100);
  EXPECT_EQ(row.D.Position().X, 30);
}

// A chain of nodes, each the only child of the one before.
std::vector<std::unique_ptr<TYogaNode>> Chain(int32_t levels) {
  std::vector<std::unique_ptr<TYogaNode>> chain;
  chain.reserve(static_cast<size_t>(levels));
  for (int32_t i = 0; i < levels; ++i) {
    chain.push_back(std::make_unique<TYogaNode>());
    if (i > 0) chain[static_cast<size_t>(i) - 1]->AddChild(chain.back().get());
  }
  return chain;
}

TEST(TYogaNodeDepth, ATreeDeeperThanYogaCanLayOutIsRefusedBeforeItStarts) {
  const std::string refusal = Format(SYogaTreeTooDeep, kYGMaxLayoutDepth);
  for (const int32_t levels : {kYGMaxLayoutDepth + 2, 20'000}) {
    SCOPED_TRACE(levels);
    auto chain = Chain(levels);
    chain.back()->SetHeight(10);
    try {
      chain.front()->CalculateLayout(100, 100);
      ADD_FAILURE() << "a chain of " << levels << " levels was laid out";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), refusal);
    }
    EXPECT_THROW(chain.front()->Print(), Exception);
    // A part of the chain that is shallow enough is laid out.
    chain[static_cast<size_t>(levels - kYGMaxLayoutDepth - 1)]->CalculateLayout(100, 100);
    EXPECT_EQ(chain[static_cast<size_t>(levels) - 2]->Size().cy, 10);
  }
}

// Random trees of up to eight nodes, some measured; at every call of a measure
// function a random action from the table: free a node (the measured one, a
// sibling, the parent, the root, any), change the tree (add, remove, move,
// reset), restyle, lay out again, or raise. Changes must be refused, frees and
// raises survived, and between layouts both trees must stay identical.
class THostileYoga {
 public:
  explicit THostileYoga(uint64_t seed) : FRandom(seed) {
    const size_t count = 2 + FRandom.Below(7);
    for (size_t i = 0; i < count; ++i) {
      FNodes.push_back(std::make_unique<TYogaNode>());
      if (i > 0) FNodes[FRandom.Below(i)]->AddChild(FNodes[i].get());
    }
    for (auto& node : FNodes) {
      Restyle(*node);
      if (node->GetChildCount() == 0 && FRandom.Chance(0.6)) SetMeasure(*node, &FMeasure);
    }
    FMeasure = [this](YGNodeRef native) {
      ++FMeasuring;
      try {
        Act(native);
      } catch (...) {
        --FMeasuring;
        throw;
      }
      --FMeasuring;
    };
  }

  void Run() {
    for (int layout = 0, layouts = 1 + static_cast<int>(FRandom.Below(4)); layout < layouts;
         ++layout) {
      TYogaNode* const root = Any();
      if (!root) return;
      try {
        root->CalculateLayout(FRandom.Chance(0.2) ? YGUndefined : 300, 200);
      } catch (const Exception&) {
        // A raise from a measure function or a percent margin: reported.
      }
      for (auto& node : FNodes)
        if (node) ExpectMirrored(*node);
      // Outside a layout every change goes through.
      if (FRandom.Chance(0.5)) Act(nullptr);
    }
  }

 private:
  TYogaNode* Any() {
    std::vector<TYogaNode*> live;
    for (auto& node : FNodes)
      if (node) live.push_back(node.get());
    return live.empty() ? nullptr : live[FRandom.Below(live.size())];
  }
  std::unique_ptr<TYogaNode>* Owner(const TYogaNode* node) {
    for (auto& owned : FNodes)
      if (owned && owned.get() == node) return &owned;
    return nullptr;
  }
  TYogaNode* OfNative(YGNodeRef native) {
    for (auto& node : FNodes)
      if (node && node->NativePointer() == native) return node.get();
    return nullptr;
  }
  void Free(TYogaNode* node) {
    if (auto* owned = node ? Owner(node) : nullptr) owned->reset();
  }
  void Restyle(TYogaNode& node) {
    switch (FRandom.Below(6)) {
      case 0:
        node.SetWidth(static_cast<float>(FRandom.Below(100)));
        break;
      case 1:
        node.SetFlexGrow(static_cast<float>(FRandom.Below(3)));
        break;
      case 2:
        node.SetFlexDirection(static_cast<YGFlexDirection>(FRandom.Below(4)));
        break;
      case 3:
        node.SetMarginPercent(YGEdgeLeft, 10);
        break;
      case 4:
        node.SetPositionType(static_cast<YGPositionType>(FRandom.Below(2)));
        break;
      default:
        node.SetOverflow(static_cast<YGOverflow>(FRandom.Below(3)));
        break;
    }
  }

  // `native` is the node being measured (null outside a layout); its wrapper
  // may be gone already.
  void Act(YGNodeRef native) {
    TYogaNode* const self = native ? OfNative(native) : Any();
    TYogaNode* const other = Any();
    TYogaNode* const parent = self ? self->Parent() : nullptr;
    try {
      switch (FRandom.Below(12)) {
        case 0:
          Free(self);
          break;
        case 1:
          if (parent && parent->GetChildCount() > 0)
            Free(parent->GetChildAt(
                static_cast<int32_t>(FRandom.Below(static_cast<size_t>(parent->GetChildCount())))));
          break;
        case 2:
          Free(parent);
          break;
        case 3:
          Free(other);
          break;
        case 4:
          if (other) {
            FNodes.push_back(std::make_unique<TYogaNode>());
            other->AddChild(FNodes.back().get());
          }
          break;
        case 5:
          if (self) self->RemoveFromParent();
          break;
        case 6:
          if (self && other) {
            self->RemoveFromParent();
            other->AddChildAt(self, 0);
          }
          break;
        case 7:
          if (self) Restyle(*self);
          break;
        case 8:
          if (other) other->Reset();
          break;
        case 9:
          if (other) other->CalculateLayout(100, 100);
          break;
        case 10:
          if (self) self->Dirty();
          break;
        default:
          if (FMeasuring > 0) throw Exception("measure failed");
          break;
      }
    } catch (const EYogaLayoutRunning& e) {
      EXPECT_GT(FMeasuring, 0) << e.Message();
    } catch (const Exception& e) {
      // Refusals that hold outside a layout too (a parent, an ancestor, a
      // measured node, a percent margin) and the raise, which goes on.
      if (e.Message() == "measure failed" && FMeasuring > 0) throw;
    }
  }

  test::THostileRandom FRandom;
  std::vector<std::unique_ptr<TYogaNode>> FNodes;
  TMeasure FMeasure;
  int FMeasuring = 0;
};

TEST(TYogaNodeMeasure, HostileMeasureFunctionsNeverBreakALayout) {
  test::RunHostileSequences("Yoga wrapper", 400, [](uint64_t seed) {
    const test::TWatchdog watchdog("hostile Yoga sequence", std::chrono::seconds(60));
    THostileYoga(seed).Run();
  });
}

}  // namespace
}  // namespace ovr
