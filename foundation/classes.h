// The run time's persistent objects, collections and components: the base
// classes that the framework's settings objects, item collections and
// controls derive from.
//
// `TPersistent` copies one object into another (`Assign` asks the source's
// `AssignTo`) and has published properties. `TCollection` owns items of one
// class and reports every insertion, extraction, move and item change through
// its virtual `Notify` and `Update`. `TComponent` owns the components made
// with it as their owner and frees them with itself. Main thread only.
//
// Calls out: `Notification`, `Notify`, `Update`, `Loaded` and the hooks of
// construction and teardown run code of the user's classes, which may free,
// add, remove or rename anything, the caller's own object included. After
// each such call the caller goes on over what is still there: a walk over
// owned components or items re-reads the live list and skips what went, and
// a method that must go on after the call guards its object (liveness.h).
// No walk continues over a container that the call may have changed. A
// walk that runs until a list is empty refuses what would join the list
// meanwhile: a collection being cleared or freed refuses new items, an owner
// being destroyed or freeing its components refuses new components.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/class_info.h"
#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/seeded_hash.h"
#include "foundation/set.h"

namespace ovr {

class TFiler;

class TPersistent : public TObject {
  OVR_CLASS(TPersistent)

 public:
  static const TClassInfo StaticClassInfo;
  /// The class an owner handed to the class's factory must have.
  using TOwnerClass = TPersistent;

  /// This class's published information.
  virtual const TClassInfo* ClassInfo() const noexcept { return &StaticClassInfo; }
  /// Copies `source` into this object by asking `source->AssignTo(this)`. A
  /// null source, or one that cannot be copied into this class, raises
  /// EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(const TPersistent* source);
  /// The object this one belongs to in a name path; none in the base.
  virtual TPersistent* GetOwner() const noexcept { return nullptr; }
  /// Declares values that streams write and read besides the published
  /// properties (component_streaming.h); none in the base.
  virtual void DefineProperties(TFiler& filer) { (void)filer; }

 protected:
  /// Copies this object into `dest`; the base cannot and raises the error above.
  virtual void AssignTo(TPersistent* dest) const;
  /// Raises "Cannot assign a <source> to a <this class>".
  [[noreturn]] void AssignError(const TPersistent* source) const;

  /// Marks the guards of methods that call handlers when the object goes.
  TLiveness FLiveness;

 private:
  template <class, class>
  friend struct TMadeHook;
  // Streams guard the settings objects and items they read and write.
  friend class TComponentJsonReader;
  friend class TComponentJsonWriter;
  // A style guards the object whose properties it sets: a setter's handler may free it.
  friend class TovAssetStyle;
};

class TCollection;

/// What happened to an item, as `TCollection::Notify` tells it.
enum class TCollectionNotification : uint8_t { Added, Extracting, Deleting };

/// An item of one collection. The collection owns it: items are made by the
/// collection's `Add` or `Insert`, or with `Make` and a collection, which then
/// owns the item (release the `Owned` it returned). An item freed by anyone
/// takes itself out of its collection first.
class TCollectionItem : public TPersistent {
  OVR_PERSISTENT(TCollectionItem)

 public:
  using TOwnerClass = TCollection;
  /// The item joins `collection` (may be null) in `AfterConstruction`.
  explicit TCollectionItem(TCollection* collection) noexcept : FJoining(collection) {}
  ~TCollectionItem() override;
  /// Joins the collection given to the constructor: the collection's `Notify`
  /// (added) and its change report see the whole item.
  void AfterConstruction() override;
  /// Leaves the collection, which reports the extraction.
  void BeforeDestruction() noexcept override;

  TCollection* Collection() const noexcept { return FCollection; }
  /// Moves the item to another collection (null: none; the caller then owns
  /// it). A collection that is being cleared or freed refuses the item with
  /// EListError `SCollectionEmptying`: before anything changes, or, when the
  /// handler of the item's extraction started the emptying, with the item
  /// out of its old collection and owned by the caller, as it is when that
  /// handler freed the new collection. An item that the handler placed in a
  /// collection stays there.
  void SetCollection(TCollection* collection);
  /// The position in the collection; -1 without one.
  int32_t Index() const noexcept;
  /// Moves the item to `index` (EListError "List index out of bounds (%d)"
  /// outside the collection) and reports a change of all items; an item
  /// already there or without a collection is not moved.
  virtual void SetIndex(int32_t index);
  /// The collection's number for the item, unique in it and never reused.
  int32_t ID() const noexcept { return FID; }
  TPersistent* GetOwner() const noexcept override;

 protected:
  /// Reports a change of this item (or, with `allItems`, of all of them) to
  /// the collection's `Update` unless the collection is updating.
  virtual void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* FJoining;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
};

/// An owning, indexed list of items of one class.
class TCollection : public TPersistent {
  OVR_PERSISTENT(TCollection)

 public:
  /// `itemClass` makes the items of `Add` and `Insert`: a class of items with
  /// a factory, or `Add` raises EInvalidCast.
  explicit TCollection(const TClassInfo& itemClass) noexcept : FItemClass(&itemClass) {}
  ~TCollection() override;
  /// Frees the items while the whole collection still sees their extraction;
  /// nothing is reported.
  void BeforeDestruction() noexcept override;

  /// A new item at the end; null when the handler of its insertion freed it,
  /// or the collection (and the item with it). While the collection is being
  /// cleared or freed, EListError `SCollectionEmptying` and no item.
  TCollectionItem* Add();
  /// A new item at `index` (0..Count-1 once it is added); null as for `Add`,
  /// or when the report of its move freed it. One that the insertion's
  /// handler placed in another collection stays where it is there.
  TCollectionItem* Insert(int32_t index);
  /// Frees the item at `index`: `Notify` with deleting, then its extraction.
  /// Only that item goes, wherever the handler moved it in this collection;
  /// one that the handler freed or placed in another is not freed again.
  void Delete(int32_t index);
  /// Frees every item inside one update batch, the last first. Until the
  /// last has gone no item joins: handlers that add one per item freed would
  /// keep it from ever ending (EListError `SCollectionEmptying`).
  void Clear();
  /// Copies a collection's items: the own ones are freed and one item is added
  /// per item of `source` and assigned from it, inside one update batch.
  void Assign(const TPersistent* source) override;

  /// Batches changes: nothing is reported until the outermost `EndUpdate`,
  /// which reports one change of all items. An `EndUpdate` without a
  /// `BeginUpdate` is ignored.
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();
  int32_t UpdateCount() const noexcept { return FUpdateCount; }

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  /// The item at `index`; EListError "List index out of bounds (%d)" outside.
  TCollectionItem* Items(int32_t index) const;
  /// The item with the `ID`, or null.
  TCollectionItem* FindItemID(int32_t id) const noexcept;
  const TClassInfo& ItemClass() const noexcept { return *FItemClass; }

 protected:
  friend class TCollectionItem;
  /// Called after an item was inserted and before one is taken out or deleted.
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  /// A change of `item`, or of all items when null; nothing in the base.
  virtual void Update(TCollectionItem* item);
  /// `Update(nullptr)` unless updating.
  void Changed();

 private:
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void MoveItem(int32_t from, int32_t to);
  /// Gives the item up without any report.
  void DetachItem(TCollectionItem* item) noexcept;
  /// Frees the last item, or only lets it go when it is being freed already.
  void FreeLastItem() noexcept;

  std::vector<TCollectionItem*> FItems;  ///< owned
  const TClassInfo* FItemClass;
  int32_t FUpdateCount = 0;
  int32_t FNextID = 0;
  /// Clears in progress, nested; for good once the collection is being freed.
  int32_t FEmptying = 0;
};

/// A component's state flags.
enum class TComponentStateFlag : uint8_t { Loading, Destroying, Reading, Writing, Designing };
using TComponentState = TSet<TComponentStateFlag>;

/// What `Notification` reports about a component.
enum class TOperation : uint8_t { Insert, Remove };

class TComponent;

namespace classes_detail {
class TJoining;
}  // namespace classes_detail

/// Called by `GetChildren` with each child that a stream writes.
using TGetChildProc = std::function<void(TComponent* child)>;

/// A persistent object with an owner that frees it. The owner keeps its
/// components as plain pointers and frees them with itself; a component freed
/// by anyone else takes itself out of its owner's list first.
///
/// Construction is two-phase (object.h): a class whose construction needs
/// the most-derived class does it in `Construct`. Teardown that needs the
/// whole object runs in `Teardown`, after the destroying flag is set and
/// before the owned components go; destructors only free members.
class TComponent : public TPersistent {
  OVR_PERSISTENT(TComponent)

 public:
  using TOwnerClass = TComponent;
  /// The owner (may be null) takes the component in `AfterConstruction`, so
  /// that a construction that fails leaves nothing in the owner.
  explicit TComponent(TComponent* owner) noexcept : FJoining(owner) {}
  ~TComponent() override;
  /// Frees the components that the failed construction made, while the whole
  /// object still exists: freed by the destructor, they would meet an owner
  /// whose derived parts are gone.
  void AbortConstruction() noexcept override;
  void AfterConstruction() override;
  /// Marks this component and its own as destroying, runs `Teardown`, frees
  /// its components and leaves its owner.
  void BeforeDestruction() noexcept override;

  TComponent* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const noexcept override { return FOwner; }
  /// The owner, also while the component is still being constructed and has
  /// not joined it.
  TComponent* OwnerOrJoining() const noexcept { return FOwner ? FOwner : FJoining; }
  int32_t ComponentCount() const noexcept { return static_cast<int32_t>(FComponents.size()); }
  /// The owned component at `index`; EListError outside.
  TComponent* Components(int32_t index) const;
  /// The position in the owner's list; -1 without an owner.
  int32_t ComponentIndex() const noexcept;
  /// The position of `component` among the owned ones; -1 when it is not
  /// owned by this component.
  int32_t IndexOfComponent(const TComponent* component) const noexcept;
  /// The owned component named `name` (ASCII letters in either case), or null
  /// for none and for an empty name.
  TComponent* FindComponent(std::string_view name) const noexcept;
  TComponentState ComponentState() const noexcept { return FComponentState; }

  const std::string& Name() const noexcept { return FName; }
  /// Renames the component. A name that is not an identifier (an ASCII letter
  /// or "_", then letters, digits and "_") raises EComponentError
  /// `SInvalidComponentName`; one that another component of the same owner
  /// has (letters in either case) raises `SDuplicateComponentName`. The empty
  /// name is always allowed.
  virtual void SetName(const std::string& name);
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t tag) noexcept { FTag = tag; }

  /// Takes ownership of `component`, which leaves its previous owner, and
  /// reports its insertion through `Notification`. A name another owned
  /// component has raises `SDuplicateComponentName`; the component itself,
  /// or one that owns this component, directly or through others, raises
  /// `SComponentOwnerCycle`; an owner that is being destroyed or is in
  /// `DestroyComponents` raises `SComponentOwnerEmptying`. In each case
  /// nothing changes (when the previous owner's notification brings one
  /// about, the component is left without owner).
  void InsertComponent(TComponent* component);
  /// Gives up ownership of `component` after reporting its removal; the
  /// caller then frees it.
  void RemoveComponent(TComponent* component);
  /// Frees every owned component; while this component is not destroying
  /// itself, each is reported as removed first. Until the last has gone no
  /// component joins (`InsertComponent`).
  void DestroyComponents() noexcept;
  /// Marks this component and, through them, its own as destroying.
  void Destroying() noexcept;
  /// Marks the component as being read; `Loaded` ends it.
  void BeginLoading() noexcept { FComponentState.Include(TComponentStateFlag::Loading); }
  /// Called when reading has finished; ends the loading state.
  virtual void Loaded() { FComponentState.Exclude(TComponentStateFlag::Loading); }
  /// Marks or unmarks the component, and with `subComponents` its own, as
  /// being designed.
  void SetDesigning(bool value, bool subComponents = true) noexcept;
  /// Sets or clears a state flag of this component only; for streams.
  void SetStateFlag(TComponentStateFlag flag, bool value) noexcept;

  // What component streaming asks of a component.

  /// Calls `proc` for each child to be written with this component, in
  /// order; none in the base. `root` is the root being written.
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
  /// The component a stream writes this one under; none in the base.
  virtual TComponent* GetParentComponent() const noexcept { return nullptr; }
  /// Hangs this component under `parent`, as a stream read it; nothing in the base.
  virtual void SetParentComponent(TComponent* parent) { (void)parent; }
  /// The component has a parent component.
  virtual bool HasParent() const noexcept { return false; }

  static const TPropInfo PublishedProperties[];

  /// The hash of the name index. Names compare with ASCII letters in either
  /// case, as the run time compares them; streams supply them, so the hash
  /// is keyed per process and no stream can make them collide on purpose.
  using TNameHash = TSeededHashAsciiUpper;
  struct TNameEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

 protected:
  /// Checks the rename of `component` (owned by this one, or null for a
  /// component without owner) from `currentName` to `newName`.
  virtual void ValidateRename(TComponent* component, const std::string& currentName,
                              const std::string& newName);
  /// Stores the name without checks.
  void ChangeName(const std::string& name);
  /// A component was inserted into or removed from this one's list (or an
  /// owned one's); the base passes it on to every owned component that hears
  /// notifications or owns one that does, and stops once the component went
  /// or changed owner (those not told yet heard that newer change). Must not
  /// raise: removals are reported while components are freed.
  virtual void Notification(TComponent* component, TOperation operation) noexcept;
  /// Whether the owner passes notifications on to this component. Off for a
  /// class whose `Notification` is the base's, so that an owner of many
  /// components does not tell each of them of every other when they would
  /// add nothing (the owner still tells a component's own components that
  /// hear them). `Make` turns it on for every object of a class that
  /// declares a `Notification` of its own, or derives from one that does
  /// (`TMadeHook` below), so that an override is always heard.
  void SetHearsNotifications(bool value) noexcept;
  /// The teardown that needs the whole object: run by `BeforeDestruction`
  /// once the destroying flag is set, before the owned components go. Each
  /// level does its own, then calls its base's; nothing in the base.
  virtual void Teardown() noexcept {}

 private:
  /// The stream writes the name with the component, not as a property.
  bool IsNameStored() const noexcept { return false; }
  /// The owner passes notifications on to this component.
  bool Relays() const noexcept { return FHearsNotifications || FRelaying > 0; }
  /// Counts a change of `Relays()` of an owned component, up the owners.
  void RelayingChanged(bool relays) noexcept;
  /// Refuses an owner cycle or a name another owned component has.
  void CheckInsertion(TComponent& component) const;
  /// Takes an owned component out of the list, the name index and the count
  /// of components that relay notifications, without reports.
  void Forget(TComponent* component) noexcept;
  void IndexName(TComponent* component);
  void UnindexName(TComponent* component) noexcept;

  template <class, class>
  friend struct TMadeHook;
  friend class classes_detail::TJoining;
  /// Clears the link of every component being made for this owner.
  void LoseJoiners() noexcept;
  // Streams mark and ask which components a class resource made.
  friend class TComponentJsonReader;
  friend class TComponentJsonWriter;

  TComponent* FJoining;
  TComponent* FOwner = nullptr;
  /// Counts the changes of `FOwner`, so that a report can tell that the
  /// component moved meanwhile, even away and back.
  uint32_t FOwnerChanges = 0;
  /// Counts the changes of `FName`, so that a rename can tell that a newer
  /// one came while its check ran, even one back to the same name.
  uint32_t FNameChanges = 0;
  std::vector<TComponent*> FComponents;  ///< owned
  /// The named owned components by name, so that names are found and checked
  /// in constant time; the keys are the components' own `FName`.
  std::unordered_map<std::string_view, TComponent*, TNameHash, TNameEqual> FNameIndex;
  /// Two owned components came to share a name through `ChangeName`: the
  /// index can no longer tell which comes first, and the list is searched.
  bool FNameClash = false;
  bool FHearsNotifications = false;
  /// Made by a read of its owner's class resources: making the owner again
  /// makes it again, so a stream names it as inherited.
  bool FMadeByClassResource = false;
  /// The owner it was joining went while it was being made: `Make` frees it
  /// too, as that owner would have.
  bool FJoiningLost = false;
  /// The owned components that relay notifications: with none, nothing is
  /// passed on.
  int32_t FRelaying = 0;
  /// `DestroyComponents` calls in progress, nested.
  int32_t FFreeingComponents = 0;
  TComponentState FComponentState;
  std::string FName;
  int32_t FTag = 0;
};

namespace classes_detail {

/// Asks, from inside a descendant so that a protected override is visible,
/// which class declares the `Notification` of `T`.
template <class T>
struct TNotificationProbe : T {
  static constexpr bool DeclaresOwn() {
    using TBase = void (TComponent::*)(TComponent*, TOperation) noexcept;
    if constexpr (requires { &TNotificationProbe::Notification; })
      return !std::is_same_v<decltype(&TNotificationProbe::Notification), TBase>;
    else
      // Private or overloaded: an override all the same.
      return true;
  }
};

/// Lists a component while it is being made and has not joined its owner,
/// so that the owner's going clears its link (`TComponent::LoseJoiners`).
class TJoining {
 public:
  explicit TJoining(TComponent& component);
  ~TJoining();
  TJoining(const TJoining&) = delete;
  TJoining& operator=(const TJoining&) = delete;

 private:
  TComponent* FComponent;
  TLivenessGuard FAlive;
};

template <class T>
constexpr bool DeclaresNotification() {
  // A final class cannot be looked into from a descendant: heard anyway.
  if constexpr (std::is_final_v<T>)
    return true;
  else
    return TNotificationProbe<T>::DeclaresOwn();
}

}  // namespace classes_detail

/// Persistent objects that user code freed during their `AfterConstruction`
/// (an item freed by the notification of its insertion) are not handed out.
/// Components of a class that declares its own `Notification`, or derives
/// from one that does, hear notifications from the start; a component whose
/// joining owner goes while it is being made goes too, as the owner's own do.
template <class T>
struct TMadeHook<T, std::enable_if_t<std::is_base_of_v<TPersistent, T>>> {
  static void Construct(T& object) {
    if constexpr (std::is_base_of_v<TComponent, T>) {
      TComponent& component = object;
      classes_detail::TJoining joining(component);
      object.Construct();
      if (component.FJoiningLost) Free(&component);
    } else {
      object.Construct();
    }
  }
  static void Made(T& object) noexcept {
    if constexpr (std::is_base_of_v<TComponent, T>)
      if constexpr (classes_detail::DeclaresNotification<T>())
        static_cast<TComponent&>(object).SetHearsNotifications(true);
  }
  static void AfterConstruction(Owned<T>& object) {
    const TLivenessGuard alive(static_cast<TPersistent&>(*object).FLiveness);
    if constexpr (std::is_base_of_v<TComponent, T>) {
      TComponent& component = *object;
      {
        // Until it has joined, the owner's going must reach it.
        const classes_detail::TJoining joining(component);
        try {
          object->AfterConstruction();
        } catch (...) {
          if (!alive.Alive()) (void)object.release();
          throw;
        }
      }
      if (alive.Alive() && component.FJoiningLost) object.reset();
    } else {
      try {
        object->AfterConstruction();
      } catch (...) {
        if (!alive.Alive()) (void)object.release();
        throw;
      }
    }
    if (!alive.Alive()) (void)object.release();
  }
};

/// Components whose reading has ended and whose `Loaded` is still to come. A
/// component freed meanwhile leaves every such list, so `Loaded` reaches only
/// components that are alive. Main thread only.
class TLoadedComponents {
 public:
  TLoadedComponents();
  ~TLoadedComponents();
  TLoadedComponents(const TLoadedComponents&) = delete;
  TLoadedComponents& operator=(const TLoadedComponents&) = delete;

  /// Appends `component` unless it is listed already.
  void Add(TComponent* component);
  /// Moves every component of `other` to the end of this list.
  void TakeFrom(TLoadedComponents& other);
  bool IsEmpty() const noexcept { return FPositions.empty(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(FPositions.size()); }
  /// Calls `f` with each component in order; `f` must not free any.
  template <class F>
  void ForEach(F f) const {
    for (size_t i = FHead; i < FItems.size(); ++i)
      if (TComponent* component = FItems[i]) f(component);
  }
  /// Calls `Loaded` on each component in order; the list is empty afterwards.
  /// A `Loaded` that frees a later component skips it; one that raises ends
  /// the calls, and the components after it stay loading.
  void NotifyLoaded();

 private:
  friend class TComponent;
  /// Takes `component` out of every list; called when a component is freed.
  static void Forget(TComponent* component) noexcept;

  /// Components in order, not owned; a component that left is null, so that
  /// leaving costs no search and no shift.
  std::vector<TComponent*> FItems;
  /// Where each listed component stands in `FItems`.
  std::unordered_map<TComponent*, size_t> FPositions;
  /// The first item whose `Loaded` has not been called.
  size_t FHead = 0;
};

}  // namespace ovr
