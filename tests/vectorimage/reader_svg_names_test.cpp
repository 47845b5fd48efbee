// Elements and links recognised by namespace and local name, whatever prefix
// a file chose for them.
#include <gtest/gtest.h>

#include <string>

#include "tests/vectorimage/reader_dump.h"

namespace ovr {
namespace {

using testing::ReadBody;

constexpr const char* kRect = "{ P:M0.00, 0.00 L1.00, 0.00 1.00, 1.00 0.00, 1.00 Z }";

TEST(ReaderNames, DrawSvgElementsUnderAnyPrefixAndNoOtherNamespace) {
  struct TCase {
    const char* body;
    const char* rootAttributes;
    std::string commands;
  };
  const TCase cases[] = {
      {"<s:rect width='1' height='1'/>", "xmlns:s='http://www.w3.org/2000/svg'", kRect},
      {"<s:g><s:rect width='1' height='1'/></s:g>", "xmlns:s='http://www.w3.org/2000/svg'",
       std::string("{ ") + kRect + " }"},
      {"<rect width='1' height='1'/>", "xmlns='http://www.w3.org/2000/svg'", kRect},
      // A drawing name in another namespace draws nothing.
      {"<x:rect width='1' height='1'/>", "xmlns:x='urn:example'", ""},
      {"<rect xmlns='urn:example' width='1' height='1'/>", "", ""},
      {"<g xmlns='urn:example'><rect width='1' height='1'/></g>", "", ""},
      // Declarations hold within their element only.
      {"<g xmlns:s='urn:example'><s:rect width='1' height='1'/></g><s:rect width='1' height='1'/>",
       "xmlns:s='http://www.w3.org/2000/svg'", std::string("{ } ") + kRect},
      {"<g xmlns='urn:example'/><rect width='1' height='1'/>", "", kRect},
      // An undeclared default returns to no namespace, read as SVG.
      {"<rect xmlns='' width='1' height='1'/>", "xmlns='urn:example'", kRect},
      // A prefix that nothing binds stays part of an unknown name.
      {"<s:rect width='1' height='1'/>", "", ""},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(c.body, c.rootAttributes);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body << " in " << c.rootAttributes;
  }
}

TEST(ReaderNames, FollowHrefThenXLinkHrefUnderAnyPrefix) {
  const std::string defs = "<defs><rect id='a' width='1' height='1'/><g id='b'/></defs>";
  const std::string used = std::string("{ ") + kRect + " }";
  struct TCase {
    const char* use;
    std::string commands;
  };
  const TCase cases[] = {
      {"<use xlink:href='#a'/>", used},
      {"<use href='#a'/>", used},
      {"<use l:href='#a' xmlns:l='http://www.w3.org/1999/xlink'/>", used},
      // Both given: href decides, in either order.
      {"<use xlink:href='#b' href='#a'/>", used},
      {"<use href='#a' xlink:href='#b'/>", used},
      // An href of another namespace links nothing.
      {"<use x:href='#a' xmlns:x='urn:example'/>", ""},
  };
  for (const TCase& c : cases) {
    const auto outcome = ReadBody(defs + c.use);
    EXPECT_EQ(outcome.Commands, c.commands) << c.use;
  }
}

}  // namespace
}  // namespace ovr
