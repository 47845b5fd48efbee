#include "foundation/guid_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace ovr {
namespace {

// Notes its own freeing, and may look into the table as it goes.
class TCounted : public TObject {
  OVR_CLASS(TCounted)
 public:
  TCounted(const TGUID& id, int value, int& freed) : Value(value), FId(id), FFreed(freed) {}
  ~TCounted() override {
    ++FFreed;
    if (OnFree) OnFree();
  }
  const TGUID& Id() const noexcept { return FId; }
  const int Value;
  std::function<void()> OnFree;

 private:
  const TGUID FId;
  int& FFreed;
};

TGUID KeyOf(uint64_t high, uint64_t low) {
  TGUID key;
  key.D1 = static_cast<uint32_t>(high >> 32);
  key.D2 = static_cast<uint16_t>(high >> 16);
  key.D3 = static_cast<uint16_t>(high);
  for (int i = 0; i < 8; ++i) key.D4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
  return key;
}

// Random inserts and extracts, checked after each step against a plain map
// for every key of the pool: growing, shrinking, and removals inside runs of
// occupied slots (also across the array's end) must leave every entry
// reachable. Keys that differ only in one part of the GUID must too.
TEST(TGuidTable, AgreesWithAMapThroughGrowthAndShrinking) {
  const struct {
    const char* name;
    std::function<TGUID(uint64_t)> key;
  } pools[] = {
      {"random", [](uint64_t i) { return KeyOf(std::mt19937_64(i)(), std::mt19937_64(~i)()); }},
      {"only the first group", [](uint64_t i) { return KeyOf(i << 32, 0); }},
      {"only the last byte", [](uint64_t i) { return KeyOf(0, i); }},
  };
  for (const auto& pool : pools) {
    SCOPED_TRACE(pool.name);
    std::vector<TGUID> keys;
    for (uint64_t i = 0; i < 200; ++i) keys.push_back(pool.key(i));
    int freed = 0;
    int made = 0;
    {
      TGuidTable<TCounted> table;
      std::map<TGUID, int> model;
      std::mt19937 random(7);
      for (int step = 0; step < 4000; ++step) {
        // Mostly inserts in the first half, mostly extracts in the second.
        const bool fill = (step < 2000) == (random() % 4 != 0);
        const TGUID& key = keys[random() % keys.size()];
        if (fill && !model.contains(key)) {
          Owned<TCounted> item = Make<TCounted>(key, step, freed);
          ++made;
          table.Insert(item);
          EXPECT_EQ(item, nullptr);
          model[key] = step;
        } else if (!fill) {
          const Owned<TCounted> taken = table.Extract(key);
          const auto expected = model.find(key);
          ASSERT_EQ(taken != nullptr, expected != model.end()) << step;
          if (taken) {
            EXPECT_EQ(taken->Value, expected->second);
            model.erase(expected);
          }
        }
        ASSERT_EQ(table.Size(), model.size()) << step;
        for (const TGUID& probe : keys) {
          const TCounted* found = table.Find(probe);
          const auto expected = model.find(probe);
          ASSERT_EQ(found != nullptr, expected != model.end()) << step;
          if (found) {
            EXPECT_EQ(found->Value, expected->second);
          }
        }
      }
      EXPECT_EQ(freed, made - static_cast<int>(model.size()));
    }
    EXPECT_EQ(freed, made);
  }
}

// A freed object's destructor may look into the table (an executor's task
// withdrawing its run while the executor frees the rest): it finds it
// already empty, and the objects are freed once each, by `Clear` and by the
// table's own end alike.
TEST(TGuidTable, FreesEachObjectOnceAndIsEmptyWhileItDoes) {
  for (const bool byClear : {true, false}) {
    SCOPED_TRACE(byClear ? "Clear" : "destructor");
    int freed = 0;
    {
      TGuidTable<TCounted> table;
      for (uint64_t i = 0; i < 50; ++i) {
        Owned<TCounted> item = Make<TCounted>(KeyOf(0, i), static_cast<int>(i), freed);
        item->OnFree = [&table, i] {
          EXPECT_EQ(table.Size(), 0u);
          EXPECT_EQ(table.Find(KeyOf(0, i)), nullptr);
        };
        table.Insert(item);
      }
      if (byClear) {
        table.Clear();
        EXPECT_EQ(freed, 50);
        EXPECT_EQ(table.Extract(KeyOf(0, 1)), nullptr);
      }
    }
    EXPECT_EQ(freed, 50);
  }
}

}  // namespace
}  // namespace ovr
