/*
 * Tests TJsonWriter. The static AppendString escapes UTF-8 into quoted pure-ASCII JSON and refuses
 * malformed bytes. A writer instance builds compact text from Begin/End, Key and value calls,
 * placing commas itself. Quoted wraps AppendString so each case reads as one string. Numbers are
 * checked for the forms they print and for refusing NaN and infinities without leaving partial
 * text.
 */
#include "foundation/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/exceptions.h"

namespace ovr {
namespace {

std::string Quoted(std::string_view text, bool escapeSolidus) {
  std::string out;
  // AppendString appends to out rather than replacing it, so starting from an empty string yields
  // just the quoted text.
  TJsonWriter::AppendString(out, text, escapeSolidus);
  return out;
}

TEST(JsonWriter, EscapesStringsIntoPureAscii) {
  struct Case {
    std::string Text;
    std::string Expected;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      // Other control characters, NUL included; DEL is not above 127.
      {std::string("\x01\x1F\0\x7F", 4), "\"\\u0001\\u001F\\u0000\x7F\""},
      {"é", R"("\u00E9")"},
      {"Тема", R"("\u0422\u0435\u043C\u0430")"},
      {"\xEF\xBF\xBF", R"("\uFFFF")"},
      // Beyond the first plane: a surrogate pair.
      {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
      {"\xF4\x8F\xBF\xBF", R"("\uDBFF\uDFFF")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.Text, false), c.Expected) << c.Text;
    // Every case prints the same with either flag, because the solidus flag only changes how '/'
    // is written, as checked below.
    EXPECT_EQ(Quoted(c.Text, true), c.Expected) << c.Text;
  }
  EXPECT_EQ(Quoted("a/b", false), R"("a/b")");
  EXPECT_EQ(Quoted("a/b", true), R"("a\/b")");
}

TEST(JsonWriter, RefusesTextThatIsNotUtf8) {
  const std::string texts[] = {
      "\xFF",              // no lead byte
      "a\xC3",             // cut short
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xC3\x28",          // bad continuation
  };
  for (const std::string& text : texts) {
    try {
      (void)Quoted(text, false);
      ADD_FAILURE() << "accepted " << text;
    } catch (const EJSONException& error) {
      // Every fault, from a stray byte to a code point beyond U+10FFFF, is reported by exception
      // under one message prefix. The bytes are never passed through.
      EXPECT_TRUE(error.Message().starts_with("JSON text cannot be written: invalid UTF-8"))
          << error.Message();
    }
  }
}

TEST(JsonWriter, WritesCompactValuesWithCommasInPlace) {
  TJsonWriter json;
  json.BeginObject();
  json.Key("a");
  json.Number(24);
  json.Key("b");
  json.BeginArray();
  json.Integer(-3);
  json.Unsigned(4294967295u);
  json.BeginObject();
  json.EndObject();
  json.BeginArray();
  json.EndArray();
  json.Boolean(true);
  json.Boolean(false);
  json.Null();
  json.EndArray();
  json.Key("c");
  json.Number(0.5);
  json.EndObject();
  // Number always prints a fraction or an exponent, so 24 becomes 24.0, while Integer and Unsigned
  // print bare digits. Empty containers still take a comma before the next value.
  EXPECT_EQ(json.Text(), R"({"a":24.0,"b":[-3,4294967295,{},[],true,false,null],"c":0.5})");
}

TEST(JsonWriter, NumbersHaveTheJsonFormAndNeverNanOrInfinity) {
  const auto text = [](double value) {
    TJsonWriter json;
    json.Number(value);
    return json.TakeText();
  };
  // Widening 1.1f keeps its float error. The printer gives the seventeen significant digits that
  // read back to the same double.
  EXPECT_EQ(text(double(1.1f)), "1.1000000238418579");
  EXPECT_EQ(text(1e10), "10000000000.0");
  // A negative zero keeps its sign, so that it reads back as stored.
  EXPECT_EQ(text(-0.0), "-0.0");
  EXPECT_EQ(text(0.0), "0.0");
  // Large and small magnitudes switch to an uppercase E exponent, while 1e10 is still written out
  // in full with .0.
  EXPECT_EQ(text(1e20), "1E20");
  EXPECT_EQ(text(0x1p-23), "1.1920928955078125E-7");
  for (const double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    TJsonWriter json;
    EXPECT_THROW(json.Number(value), EJSONException) << value;
    // The throw comes before anything is appended, so the writer's text stays empty.
    EXPECT_EQ(json.Text(), "");
  }
}

}  // namespace
}  // namespace ovr
