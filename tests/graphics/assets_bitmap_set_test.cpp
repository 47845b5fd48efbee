/*
 * Tests of the bitmap set asset: how it picks the best entry for the screen's scale, and how
 * entries are added, found and removed by scale. Also covered are change reports and update
 * batching, loading and tinting file images on first use, dumping in-memory bitmaps to the cache,
 * and cloning. An entry gets its image either from a uri, loaded when first read, or from a bitmap
 * instance. The fixture's fake bitmap service records its calls with handles "#n", and BitmapCalls
 * filters those records by text. Watch gives a counter of the change reports for a named asset.
 */
#include "graphics/assets_bitmap_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/platform.h"
#include "tests/graphics/graphics_assets_fixture.h"
#include "tests/support/raised.h"

namespace ovr {
namespace {

using TEntry = TovAssetBitmapSet::TovBitmapInfo;
using TSource = TEntry::TovSource;
using Texts = std::vector<std::string>;

class BitmapSetTest : public test::GraphicsAssetsTest {
 protected:
  /// A set named `name` of the manager.
  TovAssetBitmapSet* AddSet(const std::string& name = "logo") {
    return static_cast<TovAssetBitmapSet*>(FManager->Add(Make<TovAssetBitmapSet>(name)));
  }
  /// A 4 x 4 bitmap with a handle ("#n").
  static Owned<TovBitmap> Bitmap() {
    Owned<TovBitmap> bitmap = Make<TovBitmap>();
    bitmap->SetSize({4, 4});
    return bitmap;
  }
  static std::vector<float> Scales(const TovAssetBitmapSet& set) {
    std::vector<float> scales;
    for (const TEntry* entry : set.BitmapInfos()) scales.push_back(entry->Scale());
    return scales;
  }
};

TEST_F(BitmapSetTest, TheBestEntryIsTheNearestScaleWithTiesToTheLower) {
  TovAssetBitmapSet* set = AddSet();
  for (const float scale : {3.0f, 1.0f, 2.0f}) set->AddBitmap(Bitmap(), scale);
  EXPECT_EQ(Scales(*set), (std::vector<float>{1, 2, 3}));
  struct Case {
    float Screen;
    float Expected;
  };
  // Screen 2.5 lies equally far from 2 and 3 and takes 2, the lower one, while 2.6 takes 3. Screen
  // 0.5, below every entry, takes 1, and screen 4, above every entry, takes 3.
  for (const Case c : {Case{2, 2}, {2.4f, 2}, {2.5f, 2}, {2.6f, 3}, {0.5f, 1}, {4, 3}}) {
    FScreen->SetScale(c.Screen);
    EXPECT_EQ(set->GetBestBitmapInfo().Scale(), c.Expected) << c.Screen;
    EXPECT_EQ(&set->GetBestBitmap(), set->GetBitmapInfo(c.Expected).Bitmap()) << c.Screen;
  }
}

TEST_F(BitmapSetTest, EntriesWithoutBitmapsAreChosenOnlyWhenNoneHasOne) {
  TovAssetBitmapSet* set = AddSet();
  set->AddBitmap(Bitmap(), 1);
  // An entry with an empty uri has no bitmap, so it is passed over while another entry has one.
  set->Add(Make<TEntry>(std::string(), 2));
  FScreen->SetScale(2);
  // The screen's own scale has no bitmap: the nearest is 2 again, so 1.
  EXPECT_EQ(set->GetBestBitmapInfo().Scale(), 1);

  TovAssetBitmapSet* empty = AddSet("empty");
  // With no entries at all, the Find form gives null, while the Get form raises SNoBestBitmapInfo.
  EXPECT_EQ(empty->FindBestBitmapInfo(), nullptr);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { empty->GetBestBitmapInfo(); }),
            SNoBestBitmapInfo);
  // Only an entry with an empty uri: it is the best, yet gives no bitmap.
  empty->Add(Make<TEntry>(std::string(), 3));
  EXPECT_EQ(&empty->GetBestBitmapInfo(), empty->FindBitmapInfo(3));
  EXPECT_FALSE(empty->IsEmpty());
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { empty->GetBestBitmap(); }),
            "Не могу взять наиболее подходящий битмап. Ресурс не содерджит никаких изображений.");
  // None with a bitmap: the largest scale other than the nearest.
  empty->Add(Make<TEntry>(std::string(), 1));
  empty->Add(Make<TEntry>(std::string(), 5));
  // With the screen at 2 and scales 1, 3 and 5, none of which has a bitmap, the chosen entry is 5.
  EXPECT_EQ(empty->GetBestBitmapInfo().Scale(), 5);
}

TEST_F(BitmapSetTest, TheBestEntryNeedsTheScreenService) {
  TovAssetBitmapSet* set = AddSet();
  set->AddBitmap(Bitmap(), 1);
  // Without the screen service, IsEmpty and FindBestBitmap raise EovPlatformService, so both of
  // them ask the screen.
  TovPlatformServicesManager::UnregisterService<IOVRScreenService>();
  EXPECT_THROW(set->IsEmpty(), EovPlatformService);
  EXPECT_THROW(set->FindBestBitmap(), EovPlatformService);
  // By scale, no screen is asked.
  EXPECT_NE(set->FindBitmap(1), nullptr);
}

TEST_F(BitmapSetTest, EntriesByScale) {
  TovAssetBitmapSet* set = AddSet();
  Owned<TovBitmap> first = Bitmap();
  const std::string firstHandle = fakes::FakeHandle(*first)->Name();
  set->AddBitmap(std::move(first), 2);
  Owned<TovBitmap> second = Bitmap();
  TovBitmap* secondBitmap = second.get();
  // A second AddBitmap at scale 2 replaces the bitmap in the entry already there. The first bitmap
  // is freed through the service, under its handle.
  set->AddBitmap(std::move(second), 2);
  EXPECT_EQ(set->Entries().size(), 1u);
  EXPECT_EQ(set->GetBitmapInfo(2).RawBitmap(), secondBitmap);
  EXPECT_EQ(BitmapCalls("Free"), Texts{"Free(" + firstHandle + ")"});

  // A scale held already: the set is unchanged and the entry stays with the caller.
  Owned<TEntry> duplicate = Make<TEntry>("b.png", 2);
  EXPECT_EQ(test::RaisedMessage<EListError>([&] { set->Add(std::move(duplicate)); }),
            "Duplicates not allowed");
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(set->GetBitmapInfo(2).Source(), TSource::Instance);

  // A scale of zero, a negative scale, NaN or infinity is refused by Add, and the entry stays with
  // the caller.
  for (const float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
    Owned<TEntry> entry = Make<TEntry>(scale);
    EXPECT_THROW(set->Add(std::move(entry)), EovAssetException) << scale;
    EXPECT_NE(entry, nullptr);
  }

  EXPECT_EQ(set->FindBitmapInfo(5), nullptr);
  // NaN equals no scale, the first one included.
  EXPECT_EQ(set->FindBitmapInfo(std::numeric_limits<float>::quiet_NaN()), nullptr);
  // The scale in the message is written with two decimals.
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { set->GetBitmapInfo(5); }),
            "Не могу взять информацию о битмапе для скейла \"5.00\". Ресурс не содержит "
            "информацию для этого скейла.");
  set->Add(Make<TEntry>(std::string(), 3));
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { set->GetBitmap(3); }),
            "Не могу взять битмап для скейла \"3.00\". Ресурс не содержит битмпа для этого "
            "скейла.");

  int* changes = Watch("logo");
  // Here neither Remove, of the absent scale 5 or of 3, counts a change, while Clear counts one.
  set->Remove(5);
  set->Remove(3);
  EXPECT_FALSE(set->Contains(3));
  EXPECT_EQ(*changes, 0);
  set->Clear();
  EXPECT_TRUE(set->Entries().empty());
  EXPECT_EQ(*changes, 1);
  // Removed and cleared scales can be added again.
  set->Add(Make<TEntry>(std::string(), 3));
  set->Add(Make<TEntry>(std::string(), 2));
  EXPECT_EQ(Scales(*set), (std::vector<float>{2, 3}));
}

TEST_F(BitmapSetTest, AnEntryOfOneSetCannotJoinAnother) {
  TovAssetBitmapSet* first = AddSet("first");
  TovAssetBitmapSet* second = AddSet("second");
  TEntry* entry = first->Add(Make<TEntry>("a.png", 1));
  // The caller wraps an entry it does not own: refused before anything changes.
  Owned<TEntry> stolen(entry);
  EXPECT_EQ(test::RaisedMessage<EovAssetException>([&] { second->Add(std::move(stolen)); }),
            SBitmapInfoHasOwner);
  (void)stolen.release();
  EXPECT_TRUE(second->Entries().empty());
  EXPECT_EQ(entry->Owner(), first);
}

// A link of the set's name whose change handler removes the set or the
// entry just added or given its bitmap: `Add` and `AddBitmap` hand back no
// entry that went with it.
TEST_F(BitmapSetTest, AddGivesNoEntryThatALinkHandlerFreed) {
  struct TCase {
    const char* What;
    bool EntryBefore;  ///< the set has an entry of scale 2 before the call
    std::function<TEntry*(TovAssetBitmapSet&)> Add;
    std::function<void(TovAssetsManager&, TovAssetBitmapSet&)> Handler;
  };
  const auto freeSet = [](TovAssetsManager& manager, TovAssetBitmapSet&) {
    manager.Remove(TovAssetName("logo"));
  };
  const auto removeEntry = [](TovAssetsManager&, TovAssetBitmapSet& set) { set.Remove(2); };
  const auto add = [](TovAssetBitmapSet& set) { return set.Add(Make<TEntry>(std::string(), 2)); };
  const auto addBitmap = [](TovAssetBitmapSet& set) { return set.AddBitmap(Bitmap(), 2); };
  const TCase cases[] = {
      {"Add, the set freed", false, add, freeSet},
      {"Add, the entry removed", false, add, removeEntry},
      {"AddBitmap, the set freed", false, addBitmap, freeSet},
      {"AddBitmap, the entry removed", false, addBitmap, removeEntry},
      {"AddBitmap to an entry, the set freed", true, addBitmap, freeSet},
      {"AddBitmap to an entry, the entry removed", true, addBitmap, removeEntry},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TovAssetBitmapSet* set = AddSet();
    if (k.EntryBefore) set->Add(Make<TEntry>(std::string(), 2));
    test::TLinkRecorder recorder;
    // A link named "logo" runs the recorder's Action on each change event. The acted flag lets the
    // handler run on the first event only.
    const Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetName("logo");
    bool acted = false;
    recorder.Action = [&](TovAsset*) {
      if (!std::exchange(acted, true)) k.Handler(*FManager, *set);
    };
    // Add returns null when the handler has freed the set or removed the entry.
    EXPECT_EQ(k.Add(*set), nullptr);
    EXPECT_TRUE(acted);
    // Clears "logo" before the next case adds it anew. In the cases that free the set, the handler
    // has already removed it.
    FManager->Remove(TovAssetName("logo"));
  }
}

TEST_F(BitmapSetTest, ChangesOfEntriesAreBatchedInAnUpdate) {
  TovAssetBitmapSet* set = AddSet();
  TEntry* entry = set->Add(Make<TEntry>("a.png", 1));
  int* changes = Watch("logo");
  // Setting a value it already holds reports nothing, and SetUri with an unchanged uri reports
  // nothing either. The tint and the insets report once each, giving 2.
  entry->SetTintColor(0xFFFF0000);
  entry->SetTintColor(0xFFFF0000);
  entry->SetCapInsets({1, 2, 3, 4});
  entry->SetCapInsets({1, 2, 3, 4});
  entry->SetUri("a.png");
  EXPECT_EQ(*changes, 2);

  // Inside an update, changes to entries are held back. A nested Begin/End pair releases nothing,
  // and the outer EndUpdate reports everything held as one change, giving 4. An update in which
  // nothing changed reports nothing.
  set->BeginUpdate();
  entry->SetTintColor(0);
  entry->SetUri("b.png");
  entry->SetCapInsets({});
  EXPECT_EQ(*changes, 2);
  // The set's own Add reports at once.
  set->Add(Make<TEntry>("c.png", 2));
  EXPECT_EQ(*changes, 3);
  set->BeginUpdate();
  set->EndUpdate();
  EXPECT_EQ(*changes, 3);
  set->EndUpdate();
  EXPECT_EQ(*changes, 4);
  set->BeginUpdate();
  set->EndUpdate();
  EXPECT_EQ(*changes, 4);
}

TEST_F(BitmapSetTest, FileImagesLoadOnFirstUseAndTintedCopiesKeepTheRawPixels) {
  TovAssetBitmapSet* set = AddSet();
  TEntry* entry = set->Add(Make<TEntry>("img/a.png", 2));
  // Adding an entry with a uri loads nothing yet. The first Bitmap() call loads the file at the
  // entry's scale.
  EXPECT_TRUE(BitmapCalls("").empty());
  TovBitmap* raw = entry->Bitmap();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Scale(), 2);
  EXPECT_EQ(entry->RawBitmap(), raw);
  EXPECT_EQ(BitmapCalls("LoadFromFile"), Texts{"LoadFromFile(#1, img/a.png)"});

  // Tinting makes a copy (#2) that later reads give back, while RawBitmap still gives the untinted
  // bitmap, and the file is loaded only once.
  entry->SetTintColor(0xFF00FF00);
  TovBitmap* tinted = entry->Bitmap();
  ASSERT_NE(tinted, raw);
  EXPECT_EQ(tinted->Scale(), 2);
  EXPECT_EQ(entry->Bitmap(), tinted);
  EXPECT_EQ(entry->RawBitmap(), raw);
  EXPECT_EQ(BitmapCalls("ApplyTintColor"), Texts{"ApplyTintColor(#2, #FF00FF00)"});
  EXPECT_EQ(BitmapCalls("LoadFromFile").size(), 1u);
}

TEST_F(BitmapSetTest, AnImageThatCannotBeLoadedGivesNoBitmap) {
  TovAssetBitmapSet* set = AddSet();
  TEntry* entry = set->Add(Make<TEntry>("missing.png", 1));
  Bitmaps().LoadResult = false;
  EXPECT_EQ(entry->RawBitmap(), nullptr);
  EXPECT_EQ(set->FindBitmap(1), nullptr);
  EXPECT_THROW(set->GetBitmap(1), EovAssetException);
  // The uri still names an image: every read tries again.
  EXPECT_TRUE(entry->HasBitmap());
  Bitmaps().LoadResult = true;
  EXPECT_NE(entry->Bitmap(), nullptr);
  EXPECT_EQ(BitmapCalls("LoadFromFile").size(), 4u);
}

TEST_F(BitmapSetTest, SetBitmapTakesTheEntrysOwnBitmapsSafely) {
  TEntry entry(Bitmap(), 1);
  TovBitmap* raw = entry.RawBitmap();
  // SetBitmap given the very bitmap the entry already holds keeps that bitmap.
  entry.SetBitmap(Owned<TovBitmap>(raw));
  EXPECT_EQ(entry.RawBitmap(), raw);
  entry.SetTintColor(0xFF0000FF);
  TovBitmap* tinted = entry.Bitmap();
  ASSERT_NE(tinted, raw);
  // The tinted copy becomes the raw bitmap; the old raw one is freed once.
  entry.SetBitmap(Owned<TovBitmap>(tinted));
  EXPECT_EQ(entry.RawBitmap(), tinted);
  EXPECT_EQ(entry.Source(), TSource::Instance);
  EXPECT_EQ(BitmapCalls("Free"), Texts{"Free(#1)"});
  // Passing null leaves the entry with no source and no bitmap.
  entry.SetBitmap(nullptr);
  EXPECT_EQ(entry.Source(), TSource::Undefined);
  EXPECT_FALSE(entry.HasBitmap());
}

TEST_F(BitmapSetTest, ReleaseDropsFileImagesAndDumpsInMemoryOnesOnce) {
  // The backslash in the set's name becomes a folder in the dump path, Cache()/Icons/logo. The
  // in-memory entry at scale 2 is saved as "@20x".
  TovAssetBitmapSet* set = AddSet("Icons\\logo");
  TEntry* file = set->Add(Make<TEntry>("a.png", 1));
  ASSERT_NE(file->Bitmap(), nullptr);
  TEntry* memory = set->AddBitmap(Bitmap(), 2);
  int* changes = Watch("Icons\\logo");
  set->ReleaseFromMemory();
  // Only the in-memory entry is saved. The file entry keeps its uri.
  EXPECT_EQ(*changes, 1);
  const std::string dumped = Cache() + "/Icons/logo/universal-universal@20x.png";
  EXPECT_EQ(BitmapCalls("SaveToFile"), Texts{"SaveToFile(#2, " + dumped + ", 100)"});
  EXPECT_TRUE(std::filesystem::is_directory(Cache() + "/Icons/logo"));
  EXPECT_EQ(memory->Source(), TSource::Uri);
  EXPECT_EQ(memory->Uri(), dumped);
  // Read again, the image comes from the dump.
  EXPECT_NE(memory->RawBitmap(), nullptr);
  // After the dump, the entry's uri names the dumped file, and a new read loads it as #3.
  EXPECT_EQ(BitmapCalls("LoadFromFile").back(), "LoadFromFile(#3, " + dumped + ")");
  EXPECT_EQ(file->Source(), TSource::Uri);
}

TEST_F(BitmapSetTest, InMemoryImagesStayWhenTheyCannotBeDumped) {
  struct Case {
    const char* Name;
    std::string SetName;
    TovDumpTarget Target;
    bool SaveResult;
  };
  // Four ways a dump fails: there is no dump target, the save fails, or the set's name climbs out
  // or is absolute. In each case the entry keeps the same in-memory bitmap.
  const Case cases[] = {
      {"no dump target", "logo", TovDumpTarget::None, true},
      {"save fails", "logo", TovDumpTarget::TemporaryCache, false},
      {"name climbs out", "..\\..\\x", TovDumpTarget::TemporaryCache, true},
      {"name is absolute", "/tmp/x", TovDumpTarget::TemporaryCache, true},
  };
  for (const Case& c : cases) {
    FManager->AutoreleaseOptions().SetDumpTarget(c.Target);
    Bitmaps().SaveResult = c.SaveResult;
    TovAssetBitmapSet* set = AddSet(c.SetName);
    TEntry* entry = set->AddBitmap(Bitmap(), 1);
    TovBitmap* bitmap = entry->RawBitmap();
    set->ReleaseFromMemory();
    EXPECT_EQ(entry->Source(), TSource::Instance) << c.Name;
    EXPECT_EQ(entry->RawBitmap(), bitmap) << c.Name;
    FManager->Remove(set);
  }
  // Only the dump whose save failed reached the service.
  EXPECT_EQ(BitmapCalls("SaveToFile").size(), 1u);

  // An entry outside a set, and a set outside a manager, have nowhere to dump to.
  TEntry alone(Bitmap(), 1);
  // An entry that belongs to no set cannot dump itself, so it keeps its instance.
  alone.ReleaseBitmap();
  EXPECT_FALSE(alone.DumpToDisk());
  EXPECT_EQ(alone.Source(), TSource::Instance);
  Owned<TovAssetBitmapSet> unowned = Make<TovAssetBitmapSet>("loose");
  TEntry* entry = unowned->AddBitmap(Bitmap(), 1);
  unowned->ReleaseFromMemory();
  EXPECT_EQ(entry->Source(), TSource::Instance);
}

TEST_F(BitmapSetTest, TwoScalesWithOneDumpNameDoNotDumpOverEachOther) {
  TovAssetBitmapSet* set = AddSet();
  TEntry* first = set->AddBitmap(Bitmap(), 1.5f);
  // The scales 1.5 and 1.55 both give "@15x". The second is therefore not saved over the first and
  // stays in memory.
  TEntry* second = set->AddBitmap(Bitmap(), 1.55f);
  set->ReleaseFromMemory();
  EXPECT_EQ(first->Source(), TSource::Uri);
  EXPECT_EQ(first->Uri(), Cache() + "/logo/universal-universal@15x.png");
  EXPECT_EQ(second->Source(), TSource::Instance);
  EXPECT_EQ(BitmapCalls("SaveToFile").size(), 1u);
  // Another set whose name makes the same folder neither.
  TovAssetBitmapSet* twin = AddSet("Icons/logo");
  // "Icons/logo" and "Icons\\logo" lead to one folder, so the second set's bitmap at 1.5 is not
  // dumped either.
  TovAssetBitmapSet* other = AddSet("Icons\\logo");
  twin->AddBitmap(Bitmap(), 1.5f);
  TEntry* last = other->AddBitmap(Bitmap(), 1.5f);
  twin->ReleaseFromMemory();
  other->ReleaseFromMemory();
  EXPECT_EQ(last->Source(), TSource::Instance);
  EXPECT_EQ(BitmapCalls("SaveToFile").size(), 2u);
}

TEST_F(BitmapSetTest, ReleaseStillClosesTheUpdateWhenAnEntryRaises) {
  TovAssetBitmapSet* set = AddSet();
  set->AddBitmap(Bitmap(), 1);
  TovPlatformServicesManager::UnregisterService<IOVRBitmapService>();
  TovBitmapFactory::ReleaseService();
  // ReleaseFromMemory raises without the bitmap service, yet IsUpdating is false afterwards, so
  // the update it opened gets closed.
  EXPECT_THROW(set->ReleaseFromMemory(), EovPlatformService);
  EXPECT_FALSE(set->IsUpdating());
}

TEST_F(BitmapSetTest, CopiesKeepInMemoryImages) {
  TovAssetBitmapSet* set = AddSet();
  TEntry* memory = set->AddBitmap(Bitmap(), 2);
  TEntry* file = set->Add(Make<TEntry>("a.png", 1));
  file->SetTintColor(0xFF112233);
  file->SetCapInsets({1, 0, 0, 0});
  // The in-memory entry is copied through CreateFromBitmap into a new bitmap of its own. The file
  // entry takes over the uri as given, its tint, its insets and the copy as its owner.
  Owned<TovAsset> clone = set->Clone("copy");
  auto& copy = static_cast<TovAssetBitmapSet&>(*clone);
  ASSERT_EQ(Scales(copy), (std::vector<float>{1, 2}));
  const TEntry& copiedMemory = copy.GetBitmapInfo(2);
  EXPECT_EQ(copiedMemory.Source(), TSource::Instance);
  ASSERT_NE(copy.GetBitmapInfo(2).RawBitmap(), nullptr);
  EXPECT_NE(copy.GetBitmapInfo(2).RawBitmap(), memory->RawBitmap());
  EXPECT_EQ(copy.GetBitmapInfo(2).RawBitmap()->Size(), (TSize{4, 4}));
  EXPECT_EQ(BitmapCalls("CreateFromBitmap"), Texts{"CreateFromBitmap(#1) = #2"});
  const TEntry& copiedFile = copy.GetBitmapInfo(1);
  EXPECT_EQ(copiedFile.Source(), TSource::Uri);
  EXPECT_EQ(copiedFile.Uri(), "a.png");
  EXPECT_EQ(copiedFile.TintColor(), 0xFF112233u);
  EXPECT_EQ(copiedFile.CapInsets(), (TRect{1, 0, 0, 0}));
  EXPECT_EQ(copiedFile.Owner(), &copy);
}

}  // namespace
}  // namespace ovr
