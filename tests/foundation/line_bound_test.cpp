#include "foundation/line_bound.h"

#include <gtest/gtest.h>

#include <string>

namespace ovr {
namespace {

// The fates of the next lines as letters: w written, l the last line, d dropped.
std::string Fates(TLineBound& bound, int lines) {
  std::string fates;
  for (int i = 0; i < lines; ++i) switch (bound.Next()) {
      case TLineFate::Write:
        fates += 'w';
        break;
      case TLineFate::WriteLast:
        fates += 'l';
        break;
      case TLineFate::Drop:
        fates += 'd';
        break;
    }
  return fates;
}

TEST(TLineBound, WritesTheFirstLinesThenOneInsteadOfTheNextThenNone) {
  struct Case {
    size_t Limit;
    const char* Expected;
  };
  for (const Case c : {Case{0, "lddd"}, {1, "wldd"}, {3, "wwwldd"}, {5, "wwwww"}}) {
    TLineBound bound(c.Limit);
    EXPECT_EQ(Fates(bound, static_cast<int>(std::string(c.Expected).size())), c.Expected)
        << c.Limit;
    // A new run counts from nothing.
    bound.Reset();
    EXPECT_EQ(Fates(bound, static_cast<int>(std::string(c.Expected).size())), c.Expected)
        << c.Limit;
  }
}

}  // namespace
}  // namespace ovr
