#include "vectorimage/xml_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/exceptions.h"
#include "tests/support/large_pages.h"

namespace ovr {
namespace {

std::string ChildNames(TXmlInputNode node) {
  std::string names;
  for (const TXmlInputNode child : node.Children()) {
    if (!names.empty()) names += ' ';
    names += child.NodeName();
  }
  return names;
}

// The message of the EDOMParseError that loading `text` raises, or "" when it loads.
std::string ParseFailure(const std::string& text) {
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  try {
    document->LoadFromMemory(text);
  } catch (const EDOMParseError& e) {
    return e.Message();
  }
  return "";
}

TEST(TXmlInputDocument, NamesNodesAsTheReaderExpectsAndDropsWhitespaceText) {
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromMemory(
      "<svg xmlns:svg='urn:x'>\n  <g>\n\t</g><!--c--><![CDATA[x]]> t <svg:rect/><x:rect/>"
      "<p xml:space='preserve'> </p><?pi data?></svg>");
  const TXmlInputNode root = document->DocumentElement();
  EXPECT_EQ(root.NodeName(), "svg");
  EXPECT_EQ(ChildNames(root), "g #comment #cdata-section #text svg:rect x:rect p pi");
  for (const TXmlInputNode child : root.Children()) {
    const std::string name = child.NodeName();
    if (name == "g" || name == "p") {
      EXPECT_EQ(child.Children().Count(), 0u) << name;
    } else if (name == "#text") {
      EXPECT_EQ(child.Text(), " t ");
    } else if (name == "svg:rect") {
      EXPECT_EQ(child.LocalName(), "rect");
    }
  }
}

TEST(TXmlInputDocument, ReadsAttributesByQualifiedName) {
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromMemory(
      "<!DOCTYPE svg [<!ENTITY e 'expanded'>]>"
      "<svg xmlns:xlink='http://www.w3.org/1999/xlink' xlink:href='#a' href='#b' "
      "undeclared:href='#c' empty='' text='a&amp;b &e;'/>");
  const TXmlInputNode root = document->DocumentElement();
  std::string_view value;
  EXPECT_TRUE(root.TryGetAttribute("xlink:href", value));
  EXPECT_EQ(value, "#a");
  EXPECT_EQ(root.Attribute("href"), "#b");
  EXPECT_EQ(root.Attribute("undeclared:href"), "#c");
  EXPECT_TRUE(root.TryGetAttribute("empty", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(root.Attribute("text"), "a&b expanded");
  EXPECT_FALSE(root.HasAttribute("missing"));
  EXPECT_FALSE(root.HasAttribute("xlink"));
  EXPECT_EQ(root.Attribute("missing"), "");
}

TEST(TXmlInputDocument, GivesNamesTheNamespacesThatTheirDeclarationsBind) {
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromMemory(
      "<s:svg xmlns:s='urn:s' xmlns='urn:d' xmlns:l='urn:l'>"
      "<a l:href='1' s:href='2' href='3' u:href='4'/>"
      "<s:b xmlns:s='urn:inner' xmlns=''/><s:c/><u:d/><xml:e/><f:g xmlns:f=''/></s:svg>");
  const TXmlInputNode root = document->DocumentElement();
  struct TName {
    const char* local;
    const char* uri;
  };
  const TName names[] = {{"a", "urn:d"},
                         {"b", "urn:inner"},
                         {"c", "urn:s"},
                         {"u:d", ""},
                         {"e", "http://www.w3.org/XML/1998/namespace"},
                         {"f:g", ""}};
  EXPECT_EQ(root.LocalName(), "svg");
  EXPECT_EQ(root.NamespaceURI(), "urn:s");
  size_t i = 0;
  for (const TXmlInputNode child : root.Children()) {
    ASSERT_LT(i, std::size(names));
    EXPECT_EQ(child.LocalName(), names[i].local);
    EXPECT_EQ(child.NamespaceURI(), names[i].uri) << names[i].local;
    std::string_view local;
    EXPECT_TRUE(child.TryGetLocalNameIn(names[i].uri, local));
    EXPECT_EQ(local, names[i].local);
    // An element of no namespace counts as one of any.
    EXPECT_EQ(child.TryGetLocalNameIn("urn:other", local), *names[i].uri == '\0');
    ++i;
  }
  const TXmlInputNode a = *root.Children().begin();
  std::string_view value;
  const std::pair<const char*, const char*> attributes[] = {
      {"urn:l", "1"}, {"urn:s", "2"}, {"urn:d", ""}, {"", ""}};
  for (const auto& [uri, expected] : attributes) {
    value = {};
    EXPECT_EQ(a.TryGetAttributeIn(uri, "href", value), *expected != '\0') << uri;
    EXPECT_EQ(value, expected) << uri;
  }
  // Unprefixed attributes are in no namespace; qualified names still read.
  EXPECT_EQ(a.Attribute("href"), "3");
  EXPECT_EQ(a.Attribute("u:href"), "4");
  EXPECT_EQ(a.Attribute("l:href"), "1");
}

TEST(TXmlInputDocument, LoadsEditorExportsOffline) {
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  // An external DTD is named but never fetched; internal entities expand.
  document->LoadFromMemory(
      "<?xml version='1.0'?>"
      "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
      "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' ["
      "<!ENTITY ns_svg 'http://www.w3.org/2000/svg'>]>"
      "<svg xmlns='&ns_svg;'><rect/></svg>");
  EXPECT_EQ(ChildNames(document->DocumentElement()), "rect");
  // UTF-16 with a byte order mark is detected.
  document->LoadFromMemory(std::string("\xff\xfe<\0s\0v\0g\0/\0>\0", 14));
  EXPECT_EQ(document->DocumentElement().NodeName(), "svg");
}

TEST(TXmlInputDocument, NeverReadsAnExternalEntity) {
  const std::string path = ::testing::TempDir() + "xml_input_secret.txt";
  {
    std::ofstream secret(path);
    secret << "SECRET-CONTENT";
  }
  const std::string declaration = "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + path + "'>]>";
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  // In content the reference expands to nothing; in an attribute it is an error.
  document->LoadFromMemory(declaration + "<svg><t>&x;</t></svg>");
  const TXmlInputNode t = *document->DocumentElement().Children().begin();
  EXPECT_EQ(t.Children().Count(), 0u);
  EXPECT_NE(ParseFailure(declaration + "<svg a='&x;'/>"), "");
  std::remove(path.c_str());
}

TEST(TXmlInputDocument, HostileAndMalformedTextsEndWithOneLineError) {
  std::string laughs = "<!DOCTYPE l [<!ENTITY a0 'aaaaaaaaaa'>";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  laughs += "]><svg>&a9;</svg>";
  // Quadratic blowup: one large entity referenced many times, in content
  // and in attribute values, far beyond ten times the input.
  const std::string large = "<!DOCTYPE l [<!ENTITY e '" + std::string(10000, 'x') + "'>]><svg>";
  std::string inText = large, inValues = large;
  for (int i = 0; i < 2000; ++i) inText += "&e;";
  inText += "</svg>";
  for (int i = 0; i < 200; ++i) inValues += "<g a='&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'/>";
  inValues += "</svg>";
  // Defaults that the DTD gives every element: expat makes each of them for
  // each element, though the tree keeps none.
  std::string defaults = "<!DOCTYPE svg [<!ATTLIST x";
  for (int i = 0; i < 5000; ++i) defaults += " a" + std::to_string(i) + " CDATA ''";
  defaults += ">]><svg>" + std::string(5000 * 4, ' ');
  for (int i = 0; i < 5000; ++i) defaults += "<x/>";
  defaults += "</svg>";
  std::string declarations = "<!DOCTYPE svg [<!ATTLIST x";
  for (int i = 0; i < 10'001; ++i) declarations += " a" + std::to_string(i) + " CDATA ''";
  declarations += ">]><svg/>";
  // Denser than drawings are, with no entity anywhere: the message names
  // the bound that stops it.
  std::string dense = "<g>";
  for (int i = 0; i < 80'000; ++i) dense += "x<g/>";
  dense += "</g>";
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<g>";
  for (int i = 0; i < 300; ++i) deep += "</g>";

  const std::pair<std::string, std::string> cases[] = {
      {laughs, "XML parse error at line 1: Detected an entity reference loop"},
      {inText, "XML parse error at line 1: Detected an entity reference loop"},
      {inValues, "XML parse error at line 1: Detected an entity reference loop"},
      {defaults, "XML parse error at line 1: Default attributes exceed what the document may hold"},
      {declarations,
       "XML parse error at line 1: The DTD declares more than 10000 attributes, the limit of one "
       "document"},
      {dense, "XML parse error at line 1: The document's tree would be larger than " +
                  std::to_string(10 * dense.size()) +
                  " bytes, the limit for this file (ten times its size, at least 4000000)"},
      {deep, "XML parse error at line 1: Excessive depth in document: 256"},
      {"<svg>\n<g></svg>", "XML parse error at line 2: mismatched tag"},
      {"", "XML parse error at line 1: no element found"},
      {"<svg>&nope;</svg>", "XML parse error at line 1: undefined entity"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(ParseFailure(text), message);
}

// `text` (ASCII and the BMP) as UTF-16 bytes, with or without a byte order mark.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark) {
  std::string bytes;
  if (mark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::string Declared(const std::string& encoding, const std::string& encoded) {
  return "<?xml version='1.0' encoding='" + encoding + "'?>\n<s t='" + encoded + "'>" + encoded +
         "</s>";
}

TEST(TXmlInputDocument, ReadsTheEncodingsOfRealFiles) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Expected;  // the attribute and the text, in UTF-8
  };
  const TCase cases[] = {
      {"UTF-8", "<s t='caf\xC3\xA9'>caf\xC3\xA9</s>", "café"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<s t='\xC3\xA9'>\xC3\xA9</s>", "é"},
      {"UTF-16LE", Utf16(u"<s t='\u00E9\u65E5'>\u00E9\u65E5</s>", false, true), "é日"},
      {"UTF-16BE", Utf16(u"<s t='\u00E9\u65E5'>\u00E9\u65E5</s>", true, true), "é日"},
      // The byte order mark decides over a declaration that cannot be true.
      {"UTF-16 declared UTF-8",
       Utf16(u"<?xml version='1.0' encoding='UTF-8'?><s t='\u00E9'>\u00E9</s>", false, true), "é"},
      {"ISO-8859-1", Declared("ISO-8859-1", "caf\xE9"), "café"},
      {"windows-1251", Declared("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет"},
      {"KOI8-R", Declared("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"), "Привет"},
      // Two-byte characters and a one-byte half-width katakana.
      {"Shift_JIS", Declared("Shift_JIS", "\x93\xFA\x96\x7B\xB1"), "日本ｱ"},
      // A three-byte character of JIS X 0212 among two-byte ones.
      {"EUC-JP", Declared("EUC-JP", "\xC6\xFC\xCB\xDC\x8F\xB0\xA1"), "日本丂"},
      {"GBK", Declared("GBK", "\xD6\xD0\xCE\xC4"), "中文"},
      // Two-byte characters and a four-byte one after the same first byte.
      {"GB18030", Declared("GB18030", "\xD6\xD0\x81\x30\x8B\x38"), "中Ā"},
      {"Big5", Declared("Big5", "\xA4\xA4\xA4\xE5"), "中文"},
      // Stateful: escape sequences switch between ASCII and JIS X 0208.
      {"ISO-2022-JP", Declared("ISO-2022-JP", "\x1B$BF|K\\\x1B(B"), "日本"},
  };
  for (const TCase& c : cases) {
    Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
    try {
      document->LoadFromMemory(c.Bytes);
    } catch (const EDOMParseError& e) {
      ADD_FAILURE() << c.Name << ": " << e.Message();
      continue;
    }
    const TXmlInputNode root = document->DocumentElement();
    EXPECT_EQ(root.Attribute("t"), c.Expected) << c.Name;
    ASSERT_EQ(root.Children().Count(), 1u) << c.Name;
    EXPECT_EQ((*root.Children().begin()).Text(), c.Expected) << c.Name;
  }
}

TEST(TXmlInputDocument, RefusesBytesThatTheirEncodingDoesNotHave) {
  const std::pair<std::string, std::string> cases[] = {
      {Declared("no-such-encoding", "x"), "XML parse error at line 1: unknown encoding"},
      // 0x98 is the one byte that windows-1251 leaves undefined.
      {Declared("windows-1251", "\x98"),
       "XML parse error at line 2: not well-formed (invalid token)"},
      // A lead byte of Shift_JIS followed by a byte that cannot end it.
      {Declared("Shift_JIS", "\x82\x20"),
       "XML parse error at line 2: not well-formed (invalid token)"},
      {Declared("ISO-2022-JP", "\x1B$B\xFF\xFF\x1B(B"),
       "XML parse error at line 2: text not valid in encoding ISO-2022-JP"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(ParseFailure(text), message);
}

TEST(TXmlInputDocument, ReadsFilesAndRefusesHugeOnes) {
  namespace fs = std::filesystem;
  const std::string path = ::testing::TempDir() + "xml_input_file.svg";
  {
    std::ofstream file(path);
    file << "<svg><g/></svg>";
  }
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromFile(path);
  EXPECT_EQ(ChildNames(document->DocumentElement()), "g");

  // A sparse file: its size is 2 GiB without the disk space.
  ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 31), 0);
  try {
    document->LoadFromFile(path);
    ADD_FAILURE() << "a 2 GiB file loaded";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(rtl::SFileTooLarge), std::string::npos) << e.Message();
  }
  fs::remove(path);
  EXPECT_THROW(document->LoadFromFile(path), EFOpenError);
}

// The tree keeps its values in memory as large as the input: large pages
// when the input is large.
TEST(TXmlInputDocument, LargeInputValuesGoIntoLargePages) {
  if (!test::KernelTakesLargePageAdvice()) GTEST_SKIP() << "no large pages on this kernel";
  const std::string value(1000, 'v');
  std::string text = "<r>";
  for (int i = 0; i < 6000; ++i) text += "<p d=\"" + value + "\"/>";
  text += "</r>";
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromMemory(text);
  const TXmlInputNode root = document->DocumentElement();
  size_t index = 0;
  for (const TXmlInputNode child : root.Children()) {
    if (index++ != 3000) continue;
    ASSERT_EQ(child.Attribute("d"), value);
    EXPECT_TRUE(test::AdvisedForLargePages(child.Attribute("d").data()));
  }
}

// Expat scans a token that a piece of input cuts off again from its start
// with each later piece: fed in pieces of one size, one long token costs the
// square of its length. However long a token, the pieces grow so that the
// parser is called a few times per doubling, while a text of small tokens
// still goes in small pieces.
TEST(TXmlInputDocument, ALongTokenIsFedInGrowingPiecesAndReadWhole) {
  struct Case {
    const char* name;
    const char* head;
    const char* tail;
    // What the first element keeps of the token, and what it adds to it.
    size_t (*kept)(TXmlInputNode first);
    size_t added;
  };
  const Case cases[] = {
      {"attribute", "<svg><g a=\"", "\"/></svg>",
       [](TXmlInputNode first) { return first.Attribute("a").size(); }, 0},
      {"path data", "<svg><path d=\"M0 0", "\"/></svg>",
       [](TXmlInputNode first) { return first.Attribute("d").size(); }, 4},
      {"comment", "<svg><!--", "--></svg>", [](TXmlInputNode first) { return first.Text().size(); },
       0},
      {"element name", "<svg><g", "/></svg>",
       [](TXmlInputNode first) { return first.NodeName().size(); }, 1},
  };
  for (const Case& c : cases)
    for (const size_t length : {size_t{1} << 20, size_t{16} << 20}) {
      const std::string token =
          std::string(length / 4, ' ') + std::string(length - length / 4, 'l');
      const std::string text = c.head + (c.added == 1 ? std::string(length, 'n') : token) + c.tail;
      Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
      document->LoadFromMemory(text);
      EXPECT_EQ(c.kept(*document->DocumentElement().Children().begin()), length + c.added)
          << c.name;
      // A piece of 64 KiB up to the token, then pieces of 2, 4, 8... times that.
      size_t bound = 4;
      for (size_t fed = 64 << 10; fed < text.size(); fed *= 2) bound += 2;
      EXPECT_LE(document->ParsePieces(), bound) << c.name << " " << length;
    }
  std::string many = "<svg>";
  while (many.size() < (size_t{4} << 20)) many += "<g id=\"a\"/>";
  many += "</svg>";
  Owned<TXmlInputDocument> document = Make<TXmlInputDocument>();
  document->LoadFromMemory(many);
  EXPECT_GE(document->ParsePieces(), many.size() >> 16);
}

}  // namespace
}  // namespace ovr
