/*
 * Implements the bitmap-set asset and its per-scale entries. The set owns its entries in `FSet`,
 * in the order they were added, and mirrors them by scale in `FScales`, so every add and removal
 * must touch both. An entry loads its image from its uri on first use, tints a cached copy on
 * demand, and can dump an in-memory bitmap to a PNG file and switch to that file. Entry setters
 * call `NotifyOwner` as their last step; inside a `BeginUpdate`/`EndUpdate` pair the set only
 * marks the change, and `StateEndUpdate` (the state's callback) reports it once. Every call that
 * reports may run link handlers that free the set, so those paths check a liveness guard
 * afterwards.
 */
#include "graphics/assets_bitmap_set.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/asserts.h"
#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/screen.h"
#include "graphics/bitmap_set_dump.h"
#include "graphics/bitmap_set_scale.h"

namespace ovr {

using TEntry = TovAssetBitmapSet::TovBitmapInfo;

namespace {

void CheckScale(float scale) {
  // Written as a negation so that NaN, whose comparisons are all false, is refused together with
  // 0, negatives and infinities.
  if (!(std::isfinite(scale) && scale > 0))
    throw EovAssetException(Format(SInvalidBitmapScale, FormatGeneral(scale, 9)));
}

}  // namespace

// ---------------------------------------------------------------------------
// The set

TovAssetBitmapSet::TovAssetBitmapSet(TovAssetName name, TovPlatform platform,
                                     TovDeviceClass deviceClass)
    : TovAsset(std::move(name), platform, deviceClass),
      FState(TovStateValue::CreateWithCallback([this] { StateEndUpdate(); })) {}

// The index is cleared before the entries are freed, so it never holds a pointer to a freed entry.
TovAssetBitmapSet::~TovAssetBitmapSet() {
  FState.reset();
  FScales.clear();
  FSet.clear();
}

TEntry* TovAssetBitmapSet::Add(Owned<TEntry>&& bitmapInfo) {
  // Held by a set, the entry would be freed by both.
  if (bitmapInfo->FOwner) throw EovAssetException(SBitmapInfoHasOwner);
  CheckScale(bitmapInfo->FScale);
  TEntry* entry = bitmapInfo.get();
  // The index is filled first: a duplicate scale raises before the set takes the entry, so the
  // caller still holds it.
  if (!FScales.emplace(entry->FScale, entry).second) rtl::RaiseDuplicateItem();
  try {
    // If the list cannot grow, the index slot is undone, so the two containers stay in step.
    FSet.push_back(std::move(bitmapInfo));
  } catch (...) {
    FScales.erase(entry->FScale);
    throw;
  }
  // The owner is set only once both containers hold the entry; from here on its setters report to
  // this set.
  entry->FOwner = this;
  return Reported(entry, [this] { Change(); });
}

TEntry* TovAssetBitmapSet::AddBitmap(Owned<TovBitmap> bitmap, float scale) {
  if (TEntry* entry = FindBitmapInfo(scale))
    return Reported(entry, [&] { entry->SetBitmap(std::move(bitmap)); });
  // The new entry has no owner yet, so `SetBitmap` reports nothing and `Add` makes the only
  // report.
  Owned<TEntry> entry = Make<TEntry>(scale);
  entry->SetBitmap(std::move(bitmap));
  return Add(std::move(entry));
}

TEntry* TovAssetBitmapSet::Reported(TEntry* entry, const std::function<void()>& report) {
  // The report runs link handlers, which may free this set, or remove the
  // entry: the caller is handed only an entry that is still the set's.
  const float scale = entry->FScale;
  // The scale is read before the report, because the entry may be freed while the report runs.
  // Looking it up again afterwards also catches the case where another entry has taken the same
  // scale.
  const TLivenessGuard alive(FLiveness);
  report();
  if (!alive.Alive() || FindBitmapInfo(scale) != entry) return nullptr;
  return entry;
}

void TovAssetBitmapSet::Remove(float scale) {
  const TEntry* found = FindBitmapInfo(scale);
  if (!found) return;
  // `Remove` calls neither `Change` nor `EntryChanged`, unlike `Clear`.
  FScales.erase(found->FScale);
  for (auto entry = FSet.begin(); entry != FSet.end(); ++entry) {
    if (entry->get() != found) continue;
    // Out of the list first: freeing it runs no code of ours that walks the list.
    Owned<TEntry> removed = std::move(*entry);
    FSet.erase(entry);
    return;
  }
}

void TovAssetBitmapSet::Clear() {
  // Both containers are empty before any entry's destructor runs; `Change` then reports once for
  // the whole clear.
  std::vector<Owned<TEntry>> entries = std::move(FSet);
  FSet.clear();
  FScales.clear();
  entries.clear();
  Change();
}

bool TovAssetBitmapSet::Contains(float scale) const {
  return FindBitmapInfo(scale) != nullptr;
}

TEntry* TovAssetBitmapSet::FindBitmapInfo(float scale) const {
  // NaN is equal to nothing, but the ordered index would take it for the
  // first scale.
  if (std::isnan(scale)) return nullptr;
  const auto found = FScales.find(scale);
  return found == FScales.end() ? nullptr : found->second;
}

TovBitmap* TovAssetBitmapSet::FindBitmap(float scale) const {
  TEntry* entry = FindBitmapInfo(scale);
  return entry ? entry->Bitmap() : nullptr;
}

TEntry& TovAssetBitmapSet::GetBitmapInfo(float scale) const {
  TEntry* entry = FindBitmapInfo(scale);
  if (!entry) throw EovAssetException(Format(SNoBitmapInfoForScale, scale));
  return *entry;
}

TovBitmap& TovAssetBitmapSet::GetBitmap(float scale) const {
  TovBitmap* bitmap = FindBitmap(scale);
  if (!bitmap) throw EovAssetException(Format(SNoBitmapForScale, scale));
  return *bitmap;
}

TEntry* TovAssetBitmapSet::FindBestBitmapInfo() const {
  // An entry that only has a uri counts as having a bitmap here even if the file cannot be loaded,
  // so the best entry can still yield a null bitmap.
  const float screenScale = TovScreenManager::Main().Scale;
  TEntry* entry = FindBitmapInfo(screenScale);
  if (entry && entry->HasBitmap()) return entry;
  std::vector<float> scales;
  for (const Owned<TEntry>& item : FSet) scales.push_back(item->FScale);
  if (scales.empty()) return nullptr;
  scales = SortedScales(std::move(scales));
  const float nearest = FindNearestScale(scales, screenScale);
  entry = FindBitmapInfo(nearest);
  if (entry->HasBitmap()) return entry;
  // These lookups are not checked for null: each scale in the list was taken from an entry of
  // `FSet`, and that entry is its key in `FScales`.
  for (const float scale : scales) {
    if (SameSingle(scale, nearest)) continue;
    entry = FindBitmapInfo(scale);
    if (entry->HasBitmap()) return entry;
  }
  // None has a bitmap: the answer is the last entry looked at.
  return entry;
}

TovBitmap* TovAssetBitmapSet::FindBestBitmap() const {
  TEntry* entry = FindBestBitmapInfo();
  return entry ? entry->Bitmap() : nullptr;
}

TEntry& TovAssetBitmapSet::GetBestBitmapInfo() const {
  TEntry* entry = FindBestBitmapInfo();
  if (!entry) throw EovAssetException(SNoBestBitmapInfo);
  return *entry;
}

TovBitmap& TovAssetBitmapSet::GetBestBitmap() const {
  TovBitmap* bitmap = FindBestBitmap();
  if (!bitmap) throw EovAssetException(SNoBestBitmap);
  return *bitmap;
}

// The scales are collected from the entries and then mapped back through the index, so the result
// follows the order of `SortedScales`, not the order of insertion.
std::vector<TEntry*> TovAssetBitmapSet::BitmapInfos() const {
  std::vector<float> scales;
  for (const Owned<TEntry>& entry : FSet) scales.push_back(entry->FScale);
  std::vector<TEntry*> entries;
  for (const float scale : SortedScales(std::move(scales)))
    entries.push_back(FindBitmapInfo(scale));
  return entries;
}

void TovAssetBitmapSet::ReleaseFromMemory() {
  {
    // The update reports the entries' changes once; the report runs link
    // handlers, which may free this set.
    TLivenessGuard guard(FLiveness);
    // Within the update each entry's `NotifyOwner` only sets `FIsChanged`, so releasing ten
    // entries makes one report at `EndUpdate`.
    BeginUpdate();
    try {
      for (const Owned<TEntry>& entry : FSet) entry->ReleaseBitmap();
    } catch (...) {
      // If an entry raises, the update is still closed, but only while the set exists, because the
      // guard may already report it freed.
      if (guard.Alive()) EndUpdate();
      throw;
    }
    EndUpdate();
    if (!guard.Alive()) return;
  }
  TovAsset::ReleaseFromMemory();
}

bool TovAssetBitmapSet::IsEmpty() const {
  // An entry with no uri and no bitmap still makes the set non-empty, because the best-entry
  // choice returns null only when there are no entries.
  return FindBestBitmapInfo() == nullptr;
}

void TovAssetBitmapSet::DoAssign(const TovAsset& asset) {
  const auto* source = dynamic_cast<const TovAssetBitmapSet*>(&asset);
  if (!source) rtl::RaiseInvalidCast();
  // Every copy first: a bitmap that cannot be copied changes nothing.
  std::vector<Owned<TEntry>> copies;
  for (const Owned<TEntry>& entry : source->FSet) {
    Owned<TEntry> copy;
    // A source entry of kind `Undefined`, or an `Instance` entry with no bitmap, is copied with
    // its uri (often empty), so the copy's source becomes `Uri`. Tinted copies are not carried
    // over; they are made again on first use.
    if (entry->FBitmapSource == TEntry::TovSource::Instance && entry->FRawBitmap)
      copy = Make<TEntry>(TovBitmap::CreateFromBitmap(*entry->FRawBitmap), entry->FScale);
    else
      copy = Make<TEntry>(entry->FUri, entry->FScale);
    copy->FCapInsets = entry->FCapInsets;
    copy->FTintColor = entry->FTintColor;
    copies.push_back(std::move(copy));
  }
  std::vector<Owned<TEntry>> old = std::move(FSet);
  FSet.clear();
  FScales.clear();
  // The copies have no owner, so `Add` accepts them, and the source's scales are unique, so no
  // duplicate is raised.
  old.clear();
  // Each entry reports as it is added, and a link handler may free this set.
  TLivenessGuard guard(FLiveness);
  for (Owned<TEntry>& copy : copies) {
    Add(std::move(copy));
    if (!guard.Alive()) return;
  }
}

Owned<TovAsset> TovAssetBitmapSet::CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                                  TovDeviceClass deviceClass) const {
  return Make<TovAssetBitmapSet>(name, platform, deviceClass);
}

void TovAssetBitmapSet::EntryChanged() {
  if (IsUpdating())
    FIsChanged = true;
  else
    Change();
}

// Called when the update state ends. Only changes marked during the update report, and they report
// once; the flag is cleared before `Change` runs.
void TovAssetBitmapSet::StateEndUpdate() {
  if (!FIsChanged) return;
  FIsChanged = false;
  Change();
}

bool TovAssetBitmapSet::IsFileOfAnotherEntry(const std::string& fileName,
                                             const TEntry* entry) const {
  // Only the uri text is compared, and the given entry is skipped by its pointer. The manager's
  // walk visits this set again, which adds nothing.
  const auto holds = [&](const TovAssetBitmapSet& set) {
    for (const Owned<TEntry>& other : set.FSet)
      if (other.get() != entry && other->FUri.Value == fileName) return true;
    return false;
  };
  if (holds(*this)) return true;
  if (!Owner()) return false;
  for (const TovAsset* asset : Owner()->GetAllAssets())
    if (const auto* set = dynamic_cast<const TovAssetBitmapSet*>(asset); set && holds(*set))
      return true;
  return false;
}

// ---------------------------------------------------------------------------
// The entries

TEntry::TovBitmapInfo(float scale) : FScale(scale), FBitmapSource(TovSource::Undefined) {}

TEntry::TovBitmapInfo(const TovAssetUri& uri, float scale)
    : FScale(scale), FUri(uri), FBitmapSource(TovSource::Uri) {}

TEntry::TovBitmapInfo(Owned<TovBitmap> bitmap, float scale)
    : FScale(scale), FRawBitmap(std::move(bitmap)), FBitmapSource(TovSource::Instance) {}

// `FreeBitmaps` does not notify, and clearing the owner first keeps this entry from reaching the
// set while it is destroyed.
TEntry::~TovBitmapInfo() {
  FOwner = nullptr;
  FreeBitmaps();
}

void TEntry::SetCapInsets(const TRect& value) {
  if (value == FCapInsets) return;
  FCapInsets = value;
  NotifyOwner();
}

TovBitmap* TEntry::RawBitmap() {
  if (FRawBitmap) return FRawBitmap.get();
  switch (FBitmapSource) {
    case TovSource::Undefined:
    case TovSource::Instance:
      break;
    case TovSource::Uri:
      // A failed load leaves `FRawBitmap` null, so each later call tries the file again.
      FRawBitmap = LoadFromUri();
      break;
    default:
      RaiseUnknownValue("TovBitmapInfo.TovSource");
  }
  return FRawBitmap.get();
}

TovBitmap* TEntry::Bitmap() {
  TovBitmap* raw = RawBitmap();
  // The tinted copy is cached until `SetTintColor` or `FreeBitmaps` drops it, and it takes the
  // entry's scale.
  if (raw && IsTinted() && !FTintedBitmap) {
    Owned<TovBitmap> tinted = TovBitmap::CreateFromBitmap(*raw);
    tinted->ApplyTintColor(FTintColor);
    tinted->SetScale(FScale);
    FTintedBitmap = std::move(tinted);
  }
  return FTintedBitmap ? FTintedBitmap.get() : raw;
}

void TEntry::SetBitmap(Owned<TovBitmap> bitmap) {
  // When the entry's own raw bitmap is passed in, the argument is released so that the bitmap is
  // not freed twice. A null argument lands here while no raw bitmap is loaded, so in that case a
  // uri entry keeps its uri and its source.
  if (bitmap == FRawBitmap) {
    (void)bitmap.release();  // the entry's own (or none for none): nothing changes
    return;
  }
  // The entry's own tinted copy changes hands instead of being freed.
  if (bitmap && bitmap == FTintedBitmap) (void)FTintedBitmap.release();
  FBitmapSource = bitmap ? TovSource::Instance : TovSource::Undefined;
  FreeBitmaps();
  FUri = {};
  FRawBitmap = std::move(bitmap);
  NotifyOwner();
}

void TEntry::SetUri(const std::string& value) {
  // Only the uri's value is compared here; `SetUriSource` compares the whole uri, including its
  // source text.
  if (value == FUri.Value) return;
  SetUriSource(TovAssetUri::FromValue(value));
}

void TEntry::SetUriSource(const TovAssetUri& value) {
  if (value == FUri) return;
  FreeBitmaps();
  FUri = value;
  FBitmapSource = TovSource::Uri;
  NotifyOwner();
}

void TEntry::SetTintColor(TAlphaColor value) {
  if (value == FTintColor) return;
  FTintColor = value;
  FTintedBitmap.reset();
  NotifyOwner();
}

bool TEntry::HasBitmap() const noexcept {
  return (FBitmapSource == TovSource::Instance && FRawBitmap) ||
         (FBitmapSource == TovSource::Uri && !FUri.IsEmpty());
}

void TEntry::ReleaseBitmap() {
  switch (FBitmapSource) {
    case TovSource::Uri:
      FreeBitmaps();
      NotifyOwner();
      break;
    case TovSource::Instance: {
      // Outside a set, or a set outside a manager, has nowhere to dump to:
      // the bitmap stays.
      TovAssetsManager* manager = FOwner ? FOwner->Owner() : nullptr;
      // A successful `DumpToDisk` has already switched the entry to its new file, so dropping the
      // in-memory bitmap here loses nothing; the image reloads from that file.
      if (!manager || !manager->AutoreleaseOptions().CanDump() || !DumpToDisk()) return;
      FreeBitmaps();
      NotifyOwner();
      break;
    }
    case TovSource::Undefined:
      break;
  }
}

bool TEntry::DumpToDisk() {
  if (!FRawBitmap || !FOwner || !FOwner->Owner()) return false;
  const std::optional<std::string> folder = BitmapSetDumpFolder(
      FOwner->Owner()->AutoreleaseOptions().GetDumpTargetPath(), FOwner->Name());
  if (!folder) return false;
  const std::string deviceId = FOwner->TargetDeviceId();
  // The file name is built only from the device id and the scale, so different scales can produce
  // the same name.
  const std::string fileName = *folder + '/' + BitmapDumpFileName(deviceId, FScale);
  // Two scales may share a file name (1.5 and 1.55): the other's file stays.
  if (FOwner->IsFileOfAnotherEntry(fileName, this)) return false;
  std::error_code error;
  // Any directory created here stays even if a later step returns false.
  std::filesystem::create_directories(*folder, error);
  if (error) return false;
  if (TovLog::IsTracingEnabled()) TovLog::Trace(SDumpingBitmap, deviceId, FScale, fileName);
  // The uri and the source change only after the file has been written, so a failed save leaves
  // the entry as it was.
  if (!FRawBitmap->SaveToFile(fileName)) return false;
  FUri = TovAssetUri::FromValue(fileName);
  FBitmapSource = TovSource::Uri;
  return true;
}

// Last in every setter: the report runs link handlers, which may free the set
// and with it this entry.
void TEntry::NotifyOwner() {
  if (FOwner) FOwner->EntryChanged();
}

void TEntry::FreeBitmaps() noexcept {
  FTintedBitmap.reset();
  FRawBitmap.reset();
}

Owned<TovBitmap> TEntry::LoadFromUri() const {
  // An empty uri gives no bitmap without attempting a load.
  if (FUri.IsEmpty()) return nullptr;
  // A file that is missing or not an image gives no bitmap, not an empty one.
  Owned<TovBitmap> bitmap = Make<TovBitmap>();
  if (!bitmap->LoadFromFile(FUri.Value)) return nullptr;
  bitmap->SetScale(FScale);
  return bitmap;
}

}  // namespace ovr
