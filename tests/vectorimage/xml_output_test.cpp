#include "vectorimage/xml_output.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "foundation/exceptions.h"
#include "tests/support/large_pages.h"

namespace ovr {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(TXmlDocument, LoneRootClosesItself) {
  TXmlDocument document("vector");
  EXPECT_EQ(document.ToString(), std::string(kDeclaration) + "<vector/>\n");
}

TEST(TXmlDocument, IndentsTwoBlanksPerLevelAndKeepsAttributeOrder) {
  TXmlDocument document("a");
  TXmlElement& root = document.Root();
  root.AddAttribute("z", "1");
  root.AddAttribute("p:y", "2");
  TXmlElement& b = root.AddChild("b");
  b.AddChild("c").AddAttribute("k", "v");
  b.AddChild("d").AddChild("e");
  root.AddChild("f");
  EXPECT_EQ(document.ToString(), std::string(kDeclaration) +
                                     "<a z=\"1\" p:y=\"2\">\n"
                                     "  <b>\n"
                                     "    <c k=\"v\"/>\n"
                                     "    <d>\n"
                                     "      <e/>\n"
                                     "    </d>\n"
                                     "  </b>\n"
                                     "  <f/>\n"
                                     "</a>\n");
}

TEST(TXmlDocument, EscapesAttributeValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&b", "a&amp;b"},
      {"<>\"'", "&lt;&gt;&quot;'"},
      {"x\ty\nz\r", "x&#9;y&#10;z&#13;"},
      // Other C0 controls cannot appear in XML 1.0, not even as references.
      {std::string("\x01q\x1F\0", 4), "\xEF\xBF\xBDq\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x7F\xC3\xA9", "\x7F\xC3\xA9"},
      {"", ""},
  };
  for (const auto& [value, escaped] : cases) {
    TXmlDocument document("r");
    document.Root().AddAttribute("v", value);
    EXPECT_EQ(document.ToString(), std::string(kDeclaration) + "<r v=\"" + escaped + "\"/>\n")
        << value;
  }
}

// Long values are scanned several bytes at a time: every byte value, at every
// place of a long value, must still come out as the rules say.
TEST(TXmlDocument, EscapesEveryByteAnywhereInLongValues) {
  auto escaped = [](unsigned char c) -> std::string {
    switch (c) {
      case '&':
        return "&amp;";
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case '"':
        return "&quot;";
      case '\t':
        return "&#9;";
      case '\n':
        return "&#10;";
      case '\r':
        return "&#13;";
    }
    return c < 0x20 ? "\xEF\xBF\xBD" : std::string(1, static_cast<char>(c));
  };
  const std::string plain = "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10";
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 20; ++at) {
      std::string value = plain;
      value[at] = static_cast<char>(c);
      TXmlDocument document("r");
      document.Root().AddAttribute("v", value);
      const std::string expected =
          plain.substr(0, at) + escaped(static_cast<unsigned char>(c)) + plain.substr(at + 1);
      ASSERT_EQ(document.ToString(), std::string(kDeclaration) + "<r v=\"" + expected + "\"/>\n")
          << "byte " << c << " at " << at;
    }
  }
}

// Values are checked several bytes at a time, the last bytes overlapping the
// ones before: one byte to escape, at any place of a value of any length,
// must still be found.
TEST(TXmlDocument, EscapesOneByteAtAnyPlaceOfAnyLength) {
  for (size_t size = 1; size <= 40; ++size) {
    for (size_t at = 0; at < size; ++at) {
      std::string value(size, 'x');
      value[at] = '<';
      TXmlDocument document("r");
      document.Root().AddAttribute("v", value);
      const std::string expected = std::string(at, 'x') + "&lt;" + std::string(size - at - 1, 'x');
      ASSERT_EQ(document.ToString(), std::string(kDeclaration) + "<r v=\"" + expected + "\"/>\n")
          << "size " << size << ", at " << at;
    }
  }
}

// A name made by one document serves another one as long as both exist.
TEST(TXmlDocument, TakesNamesMadeByAnotherDocument) {
  TXmlDocument first("a");
  TXmlDocument second("b");
  const TXmlName name = first.Name("android:pathData");
  second.Root().AddChild(name).AddAttribute(name, "M0 0");
  first.Root().AddAttribute(name, "z");
  EXPECT_EQ(second.ToString(), std::string(kDeclaration) +
                                   "<b>\n  <android:pathData android:pathData=\"M0 0\"/>\n</b>\n");
  EXPECT_EQ(first.ToString(), std::string(kDeclaration) + "<a android:pathData=\"z\"/>\n");
}

TEST(TXmlDocument, StreamsLargeDocumentsInChunksThatAddUp) {
  TXmlDocument document("r");
  const std::string value(100000, '&');
  for (int i = 0; i < 3; ++i) document.Root().AddChild("c").AddAttribute("v", value);
  std::string joined;
  int chunks = 0;
  document.WriteTo([&](std::string_view chunk) {
    joined.append(chunk);
    ++chunks;
  });
  EXPECT_GT(chunks, 1);
  EXPECT_EQ(joined, document.ToString());
  std::string expected = std::string(kDeclaration) + "<r>\n";
  for (int i = 0; i < 3; ++i) {
    expected += "  <c v=\"";
    for (size_t j = 0; j < value.size(); ++j) expected += "&amp;";
    expected += "\"/>\n";
  }
  EXPECT_EQ(joined, expected + "</r>\n");
}

// A tree without escapes; its last addition is a child.
void BuildSample(TXmlDocument& document) {
  TXmlElement& group = document.Root().AddChild("group");
  group.AddAttribute("name", "a");
  group.AddChild("path").AddAttribute("d", "M0 0");
  document.Root().AddChild("path");
}

std::string LimitFailure(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.Message();
  }
  return "";
}

TEST(TXmlDocument, ABoundedTreeStopsAtTheFirstByteTooMany) {
  TXmlDocument unbounded("r");
  BuildSample(unbounded);
  const std::string text = unbounded.ToString();
  for (const size_t limit : {text.size(), text.size() + 1}) {
    TXmlDocument document("r");
    document.LimitTextSize(limit, "too large");
    BuildSample(document);
    EXPECT_EQ(document.ToString(), text) << limit;
  }
  TXmlDocument tight("r");
  tight.LimitTextSize(text.size() - 1, "too large");
  EXPECT_EQ(LimitFailure([&] { BuildSample(tight); }), "Exception: too large");
  TXmlDocument tiny("r");
  EXPECT_EQ(LimitFailure([&] { tiny.LimitTextSize(10, "too large"); }), "Exception: too large");
}

// The tree counts values unescaped; what escapes add is counted as the text
// is made, and no byte past the bound reaches the sink or a file.
TEST(TXmlDocument, EscapesCountAgainstTheBoundWhileSerializing) {
  TXmlDocument document("r");
  document.LimitTextSize(300000, "too large");
  document.Root().AddAttribute("v", std::string(100000, '&'));  // 500,000 bytes written
  size_t received = 0;
  EXPECT_EQ(LimitFailure([&] {
              document.WriteTo([&](std::string_view chunk) { received += chunk.size(); });
            }),
            "Exception: too large");
  EXPECT_LE(received, 300000u);
  EXPECT_EQ(LimitFailure([&] { document.ToString(); }), "Exception: too large");
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                     ("kestrin-bounded-" + std::to_string(getpid()) + ".xml");
  EXPECT_EQ(LimitFailure([&] { document.SaveToFile(file); }), "Exception: too large");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(TXmlDocument, FreesVeryDeepTreesWithoutRecursion) {
  // Deep enough to overflow the call stack if freeing recursed per level.
  auto document = std::make_unique<TXmlDocument>("r");
  TXmlElement* element = &document->Root();
  for (int i = 0; i < 300000; ++i) element = &element->AddChild("g");
  document.reset();
}

// A large drawing's text is written once into fresh memory: in large pages,
// which fault once per 2 MiB rather than once per 4 KiB.
TEST(TXmlDocument, LargeTextGoesIntoLargePages) {
  if (!test::KernelTakesLargePageAdvice()) GTEST_SKIP() << "no large pages on this kernel";
  TXmlDocument document("r");
  const std::string value(1000, 'v');
  for (int i = 0; i < 7000; ++i) document.Root().AddChild("p").AddAttribute("d", value);
  const std::string text = document.ToString();
  ASSERT_GT(text.size(), size_t{6} << 20);
  EXPECT_TRUE(test::AdvisedForLargePages(text.data() + text.size() / 2));
}

}  // namespace
}  // namespace ovr
