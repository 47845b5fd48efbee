/*
 * Checks the GUID type and interface querying: parsing and printing text, comparison and hashing,
 * random generation, and then Supports. The Supports tests cover classes that answer a query,
 * classes that only derive from an interface, and a class that delegates to a member. kScreen is
 * parsed at compile time and its fields are pinned by static_assert, so later tests can rely on it
 * as a known nonempty value. IFirst and ISecond are small interfaces, and each test class reaches
 * them by a different route.
 */
#include "foundation/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace ovr {
namespace {

constexpr TGUID kScreen = TGUID::Parse("{E7880EBF-D0FE-4D05-8727-B3F901398B7B}");
// The first text group fills D1 and the next two fill D2 and D3. The last sixteen hex digits fill
// the eight D4 bytes in order, as these two assertions check at both ends.
static_assert(kScreen.D1 == 0xE7880EBF && kScreen.D2 == 0xD0FE && kScreen.D3 == 0x4D05);
static_assert(kScreen.D4[0] == 0x87 && kScreen.D4[1] == 0x27 && kScreen.D4[7] == 0x7B);

TEST(TGUID, TextRoundTripsInUpperCase) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"{E7880EBF-D0FE-4D05-8727-B3F901398B7B}", "{E7880EBF-D0FE-4D05-8727-B3F901398B7B}"},
      {"{451a0856-3149-4c56-b5b6-b80b12056de4}", "{451A0856-3149-4C56-B5B6-B80B12056DE4}"},
      {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
      {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const auto& c : cases) {
    TGUID guid;
    ASSERT_TRUE(TGUID::TryParse(c.text, guid)) << c.text;
    // Lowercase input prints back in uppercase. The all-zero and all-ones texts round-trip
    // unchanged.
    EXPECT_EQ(guid.ToString(), c.printed);
  }
}

TEST(TGUID, TryParseRejectsOtherTextsAndLeavesTheResult) {
  const char* texts[] = {
      "",
      "E7880EBF-D0FE-4D05-8727-B3F901398B7B",
      "{E7880EBF-D0FE-4D05-8727-B3F901398B7B",
      "{E7880EBF-D0FE-4D05-8727-B3F901398B7B}}",
      "{E7880EBF+D0FE-4D05-8727-B3F901398B7B}",
      "{E7880EBF-D0FE-4D05-8727B3F9-01398B7B}",
      "{E7880EBG-D0FE-4D05-8727-B3F901398B7B}",
      "{E7880EBF-D0FE-4D05-8727-B3F901398B7 }",
      "{+7880EBF-D0FE-4D05-8727-B3F901398B7B}",
  };
  for (const char* text : texts) {
    // Starting from kScreen rather than an empty value shows that a refused text writes nothing
    // into the result, not even a partial parse.
    TGUID guid = kScreen;
    EXPECT_FALSE(TGUID::TryParse(text, guid)) << text;
    EXPECT_EQ(guid, kScreen) << text;
  }
}

TEST(TGUID, ComparesAndHashesByAllSixteenBytes) {
  TGUID a = kScreen, b = kScreen;
  EXPECT_EQ(a, b);
  b.D4[7] ^= 1;
  EXPECT_NE(a, b);
  // Flipping the lowest bit turns the last byte 0x7B into 0x7A, so b orders before a even though
  // every earlier byte is equal.
  EXPECT_LT(b, a);  // 0x7A < 0x7B in the last byte
  EXPECT_TRUE(TGUID().IsEmpty());
  EXPECT_FALSE(a.IsEmpty());
  std::unordered_set<TGUID> hashed{a, b, a};
  std::set<TGUID> ordered{a, b, a};
  EXPECT_EQ(hashed.size(), 2u);
  EXPECT_EQ(ordered.size(), 2u);
}

TEST(TGUID, NewGuidIsRandomVersion4) {
  std::unordered_set<TGUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const TGUID guid = TGUID::NewGuid();
    // The top four bits of D3 hold the version and the top two bits of D4[0] hold the variant bits
    // 10, as RFC 4122 sets them for random identifiers. The set also catches any repeat across the
    // thousand draws.
    EXPECT_EQ(guid.D3 >> 12, 4);
    EXPECT_EQ(guid.D4[0] >> 6, 2);
    EXPECT_TRUE(seen.insert(guid).second);
  }
}

class IFirst : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{11111111-0000-0000-0000-000000000001}");
  static constexpr const char* Name = "IFirst";
  virtual int First() = 0;
};

class ISecond : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{11111111-0000-0000-0000-000000000002}");
  static constexpr const char* Name = "ISecond";
  virtual int Second() = 0;
};

// Answers for both interfaces through the mixin.
class TBoth : public TInterfacedObject<IFirst, ISecond> {
 public:
  int First() override { return 1; }
  int Second() override { return 2; }
};

// Implements IFirst but answers no query: only dynamic_cast finds it.
class TPlain : public IFirst {
 public:
  int First() override { return 10; }
};

// Claims ISecond through its query without deriving from it.
class TDelegating : public IFirst {
 public:
  int First() override { return 20; }
  // Only ISecond is answered, and the pointer points into the member, so it is valid only while
  // this object lives. IFirst is left for Supports to find through the class.
  void* QueryInterface(const TGUID& iid) noexcept override {
    return iid == ISecond::IID ? static_cast<ISecond*>(&FInner) : nullptr;
  }
  TBoth FInner;
};

TEST(Supports, AsksTheQueryFirstAndFallsBackToTheClass) {
  TBoth both;
  TPlain plain;
  TDelegating delegating;
  IInterface* asBase = &both;

  ASSERT_NE(Supports<ISecond>(asBase), nullptr);
  EXPECT_EQ(Supports<ISecond>(asBase)->Second(), 2);
  // An interface reached by query can be queried again for its sibling.
  EXPECT_EQ(Supports<IFirst>(Supports<ISecond>(asBase))->First(), 1);
  EXPECT_EQ(Supports<IInterface>(&both), static_cast<IInterface*>(&both));

  EXPECT_EQ(Supports<IFirst>(&plain)->First(), 10);
  EXPECT_EQ(Supports<ISecond>(&plain), nullptr);

  EXPECT_EQ(Supports<ISecond>(&delegating), &delegating.FInner);
  // A null source gives null rather than calling into it.
  EXPECT_EQ(Supports<IFirst>(static_cast<IFirst*>(nullptr)), nullptr);
}

TEST(Supports, QueryAnswersOnlyTheListedInterfaces) {
  TBoth both;
  EXPECT_EQ(both.QueryInterface(IFirst::IID), static_cast<void*>(static_cast<IFirst*>(&both)));
  EXPECT_EQ(both.QueryInterface(ISecond::IID), static_cast<void*>(static_cast<ISecond*>(&both)));
  EXPECT_EQ(both.QueryInterface(kScreen), nullptr);
  // TPlain's inherited query answers no IID, not even the IID of an interface it derives from.
  EXPECT_EQ(TPlain().QueryInterface(IFirst::IID), nullptr);
}

TEST(Supports, SharedFormSharesOwnership) {
  auto both = std::make_shared<TBoth>();
  std::shared_ptr<IInterface> base = both;
  std::shared_ptr<ISecond> second = Supports<ISecond>(base);
  ASSERT_TRUE(second);
  // both, base and second share one count, so the queried pointer holds ownership rather than
  // borrowing it. After the other two are reset, it still keeps the object alive.
  EXPECT_EQ(both.use_count(), 3);
  base.reset();
  both.reset();
  EXPECT_EQ(second->Second(), 2);
  EXPECT_FALSE(Supports<ISecond>(std::make_shared<TPlain>()));
}

}  // namespace
}  // namespace ovr
