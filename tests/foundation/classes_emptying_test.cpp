// Walks that run until a list is empty while user code adds to it: a
// collection being cleared or freed, and an owner freeing its components.
// Each handler brings one back for each one that goes, up to a cap; the walk
// must end after what was there, and each addition meanwhile is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/classes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace ovr {
namespace {

/// More rounds than any walk below has items: reaching it means the walk
/// would not have ended.
constexpr int kRoundCap = 1000;

/// What the handlers of one case did.
struct TRounds {
  int Rounds = 0;
  int Refused = 0;
  std::string Refusal;
};

TRounds* gRounds = nullptr;

/// Brings an item back on each extraction: a new one, or one of `Spare`
/// moved in.
class TRefilling : public TCollection {
  OVR_CLASS(TRefilling)

 public:
  TRefilling() : TCollection(TCollectionItem::StaticClassInfo) {}
  TCollection* Spare = nullptr;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    TCollection::Notify(item, action);
    if (action != TCollectionNotification::Extracting || gRounds->Rounds >= kRoundCap) return;
    ++gRounds->Rounds;
    try {
      if (!Spare)
        Add();
      else if (Spare->Count() > 0)
        Spare->Items(0)->SetCollection(this);
    } catch (const EListError& error) {
      ++gRounds->Refused;
      gRounds->Refusal = error.Message();
    }
  }
};

struct TCollectionCase {
  const char* Name;
  bool MovesIn;
  std::function<void(Owned<TRefilling>&)> Empty;
};

TEST(TCollectionEmptying, AWalkUntilEmptyEndsAndRefusesWhatHandlersAdd) {
  const TCollectionCase cases[] = {
      {"Clear adds", false, [](Owned<TRefilling>& c) { c->Clear(); }},
      {"Clear moves in", true, [](Owned<TRefilling>& c) { c->Clear(); }},
      {"Free adds", false, [](Owned<TRefilling>& c) { c.reset(); }},
      {"Free moves in", true, [](Owned<TRefilling>& c) { c.reset(); }},
  };
  for (const TCollectionCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TRounds rounds;
    gRounds = &rounds;
    Owned<TCollection> spare = Make<TCollection>(TCollectionItem::StaticClassInfo);
    spare->Add();
    Owned<TRefilling> collection = Make<TRefilling>();
    if (test.MovesIn) collection->Spare = spare.get();
    for (int i = 0; i < 3; ++i) collection->Add();
    test.Empty(collection);
    EXPECT_EQ(rounds.Rounds, 3);
    EXPECT_EQ(rounds.Refused, 3);
    EXPECT_EQ(rounds.Refusal, rtl::SCollectionEmptying);
    // A refused move leaves the item where it was.
    EXPECT_EQ(spare->Count(), 1);
    if (collection) {
      EXPECT_EQ(collection->Count(), 0);
      EXPECT_EQ(collection->UpdateCount(), 0);
      // Once emptied, the collection takes items again.
      collection->Spare = nullptr;
      EXPECT_NE(collection->Add(), nullptr);
      gRounds->Rounds = kRoundCap;
    }
    collection.reset();
    gRounds = nullptr;
  }
}

/// Gives its owner a replacement when it goes: a new one like itself, or
/// the first component of `Source` moved in.
class TReplaced : public TComponent {
  OVR_CLASS(TReplaced)

 public:
  explicit TReplaced(TComponent* owner) : TComponent(owner), Home(owner) {}
  /// The owner it was made for; an owner that is being destroyed has let it
  /// go by the time its teardown runs.
  TComponent* Home;
  static inline TComponent* Source = nullptr;

 protected:
  void Teardown() noexcept override {
    // A refused replacement goes at once: its own teardown leaves it there.
    static bool replacing = false;
    if (!replacing && gRounds->Rounds < kRoundCap) {
      ++gRounds->Rounds;
      replacing = true;
      try {
        if (!Source)
          Make<TReplaced>(Home).release();
        else if (Source->ComponentCount() > 0)
          Home->InsertComponent(Source->Components(0));
      } catch (const EComponentError& error) {
        ++gRounds->Refused;
        gRounds->Refusal = error.Message();
      }
      replacing = false;
    }
    TComponent::Teardown();
  }
};

struct TOwnerCase {
  const char* Name;
  bool MovesIn;
  std::function<void(Owned<TComponent>&)> Empty;
};

TEST(TComponentEmptying, AnOwnerFreeingItsComponentsEndsAndRefusesWhatTheyAdd) {
  const TOwnerCase cases[] = {
      {"Free adds", false, [](Owned<TComponent>& owner) { owner.reset(); }},
      {"Free moves in", true, [](Owned<TComponent>& owner) { owner.reset(); }},
      {"DestroyComponents adds", false, [](Owned<TComponent>& o) { o->DestroyComponents(); }},
      {"DestroyComponents moves in", true, [](Owned<TComponent>& o) { o->DestroyComponents(); }},
  };
  for (const TOwnerCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TRounds rounds;
    gRounds = &rounds;
    Owned<TComponent> elsewhere = Make<TComponent>(nullptr);
    Owned<TComponent> owner = Make<TComponent>(nullptr);
    owner->SetName("Home");
    if (test.MovesIn) {
      Make<TComponent>(elsewhere.get()).release();
      TReplaced::Source = elsewhere.get();
    }
    for (int i = 0; i < 3; ++i) Make<TReplaced>(owner.get()).release();
    test.Empty(owner);
    EXPECT_EQ(rounds.Rounds, 3);
    EXPECT_EQ(rounds.Refused, 3);
    const std::string moved = test.MovesIn ? "TComponent" : "TReplaced";
    EXPECT_EQ(rounds.Refusal, Format(rtl::SComponentOwnerEmptying, "Home", moved));
    // A refused insertion leaves the component with its owner.
    EXPECT_EQ(elsewhere->ComponentCount(), test.MovesIn ? 1 : 0);
    if (owner) {
      EXPECT_EQ(owner->ComponentCount(), 0);
      // Once emptied, the owner takes components again.
      const TComponent* joined = Make<TComponent>(owner.get()).release();
      EXPECT_EQ(joined->Owner(), owner.get());
    }
    TReplaced::Source = nullptr;
    owner.reset();
    elsewhere.reset();
    gRounds = nullptr;
  }
}

}  // namespace
}  // namespace ovr
