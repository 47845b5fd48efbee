#include "vectorimage/xml_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace ovr {
namespace {

TEST(TXmlByteEncoding, DescribesEachFirstByte) {
  struct TCase {
    const char* Encoding;
    unsigned char Byte;
    int Lead;
  };
  const TCase cases[] = {
      {"windows-1251", '<', '<'},
      {"windows-1251", 0xC0, 0x0410},  // А
      {"windows-1251", 0x98, TXmlByteEncoding::kMalformed},
      {"ISO-8859-15", 0xA4, 0x20AC},  // the euro sign where ISO-8859-1 has ¤
      {"Shift_JIS", 'a', 'a'},
      {"Shift_JIS", 0x82, -2},
      {"Shift_JIS", 0xB1, 0xFF71},  // half-width katakana, one byte
      {"EUC-JP", 0xA4, -2},
      {"EUC-JP", 0x8F, -3},  // JIS X 0212
      {"GBK", 0x81, -2},
  };
  for (const TCase& c : cases) {
    const auto encoding = TXmlByteEncoding::Open(c.Encoding);
    ASSERT_TRUE(encoding) << c.Encoding;
    EXPECT_EQ(encoding->Lead()[c.Byte], c.Lead) << c.Encoding << " " << int{c.Byte};
  }
}

TEST(TXmlByteEncoding, ConvertsSequencesOfSeveralBytes) {
  const auto shiftJis = TXmlByteEncoding::Open("Shift_JIS");
  ASSERT_TRUE(shiftJis);
  EXPECT_TRUE(shiftJis->IsMultiByte());
  EXPECT_EQ(shiftJis->Convert("\x82\xA0"), 0x3042);  // あ
  EXPECT_EQ(shiftJis->Convert("\x93\xFA"), 0x65E5);  // 日
  EXPECT_EQ(shiftJis->Convert("\x82\x20"), TXmlByteEncoding::kMalformed);
  // A one-byte character converts as its first byte says.
  EXPECT_EQ(shiftJis->Convert("\xB1\x82"), 0xFF71);
  const auto eucJp = TXmlByteEncoding::Open("EUC-JP");
  ASSERT_TRUE(eucJp);
  EXPECT_EQ(eucJp->Convert("\x8F\xB0\xA1"), 0x4E02);
  EXPECT_EQ(eucJp->Convert("\xC6\xFC"), 0x65E5);
  const auto cyrillic = TXmlByteEncoding::Open("KOI8-R");
  ASSERT_TRUE(cyrillic);
  EXPECT_FALSE(cyrillic->IsMultiByte());
}

TEST(TXmlByteEncoding, OpensOnlyWhatThePerByteDescriptionCanHold) {
  const char* const refused[] = {
      "no-such-encoding",
      "UTF-8//IGNORE",  // an iconv option, not a name
      "../gconv",
      "",
      "UTF-16LE",     // markup characters take two bytes
      "IBM037",       // EBCDIC: markup characters are not ASCII bytes
      "ISO-2022-JP",  // stateful: escape sequences change the meaning of bytes
      "UTF-7",
      "GB18030",  // two- and four-byte characters start with the same bytes
  };
  for (const char* name : refused) EXPECT_FALSE(TXmlByteEncoding::Open(name)) << name;
  EXPECT_TRUE(TXmlByteEncoding::IsKnown("ISO-2022-JP"));
  EXPECT_FALSE(TXmlByteEncoding::IsKnown("no-such-encoding"));
}

TEST(TXmlByteEncoding, ConvertsWholeTextsOfStatefulEncodings) {
  std::string utf8;
  size_t valid = 0;
  EXPECT_TRUE(TXmlByteEncoding::ToUtf8("ISO-2022-JP", "a\x1B$BF|K\\\x1B(Bb", utf8, valid));
  EXPECT_EQ(utf8, "a日本b");
  EXPECT_TRUE(TXmlByteEncoding::ToUtf8("UTF-7", "+ZeVnLA-", utf8, valid));
  EXPECT_EQ(utf8, "日本");
  EXPECT_TRUE(TXmlByteEncoding::ToUtf8("GB18030", "\xD6\xD0\x81\x30\x8B\x38", utf8, valid));
  EXPECT_EQ(utf8, "中Ā");
  // A broken text stops where it breaks, with what came before it.
  EXPECT_FALSE(TXmlByteEncoding::ToUtf8("ISO-2022-JP", "a\nb\x1B$B\xFF\xFF", utf8, valid));
  EXPECT_EQ(utf8, "a\nb");
  EXPECT_EQ(valid, 6u);
  EXPECT_FALSE(TXmlByteEncoding::ToUtf8("no-such-encoding", "x", utf8, valid));
}

TEST(XmlFirstBytes, DecidesFromTheFirstBytesWhetherTheTextCanBeXml) {
  using namespace std::string_literals;
  const struct {
    std::string head;
    TFirstBytes verdict;
  } cases[] = {
      {"<svg/>"s, TFirstBytes::Accept},
      {"<?xml version='1.0'?>"s, TFirstBytes::Accept},
      {" \r\n\t<svg"s, TFirstBytes::Accept},
      {"\xEF\xBB\xBF<svg"s, TFirstBytes::Accept},
      {"\xFF\xFE \0<\0"s, TFirstBytes::Accept},
      {"\xFE\xFF\0 \0<"s, TFirstBytes::Accept},
      {"<\0s\0"s, TFirstBytes::Accept},
      {"\0<\0s"s, TFirstBytes::Accept},
      // Nothing yet, or white space only: more bytes may still decide.
      {""s, TFirstBytes::Undecided},
      {"  \n"s, TFirstBytes::Undecided},
      {"\xFF\xFE \0"s, TFirstBytes::Undecided},
      {"\xFF\xFE \0<"s, TFirstBytes::Undecided},
      // A long run of white space is left to the parser.
      {std::string(20'000, ' '), TFirstBytes::Accept},
      {std::string(4096, '\0'), TFirstBytes::Refuse},
      {"\0\0\0\0"s, TFirstBytes::Refuse},
      {"hello"s, TFirstBytes::Refuse},
      {"  x<svg/>"s, TFirstBytes::Refuse},
      {"\xEF\xBB\xBFx"s, TFirstBytes::Refuse},
      {"\xFF\xFEx\0"s, TFirstBytes::Refuse},
      {"\xFF\xFE<\x01"s, TFirstBytes::Refuse},
      {"{\"json\": 1}"s, TFirstBytes::Refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XmlFirstBytes(c.head), c.verdict) << ::testing::PrintToString(c.head.substr(0, 16));
}

}  // namespace
}  // namespace ovr
