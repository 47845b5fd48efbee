// The reader's frame: root size, element kinds, the two passes, the log and
// its result states, defs routing, snippets and the command budget.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "tests/vectorimage/reader_dump.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

using testing::Dump;
using testing::Num;

struct TLoaded {
  std::string Commands;
  TovResultParsing Result;
  std::vector<std::string> Logs;
  TSizeF Size;
  TRectF Viewport;
};

TLoaded Load(const std::string& svg) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  reader->LoadFromMemory(svg);
  return {Dump(*document), reader->Result(), reader->Logs(), document->Size,
          document->ViewportRect};
}

std::string Rect(const TRectF& r) {
  return Num(r.Left) + " " + Num(r.Top) + " " + Num(r.Right) + " " + Num(r.Bottom);
}

const char kMissing[] = "- Требуемого атрибута не существует: node=\"%s\", attributeName=%s";

std::string Missing(const char* node, const char* attribute) {
  std::string line = kMissing;
  line.replace(line.find("%s"), 2, node);
  line.replace(line.find("%s"), 2, attribute);
  return line;
}

std::string Unknown(const std::string& node) {
  return "- Неизвестный узел xml: node=\"" + node + "\"";
}

TEST(ReaderRoot, TakesSizeAndViewportFromWidthHeightAndViewBox) {
  struct TCase {
    const char* root;
    const char* size;
    const char* viewport;
  };
  const TCase cases[] = {
      {"<svg width='24' height='24'/>", "24x24", "0 0 24 24"},
      {"<svg viewBox='0 0 48 48'/>", "48x48", "0 0 48 48"},
      {"<svg width='100%' height='20px' viewBox='5 5 10 20'/>", "10x20", "5 5 15 25"},
      {"<svg width='30' height='40' viewBox='0 0 10 20'/>", "30x40", "0 0 10 20"},
      {"<drawing width='2' height='3'/>", "2x3", "0 0 2 3"},
      {"<svg width='0.00005' height='1' viewBox='0 0 7 8'/>", "7x1", "0 0 7 8"},
      // Sizes that cannot size a drawing count as absent.
      {"<svg width='-10' height='10' viewBox='0 0 20 30'/>", "20x10", "0 0 20 30"},
      {"<svg width='NaN' height='-INF' viewBox='1 2 5 6'/>", "5x6", "1 2 6 8"},
      {"<svg width='5' height='6' viewBox='0 0 -5 5'/>", "5x6", "0 0 5 6"},
      {"<svg width='5' height='6' viewBox='0 0 INF 5'/>", "5x6", "0 0 5 6"},
      {"<svg width='5' height='6' viewBox='NaN 0 5 5'/>", "5x6", "0 0 5 6"},
      {"<svg width='5' height='6' viewBox='-3e38 0 3e38 5'/>", "5x6", "-3E38 0 0 5"},
  };
  for (const TCase& c : cases) {
    const TLoaded loaded = Load(c.root);
    EXPECT_EQ(Num(loaded.Size.cx) + "x" + Num(loaded.Size.cy), c.size) << c.root;
    EXPECT_EQ(Rect(loaded.Viewport), c.viewport) << c.root;
    EXPECT_EQ(loaded.Result, TovResultParsing::Success) << c.root;
    EXPECT_TRUE(loaded.Logs.empty()) << c.root;
  }
}

TEST(ReaderRoot, WithoutUsableSizeLogsTwoErrorsAndDrawsNothing) {
  struct TCase {
    const char* root;
    std::vector<std::string> logs;
  };
  const TCase cases[] = {
      {"<svg><g/></svg>", {Missing("svg", "width"), Missing("svg", "viewBox")}},
      {"<svg width='5' viewBox='0 0 5'><g/></svg>",
       {Missing("svg", "height"), Missing("svg", "viewBox")}},
      {"<s:svg xmlns:s='urn:s' height='5'><g/></s:svg>",
       {Missing("svg", "width"), Missing("svg", "viewBox")}},
      {"<svg width='-50' height='-100'><g/></svg>",
       {Missing("svg", "width"), Missing("svg", "viewBox")}},
      {"<svg width='INF' height='INF' viewBox='0 0 -1 -1'><g/></svg>",
       {Missing("svg", "width"), Missing("svg", "viewBox")}},
  };
  for (const TCase& c : cases) {
    const TLoaded loaded = Load(c.root);
    EXPECT_EQ(loaded.Result, TovResultParsing::Failed) << c.root;
    EXPECT_EQ(loaded.Logs, c.logs) << c.root;
    EXPECT_EQ(loaded.Commands, "") << c.root;
  }
}

TEST(ReaderFrame, UnknownNodesDrawTwoIdenticalWarnings) {
  const TLoaded loaded = Load(
      "<svg width='1' height='1'><g><!-- note --><svg:rect xmlns:svg='urn:s'/>"
      "<title>t</title><desc/><metadata/><text>x</text></g><foo/></svg>");
  EXPECT_EQ(loaded.Result, TovResultParsing::SuccessWithWarnings);
  const std::vector<std::string> expected = {
      Unknown("foo"),      Unknown("#comment"), Unknown("svg:rect"),
      Unknown("#comment"), Unknown("svg:rect"), Unknown("foo"),
  };
  EXPECT_EQ(loaded.Logs, expected);
  EXPECT_EQ(loaded.Commands, "{ }");
}

TEST(ReaderFrame, OnLogReceivesEachMessageWithoutTheListPrefix) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  std::vector<std::pair<std::string, TovLogType>> received;
  reader->SetOnLog([&](TovVectorReaderSVG& sender, const std::string& message, TovLogType type) {
    EXPECT_EQ(&sender, reader.get());
    received.emplace_back(message, type);
  });
  reader->LoadFromMemory("<svg><x/></svg>");
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ("- " + received[0].first, Missing("svg", "width"));
  EXPECT_EQ(received[0].second, TovLogType::Error);
  reader->LoadFromMemory("<svg width='1' height='1'><x/></svg>");
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ("- " + received[2].first, Unknown("x"));
  EXPECT_EQ(received[3].second, TovLogType::Warning);
  EXPECT_EQ(reader->Result(), TovResultParsing::SuccessWithWarnings);
  EXPECT_EQ(reader->Logs().size(), 2u) << "each load starts a new log";
}

// The handler runs while the load walks the input's tree: a load it starts
// is refused, and a load whose reader it frees ends there.
TEST(ReaderFrame, AHandlerCannotLoadAgainAndMayFreeTheReader) {
  const std::string svg = "<svg width='1' height='1'><x/><y/><g><z/></g></svg>";
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  std::vector<std::string> refusals;
  reader->SetOnLog([&](TovVectorReaderSVG& sender, const std::string&, TovLogType) {
    try {
      sender.LoadFromMemory("<svg width='2' height='2'/>");
    } catch (const Exception& e) {
      refusals.push_back(e.Message());
    }
  });
  reader->LoadFromMemory(svg);
  // Each unknown node is logged by both passes over its parent.
  EXPECT_EQ(refusals, std::vector<std::string>(6, SReaderLoading));
  EXPECT_EQ(reader->Logs().size(), 6u) << "the first load went on";
  EXPECT_EQ(document->Size.cx, 1);

  TovVectorReaderSVG* freed = reader.release();
  int calls = 0;
  freed->SetOnLog([&](TovVectorReaderSVG& sender, const std::string&, TovLogType) {
    ++calls;
    Free(&sender);
  });
  try {
    freed->LoadFromMemory(svg);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), SReaderFreed);
  }
  EXPECT_EQ(calls, 1);
}

// A handler that frees the document being read into, before a shape the
// load would draw into it: the load ends there, and the reader, which still
// names that document, refuses every later load.
TEST(ReaderFrame, AHandlerThatFreesTheDocumentEndsTheLoadAndLaterOnes) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  const Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  reader->SetOnLog([&](TovVectorReaderSVG&, const std::string&, TovLogType) { document.reset(); });
  for (const char* svg : {"<svg width='8' height='8'><unknown/><rect width='4' height='4'/></svg>",
                          "<svg width='8' height='8'/>"}) {
    SCOPED_TRACE(svg);
    try {
      reader->LoadFromMemory(svg);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), SReaderDocumentFreed);
    }
  }
  EXPECT_EQ(document, nullptr);
}

TEST(ReaderFrame, DefsContentReachesOnlyRecordingSnippets) {
  struct TCase {
    const char* body;
    const char* commands;
  };
  const TCase cases[] = {
      // defs draw nothing themselves; a use copies what they recorded.
      {"<defs><g id='a'><g/></g></defs><use xlink:href='#a'/>", "{ { { } } }"},
      // Nested defs: the outer content after the inner one still stays out.
      {"<defs><defs/><g id='a'/></defs><use xlink:href='#a'/>", "{ { } }"},
      // A defs is never drawn, not by a use of a group around it nor by a
      // use of the defs itself (which keeps only its own transform's group,
      // as a use of what is not there).
      {"<g id='a'><g/><defs><g id='b'/></defs></g><use xlink:href='#a'/>", "{ { } } { { { } } }"},
      {"<defs id='d'><g/></defs><use xlink:href='#d'/><use xlink:href='#d' transform='scale(2)'/>",
       "{ T:S s(2,2) }"},
      // A use inside defs copies only into the recorders.
      {"<defs><g id='d'><g id='a'/><use xlink:href='#a'/></g></defs><use xlink:href='#d'/>",
       "{ { { } { { } } } }"},
  };
  for (const TCase& c : cases) {
    const std::string svg = std::string("<svg width='1' height='1'>") + c.body + "</svg>";
    EXPECT_EQ(Load(svg).Commands, c.commands) << c.body;
  }
}

TEST(ReaderUse, CopiesWhatItsIdNamesWhereverThatStands) {
  struct TCase {
    const char* body;
    const char* commands;
  };
  const TCase cases[] = {
      // A later element is read where the use stands, and again in its place.
      {"<use xlink:href='#a'/><g id='a'/>", "{ { } } { }"},
      {"<use href='#a'/><path id='a' d='M0 0'/>", "{ { P:M0 0 } } { P:M0 0 }"},
      // A use of a use that comes later; an element inside one the reader
      // does not read.
      {"<use href='#u'/><g id='a'/><use id='u' href='#a'/>", "{ { { } } } { } { { } }"},
      {"<use href='#r'/><foo><path id='r' d='M1 1'/></foo>", "{ { P:M1 1 } }"},
      {"<g id='a'/><use xlink:href=''/><use xlink:href='#'/><use/>", "{ }"},
      {"<g id='a'/><use href='#a'/>", "{ } { { } }"},  // SVG 2's plain href
      {"<g id='a'/><use xlink:href='a'/>", "{ } { { } }"},
      // What is never drawn is not drawn by a use either, nor its group.
      {"<use href='#g'/><use href='#s'/><use href='#t'/><linearGradient id='g'/>"
       "<style id='s'/><title id='t'/>",
       ""},
      // A use inside a recorded group is recorded too.
      {"<g id='a'/><g id='b'><use xlink:href='#a'/></g><use xlink:href='#b'/>",
       "{ } { { { } } } { { { { } } } }"},
  };
  for (const TCase& c : cases) {
    const std::string svg =
        std::string("<svg width='1' height='1' xmlns:xlink='http://www.w3.org/1999/xlink'>") +
        c.body + "</svg>";
    const TLoaded loaded = Load(svg);
    EXPECT_EQ(loaded.Commands, c.commands) << c.body;
    EXPECT_TRUE(loaded.Logs.empty() || std::string(c.body).find("<foo>") != std::string::npos)
        << c.body;
  }
  // Later elements that use each other are each read once inside the other
  // and skipped inside themselves.
  const TLoaded loaded = Load(
      "<svg width='1' height='1'><use href='#a'/><g id='a'><use href='#b'/></g>"
      "<g id='b'><use href='#a'/></g></svg>");
  EXPECT_EQ(loaded.Logs.size(), 2u);
  for (const std::string& line : loaded.Logs)
    EXPECT_NE(line.find("A use of its own ancestor is skipped"), std::string::npos) << line;
}

// SVG draws nothing for a use whose copy would contain the use itself (a
// copy of what its ancestor emitted so far would be an unclosed group), not
// even the group of its own transform, and the warning says so.
TEST(ReaderUse, SkipsAUseThatWouldCopyItselfWithAWarning) {
  struct TCase {
    const char* body;
    const char* commands;
    std::vector<std::string> skipped;  // "attribute=value" of each warning
  };
  const TCase cases[] = {
      {"<g id='a'><g/><use xlink:href='#a'/></g>", "{ { } }", {"xlink:href=#a"}},
      {"<g id='a'><use href='a'/></g>", "{ }", {"href=a"}},
      // The ancestor two levels up, and a defs that names itself.
      {"<g id='a'><g><g id='b'><use xlink:href='#a'/></g></g></g>",
       "{ { { } } }",
       {"xlink:href=#a"}},
      {"<defs><g id='d'><g id='a'/><use xlink:href='#d'/></g></defs><use xlink:href='#d'/>",
       "{ { { } } }",
       {"xlink:href=#d"}},
      // Through another use: b is complete, but its copy would hold a use of
      // a, which holds this use again.
      {"<g id='a'><g id='b'><use xlink:href='#a'/></g><use xlink:href='#b'/></g>",
       "{ { } }",
       {"xlink:href=#a", "xlink:href=#b"}},
      {"<g id='a'><g id='b'><use xlink:href='#a'/></g><g id='c'><use xlink:href='#b'/></g>"
       "<use xlink:href='#c'/></g>",
       "{ { } { } }",
       {"xlink:href=#a", "xlink:href=#b", "xlink:href=#c"}},
      // Outside its ancestor the same element is drawn as usual, and the
      // rest of the drawing stays.
      {"<g id='a'><g/><use xlink:href='#a'/><g/></g><use xlink:href='#a'/>",
       "{ { } { } } { { { } { } } }",
       {"xlink:href=#a"}},
      {"<g id='a'><g id='b'><use xlink:href='#a'/></g></g><use xlink:href='#b'/>",
       "{ { } } { { } }",
       {"xlink:href=#a"}},
      // With a transform of its own, and where the cycle closes through a
      // group that has ended, deeper and later than the use that began it.
      {"<g id='a'><use href='#a' transform='scale(2)' x='1'/></g>", "{ }", {"href=#a"}},
      {"<g id='a'><g id='b'><g id='c'><use href='#a'/></g></g><g><use href='#c' "
       "transform='rotate(3)'/></g></g><use href='#b'/>",
       "{ { { } } { } } { { { } } }",
       {"href=#a", "href=#c"}},
  };
  for (const TCase& c : cases) {
    const auto outcome = testing::ReadBody(c.body);
    EXPECT_EQ(outcome.Commands, c.commands) << c.body;
    std::vector<std::string> logs;
    for (const std::string& skipped : c.skipped) {
      const size_t equals = skipped.find('=');
      logs.push_back("- " + Format(SCircularUseSkipped, "use", skipped.substr(0, equals),
                                   skipped.substr(equals + 1)));
    }
    EXPECT_EQ(outcome.Logs, logs) << c.body;
    EXPECT_EQ(outcome.Result, TovResultParsing::SuccessWithWarnings) << c.body;
  }
}

TEST(ReaderUse, XAndYTranslateTheCopyAfterTheUsesOwnTransform) {
  struct TCase {
    const char* use;
    const char* commands;
  };
  const TCase cases[] = {
      {"<use xlink:href='#a' x='5' y='6'/>", "{ T:T t(5,6) { } }"},
      {"<use xlink:href='#a' y='-2px'/>", "{ T:T t(0,-2) { } }"},
      // Percentages of the viewport, as SVG has them.
      {"<use xlink:href='#a' x='50%'/>", "{ T:T t(5,0) { } }"},
      {"<use xlink:href='#a' x='0' y='0'/>", "{ { } }"},
      // The use's transform is the wrapping group's, outside the translation.
      {"<use xlink:href='#a' x='5' transform='scale(2)'/>", "{ T:S s(2,2) { T:T t(5,0) { } } }"},
  };
  for (const TCase& c : cases) {
    const auto outcome = testing::ReadBody(std::string("<defs><g id='a'/></defs>") + c.use);
    EXPECT_EQ(outcome.Commands, c.commands) << c.use;
    EXPECT_TRUE(outcome.Logs.empty()) << c.use;
  }
  // A position in error is 0, with the warning.
  const auto outcome =
      testing::ReadBody("<defs><g id='a'/></defs><use xlink:href='#a' x='1em' y='NaN'/>");
  EXPECT_EQ(outcome.Commands, "{ { } }");
  EXPECT_EQ(outcome.Logs, (std::vector<std::string>{
                              "- " + Format(SCannotParseAttributeValue, "use", "x", "1em"),
                              "- " + Format(SCannotParseAttributeValue, "use", "y", "NaN")}));
}

TEST(ReaderUse, DuplicateIdsEndTheLoad) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  try {
    reader->LoadFromMemory("<svg width='1' height='1'><g id='a'/><g id='a'/></svg>");
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Duplicates not allowed");
  }
}

// Every element with an id once recorded what it drew for a copy that
// might come: some 800 bytes per element of 40. Only the ids that a use
// names record; the others cost their place in the set of ids.
TEST(ReaderUse, IdsThatNoUseNamesRecordNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no glibc counts";
#endif
  std::string text = "<svg width='1' height='1'>";
  for (int i = 0; i < 100000; ++i)
    text += "<g id='g" + std::to_string(i) + "'><use href='#missing'/></g>";
  text += "<use href='#g7'/></svg>";
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  const size_t before = mallinfo2().uordblks;
  reader->LoadFromMemory(text);
  const size_t kept = mallinfo2().uordblks - before;
  EXPECT_EQ(document->Commands().size(), 200004u);  // each group, and the copy of g7 in its own
  // The parsed text, the ids and the document's commands, within the
  // converter's budget of ten times the input.
  EXPECT_LT(kept, 10 * text.size()) << kept / 100000 << " bytes per element";
}

// An unknown element of four bytes logs a line ten times its size: the list
// keeps a bounded number, while the handler still hears every message.
TEST(ReaderFrame, TheLogKeepsABoundedNumberOfLines) {
  std::string text = "<svg width='1' height='1'>";
  for (size_t i = 0; i < TovVectorReaderSVG::kMaxKeptLogs + 500; ++i) text += "<x/>";
  text += "</svg>";
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  size_t heard = 0;
  reader->SetOnLog([&](TovVectorReaderSVG&, const std::string&, TovLogType) { ++heard; });
  reader->LoadFromMemory(text);
  EXPECT_GE(heard, TovVectorReaderSVG::kMaxKeptLogs + 500);
  ASSERT_EQ(reader->Logs().size(), TovVectorReaderSVG::kMaxKeptLogs + 1);
  EXPECT_EQ(reader->Logs().front(), "- " + Format(SUnknownXmlNode, "x"));
  EXPECT_EQ(reader->Logs().back(), "- Further messages are not kept: the first 10000 are");
  EXPECT_EQ(reader->Result(), TovResultParsing::SuccessWithWarnings);
}

// Every element can log several lines, and a use can read it thousands of
// times: each line quotes only the start of each text from the input, never
// cutting a character, so the kept lines stay bounded in bytes.
TEST(ReaderFrame, MessagesQuoteTheStartOfLongTexts) {
  const std::string value = std::string(63, 'q') + "\xC3\xA9" + std::string(100000, 'q');
  const std::string name = std::string(64, 'n') + std::string(100000, 'x');
  const std::string reference = "#" + std::string(100000, 'r');
  const TLoaded loaded =
      Load("<svg width='1' height='1'><rect width='1' height='1' fill='" + value + "'/><" + name +
           "/><g id='" + reference.substr(1) + "'><use href='" + reference + "'/></g></svg>");
  const std::string nameStart(64, 'n');
  EXPECT_EQ(loaded.Logs,
            (std::vector<std::string>{
                Unknown(nameStart),
                "- " + Format(SCannotParseAttributeValue, "rect", "fill", std::string(63, 'q')),
                Unknown(nameStart),
                "- " + Format(SCircularUseSkipped, "use", "href", "#" + std::string(63, 'r'))}));
}

TEST(ReaderUse, ASecondLoadForgetsTheFirstFilesSnippets) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  // The first load ends while "a" and "b" are still recording.
  EXPECT_THROW(reader->LoadFromMemory(
                   "<svg width='1' height='1'><g id='a'><g id='b'/><g id='b'/></g></svg>"),
               EListError);
  // Same ids again: no duplicate, and the first file's "b" is gone.
  reader->LoadFromMemory(
      "<svg width='1' height='1' xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<use xlink:href='#b'/><g id='a'/><use xlink:href='#a'/></svg>");
  EXPECT_EQ(Dump(*document), "{ } { { } }");
  EXPECT_EQ(reader->Result(), TovResultParsing::Success);
}

// Uses of uses multiply without naming any ancestor: g1 holds `width`
// copies of `leaf`, each further group `width` uses of the one before, and
// the last group is drawn.
std::string FanOut(const std::string& leaf, int width, int levels) {
  std::string svg = "<svg width='1' height='1' xmlns:xlink='http://www.w3.org/1999/xlink'><defs>";
  svg += "<g id='g1'>";
  for (int i = 0; i < width; ++i) svg += leaf;
  svg += "</g>";
  for (int level = 2; level <= levels; ++level) {
    svg += "<g id='g" + std::to_string(level) + "'>";
    for (int i = 0; i < width; ++i)
      svg += "<use xlink:href='#g" + std::to_string(level - 1) + "'/>";
    svg += "</g>";
  }
  return svg + "</defs><use xlink:href='#g" + std::to_string(levels) + "'/></svg>";
}

// The message of the command budget of a load of `svg`.
std::string CommandLimitMessage(const std::string& svg) {
  const int64_t limit =
      std::min(TovVectorReaderSVG::kMaxCommands,
               std::max(TovVectorReaderSVG::kLeastCommands, static_cast<int64_t>(svg.size())));
  return Format(SCommandLimitExceeded, limit);
}

TEST(ReaderBudget, ExponentialUseEndsWithOneClearErrorBeforeItsCopy) {
  // The budget grows with the file but not with what its uses multiply: a
  // small file ends at the least budget, and no copy is made past it.
  const std::string svg = FanOut("<g/>", 10, 8);
  ASSERT_LT(static_cast<int64_t>(svg.size()), TovVectorReaderSVG::kLeastCommands);
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  try {
    reader->LoadFromMemory(svg);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), CommandLimitMessage(svg));
  }
  // g7 alone holds 2 million commands: it is refused before it is drawn.
  EXPECT_LE(document->Commands().size(), size_t{TovVectorReaderSVG::kLeastCommands});
  // The class function turns it into Failed.
  std::string hint = "stale";
  EXPECT_EQ(TovVectorReaderSVG::CheckContent(svg, hint), TovResultParsing::Failed);
  EXPECT_EQ(hint, "");
}

// A larger file has a larger budget, up to the fixed most.
TEST(ReaderBudget, CommandBudgetGrowsWithTheFile) {
  std::string svg = FanOut("<g/>", 10, 7);
  svg.insert(svg.find("<defs>"), std::string(600'000, ' '));
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  try {
    reader->LoadFromMemory(svg);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), CommandLimitMessage(svg));
  }
}

// A use whose copy would make the drawing write more than it may is refused
// before it is copied, in the document or in the element it is recorded
// for, which could never be written either.
TEST(ReaderBudget, AUseIsRefusedBeforeItsCopyPassesTheOutputBound) {
  constexpr size_t kBound = size_t{32} << 20;
  const std::string path = "<path d='M" + std::string(50'000, '0') + " 0'/>";
  struct TCase {
    const char* name;
    std::string svg;
  };
  const TCase cases[] = {
      {"drawn", FanOut(path, 10, 4)},
      {"in defs", FanOut(path, 10, 4)},
  };
  for (const TCase& c : cases) {
    std::string svg = c.svg;
    // The first case draws every level, the second only the last.
    if (std::string(c.name) == "drawn") {
      svg.erase(svg.find("<defs>"), 6);
      svg.erase(svg.find("</defs>"), 7);
    }
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->SetOutputLimit(kBound);
    try {
      reader->LoadFromMemory(svg);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Format(SOutputLimitExceeded, kBound)) << c.name;
    }
    size_t pathBytes = 0;
    for (const auto& command : document->Commands())
      if (command->Kind() == TovVectorCommandKind::DrawPath)
        pathBytes += static_cast<const TovVectorDrawPathCommand&>(*command).Data().size();
    EXPECT_LE(pathBytes, kBound) << c.name;
  }
}

TEST(ReaderBudget, ExponentialUseOfALargePathEndsBeforeMemoryRunsOut) {
  // Few commands but much text: the data budget ends it.
  const std::string svg = FanOut("<path d='M" + std::string(100000, '0') + " 0'/>", 10, 6);
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  try {
    reader->LoadFromMemory(svg);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    const int64_t limit =
        TovVectorReaderSVG::kBaseDataBytes +
        TovVectorReaderSVG::kDataBytesPerInputByte * static_cast<int64_t>(svg.size());
    EXPECT_EQ(e.Message(), "The drawing needs more than " + std::to_string(limit) +
                               " bytes of path and gradient data, the limit for this SVG file");
  }
}

TEST(ReaderFrame, ExtremeNumbersLoadToTheEndAndNeverReachTheCommands) {
  // NaN, infinities and values at the edge of the single range reach every
  // conversion; the sanitizers watch that each stays defined, and none may
  // reach a command, where it would make Android refuse the whole file.
  const TLoaded loaded = Load(
      "<svg width='10' height='10' fill-opacity='NaN'>"
      "<linearGradient id='g' x1='NaN' x2='INF'><stop offset='NaN' stop-opacity='INF' "
      "stop-color='rgb(NaN,INF,-INF)'/>"
      "<stop offset='-INF' stop-opacity='-NaN' "
      "stop-color='rgba(1e308,1,1,1e999)'/><stop offset='INF' stop-color='#00f'/>"
      "</linearGradient>"
      "<g transform='rotate(NaN 1e38 -1e38) scale(INF) translate(-3.4e38)'>"
      "<circle cx='3.4e38' cy='-3.4e38' r='3.4e38' fill='url(#g)' stroke-width='NaN'/>"
      "<ellipse cx='-INF' cy='0' rx='INF' ry='NaN'/><line x1='NaN' x2='3.4e38'/>"
      "<rect x='3.4e38' y='3.4e38' width='3.4e38' height='INF' opacity='INF'/></g>"
      "<g transform='scale(3e38) scale(3e38)'/>"
      "<path d='M0 0h1v1z' fill='url(#g)' stroke-width='INF' opacity='-INF'/></svg>");
  EXPECT_EQ(loaded.Result, TovResultParsing::SuccessWithWarnings);
  EXPECT_EQ(
      loaded.Commands,
      "{ } { } { GF:linear(0,0,1,0) 0:FF00FF00 0:FF000000 1:FF0000FF B:fo=0,so=0 P:M0 0h1v1z }");
}

TEST(ReaderClassFunctions, ReportResultsAndTurnExceptionsIntoFailed) {
  std::string hint;
  EXPECT_EQ(TovVectorReaderSVG::CheckContent("<svg width='1' height='1'/>", hint),
            TovResultParsing::Success);
  EXPECT_EQ(hint, "");
  EXPECT_EQ(TovVectorReaderSVG::CheckContent("<svg width='1' height='1'><a/></svg>", hint),
            TovResultParsing::SuccessWithWarnings);
  EXPECT_EQ(hint, Unknown("a") + "\r\n" + Unknown("a"));
  EXPECT_EQ(TovVectorReaderSVG::CheckContent("<svg", hint), TovResultParsing::Failed);
  EXPECT_EQ(TovVectorReaderSVG::Check("/nonexistent/file.svg"), TovResultParsing::Failed);
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  EXPECT_EQ(TovVectorReaderSVG::LoadFromFile(*document, "/nonexistent/file.svg"),
            TovResultParsing::Failed);
  EXPECT_THROW(Make<TovVectorReaderSVG>(*document)->LoadFromMemory("<svg"), EDOMParseError);
}

}  // namespace
}  // namespace ovr
