// The outside JSON reader: the library's strict grammar, pairs in file order
// with repeated keys settled as the library settles them, numbers beyond the
// double range kept as values that only their reader refuses, and positions
// of faults.
#include "foundation/json_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exceptions.h"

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
  try {
    ParseOrderedJson("{\n  \"a\": 1,\n  \"b\": ]\n}");
    FAIL();
  } catch (const EJSONException& error) {
    EXPECT_EQ(error.Message(),
              "Invalid JSON text: parse error at line 3, column 8: expected a value");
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

TEST(JsonInputTest, DeepNestingIsBuiltAndFreedWithoutRecursion) {
  constexpr size_t kDepth = 200'000;
  const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
  const TJson json = ParseOrderedJson(text);
  EXPECT_TRUE(json.is_array());
  EXPECT_THROW(ParseOrderedJson(std::string(kDepth, '[') + std::string(kDepth - 1, ']')),
               EJSONException);
}

}  // namespace
}  // namespace ovr
