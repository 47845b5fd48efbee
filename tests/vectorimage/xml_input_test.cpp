#include "vectorimage/xml_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/exceptions.h"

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
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<g>";
  for (int i = 0; i < 300; ++i) deep += "</g>";

  const std::pair<std::string, std::string> cases[] = {
      {laughs, "XML parse error at line 1: Detected an entity reference loop"},
      {inText, "XML parse error at line 1: Detected an entity reference loop"},
      {inValues, "XML parse error at line 1: Detected an entity reference loop"},
      {deep,
       "XML parse error at line 1: Excessive depth in document: 256 use XML_PARSE_HUGE option"},
      {"<svg>\n<g></svg>",
       "XML parse error at line 2: Opening and ending tag mismatch: g line 2 and svg"},
      {"", "XML parse error at line 1: Document is empty"},
      {"<svg>&nope;</svg>", "XML parse error at line 1: Entity 'nope' not defined"},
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

}  // namespace
}  // namespace ovr
