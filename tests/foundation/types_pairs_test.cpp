// Persistent pairs of singles: change reports, the size's filter, stored
// values, copies and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/types.h"

namespace ovr {
namespace {

// NaN compares unequal to everything, itself included, which the size tests rely on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Counts the reports of the objects it listens to.
struct TReportCounter {
  int Reports = 0;
  void Change(TObject*) { ++Reports; }
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TReportCounter::Change>(this); }
};

// Makes a T and wires its public change event to the counter before returning it.
template <class T>
Owned<T> Listened(TReportCounter& counter) {
  Owned<T> object = Make<T>();
  object->SetOnChange(counter.Event());
  return object;
}

// A setter reports only when the new value differs from the stored one. SetSizeF with width
// already 10 and height 5 changes only the height, yet reports once. In the denormal part, 10 to
// denorm_min reports, but denorm_min to 0 and 0 to -0 do not, giving the total of 2.
TEST(TovSingleSize, ReportsOnlyRealChanges) {
  TReportCounter counter;
  Owned<TovSingleSize> size = Listened<TovSingleSize>(counter);
  size->SetWidth(0);
  EXPECT_EQ(counter.Reports, 0);
  size->SetWidth(10);
  size->SetWidth(10);
  EXPECT_EQ(counter.Reports, 1);
  size->SetHeight(5);
  counter.Reports = 0;
  size->SetSizeF(10, 20);  // one of the two changes: both stored, one report
  EXPECT_EQ(counter.Reports, 1);
  EXPECT_EQ(size->ToSizeF(), (TSizeF{10, 20}));
  size->SetSizeF(TSizeF{10, 20});
  EXPECT_EQ(counter.Reports, 1);
  // Values at the very bottom of the denormal range count as equal.
  size->SetWidth(std::numeric_limits<float>::denorm_min());
  size->SetWidth(0);
  size->SetWidth(-0.0f);
  EXPECT_EQ(counter.Reports, 2);
}

// The -5 is compared before it is clamped. So both calls differ from the stored 0 and both report.
// The WithoutChange setters apply the same clamp but never report.
TEST(TovSingleSize, NegativeSidesAreStoredAsZeroAfterTheComparison) {
  TReportCounter counter;
  Owned<TovSingleSize> size = Listened<TovSingleSize>(counter);
  size->SetWidth(-5);
  EXPECT_EQ(size->Width(), 0.0f);
  size->SetWidth(-5);  // the comparison sees -5 against 0 again
  EXPECT_EQ(counter.Reports, 2);
  size->SetSizeFWithoutChange(-1, -2);
  EXPECT_EQ(size->ToSizeF(), (TSizeF{0, 0}));
  size->SetHeightWithoutChange(3);
  EXPECT_EQ(counter.Reports, 2);
  EXPECT_EQ(size->Height(), 3.0f);
}

// NaN never compares equal, so each set reports. It counts as stored because it differs from the
// default.
TEST(TovSingleSize, NaNIsStoredAndReportedEveryTime) {
  TReportCounter counter;
  Owned<TovSingleSize> size = Listened<TovSingleSize>(counter);
  size->SetWidth(kNaN);
  size->SetWidth(kNaN);
  EXPECT_TRUE(std::isnan(size->Width()));
  EXPECT_EQ(counter.Reports, 2);
  EXPECT_TRUE(size->IsValue1Stored());
}

// A plain float pair has no comparison, so the two unchanged sets report too, giving three. The
// class name is expected to carry the element type name exactly as written.
TEST(TovPair, WithoutComparatorEverySetReports) {
  TReportCounter counter;
  Owned<TovPair<float>> pair = Listened<TovPair<float>>(counter);
  pair->SetValue1(1);
  pair->SetValue1(1);
  pair->SetValues(1, 0);
  EXPECT_EQ(counter.Reports, 3);
  EXPECT_EQ(pair->ClassName(), std::string("TovPair<System.Single>"));
}

// A side counts as zero up to 0.0001 inclusive. NaN fails the comparison and so is not empty.
TEST(TovSingleSize, EmptyWhenASideIsZeroWithinOneTenThousandth) {
  struct TCase {
    float Width, Height;
    bool Empty;
  };
  const TCase cases[] = {
      {0, 100, true},       {0.00005f, 100, true}, {100, 0.0001f, true},
      {0.001f, 100, false}, {kNaN, 100, false},
  };
  for (const TCase& c : cases) {
    Owned<TovSingleSize> size = Make<TovSingleSize>();
    size->SetSizeF(c.Width, c.Height);
    EXPECT_EQ(size->IsEmpty(), c.Empty) << c.Width << " x " << c.Height;
  }
}

// Halves round up: 2.5 gives 3 and 0.5 gives 1, while 2.49 gives 2. NaN gives 0. Values at or
// beyond the int range, such as 1e30, infinity and 2147483648, all saturate to 2147483647.
TEST(TovSingleSize, WholeSizeRoundsHalvesUpAndStaysDefinedForAnyValue) {
  struct TCase {
    float Width, Height;
    TSize Expected;
  };
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const TCase cases[] = {
      {2.5f, 2.49f, {3, 2}},
      {0, 0.5f, {0, 1}},
      {kNaN, 1e30f, {0, 2147483647}},
      {kInfinity, 2147483648.0f, {2147483647, 2147483647}},
  };
  for (const TCase& c : cases) {
    Owned<TovSingleSize> size = Make<TovSingleSize>();
    size->SetSizeF(c.Width, c.Height);
    EXPECT_EQ(size->ToSize(), c.Expected) << c.Width << " x " << c.Height;
  }
}

// Each value is stored only while it differs from its own default.
TEST(TovSinglePoint, StoresOnlyValuesThatLeftTheirDefaults) {
  Owned<TovSinglePoint> point = Make<TovSinglePoint>();
  EXPECT_TRUE(point->AreDefaultValues());
  point->SetX(1);
  EXPECT_FALSE(point->AreDefaultValues());
  EXPECT_TRUE(point->IsValue1Stored());
  EXPECT_FALSE(point->IsValue2Stored());

  // The constructor values become both the current values and the defaults.
  Owned<TovSinglePoint> placed = Make<TovSinglePoint>(nullptr, 3.0f, 4.0f);
  EXPECT_EQ(placed->ToPointF(), (TPointF{3, 4}));
  EXPECT_EQ(placed->DefaultX(), 3.0f);
  EXPECT_EQ(placed->DefaultY(), 4.0f);
  EXPECT_TRUE(placed->AreDefaultValues());
  // Only Y leaves its default, so only the second value is stored. Unlike a size, a point keeps
  // the negative.
  placed->SetPointF(TPointF{3, -4});
  EXPECT_FALSE(placed->IsValue1Stored());
  EXPECT_TRUE(placed->IsValue2Stored());
  EXPECT_EQ(placed->Y(), -4.0f);  // a point is not filtered
}

// Two decimals with the class's own field names, so 2.345f prints as 2.35, and NaN prints as NaN.
TEST(TovSinglePair, TextFormsHaveTwoDecimals) {
  Owned<TovSinglePair> pair = Make<TovSinglePair>();
  pair->SetValues(1, 2.345f);
  EXPECT_EQ(pair->ToString(), "TovSinglePair{Value1=1.00, Value2=2.35}");
  Owned<TovSingleSize> size = Make<TovSingleSize>();
  size->SetSizeF(kNaN, 1.5f);
  EXPECT_EQ(size->ToString(), "TovSingleSize{Width=NaN, Height=1.50}");
  Owned<TovSinglePoint> point = Make<TovSinglePoint>();
  point->SetPointF(-1, 0.5f);
  EXPECT_EQ(point->ToString(), "TovSinglePoint{X=-1.00, Y=0.50}");
}

// A copy runs through the destination's setters inside one batch, so the
// destination reports once when something changed and not at all otherwise.
TEST(TovPair, CopyReportsOnceThroughTheDestinationsSetters) {
  TReportCounter counter;
  Owned<TovSingleSize> dest = Listened<TovSingleSize>(counter);
  // The source has defaults 7 and 8, with values 10 and 20.
  Owned<TovSingleSize> source = Make<TovSingleSize>(nullptr, 7.0f, 8.0f);
  source->SetSizeF(10, 20);
  // The copy brings the defaults along with the values, and reports once.
  dest->Assign(source.get());
  EXPECT_EQ(counter.Reports, 1);
  EXPECT_EQ(dest->ToSizeF(), (TSizeF{10, 20}));
  EXPECT_EQ(dest->DefaultWidth(), 7.0f);
  EXPECT_EQ(dest->DefaultHeight(), 8.0f);
  // Neither a repeat copy nor a self-copy changes anything, so the count stays at 1.
  dest->Assign(source.get());  // the same values again
  dest->Assign(dest.get());    // itself
  EXPECT_EQ(counter.Reports, 1);

  // The destination's own filter applies: a pair's -5 becomes a size's 0.
  Owned<TovSinglePair> negative = Make<TovSinglePair>();
  negative->SetValues(-5, 3);
  dest->Assign(negative.get());
  EXPECT_EQ(dest->ToSizeF(), (TSizeF{0, 3}));
  EXPECT_EQ(counter.Reports, 2);

  // A point copies into a size and back; a size into a non-pair cannot.
  Owned<TovSinglePoint> point = Make<TovSinglePoint>();
  // A point accepts a size's values unclamped, here 0 and 3.
  point->Assign(dest.get());
  EXPECT_EQ(point->ToPointF(), (TPointF{0, 3}));
  Owned<TovPersistent> other = Make<TovPersistent>();
  // The base class refuses a size with EConvertError.
  EXPECT_THROW(other->Assign(dest.get()), EConvertError);
}

}  // namespace
}  // namespace ovr
