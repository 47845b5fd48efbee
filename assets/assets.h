// Assets and the asset manager (unit OVR.Assets): the base of every asset
// kind, the process-wide manager that owns the assets and answers lookups by
// name with a fallback from the running platform to the universal variants,
// and the links through which the rest of the framework follows an asset.
//
// The manager keys every asset by its unique id (name, platform and device
// class) and keeps its entries in the order they were added, so everything
// that walks them (a saved configuration above all) comes out the same every
// time. Links are told when the asset behind their name changes; an asset
// that is destroyed also tells every link that holds it, whatever name the
// link was bound by, so no link keeps a freed asset. Main thread only.
//
// Calls out: link change handlers, release events, predicates and removal
// messages are user code, which may free, add or remove anything, the
// caller's own object and the manager included. After each such call the
// caller goes on only over a snapshot and skips what is gone (the liveness
// guards); no walk continues over a live list that user code may have changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/assets_types.h"
#include "foundation/classes.h"
#include "foundation/delegate.h"
#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/seeded_hash.h"
#include "foundation/set.h"
#include "foundation/startup.h"
#include "foundation/types_state_value.h"

namespace ovr {

class TovAssetsManager;
class TovAssetLink;
class TovAssetsFactory;

/// The base of every asset kind: a named resource for one platform and device class.
class TovAsset : public TObject {
  OVR_CLASS(TovAsset)

 public:
  /// The kind's defaults first (each kind's constructor), then the identity.
  TovAsset(TovAssetName name, TovPlatform platform, TovDeviceClass deviceClass);
  ~TovAsset() override;
  /// Tells the links of the asset's name, and every link holding the asset,
  /// while the asset is still whole; an owned asset freed by someone else than
  /// its manager leaves the manager first.
  void BeforeDestruction() noexcept override;

  /// "name-platform-device class", for example "Theme\Background-universal-universal".
  static std::string GenerateId(std::string_view name, TovPlatform platform,
                                TovDeviceClass deviceClass);

  TovAssetsManager* Owner() const noexcept { return FOwner; }
  std::string UniqueId() const { return GetUniqueId(); }
  const TovAssetName& Name() const noexcept { return FName; }
  TovAssetType Type() const { return GetType(); }
  TovPlatform Platform() const noexcept { return FPlatform; }
  TovDeviceClass DeviceClass() const noexcept { return FDeviceClass; }
  int32_t ClientsCount() const noexcept { return FClientsCount; }
  /// The text after the last backslash of the name; the whole name without one.
  std::string ShortName() const;
  /// The text before the last backslash of the name; empty without one.
  std::string RelativePath() const;
  /// "platform-device class", for example "android-phone".
  std::string TargetDeviceId() const;
  /// The platform and device class as people read them ("Android Phone", "iPad").
  std::string TargetDeviceDisplayName() const;

  /// One more client uses the asset.
  void Acquire();
  /// One client less (a warning, and no change, when there is none). When no
  /// client is left and the owning manager wants it, the reloadable data is
  /// dropped; an asset without an owner drops nothing. True when unused.
  bool Release();
  bool IsUsed() const noexcept { return FClientsCount > 0; }
  /// Tells the owner's links of the asset's name; kinds call it after a change
  /// of their data.
  void Change();

  /// Copies the kind's data, then the name, platform and device class of
  /// `asset`. An asset of a manager keeps its unique id: a copy that would
  /// change it raises EovAssetException `SAssetAssignChangesId` and changes
  /// nothing, since the manager keys the asset by that id. The kind's setters
  /// tell the links; a handler that frees this asset ends the copy there.
  void Assign(const TovAsset& asset);
  /// A new unowned asset of the same kind with the same data, named `newName`.
  Owned<TovAsset> Clone(const TovAssetName& newName) const;

  /// Drops data that can be reloaded; the base only traces.
  virtual void ReleaseFromMemory();
  /// The asset holds no usable data; false in the base.
  virtual bool IsEmpty() const { return false; }

 protected:
  virtual std::string GetUniqueId() const;
  /// The kind's type text.
  virtual TovAssetType GetType() const = 0;
  /// Copies the kind's own data from `asset`; the base raises
  /// EovAssetException `SAssetCannotAssign`.
  virtual void DoAssign(const TovAsset& asset);
  /// A new asset of this kind with its defaults.
  virtual Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                         TovDeviceClass deviceClass) const = 0;

  /// Marks the guards of methods that run user code.
  TLiveness FLiveness;

 private:
  friend class TovAssetsManager;
  friend class TovAssetLink;
  friend class TovAssetsSnapshot;

  static constexpr size_t kNotClearing = SIZE_MAX;

  TovAssetName FName;
  TovAssetsManager* FOwner = nullptr;  ///< not owning
  /// The asset's place in its manager's list of assets that `Clear` is
  /// freeing, so that an asset freed first by someone else leaves it.
  size_t FClearingSlot = kNotClearing;
  /// The asset's place in its manager's order of addition.
  size_t FOrderSlot = kNotClearing;
  TovPlatform FPlatform;
  TovDeviceClass FDeviceClass;
  int32_t FClientsCount = 0;
  /// The links holding the asset, so that its destruction reaches them
  /// without a walk over every link; not owning.
  std::vector<TovAssetLink*> FHolders;
};

/// Every variant of one name; the group does not own its assets.
class TovAssetGroup : public TObject {
  OVR_CLASS(TovAssetGroup)

 public:
  TovAssetGroup() = default;
  explicit TovAssetGroup(TovAssetName name) : FName(std::move(name)) {}

  const TovAssetName& Name() const noexcept { return FName; }
  void SetName(TovAssetName name) { FName = std::move(name); }
  std::vector<TovAsset*>& Assets() noexcept { return FAssets; }
  const std::vector<TovAsset*>& Assets() const noexcept { return FAssets; }

 private:
  TovAssetName FName;
  std::vector<TovAsset*> FAssets;  ///< not owning
};

/// Whether unused assets drop their data, and where dumped data goes.
class TovAssetAutoreleaseOptions : public TPersistent {
  OVR_PERSISTENT(TovAssetAutoreleaseOptions)

 public:
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  TovDumpTarget DumpTarget() const noexcept { return FDumpTarget; }
  void SetDumpTarget(TovDumpTarget value) noexcept { FDumpTarget = value; }
  bool CanDump() const noexcept { return FDumpTarget != TovDumpTarget::None; }
  /// The folder of the dump target: empty for `None`, else the cache, the
  /// documents or the shared folder.
  std::string GetDumpTargetPath() const;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  bool FEnabled = false;
  TovDumpTarget FDumpTarget = TovDumpTarget::TemporaryCache;
};

/// Sent by a manager before it is cleared.
struct TovAssetManagerClearedMessage {};
/// Sent by a manager for each variant it removes.
struct TovAssetManagerAssetRemovedMessage {
  /// The unique id of the removed variant.
  TovAssetName Value;
};

/// The manager's list of live links. Links may be added and removed while
/// the list is walked: a removed link is skipped from then on and its entry
/// goes when the outermost walk ends; an added one waits for the next walk.
///
/// Each link is also filed under its name and its default name, so that a
/// change of one asset reaches only the links that may resolve it, and a
/// link leaves the list and its names in constant time.
class TovAssetLinks : public TObject {
  OVR_CLASS(TovAssetLinks)

 public:
  TovAssetLinks();

  /// Appends the link and files it under its names.
  void Add(TovAssetLink* link);
  void Remove(TovAssetLink* link);
  /// Calls `consumer` with every link, in order. Walks nest; a consumer that
  /// frees the list ends the walk.
  void Iterate(const std::function<void(TovAssetLink*)>& consumer);
  /// Calls `consumer`, in list order and each once, with the links whose
  /// name or default name was `name` when the walk began and the links of
  /// `more`, skipping those freed or removed meanwhile. A consumer that
  /// frees the list ends the walk.
  void IterateNamed(std::string_view name, std::vector<TovAssetLink*> more,
                    const std::function<void(TovAssetLink*)>& consumer);
  /// The entries, removed ones that wait for the end of a walk included.
  int32_t Count() const noexcept { return static_cast<int32_t>(FLive + FRemovedInWalk); }
  /// The live links, in order.
  std::vector<TovAssetLink*> Links() const;

 private:
  friend class TovAssetLink;

  /// One link under one of its names.
  struct TNamed {
    TovAssetLink* Link;
    bool IsDefault;  ///< filed under its default name, not its name
  };
  using TByName =
      std::unordered_map<std::string, std::vector<TNamed>, TSeededHash, std::equal_to<>>;

  /// Files the link under `name` and `defaultName` in place of the names it
  /// was filed under; an empty name is filed nowhere. Raises only before it
  /// changes anything.
  void Refile(TovAssetLink* link, const std::string& name, const std::string& defaultName);
  void File(TovAssetLink* link, const std::string& name, bool isDefault);
  void Unfile(TovAssetLink* link, bool isDefault) noexcept;
  /// Takes the entry at `place` out of the links filed under `name`.
  void TakeOut(std::string_view name, size_t place) noexcept;
  /// Drops the removed entries, keeping the order of the rest.
  void Compact() noexcept;
  void Purge();

  std::vector<TovAssetLink*> FLinks;  ///< not owning; null once removed, until compacted
  size_t FLive = 0;                   ///< the entries that are not null
  size_t FRemovedInWalk = 0;          ///< removed since the outermost walk began
  TByName FByName;                    ///< names come from files: the hash is seeded
  Owned<TovStateValue> FState;        ///< counts nested walks
  TLiveness FLiveness;
};

/// Assets as they were when a walk that calls user code began: an asset freed
/// since reads as null, so that the walk skips it. Made and freed in one scope.
class TovAssetsSnapshot {
 public:
  explicit TovAssetsSnapshot(const std::vector<TovAsset*>& assets);
  TovAssetsSnapshot(const TovAssetsSnapshot&) = delete;
  TovAssetsSnapshot& operator=(const TovAssetsSnapshot&) = delete;

  size_t Count() const noexcept { return FAssets.size(); }
  /// The asset at `index`, or null once it has been freed.
  TovAsset* At(size_t index) const noexcept {
    return FGuards[index].Alive() ? FAssets[index] : nullptr;
  }

 private:
  std::vector<TovAsset*> FAssets;
  std::deque<TLivenessGuard> FGuards;  ///< a deque, since guards never move
};

/// The process-wide owner of the assets.
class TovAssetsManager : public TObject {
  OVR_CLASS(TovAssetsManager)

 public:
  enum class TovState : uint8_t { Running, Destroying };
  using TovShouldReleaseFromMemoryEvent = TDelegate<void(const TovAsset* asset, bool& needRelease)>;
  using TovAssetNamePredicate = std::function<bool(const TovAssetName& name)>;
  using TovAssetPredicate = std::function<bool(const TovAsset* asset)>;

  TovAssetsManager();
  ~TovAssetsManager() override;
  /// Clears the manager while it is whole, then detaches the links that
  /// remain, so that none of them reaches the freed manager.
  void BeforeDestruction() noexcept override;

  /// The manager made by the unit's start-up, or null outside it.
  static TovAssetsManager* GetCurrent() noexcept;
  static bool HasCurrent() noexcept { return GetCurrent() != nullptr; }
  /// `Universal` on this system.
  static TovPlatform CurrentPlatform() noexcept;
  /// Always `Universal`.
  static TovDeviceClass CurrentDeviceClass() noexcept;

  /// Raises EovAssetException for a name that is empty once trimmed, or that
  /// is already registered.
  void CheckAssetNameOrRaise(std::string_view name) const;
  /// Takes ownership of `asset` and tells the links of its name. Raises
  /// EovAssetException (and leaves `asset` with the caller) when its id is
  /// taken, another manager owns it, or this manager is being destroyed.
  /// Null when a link's handler freed the asset before `Add` returned.
  TovAsset* Add(Owned<TovAsset>&& asset);
  void Remove(const TovAsset* asset);
  /// Frees every variant of `name`, each announced with a removed message.
  void Remove(const TovAssetName& name);
  /// Frees the variant (if any), announces its id and tells the name's links.
  void Remove(const TovAssetName& name, TovPlatform platform, TovDeviceClass deviceClass);
  /// Removes every name the predicate holds for; an empty predicate removes nothing.
  void Remove(const TovAssetNamePredicate& predicate);
  /// Renames every variant of `oldName` to `newName` normalised. False, with
  /// nothing changed, when the normalised name is empty, no asset has the old
  /// name, or a renamed variant's new id is taken. Tells the links of both names.
  bool Rename(const TovAssetName& oldName, const TovAssetName& newName);
  /// Announces the clearing, frees every asset and tells every link. Assets
  /// that handlers add meanwhile stay; an asset a handler frees is not freed again.
  void Clear();

  bool Contains(const TovAsset* asset) const;
  bool Contains(const TovAssetName& name) const;
  bool Contains(const TovAssetName& name, TovPlatform platform, TovDeviceClass deviceClass) const;
  /// `Find(name)` succeeds with an asset of kind `Kind` or a descendant.
  template <class Kind>
  bool ContainsOfKind(const TovAssetName& name) const {
    TovAsset* asset = nullptr;
    return Find(name, asset) && dynamic_cast<Kind*>(asset) != nullptr;
  }
  /// True when `Find(name)` fails, else the found asset's `IsEmpty`.
  bool IsEmpty(const TovAssetName& name) const;

  /// The registered names in the order they first appeared, filtered by the
  /// predicate when it is set. Each walk below asks its predicate about what
  /// was there when it began and is still there.
  std::vector<TovAssetName> GetAssetsNames(const TovAssetNamePredicate& predicate = {}) const;
  /// Every asset, in the order they were added.
  std::vector<TovAsset*> GetAllAssets() const;
  std::vector<TovAsset*> GetAssets(const TovAssetNamePredicate& predicate) const;
  std::vector<TovAsset*> GetAssets(const TovAssetPredicate& predicate) const;
  /// One new group per name, in the order of the names' first assets.
  std::vector<Owned<TovAssetGroup>> GetGroupedAssets() const;

  /// The variant for the running platform and device class, falling back to
  /// the universal ones.
  bool Find(const TovAssetName& name, TovAsset*& asset) const;
  bool Find(const TovAssetName& name, TovPlatform platform, TovDeviceClass deviceClass,
            TovAsset*& asset) const;

  /// The links bound to `name` re-resolve.
  void NotifyLinks(const TovAssetName& name);
  /// Every link re-resolves.
  void NotifyLinks();
  /// The autorelease option, as the release event leaves it.
  bool NeedReleaseFromMemory(const TovAsset* asset);

  void AddLink(TovAssetLink* link);
  void RemoveLink(TovAssetLink* link);
  /// The links bound to this manager.
  TovAssetLinks& Links() noexcept { return *FLinks; }
  const TovAssetLinks& Links() const noexcept { return *FLinks; }

  TovAssetAutoreleaseOptions& AutoreleaseOptions() noexcept { return *FAutoreleaseOptions; }
  void SetAutoreleaseOptions(const TovAssetAutoreleaseOptions& options);
  const TovShouldReleaseFromMemoryEvent& OnShouldReleaseFromMemoryEvent() const noexcept {
    return FOnShouldReleaseFromMemoryEvent;
  }
  void SetOnShouldReleaseFromMemoryEvent(TovShouldReleaseFromMemoryEvent event) noexcept {
    FOnShouldReleaseFromMemoryEvent = event;
  }
  TovState State() const noexcept { return FState; }

 private:
  friend class TovAsset;
  friend class TovAssetsFactory;

  /// The variants of one name, in no particular order: most names have one.
  struct TVariants {
    TovAsset* First = nullptr;
    std::vector<TovAsset*> More;
    TovAsset* Find(TovPlatform platform, TovDeviceClass deviceClass) const noexcept;
    /// Room for one more, so that `Put` cannot fail.
    void Reserve();
    void Put(TovAsset* asset) noexcept;
    /// Takes the asset out; false when it is not among the variants.
    bool Take(const TovAsset* asset) noexcept;
    bool Empty() const noexcept { return First == nullptr && More.empty(); }
    /// The name's place in the order of names.
    size_t NameSlot = 0;
  };
  using TEntries = std::unordered_map<TovAssetName, TVariants, TSeededHash, std::equal_to<>>;

  /// Room for `count` more assets, so that a configuration's items neither
  /// rehash the table nor move the lists while they are added.
  void Reserve(size_t count);
  /// The variant, if any.
  TovAsset* FindVariant(std::string_view name, TovPlatform platform,
                        TovDeviceClass deviceClass) const noexcept;
  /// Takes the variant out of the entries and the order without freeing it.
  TovAsset* TakeVariant(const TovAssetName& name, TovPlatform platform,
                        TovDeviceClass deviceClass) noexcept;
  /// Takes the asset out of the entries and the order without freeing it;
  /// its name is the key it is filed under.
  void TakeEntry(TovAsset* asset) noexcept;
  /// Takes a variant out of its name's entry, and the name when it has no
  /// variant left.
  void TakeFromName(const TovAsset* asset) noexcept;
  /// Tells the links of a destroyed asset: those of its name and those that
  /// hold it; a failure is logged per link and the others are still told.
  void NotifyAssetDestroyed(TovAsset* asset) noexcept;
  /// An owned asset freed by someone else leaves the manager.
  void Forget(TovAsset* asset) noexcept;
  /// The assets in the order added.
  std::vector<TovAsset*> Ordered() const;
  /// Puts the asset, or the name, at the end of its order; room was made.
  void AppendOrdered(TovAsset* asset) noexcept;
  void AppendName(TEntries::value_type& entry) noexcept;

  // Freed last-to-first: the options, the links, then the names and their
  // assets (which Clear has already freed).
  Owned<TovAssetAutoreleaseOptions> FAutoreleaseOptions;
  Owned<TovAssetLinks> FLinks;
  // Names come from files: the hash is seeded, so that no file can make them collide.
  TEntries FEntries;  ///< owned, by name; a name is here while it has a variant
  /// The entries of `FEntries` in the order their names came: its nodes
  /// never move, and a name leaves both at once. A name or an asset that
  /// leaves the order leaves an empty place, so that it leaves without a
  /// search; the places go together once they are as many as the others.
  std::vector<TEntries::value_type*> FNames;
  std::vector<TovAsset*> FOrder;  ///< the same assets, in order added; null once gone
  size_t FNamesLive = 0;
  size_t FOrderLive = 0;
  /// Taken out of the entries by `Clear` and not freed yet; null once gone.
  std::vector<TovAsset*> FClearing;
  TovState FState = TovState::Running;
  TovShouldReleaseFromMemoryEvent FOnShouldReleaseFromMemoryEvent;
  mutable TLiveness FLiveness;  ///< mutable: the const walks call predicates
};

/// A named reference to an asset that follows changes of the asset behind
/// its name, falling back to a default name.
class TovAssetLink : public TObject {
  OVR_CLASS(TovAssetLink)

 public:
  enum class TovState : uint8_t { Changing };
  using TovStates = TSet<TovState>;
  /// Which name resolved the current asset.
  enum class TovAssetSource : uint8_t { None, Name, DefaultName };
  using TovAssetLinkChangedEvent = TDelegate<void(TObject* sender, TovAsset* asset)>;

  /// Bound to the current manager (none outside the unit's life).
  explicit TovAssetLink(TovAssetLinkChangedEvent onChange = {});
  /// Bound to `manager` (may be null).
  TovAssetLink(TovAssetsManager* manager, TovAssetLinkChangedEvent onChange);
  /// Registers with the manager.
  void AfterConstruction() override;
  /// Unregisters, forgets the change event and releases the held asset.
  void BeforeDestruction() noexcept override;

  TovAssetsManager* AssetsManager() const noexcept { return FAssetsManager; }
  TovAsset* Asset() const noexcept { return FAsset; }
  bool HasAsset() const noexcept { return FAsset != nullptr; }
  TovAssetSource Source() const noexcept { return FSource; }
  TovStates State() const noexcept { return FState; }

  /// The prefix, a backslash and the relative name; the relative name alone
  /// without a prefix; empty without a relative name.
  std::string Name() const;
  void SetName(std::string_view name);
  const TovThemeName& PrefixName() const noexcept { return FPrefixName; }
  void SetPrefixName(const TovThemeName& prefix);
  const TovAssetName& RelativeName() const noexcept { return FRelativeName; }
  std::string DefaultName() const;
  void SetDefaultName(std::string_view name);
  const TovThemeName& DefaultPrefixName() const noexcept { return FDefaultPrefixName; }
  /// Moves the default prefix; a name that uses it moves along.
  void SetDefaultPrefixName(const TovThemeName& prefix);
  void SetDefault(const TovThemeName& prefix, const TovAssetName& relativeName);
  /// Sets the name and resolves it without an event. The link counts as
  /// changing meanwhile, so that what the release event causes does not
  /// re-enter `Change`.
  void SetNameWithoutChange(std::string_view name);

  const TovAssetLinkChangedEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TovAssetLinkChangedEvent event) noexcept { FOnChange = event; }

  /// Re-resolves and fires `OnChange`. A change that a change handler causes
  /// is not run inside it: when the handler has renamed the link meanwhile,
  /// or added an asset that its names now find, the link resolves again and
  /// fires once more after the handler returns; otherwise that change is
  /// dropped (an asset freed meanwhile has let go of the link already).
  virtual void Change();

 protected:
  /// Fires `OnChange`.
  virtual void DoChange();
  /// Resolves the name, then the default name, through the manager; an
  /// empty name resolves nothing.
  virtual void FindAsset(TovAsset*& asset, TovAssetSource& source);

  TLiveness FLiveness;

 private:
  friend class TovAsset;
  friend class TovAssetLinks;
  friend class TovAssetsManager;

  /// Releases the held asset and holds `asset`. The release event is user
  /// code that may remove or add assets: after a release the name is
  /// resolved again and what is found is held.
  void Hold(TovAsset* asset);
  /// Resolves the names and holds what they find.
  void HoldFound();
  bool SourceIsNotName() const noexcept { return FSource != TovAssetSource::Name; }
  /// Sets the name parts through `assign`, and files the link under its new
  /// names; a failure to file them restores the old parts.
  template <class Assign>
  void Rename(Assign assign);
  /// The asset held, kept in the asset's list of holders; null holds nothing.
  void SetHeld(TovAsset* asset);

  TovAssetsManager* FAssetsManager;  ///< not owning; cleared when the manager goes
  TovAsset* FAsset = nullptr;        ///< holds one client reference while set
  TovStates FState;
  /// A change was asked for while `Changing`, and dropped.
  bool FChangeDropped = false;
  TovThemeName FDefaultPrefixName = "Theme";
  TovAssetName FDefaultRelativeName;
  TovThemeName FPrefixName;
  TovAssetName FRelativeName;
  TovAssetSource FSource = TovAssetSource::None;
  TovAssetLinkChangedEvent FOnChange;
  // The link's places in its manager's list: its entry, the names it is
  // filed under and its place among the links filed under each.
  static constexpr size_t kNowhere = SIZE_MAX;
  size_t FSlot = kNowhere;
  std::string FFiledName;
  std::string FFiledDefaultName;
  size_t FFiledNamePlace = kNowhere;
  size_t FFiledDefaultPlace = kNowhere;
  size_t FHolderPlace = kNowhere;  ///< among the held asset's holders
};

/// Splits a name at its first backslash into prefix and relative name; a
/// name without one has no prefix.
void SplitAssetName(std::string_view name, std::string& prefix, std::string& relativeName);
/// Keeps the letters and digits (Unicode classes L and Nd), blank, full stop,
/// comma, hyphen, underscore and backslash; drops everything else, ill-formed
/// UTF-8 included.
TovAssetName NormalizeAssetName(std::string_view name);
/// As `NormalizeAssetName`, but a backslash is dropped too.
TovThemeName NormalizeThemeName(std::string_view name);

/// Start-up makes the process-wide manager; shut-down frees it.
extern const TUnitEntry AssetsUnit;

}  // namespace ovr
