// Bitmaps over the fake bitmap service: the handle and canvas made on demand,
// size and scale rules, loads, saves and copies, the mapped state, pixel
// access, rotation, and what happens without a service.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "tests/support/graphics/fake_bitmap_service.h"
#include "tests/support/raised.h"

namespace ovr {
namespace {

using fakes::FakeHandle;
using fakes::TFakeBitmapHandle;
using test::RaisedMessage;
using Lines = std::vector<std::string>;

// Every call that would change the handle of a mapped bitmap raises exactly this message, and it
// is compared byte for byte as written here.
constexpr const char* kMapped =
    "\xD0\xA1"
    "all first UnmapData method";  // a Cyrillic Es first

// Counts OnChanged notifications, so a test can tell which calls report a change and which stay
// silent.
struct TChangeCounter {
  int Changes = 0;
  void Change(TObject*) { ++Changes; }
};

// Each test gets a bitmap service registered through TBitmapServiceScope for the fixture's
// lifetime; the calls the service records are read back through TakeCalls.
class TovBitmapTest : public ::testing::Test {
 protected:
  fakes::TFakeBitmapService& Service() { return *FService; }
  /// The calls recorded since the last look, which forgets them.
  Lines TakeCalls() {
    // The list is copied before it is cleared, so each assertion sees only the calls made since
    // the previous TakeCalls.
    Lines calls = *FService->Calls;
    FService->Calls->clear();
    return calls;
  }
  // Only bitmaps made here report to FCounter; bitmaps made with Make alone count nothing.
  Owned<TovBitmap> Counted(int32_t width, int32_t height) {
    Owned<TovBitmap> bitmap = Make<TovBitmap>(width, height);
    bitmap->SetOnChanged(TNotifyEvent::Bind<&TChangeCounter::Change>(&FCounter));
    return bitmap;
  }

  fakes::TBitmapServiceScope FService;
  TChangeCounter FCounter;
};

// Making a bitmap touches no service: the handle and canvas appear on the first Canvas call, in
// the order create, scale, canvas, and then the canvas reports its first fill and stroke.
TEST_F(TovBitmapTest, HandleAndCanvasAreMadeOnFirstUseOnly) {
  Owned<TovBitmap> bitmap = Make<TovBitmap>(100, 50);
  EXPECT_FALSE(bitmap->IsHandleCreated());
  EXPECT_EQ(bitmap->Scale(), 1.0f);
  EXPECT_TRUE(TakeCalls().empty());

  TovCanvas& canvas = bitmap->Canvas();
  EXPECT_EQ(TakeCalls(),
            (Lines{"CreateBitmap(100, 50) = #1", "SetScale(#1, 1)", "CreateCanvasForBitmap(#1)",
                   "#1: Fill(Solid #FF808080)", "#1: Stroke(Solid #FF808080, 1)"}));
  // A second Canvas call returns the same object and makes no further call.
  EXPECT_EQ(&bitmap->Canvas(), &canvas);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(canvas.Width(), 100.0f);

  // The canvas goes before the handle it draws on, here and on destruction.
  bitmap.reset();
  // The canvas is freed before the handle it draws on, which is also the order on destruction.
  EXPECT_EQ(TakeCalls(), (Lines{"#1: Free", "Free(#1)"}));
}

// Without a handle the scale is only stored; logical sizes divide the pixel size by it, so 300 x
// 60 at scale 3 gives 100 x 20.
TEST_F(TovBitmapTest, ScaleReachesTheHandleWhenThereIsOne) {
  Owned<TovBitmap> bitmap = Counted(300, 60);
  bitmap->SetScale(3);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(bitmap->LogicalWidth(), 100.0f);
  EXPECT_EQ(bitmap->LogicalSize(), (TSizeF{100, 20}));
  EXPECT_EQ(bitmap->LogicalBounds(), (TRectF{0, 0, 100, 20}));

  bitmap->Canvas();
  // Index 1 is the call that follows CreateBitmap, so a handle made later still gets the stored
  // scale.
  EXPECT_EQ(TakeCalls()[1], "SetScale(#1, 3)");
  // Setting the same scale again makes no call, a new one is forwarded at once, and no scale
  // change is counted as a change.
  bitmap->SetScale(3);
  EXPECT_TRUE(TakeCalls().empty());
  bitmap->SetScale(2);
  EXPECT_EQ(TakeCalls(), Lines{"SetScale(#1, 2)"});
  EXPECT_EQ(FCounter.Changes, 0);

  // Nothing checks the scale: the logical sizes follow the float rules.
  bitmap->SetScale(0);
  // 300 / 0 gives infinity; the empty bitmap's 0 / 0 gives NaN.
  EXPECT_TRUE(std::isinf(bitmap->LogicalWidth()));
  Owned<TovBitmap> empty = Make<TovBitmap>();
  empty->SetScale(0);
  EXPECT_TRUE(std::isnan(empty->LogicalWidth()));
}

TEST_F(TovBitmapTest, SizeChangesResizeOrFreeTheHandle) {
  Owned<TovBitmap> bitmap = Counted(100, 50);
  bitmap->Canvas();
  TakeCalls();

  bitmap->SetWidth(20);
  EXPECT_EQ(bitmap->Size(), (TSize{20, 50}));
  EXPECT_EQ(bitmap->Bounds(), (TRect{0, 0, 20, 50}));
  // A new non-empty size keeps the handle and resizes it, but frees the canvas, and counts one
  // change.
  EXPECT_EQ(TakeCalls(), (Lines{"SetSize(#1, 20, 50)", "#1: Free"}));
  EXPECT_EQ(FCounter.Changes, 1);

  bitmap->SetSize({0, 10});
  // A zero side makes the bitmap empty, and the whole handle is freed rather than resized.
  EXPECT_TRUE(bitmap->IsEmpty());
  EXPECT_FALSE(bitmap->IsHandleCreated());
  EXPECT_EQ(TakeCalls(), Lines{"Free(#1)"});
  EXPECT_EQ(FCounter.Changes, 2);

  // Setting the size it already has reports no change.
  bitmap->SetSize({0, 10});
  EXPECT_EQ(FCounter.Changes, 2);

  // A new handle is made with the size, then given it once more.
  bitmap->SetHeight(0);
  bitmap->SetSize({4, 3});
  EXPECT_EQ(TakeCalls(),
            (Lines{"CreateBitmap(4, 3) = #2", "SetScale(#2, 1)", "SetSize(#2, 4, 3)"}));
  // SetHeight(0) turns {0, 10} into {0, 0} for the third change, and SetSize({4, 3}) is the
  // fourth.
  EXPECT_EQ(FCounter.Changes, 4);
}

// For each negative size the message shows both sides as given, so INT32_MIN appears as
// -2147483648 twice.
TEST_F(TovBitmapTest, NegativeSidesAreRefused) {
  for (const TSize size : {TSize{-1, 5}, TSize{5, -1}, TSize{INT32_MIN, INT32_MIN}}) {
    Owned<TovBitmap> bitmap = Counted(3, 2);
    EXPECT_EQ(RaisedMessage<EovBitmap>([&] { bitmap->SetSize(size); }),
              "Bitmap size (" + std::to_string(size.cx) + ", " + std::to_string(size.cy) +
                  ") has a negative side");
    // The refused size leaves the old one in place, and the constructor refuses the same sizes.
    EXPECT_EQ(bitmap->Size(), (TSize{3, 2}));
    EXPECT_THROW(Make<TovBitmap>(size), EovBitmap);
  }
  // No refused size reports a change or reaches the service.
  EXPECT_EQ(FCounter.Changes, 0);
  EXPECT_TRUE(TakeCalls().empty());
}

// A 0 x 0 bitmap gets a 1 x 1 handle to load into; the scale is sent before the load and again
// after it, and the size then comes from the service.
TEST_F(TovBitmapTest, LoadsTakeTheSizeTheServiceReports) {
  Owned<TovBitmap> bitmap = Counted(0, 0);
  bitmap->SetScale(2);
  EXPECT_TRUE(bitmap->LoadFromFile("a.png"));
  EXPECT_EQ(TakeCalls(), (Lines{"CreateBitmap(1, 1) = #1", "SetScale(#1, 2)",
                                "LoadFromFile(#1, a.png)", "SetScale(#1, 2)"}));
  EXPECT_EQ(bitmap->Size(), Service().LoadedSize);

  // A failed load passes its answer on and keeps what the service left.
  bitmap->Canvas();
  TakeCalls();
  Service().LoadResult = false;
  Service().LoadedSize = {5, 6};
  std::istringstream stream("png");
  EXPECT_FALSE(bitmap->LoadFromStream(stream));
  EXPECT_EQ(TakeCalls(), Lines{"LoadFromStream(#1)"});  // the canvas stays, no scale again
  // Even a failed load takes the size the service reports, here 5 x 6, and loads never count as
  // changes.
  EXPECT_EQ(bitmap->Size(), (TSize{5, 6}));
  EXPECT_EQ(FCounter.Changes, 0);

  // The new handle #2 is made before the old canvas and handle #1 are freed, and the scale returns
  // to 1.
  bitmap->LoadFromNativeBitmap(nullptr);
  EXPECT_EQ(TakeCalls(), (Lines{"CreateHandleForNativeBitmap = #2", "#1: Free", "Free(#1)"}));
  EXPECT_EQ(bitmap->Scale(), 1.0f);
  EXPECT_EQ(bitmap->Size(), Service().NativeSize);

  // CreateFromNativeBitmap makes its handle at once, unlike a plain Make.
  Owned<TovBitmap> native = TovBitmap::CreateFromNativeBitmap(nullptr);
  EXPECT_EQ(TakeCalls(), Lines{"CreateHandleForNativeBitmap = #3"});
  EXPECT_EQ(native->Size(), Service().NativeSize);
  // LoadResult is still false here, yet a bitmap comes back with the size the service reports.
  Owned<TovBitmap> loaded = TovBitmap::CreateFromFile("b.png");
  EXPECT_EQ(loaded->Size(), (TSize{5, 6}));
}

// Without a handle, both saves answer false and the tint is dropped, and none of the three makes a
// handle.
TEST_F(TovBitmapTest, SavesAndTintsNeedAHandle) {
  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  std::ostringstream stream;
  EXPECT_FALSE(bitmap->SaveToFile("a.png"));
  EXPECT_FALSE(bitmap->SaveToStream(stream));
  bitmap->ApplyTintColor(0xFF00FF00);
  EXPECT_TRUE(TakeCalls().empty());

  bitmap->Canvas();
  TakeCalls();
  // A tint of 0 makes no call; the defaults seen in the calls are quality 100 and, for streams,
  // PNG.
  bitmap->ApplyTintColor(0);
  bitmap->ApplyTintColor(0xFF00FF00);
  EXPECT_TRUE(bitmap->SaveToFile("a.png"));
  EXPECT_TRUE(bitmap->SaveToStream(stream));
  Service().SaveResult = false;
  // An explicit format and quality are passed on, and the service's false answer is returned.
  EXPECT_FALSE(bitmap->SaveToStream(stream, TovImageFormat::JPEG, {80}));
  EXPECT_EQ(TakeCalls(), (Lines{"ApplyTintColor(#1, #FF00FF00)", "SaveToFile(#1, a.png, 100)",
                                "SaveToStream(#1, PNG, 100)", "SaveToStream(#1, JPEG, 80)"}));
}

// A copy of a bitmap without handle takes its size and scale but makes no handle.
TEST_F(TovBitmapTest, CopiesCarrySizeScaleAndTheirOwnHandle) {
  Owned<TovBitmap> source = Make<TovBitmap>(4, 3);
  source->SetScale(2);
  Owned<TovBitmap> copy = TovBitmap::CreateFromBitmap(*source);
  EXPECT_FALSE(copy->IsHandleCreated());
  EXPECT_EQ(copy->Size(), (TSize{4, 3}));
  EXPECT_EQ(copy->Scale(), 2.0f);
  EXPECT_TRUE(TakeCalls().empty());

  source->Canvas();
  TakeCalls();
  Owned<TovBitmap> target = Counted(1, 1);
  target->Canvas();
  TakeCalls();
  // The source has handle #1 and the target #2; the new handle is copied from #1 and scaled before
  // the target's old canvas and handle go, and the target counts one change.
  target->Assign(source.get());
  // The new handle is told the scale: a fresh handle would draw at 1.
  EXPECT_EQ(TakeCalls(),
            (Lines{"CreateFromBitmap(#1) = #3", "SetScale(#3, 2)", "#2: Free", "Free(#2)"}));
  EXPECT_EQ(FakeHandle(*target)->Scale, 2.0f);
  EXPECT_EQ(target->Size(), (TSize{4, 3}));
  EXPECT_EQ(FCounter.Changes, 1);

  // From a bitmap without handle, the destination's handle goes.
  target->Assign(copy.get());
  EXPECT_FALSE(target->IsHandleCreated());
  // Losing the handle in this way counts as a second change.
  EXPECT_EQ(TakeCalls(), Lines{"Free(#3)"});
  EXPECT_EQ(FCounter.Changes, 2);

  // Assign across unrelated classes raises EConvertError, and the message names both classes.
  Owned<TovPath> path = Make<TovPath>();
  EXPECT_EQ(RaisedMessage<EConvertError>([&] { path->Assign(source.get()); }),
            "Cannot assign a TovBitmap to a TovPath");
}

// An empty bitmap refuses to map but still hands out a data object; it makes no service call,
// while MapData on the non-empty bitmap first makes its handle.
TEST_F(TovBitmapTest, MappedStateAnswersInsteadOfRaising) {
  Owned<TovBitmap> empty = Make<TovBitmap>(0, 4);
  IOVRBitmapData* data = nullptr;
  EXPECT_FALSE(empty->MapData(data));
  EXPECT_NE(data, nullptr);  // handed out all the same
  EXPECT_FALSE(empty->UnmapData());

  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  Service().MapResult = false;
  EXPECT_FALSE(bitmap->MapData(data));
  EXPECT_FALSE(bitmap->IsMapped());
  Service().MapResult = true;
  ASSERT_TRUE(bitmap->MapData(data));
  EXPECT_TRUE(bitmap->IsMapped());
  EXPECT_TRUE(FakeHandle(*bitmap)->Mapped);
  // A second map while mapped answers false without asking the service, and the final UnmapData of
  // an unmapped bitmap makes no call either, as the recorded list shows.
  EXPECT_FALSE(bitmap->MapData(data));  // already mapped
  Service().UnmapResult = false;
  EXPECT_FALSE(bitmap->UnmapData());
  // A failed unmap leaves the bitmap mapped.
  EXPECT_TRUE(bitmap->IsMapped());
  Service().UnmapResult = true;
  EXPECT_TRUE(bitmap->UnmapData());
  EXPECT_FALSE(bitmap->IsMapped());
  EXPECT_FALSE(bitmap->UnmapData());
  EXPECT_EQ(TakeCalls(),
            (Lines{"CreateBitmap(3, 2) = #1", "SetScale(#1, 1)", "MapBitmapData(#1)",
                   "MapBitmapData(#1)", "UnmapBitmapData(#1)", "UnmapBitmapData(#1)"}));
}

TEST_F(TovBitmapTest, WhileMappedEveryChangeOfTheHandleRaises) {
  Owned<TovBitmap> other = Make<TovBitmap>(2, 2);
  std::istringstream stream;
  // Every call here would change the handle, the size or the scale.
  const std::function<void(TovBitmap&)> changes[] = {
      [](TovBitmap& b) {
        b.SetSize({5, 5});
      },
      [](TovBitmap& b) { b.SetWidth(5); },
      [](TovBitmap& b) { b.SetHeight(5); },
      [](TovBitmap& b) { b.SetScale(2); },
      [](TovBitmap& b) { b.LoadFromFile("a.png"); },
      [&](TovBitmap& b) { b.LoadFromStream(stream); },
      [](TovBitmap& b) { b.LoadFromNativeBitmap(nullptr); },
      [](TovBitmap& b) { b.Rotate(TovRotation::Degrees90); },
      [&](TovBitmap& b) { b.Assign(other.get()); },
  };
  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  IOVRBitmapData* data = nullptr;
  ASSERT_TRUE(bitmap->MapData(data));
  TakeCalls();
  for (const auto& change : changes)
    EXPECT_EQ(RaisedMessage<EovBitmap>([&] { change(*bitmap); }), kMapped);
  EXPECT_EQ(bitmap->Size(), (TSize{3, 2}));
  EXPECT_EQ(bitmap->Scale(), 1.0f);
  EXPECT_TRUE(TakeCalls().empty());

  // Saving, tinting and copying out of a mapped bitmap are allowed.
  EXPECT_TRUE(bitmap->SaveToFile("a.png"));
  bitmap->ApplyTintColor(0xFF102030);
  // Copying out reads the mapped handle, and the target takes its 3 x 2 size.
  other->Assign(bitmap.get());
  EXPECT_EQ(other->Size(), (TSize{3, 2}));
}

// Destroying a mapped bitmap unmaps first, then frees the canvas, then the handle.
TEST_F(TovBitmapTest, AMappedBitmapIsUnmappedBeforeItsHandleIsFreed) {
  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  bitmap->Canvas();
  IOVRBitmapData* data = nullptr;
  ASSERT_TRUE(bitmap->MapData(data));
  TakeCalls();
  Service().UnmapResult = false;  // the answer is ignored
  bitmap.reset();
  EXPECT_EQ(TakeCalls(), (Lines{"UnmapBitmapData(#1)", "#1: Free", "Free(#1)"}));
}

// At 3 x 2 and four bytes per pixel, a row holds 12 bytes and the data 24.
TEST_F(TovBitmapTest, PixelsAreReadAndWrittenOnlyInsideTheBitmap) {
  // RGB24 pixels take four bytes: every pixel of a row without padding keeps its own.
  Service().PixelFormat = TovBitmapPixelFormat::RGB24;
  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  IOVRBitmapData* data = nullptr;
  ASSERT_TRUE(bitmap->MapData(data));
  EXPECT_EQ(data->GetInfo().BitsPerPixel, 32);
  EXPECT_EQ(data->GetDataSize(), 24);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) data->SetPixel(x, y, 0xFF000000u + 0x10101u * (x + 3 * y));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(data->GetPixel(x, y), 0xFF000000u + 0x10101u * (x + 3 * y));
  // Pixel (2, 1) starts at 1 * 12 + 2 * 4 = 20, and row 1 starts at 12.
  EXPECT_EQ(data->GetPixelAddress(2, 1), data->GetData() + 20);
  EXPECT_EQ(data->GetRowAddress(1), data->GetData() + 12);

  // One step past each edge in each direction, plus the largest coordinates, must all raise the
  // same message for both reads and writes.
  for (const TPoint p :
       {TPoint{3, 0}, TPoint{-1, 0}, TPoint{0, 2}, TPoint{0, -1}, TPoint{INT32_MAX, INT32_MAX}}) {
    const std::string text = "Pixel (" + std::to_string(p.X) + ", " + std::to_string(p.Y) +
                             ") is outside the bitmap data";
    EXPECT_EQ(RaisedMessage<EovBitmap>([&] { data->GetPixel(p.X, p.Y); }), text);
    EXPECT_EQ(RaisedMessage<EovBitmap>([&] { data->SetPixel(p.X, p.Y, 0); }), text);
  }
  // Only rows 0 and 1 exist.
  EXPECT_THROW(data->GetRowAddress(2), EovBitmap);
  ASSERT_TRUE(bitmap->UnmapData());

  // A layout whose rows are too short for their pixels is refused, not overrun.
  FakeHandle(*bitmap)->Layout.BytesPerRow = 8;
  ASSERT_TRUE(bitmap->MapData(data));
  EXPECT_NO_THROW(data->GetPixel(1, 1));
  EXPECT_THROW(data->GetPixel(2, 0), EovBitmap);
  ASSERT_TRUE(bitmap->UnmapData());
  EXPECT_THROW(data->GetPixel(0, 0), EovBitmap);  // no memory once unmapped
}

// Rotation

/// Every pixel's four bytes are 80 3F 21 n, with n the pixel's number: a
/// valid premultiplied colour that a round trip through colours would change.
void FillNumbered(TFakeBitmapHandle& handle) {
  // Offsets use the layout's BytesPerRow, so any row padding is skipped, and numbering starts at
  // 1: for 3 x 2 the pixels hold 1 to 6.
  for (int32_t y = 0; y < handle.Size.cy; ++y)
    for (int32_t x = 0; x < handle.Size.cx; ++x) {
      uint8_t* pixel = &handle.Pixels[static_cast<size_t>(y * handle.Layout.BytesPerRow + x * 4)];
      const uint8_t bytes[4] = {0x80, 0x3F, 0x21, static_cast<uint8_t>(1 + x + y * handle.Size.cx)};
      std::memcpy(pixel, bytes, 4);
    }
}

/// The pixel numbers row by row; 0 where a pixel's other bytes changed.
std::vector<std::vector<int>> Numbers(const TFakeBitmapHandle& handle) {
  // Reads the pixels back with the same offsets as FillNumbered, one vector per row.
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < handle.Size.cy; ++y) {
    rows.emplace_back();
    for (int32_t x = 0; x < handle.Size.cx; ++x) {
      const uint8_t* pixel =
          &handle.Pixels[static_cast<size_t>(y * handle.Layout.BytesPerRow + x * 4)];
      // A pixel counts only if all three fixed bytes survived, so a pixel altered on its way
      // yields 0 instead of its number.
      const bool intact = pixel[0] == 0x80 && pixel[1] == 0x3F && pixel[2] == 0x21;
      rows.back().push_back(intact ? pixel[3] : 0);
    }
  }
  return rows;
}

// Each rotation is tried under every layout, and the number grids show where each pixel landed.
TEST_F(TovBitmapTest, RotationMovesEachPixelUnchanged) {
  using Grid = std::vector<std::vector<int>>;
  const struct {
    TovRotation Rotation;
    TSize Size;
    Grid Expected;
  } cases[] = {
      // The 3 x 2 picture 1 2 3 / 4 5 6; 90 turns it clockwise.
      {TovRotation::Degrees90, {2, 3}, {{4, 1}, {5, 2}, {6, 3}}},
      {TovRotation::Degrees180, {3, 2}, {{6, 5, 4}, {3, 2, 1}}},
      {TovRotation::Degrees270, {2, 3}, {{3, 6}, {2, 5}, {1, 4}}},
  };
  const struct {
    TovBitmapPixelFormat Format;
    bool Premultiplied;
    int32_t RowPadding;
  } layouts[] = {
      {TovBitmapPixelFormat::ARGB, false, 0},
      {TovBitmapPixelFormat::ARGB, true, 0},
      {TovBitmapPixelFormat::RGBA, true, 3},
  };
  // The layouts cover unpremultiplied and premultiplied ARGB and a padded RGBA row, so rotation
  // must move bytes without reading them as colours.
  for (const auto& layout : layouts)
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.Rotation));
      Service().PixelFormat = layout.Format;
      Service().Premultiplied = layout.Premultiplied;
      Service().RowPadding = layout.RowPadding;
      Owned<TovBitmap> bitmap = Counted(3, 2);
      bitmap->Canvas();
      FillNumbered(*FakeHandle(*bitmap));
      // Counting starts after the canvas and the fill, so only the rotation's own report is seen.
      FCounter.Changes = 0;
      bitmap->Rotate(c.Rotation);
      EXPECT_EQ(bitmap->Size(), c.Size);
      EXPECT_EQ(Numbers(*FakeHandle(*bitmap)), c.Expected);
      // Rotation maps the data only for its own work and leaves it unmapped.
      EXPECT_FALSE(bitmap->IsMapped());
      // Only a change of size is reported.
      EXPECT_EQ(FCounter.Changes, c.Size == (TSize{3, 2}) ? 0 : 1);
    }
}

// The size goes 3 x 2, 2 x 3, 3 x 2, 2 x 3 and back to 3 x 2, and every number must come back to
// its own place.
TEST_F(TovBitmapTest, FourQuarterTurnsGiveThePictureBack) {
  Service().Premultiplied = true;
  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  bitmap->Canvas();
  FillNumbered(*FakeHandle(*bitmap));
  const auto before = Numbers(*FakeHandle(*bitmap));
  for (int i = 0; i < 4; ++i) bitmap->Rotate(TovRotation::Degrees90);
  EXPECT_EQ(Numbers(*FakeHandle(*bitmap)), before);
}

TEST_F(TovBitmapTest, RotationFailures) {
  Owned<TovBitmap> empty = Make<TovBitmap>();
  // Degrees0 returns before mapping anything.
  empty->Rotate(TovRotation::Degrees0);  // nothing, even for an empty bitmap
  EXPECT_TRUE(TakeCalls().empty());
  // An empty bitmap cannot map, so any real turn raises the map failure.
  EXPECT_EQ(RaisedMessage<EovBitmap>([&] { empty->Rotate(TovRotation::Degrees90); }),
            "Failed to map raw data");

  Owned<TovBitmap> bitmap = Make<TovBitmap>(3, 2);
  Service().MapResult = false;
  // A map refused by the service raises the same message.
  EXPECT_EQ(RaisedMessage<EovBitmap>([&] { bitmap->Rotate(TovRotation::Degrees180); }),
            "Failed to map raw data");
  Service().MapResult = true;
  TakeCalls();

  // An angle outside the enumeration is found after the copy was taken and released.
  EXPECT_EQ(RaisedMessage<EovAssertError>([&] { bitmap->Rotate(static_cast<TovRotation>(45)); }),
            "Неизвестное значение: type=\"TovRotation\"");
  EXPECT_EQ(TakeCalls(), (Lines{"MapBitmapData(#1)", "UnmapBitmapData(#1)"}));
  EXPECT_EQ(bitmap->Size(), (TSize{3, 2}));
  EXPECT_FALSE(bitmap->IsMapped());
}

// Map copies the memory, so the later write to memory[0] is not seen.
TEST_F(TovBitmapTest, BufferedDataKeepsACopy) {
  Owned<TovBitmap::TovBufferedBitmapData> buffer =
      Make<TovBitmap::TovBufferedBitmapData>(TSize{2, 2});
  uint8_t memory[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Each 32-bit pixel takes four bytes and each row eight, so 2 x 2 holds 16 bytes.
  buffer->Map({32, 8, TovBitmapPixelFormat::ARGB, false}, memory);
  memory[0] = 99;
  EXPECT_EQ(buffer->GetDataSize(), 16);
  // Bytes 1, 2, 3, 4 read as 0x01020304, the first byte being the most significant; pixel (1, 1)
  // at 8 + 4 reads bytes 13 to 16.
  EXPECT_EQ(buffer->GetPixel(0, 0), 0x01020304u);
  EXPECT_EQ(buffer->GetPixel(1, 1), 0x0D0E0F10u);
  // Unmap lets go of the copy.
  buffer->Unmap();
  EXPECT_EQ(buffer->GetData(), nullptr);

  // A layout from a service with a negative stride holds no bytes.
  buffer->Map({32, -8, TovBitmapPixelFormat::ARGB, false}, memory);
  EXPECT_EQ(buffer->GetDataSize(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);
}

// The factory

TEST(TovBitmapFactoryTest, WithoutAServiceEveryNeedRaisesAndNothingIsKept) {
  // No scope registers a service in this test, and releasing drops any service the factory had
  // kept, so every request for one must fail.
  TovBitmapFactory::ReleaseService();
  Owned<TovBitmap> bitmap = Make<TovBitmap>(100, 50);
  const std::string expected = "Сервис не поддерживается. id=\"IOVRBitmapService\"";
  // Making the handle, mapping, and asking for the maximum size all raise the same
  // EovPlatformService message.
  EXPECT_EQ(RaisedMessage<EovPlatformService>([&] { bitmap->Canvas(); }), expected);
  IOVRBitmapData* data = nullptr;
  EXPECT_EQ(RaisedMessage<EovPlatformService>([&] { bitmap->MapData(data); }), expected);
  EXPECT_EQ(RaisedMessage<EovPlatformService>([&] { TovBitmapFactory::GetBitmapMaxSize(); }),
            expected);
  // Without a handle nothing needs the service.
  bitmap->SetScale(2);
  // Saving without a handle answers false before any service is needed.
  EXPECT_FALSE(bitmap->SaveToFile("a.png"));

  // A service registered after a failed request is found.
  fakes::TBitmapServiceScope service;
  // The earlier failure is not remembered, so the newly registered service is used.
  EXPECT_NO_THROW(bitmap->Canvas());
}

// Once the factory has found a service it keeps it: unregistering it changes nothing until
// ReleaseService.
TEST(TovBitmapFactoryTest, KeepsTheFirstServiceFoundUntilReleased) {
  std::shared_ptr<fakes::TFakeBitmapService> kept;
  {
    fakes::TBitmapServiceScope service;
    kept = service.Get();
    // Finds and keeps the service; its one recorded call is counted at the end.
    TovBitmapFactory::GetBitmapMaxSize();
    TovPlatformServicesManager::UnregisterService<IOVRBitmapService>();
    EXPECT_EQ(TovBitmapFactory::GetService().get(), static_cast<IOVRBitmapService*>(kept.get()));
    TovBitmapFactory::ReleaseService();
    // After the release the registry is empty, so the request raises.
    EXPECT_THROW(TovBitmapFactory::GetService(), EovPlatformService);
    // Registered again so the scope ends with the service it began with.
    TovPlatformServicesManager::RegisterService<IOVRBitmapService>(kept);
  }
  EXPECT_EQ(kept->Calls->size(), 1u);
  // After the scope the test's own pointer is the only owner left.
  EXPECT_EQ(kept.use_count(), 1);  // neither the registry nor the factory holds it
}

// Finalising CanvasUnit through TUnitsScope must drop the factory's reference.
TEST(TovBitmapFactoryTest, ShutDownReleasesTheKeptService) {
  fakes::TBitmapServiceScope service;
  {
    const TUnitEntry units[] = {CanvasUnit};
    TUnitsScope scope(units);
    TovBitmapFactory::GetService();
    // The factory's GetService takes the third reference, and the end of the unit scope gives it
    // back.
    EXPECT_EQ(service.Get().use_count(), 3);  // the scope, the registry, the factory
  }
  EXPECT_EQ(service.Get().use_count(), 2);
}

}  // namespace
}  // namespace ovr
