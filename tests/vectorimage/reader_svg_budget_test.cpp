// The reader's budgets against what a small file can multiply: transform
// steps copied by uses, gradient items written for every painted shape,
// stops shared by gradients that name them, uses of their own ancestor and
// uses that read their element anew.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

constexpr const char* kHead =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='24' height='24'>";

std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// `leaf` (an element with id "a0") under `levels` groups that each use the
// one before twice: the last group holds 2^levels copies of the leaf.
std::string Doubling(const std::string& leaf, int levels) {
  std::string svg = kHead + leaf;
  for (int k = 1; k <= levels; ++k) {
    const std::string previous = "#a" + std::to_string(k - 1);
    svg += "<g id='a" + std::to_string(k) + "'><use href='" + previous + "'/><use href='" +
           previous + "'/></g>";
  }
  return svg + "</svg>";
}

std::string Gradient(int stops, const char* extra = "") {
  return std::string("<linearGradient id='g'") + extra + ">" + Repeat("<stop/>", stops) +
         "</linearGradient>";
}

struct TOutcome {
  std::string Error;  // empty: loaded
  size_t TransformSteps = 0;
};

TOutcome Load(const std::string& svg, size_t outputLimit = SIZE_MAX) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  reader->SetOutputLimit(outputLimit);
  TOutcome outcome;
  try {
    reader->LoadFromMemory(svg);
  } catch (const Exception& e) {
    outcome.Error = e.Message();
  }
  for (const auto& command : document->Commands())
    if (command->Kind() == TovVectorCommandKind::SetTransform)
      outcome.TransformSteps +=
          static_cast<const TovVectorSetTransformationCommand&>(*command).Transform().Steps.size();
  return outcome;
}

std::string CommandLimit() {
  return Format(SCommandLimitExceeded, TovVectorReaderSVG::kLeastCommands);
}

// A use copies its snippet's transform lists step by step; each step is
// charged before it is copied, so a small file of long lists copied
// thousands of times ends at the budget instead of after the copies.
TEST(ReaderBudget, CopiedTransformStepsAreChargedBeforeTheCopy) {
  const std::string leaf =
      "<rect id='a0' width='1' height='1' transform='" + Repeat("scale(1)", 5'000) + "'/>";
  const TOutcome refused = Load(Doubling(leaf, 8));
  EXPECT_EQ(refused.Error, CommandLimit());
  EXPECT_LE(refused.TransformSteps, size_t{TovVectorReaderSVG::kLeastCommands});
  // A few copies convert, each with all its steps.
  const TOutcome loaded = Load(Doubling(leaf, 2));
  EXPECT_EQ(loaded.Error, "");
  EXPECT_EQ(loaded.TransformSteps, size_t{7 * 5'000});  // the leaf and its 2 + 4 copies
}

// Each path writes the items of the gradients it is painted with: its own,
// that of a group around it, or that of the place its copy is made. The
// output bound refuses such a drawing as it grows past the bound, not after
// work that no bound saw.
TEST(ReaderBudget, GradientItemsOfEveryPaintedPathCountTowardsTheOutputBound) {
  constexpr size_t kBound = size_t{32} << 20;
  const std::string plainRect = "<rect width='1' height='1'/>";
  const std::string filledRect = "<rect width='1' height='1' fill='url(#g)'/>";
  const struct {
    const char* name;
    std::string svg;
  } cases[] = {
      // 4,096 copies of a shape with 500 stops: 26 KB each.
      {"use x stops",
       Doubling(Gradient(500) + "<rect id='a0' width='1' height='1' fill='url(#g)'/>", 12)},
      {"stops x shapes", kHead + Gradient(2'000) + Repeat(filledRect, 400) + "</svg>"},
      {"group's gradient x shapes", kHead + Gradient(2'000, " gradientUnits='userSpaceOnUse'") +
                                        "<g fill='url(#g)'>" + Repeat(plainRect, 400) +
                                        "</g></svg>"},
      {"copied into a group's gradient",
       kHead + Gradient(2'000, " gradientUnits='userSpaceOnUse'") + "<defs><g id='p'>" +
           Repeat(plainRect, 400) + "</g></defs><g stroke='url(#g)'><use href='#p'/></g></svg>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Load(c.svg, kBound).Error, Format(SOutputLimitExceeded, kBound)) << c.name;
}

// The least text is a least: a drawing that the writer writes within the
// bound is never refused by the reader's count of it.
TEST(ReaderBudget, TheLeastTextCountedNeverPassesTheTextWritten) {
  const std::string rect = "<rect width='2' height='1'/>";
  const std::string bodies[] = {
      Gradient(3) + "<rect width='1' height='1' fill='url(#g)' stroke='url(#g)'/>",
      Gradient(3, " gradientUnits='userSpaceOnUse'") + "<g fill='url(#g)'>" + rect + rect +
          "<g fill='red'>" + rect + "</g></g>",
      Gradient(3, " gradientUnits='userSpaceOnUse'") + "<defs><g id='p'>" + rect +
          "<circle r='1' fill='blue'/></g></defs><g fill='url(#g)'><use href='#p' x='1'/>"
          "<g><use href='#p' transform='rotate(4) translate(0 0) scale(2)'/></g></g>",
      "<g transform='translate(1 2) rotate(3) scale(1) scale(2 1)'><path d='M0 0h1'/></g>",
  };
  for (const std::string& body : bodies) {
    const std::string svg = kHead + body + "</svg>";
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromMemory(svg);
    const std::string text = Make<TsvgExportVectorDrawable>(*document)->SaveToString();
    EXPECT_GT(reader->OutputBytesCharged(), 0) << body;
    EXPECT_LE(reader->OutputBytesCharged(), static_cast<int64_t>(text.size())) << body;
  }
}

// Gradients that name one by `href` share its stops: ten thousand of them
// hold one list, not ten thousand copies, and paint with it as before.
TEST(ReaderBudget, GradientsNamingOneShareItsStops) {
  std::string svg = kHead + Gradient(2'000);
  std::string previous = "g";
  for (int i = 0; i < 2'000; ++i) {
    // Half of them name the first, half the one before: fan-out and a chain.
    const std::string id = "h" + std::to_string(i);
    svg += "<linearGradient id='" + id + "' xlink:href='#" + (i % 2 ? previous : "g") + "'/>";
    previous = id;
  }
  svg += "<rect width='1' height='1' fill='url(#" + previous + ")'/></svg>";
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kHeapCounted = false;  // the sanitizer's heap is not glibc's
#else
  constexpr bool kHeapCounted = true;
#endif
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  const size_t before = mallinfo2().uordblks;
  reader->LoadFromMemory(svg);
  const size_t after = mallinfo2().uordblks;
  // 2,000 copies of 2,000 stops would be 32 MB; the tree of the input and
  // one copy on the shape are well under 4.
  if (kHeapCounted) {
    EXPECT_LT(after - before, size_t{4} << 20);
  }
  size_t stops = 0;
  for (const auto& command : document->Commands())
    if (command->Kind() == TovVectorCommandKind::SetGradient)
      stops += static_cast<const TovVectorSetGradientCommand&>(*command).Gradient().Points.size();
  EXPECT_EQ(stops, size_t{2'001});  // and the end that the document completes
}

// A use of its own ancestor draws nothing but is charged as any element,
// once per receiver: thousands of them deep in a nest of recorded groups
// end at the command budget instead of walking the nest for each.
TEST(ReaderBudget, SkippedUsesOfTheirAncestorsAreCharged) {
  std::string svg = kHead;
  for (int i = 0; i < 250; ++i) svg += "<g id='d" + std::to_string(i) + "'>";
  for (int i = 0; i < 2'500; ++i) svg += "<use href='#d" + std::to_string(i % 250) + "'/>";
  for (int i = 0; i < 250; ++i) svg += "</g>";
  svg += "</svg>";
  EXPECT_EQ(Load(svg).Error, CommandLimit());
}

// A use that reads its element anew (it comes later, stands where nothing
// reads it, or is copied under another colour or onto other bounding boxes)
// pays the weight of all the element holds, nodes that draw nothing
// included, once per read: ten uses pay ten times what one pays, and more
// than the element's text.
TEST(ReaderBudget, EachReadAnewPaysTheWeightOfWhatItReads) {
  const std::string filler = std::string(1000, 'c');
  const struct {
    const char* name;
    std::string before, inside, use;  // the element "t" holds `inside`
    bool later;                       // the element comes after the uses
  } cases[] = {
      {"comments", "", Repeat("<!---->", 200), "<use href='#t'/>", true},
      {"descs", "", Repeat("<desc/>", 200), "<use href='#t'/>", true},
      {"unknown elements", "", Repeat("<x a='1'/>", 200), "<use href='#t'/>", true},
      {"instructions", "", Repeat("<?p d?>", 200), "<use href='#t'/>", true},
      {"class list", "<style>.c{fill:red}</style>", "<g class='" + Repeat("c ", 500) + "'/>",
       "<use href='#t'/>", true},
      {"style", "", "<g style='" + Repeat("fill:red;", 100) + "'/>", "<use href='#t'/>", true},
      {"under another colour", "",
       "<!--" + filler + "--><rect fill='currentColor' width='1' height='1'/>",
       "<use href='#t' color='red'/>", false},
      {"onto other boxes", "<linearGradient id='b'><stop/><stop offset='1'/></linearGradient>",
       "<!--" + filler + "--><rect width='1' height='1'/>", "<use href='#t' fill='url(#b)'/>",
       false},
  };
  for (const auto& c : cases) {
    int64_t charged[2] = {};
    size_t elementBytes = 0;
    for (const int uses : {1, 10}) {
      const std::string element = "<g id='t'>" + c.inside + "</g>";
      elementBytes = element.size();
      const std::string svg = kHead + c.before +
                              (c.later ? Repeat(c.use, uses) + "<symbol>" + element + "</symbol>"
                                       : "<defs>" + element + "</defs>" + Repeat(c.use, uses)) +
                              "</svg>";
      Owned<TovVectorDocument> document = Make<TovVectorDocument>();
      Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
      reader->LoadFromMemory(svg);
      charged[uses == 1 ? 0 : 1] = reader->ReReadBytesCharged();
    }
    EXPECT_GT(charged[0], static_cast<int64_t>(elementBytes)) << c.name;
    EXPECT_EQ(charged[1], 10 * charged[0]) << c.name;
  }
}

// Past the budget the load ends before the read that would pass it, with
// the bound in the message; a first read in the element's place is free.
TEST(ReaderBudget, ReadsAnewEndAtTheirBudget) {
  const std::string element =
      "<g id='t'><!--" + std::string(100000, 'x') + "--><rect width='1' height='1'/></g>";
  const std::string svg = kHead + Repeat("<use href='#t'/>", 1000) + element + "</svg>";
  const int64_t limit =
      TovVectorReaderSVG::kBaseReReadBytes +
      TovVectorReaderSVG::kReReadBytesPerInputByte * static_cast<int64_t>(svg.size());
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  try {
    reader->LoadFromMemory(svg);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Format(SReReadLimitExceeded, limit));
  }
  EXPECT_LE(reader->ReReadBytesCharged(), limit);
  EXPECT_GT(reader->ReReadBytesCharged(), limit - 100200);
  EXPECT_EQ(Load(kHead + element + "<use href='#t'/></svg>").Error, "");
}

// An element that only uses inside something never read name records
// nothing: such a use never runs. One that a use inside an element read
// anew names records as any other.
TEST(ReaderBudget, OnlyUsesThatCanRunRecordWhatTheyName) {
  const std::string path = "<path d='M0 0" + Repeat("h1", 1000) + "'/>";
  const int64_t pathBytes = 4 + 2000;
  const struct {
    const char* holder;
    int64_t recorded;  // data charged
  } cases[] = {
      {"<symbol><use href='#a'/></symbol>", 0},
      {"<clipPath><g><use href='#a'/></g></clipPath>", 0},
      {"<title><use href='#a'/></title>", 0},
      {"<defs><use href='#a'/></defs>", pathBytes},
      {"<g><use href='#a'/></g>", 2 * pathBytes},
      {"<symbol><g id='s'><use href='#a'/></g></symbol><use href='#s'/>", 2 * pathBytes},
      {"<symbol><use id='s' href='#a'/></symbol><use href='#s'/>", 2 * pathBytes},
  };
  for (const auto& c : cases) {
    const std::string svg =
        kHead + std::string("<defs><g id='a'>") + path + "</g></defs>" + c.holder + "</svg>";
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromMemory(svg);
    EXPECT_EQ(reader->DataBytesCharged(), c.recorded) << c.holder;
  }
}

}  // namespace
}  // namespace ovr
