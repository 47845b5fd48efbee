// The outside JSON reader: the library's strict grammar, pairs in file order
// with repeated keys settled as the library settles them, numbers beyond the
// double range kept as values that only their reader refuses, and positions
// of faults.
#include "foundation/json_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/json_key_index.h"
#include "foundation/seeded_hash.h"
#include "tests/support/heap/heap_counter.h"

namespace ovr {
namespace {

using TJson = nlohmann::ordered_json;

TEST(JsonInputTest, ReadsWhatTheLibraryReadsToTheSameTree) {
  const char* const texts[] = {
      "{}",
      "[]",
      " \t\r\n{ \"a\" : [ 1 , -2 , 3.5 , true , false , null ] } \n",
      "\xEF\xBB\xBF{\"bom\":1}",
      R"({"b":1,"a":{"z":[],"y":{}},"c":"text"})",
      R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4E2D\uD83D\uDE00", "\u0000x"])",
      "[\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"]",
      "[0, -0, 9223372036854775807, -9223372036854775808, 18446744073709551615]",
      "[18446744073709551616, -9223372036854775809, 1e2, 1E-2, -0.0, 1.7976931348623157e308]",
      "[1e-400, 12345678901234567890123456789]",
      "\"only a string\"",
      "42",
      "null",
  };
  for (const char* text : texts) {
    const TJson expected = TJson::parse(text);
    const TJson actual = ParseOrderedJson(text);
    EXPECT_EQ(actual, expected) << text;
    EXPECT_EQ(actual.dump(), expected.dump()) << text;
    // The number types too, which equality does not tell apart.
    if (!expected.is_array()) continue;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(actual[i].type(), expected[i].type()) << text << " [" << i << "]";
  }
}

TEST(JsonInputTest, RefusesWhatTheLibraryRefuses) {
  const char* const texts[] = {
      "",
      " ",
      "{",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{1:1}",
      "[01]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[-]",
      "[+1]",
      "[NaN]",
      "[Infinity]",
      "[tru]",
      "[nul]",
      "{} {}",
      "[1] x",
      "[\"a\tb\"]",
      "[\"\\x\"]",
      "[\"\\u12G4\"]",
      "[\"\\uDC00\"]",
      "[\"\\uD800\"]",
      "[\"\\uD800\\u0041\"]",
      "[\"unterminated]",
      "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\x80\"]",
      "[\"\xE4\xB8\"]",
      "// comment\n{}",
  };
  for (const char* text : texts) {
    EXPECT_TRUE(TJson::parse(text, nullptr, false).is_discarded()) << "the library reads " << text;
    EXPECT_THROW(ParseOrderedJson(text), EJSONException) << text;
  }
}

TEST(JsonInputTest, AFaultGivesItsLineAndColumn) {
  const struct {
    std::string_view Text;
    const char* Message;
  } cases[] = {
      {"{\n  \"a\": 1,\n  \"b\": ]\n}", "line 3, column 8: expected a value"},
      // A surrogate at fault is reported where its escape starts.
      {R"(["\uDC00"])", "line 1, column 3: expected a high surrogate before the low one"},
      {R"(["x\uD800\u0041"])", "line 1, column 4: expected a low surrogate after the high one"},
      // Broken UTF-8 at the byte that breaks it, where the library reports it.
      {"[\"\xC3x\"]", "line 1, column 4: expected UTF-8 text in a string"},
      {"[\"\xE4\xB8x\"]", "line 1, column 5: expected UTF-8 text in a string"},
      {"[\"\x80\"]", "line 1, column 3: expected UTF-8 text in a string"},
      {std::string_view("[1]\0[", 5), "line 1, column 4: expected the end of the text"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseOrderedJson(text);
      ADD_FAILURE() << text;
    } catch (const EJSONException& error) {
      EXPECT_EQ(error.Message(), std::string("Invalid JSON text: parse error at ") + message)
          << text;
    }
  }
  // The library's columns for the same bytes, where it names one.
  for (const char* text : {"[\"\xC3x\"]", "[\"\x80\"]"}) {
    try {
      const TJson json = TJson::parse(text);
      ADD_FAILURE() << text << " reads as " << json.dump();
    } catch (const TJson::parse_error& error) {
      const std::string what = error.what();
      const std::string ours = text[2] == '\xC3' ? "column 4" : "column 3";
      EXPECT_NE(what.find(ours), std::string::npos) << what;
    }
  }
}

TEST(JsonInputTest, RepeatedKeysKeepTheFirstPlaceAndTheLastValue) {
  // Below and above the size at which repeated keys are found by hashing.
  for (const int extra : {0, 40}) {
    std::string text = R"({"a":1,"b":2,)";
    for (int i = 0; i < extra; ++i)
      text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("a":3,"c":4,"b":{"x":1,"x":2},"a":5})";
    const TJson expected = TJson::parse(text);
    const TJson actual = ParseOrderedJson(text);
    EXPECT_EQ(actual.dump(), expected.dump()) << extra;
    ASSERT_EQ(actual.size(), static_cast<size_t>(3 + extra));
    EXPECT_EQ(actual.begin().key(), "a");
    EXPECT_EQ(actual["a"], 5);
    EXPECT_EQ(actual["b"].dump(), R"({"x":2})");
  }
}

TEST(JsonInputTest, ANumberBeyondTheDoubleRangeKeepsItsTextAndTheRestReads) {
  const TJson json = ParseOrderedJson(R"({"a":1e400,"b":[-1E+999,2],"c":"after","d":1e-400})");
  EXPECT_TRUE(IsJsonNumberBeyondRange(json["a"]));
  EXPECT_FALSE(json["a"].is_number());
  EXPECT_FALSE(json["a"].is_string());
  EXPECT_EQ(JsonNumberBeyondRangeText(json["a"]), "1e400");
  EXPECT_EQ(JsonNumberBeyondRangeText(json["b"][0]), "-1E+999");
  EXPECT_EQ(json["b"][1], 2);
  EXPECT_EQ(json["c"], "after");
  // Below the range is zero, as the library reads it.
  EXPECT_TRUE(json["d"].is_number_float());
  EXPECT_EQ(json["d"].get<double>(), 0.0);
  for (const TJson& other : {json["c"], json["b"][1], TJson::binary({1, 2})}) {
    EXPECT_FALSE(IsJsonNumberBeyondRange(other));
    EXPECT_EQ(JsonNumberBeyondRangeText(other), "");
  }
}

// Nesting that opens a container per level: arrays, objects, and objects
// with a key after their nested child (whose pairs once grew by copying the
// whole subtree at every level).
struct TNesting {
  const char* Name;
  std::string Open;
  std::string Innermost;
  std::string Close;
};

const TNesting kNestings[] = {
    {"arrays", "[", "", "]"},
    {"objects", "{\"a\":", "0", "}"},
    {"objects with a key after the child", "{\"a\":", "0", ",\"b\":0}"},
};

std::string Nested(const TNesting& nesting, size_t depth) {
  std::string text;
  text.reserve(depth * (nesting.Open.size() + nesting.Close.size()) + nesting.Innermost.size());
  for (size_t i = 0; i < depth; ++i) text += nesting.Open;
  text += nesting.Innermost;
  for (size_t i = 0; i < depth; ++i) text += nesting.Close;
  return text;
}

// How deep the tree goes, walked without recursion.
size_t Depth(const TJson& json) {
  size_t depth = 0;
  for (const TJson* at = &json; at->is_structured() && !at->empty(); ++depth) at = &at->front();
  return depth;
}

TEST(JsonInputTest, DeepNestingIsBuiltAndFreedWithoutRecursion) {
  constexpr size_t kDepth = 200'000;
  for (const TNesting& nesting : kNestings) {
    const std::string text = Nested(nesting, kDepth);
    {
      const TJson json = ParseOrderedJson(text);
      EXPECT_EQ(Depth(json), nesting.Innermost.empty() ? kDepth - 1 : kDepth) << nesting.Name;
    }
    EXPECT_THROW(ParseOrderedJson(text.substr(0, text.size() - 1)), EJSONException) << nesting.Name;
  }
}

// Each container is built once: the blocks allocated grow with the depth,
// not with its square.
TEST(JsonInputTest, NestingCostsAFixedNumberOfAllocationsPerLevel) {
  if (!test::HeapIsCounted()) GTEST_SKIP() << "the heap is not counted under a sanitizer";
  for (const TNesting& nesting : kNestings) {
    for (const size_t depth : {1'000, 4'000}) {
      const std::string text = Nested(nesting, depth);
      const test::THeapUse use = test::MeasureHeap([&] { (void)ParseOrderedJson(text); });
      EXPECT_LE(use.Allocations, 8 * depth) << nesting.Name << " at depth " << depth;
    }
  }
}

// Keys that collide under the unseeded std::hash of libstdc++ in the low bits
// that pick a slot of a table of `capacity` slots, found by trying names in
// turn, as an attacker would offline.
std::vector<std::string> KeysCollidingUnderStdHash(size_t count, size_t capacity) {
  std::vector<std::string> keys;
  const std::hash<std::string_view> hash;
  const size_t target = hash("k0") & (capacity - 1);
  for (size_t i = 0; keys.size() < count; ++i) {
    std::string key = "k" + std::to_string(i);
    if ((hash(key) & (capacity - 1)) == target) keys.push_back(std::move(key));
  }
  return keys;
}

TEST(JsonInputTest, KeysCollidingUnderAnUnseededHashCostLinearProbes) {
  static_assert(std::is_same_v<TJsonKeyIndex::THash, TSeededHash>,
                "keys from outside text are hashed under the per-process seed");
  constexpr size_t kKeys = 1'500;
  // Colliding in the low 13 bits, they collide in every smaller table too.
  const std::vector<std::string> keys = KeysCollidingUnderStdHash(kKeys, 8192);
  TJsonKeyIndex index;
  const auto keyAt = [&](uint32_t i) { return std::string_view(keys[i]); };
  for (uint32_t i = 0; i < keys.size(); ++i) ASSERT_EQ(index.FindOrAdd(keys[i], keyAt), i);
  for (uint32_t i = 0; i < keys.size(); ++i) ASSERT_EQ(index.FindOrAdd(keys[i], keyAt), i);
  EXPECT_EQ(index.Count(), kKeys);
  // Under an unseeded hash these keys probe some n²/2 slots.
  EXPECT_LE(index.Probes(), 16 * kKeys);

  std::string text = "{";
  for (const std::string& key : keys) text += "\"" + key + "\":1,";
  text += "\"" + keys.front() + "\":2}";
  const TJson json = ParseOrderedJson(text);
  EXPECT_EQ(json.size(), kKeys);
  EXPECT_EQ(json.begin().key(), keys.front());
  EXPECT_EQ(json.front(), 2);
}

// Copies of one key hold one pair while the object is read, and numbers
// beyond the double range are kept only while their cost stays near the
// text's size.
TEST(JsonInputTest, MemoryStaysWithinEightTimesTheText) {
  std::string repeated = "{";
  for (int i = 0; i < 200'000; ++i) repeated += "\"a\":0,";
  repeated += "\"a\":[1]}";
  std::string beyond = "[";
  for (int i = 0; i < 200'000; ++i) beyond += "1e400,";
  beyond += "0]";
  std::string distinct = "{";
  for (int i = 0; i < 100'000; ++i) distinct += "\"" + std::to_string(i) + "\":0,";
  distinct += "\"x\":0}";
  const struct {
    const char* Name;
    const std::string& Text;
    bool Reads;
  } cases[] = {
      {"one key repeated", repeated, true},
      {"numbers beyond the double range", beyond, false},
      {"distinct keys", distinct, true},
  };
  for (const auto& [name, text, reads] : cases) {
    bool read = false;
    const test::THeapUse use = test::MeasureHeap([&] {
      try {
        (void)ParseOrderedJson(text);
        read = true;
      } catch (const EJSONException&) {
      }
    });
    EXPECT_EQ(read, reads) << name;
    if (test::HeapIsCounted()) {
      EXPECT_LE(use.Peak, 8 * text.size()) << name;
    }
  }
  const TJson json = ParseOrderedJson(repeated);
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json["a"], TJson::parse("[1]"));
  try {
    ParseOrderedJson(beyond);
  } catch (const EJSONException& error) {
    EXPECT_NE(error.Message().find("expected a number within the double range"), std::string::npos);
  }
}

}  // namespace
}  // namespace ovr
