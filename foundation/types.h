// Shared types of the framework (unit OVR.Types): colours, optional values,
// the framework's own exception, persistent settings objects with batched
// change reports, their collections, and the single-precision pairs that
// controls keep their size and position in.
//
// A settings object reports each real change of its values once to its owner
// (the internal-change event given at construction) and once to its public
// `OnChange`; between `BeginUpdate` and the outermost `EndUpdate` changes stay
// pending and make one report at the end. Main thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "foundation/asserts.h"
#include "foundation/classes.h"
#include "foundation/delegate.h"
#include "foundation/exceptions.h"
#include "foundation/geometry.h"
#include "foundation/guid.h"
#include "foundation/types_state_value.h"

namespace ovr {

/// 32-bit colour with alpha; read as a number it is AARRGGBB.
using TAlphaColor = uint32_t;

/// The framework's exception for rules broken by a caller.
OVR_DECLARE_EXCEPTION(EovException, Exception);

/// Text of the failure when an empty optional value is read.
inline constexpr const char* SNoSuchValue = "No such value";

/// An optional value: reading an empty one raises "No such value".
template <class T>
class TovNullable {
 public:
  TovNullable() = default;
  TovNullable(T value) : FValue(std::move(value)), FHasValue(true) {}
  static TovNullable Create(T value) { return TovNullable(std::move(value)); }
  static TovNullable Empty() { return TovNullable(); }

  bool HasValue() const noexcept { return FHasValue; }
  /// The value; raises Exception "No such value" when there is none.
  const T& Get() const {
    if (!FHasValue) throw Exception(SNoSuchValue);
    return FValue;
  }
  /// The value, or `fallback` when there is none.
  T GetOr(T fallback) const { return FHasValue ? FValue : fallback; }
  friend bool operator==(const TovNullable&, const TovNullable&) = default;

 private:
  T FValue{};
  bool FHasValue = false;
};

/// The framework's general callback: a closure without arguments.
using TovCallback = std::function<void()>;

/// Base of every settings object of the framework.
class TovPersistent : public TPersistent {
  OVR_PERSISTENT(TovPersistent)

 public:
  /// `owner` is not owned and may be null. `onInternalChanged` is the owner's
  /// private channel, fixed for life; it is set before a subclass's own
  /// construction runs, so that construction may already see it.
  explicit TovPersistent(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {}) noexcept
      : FOwner(owner), FOnInternalChanged(onInternalChanged) {}
  ~TovPersistent() override;

  TPersistent* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const noexcept override { return FOwner; }
  /// A change is pending, or its reports are running.
  bool IsChanged() const noexcept { return FIsChanged; }
  /// The batching state, made on first use.
  TovStateValue& State();
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent event) noexcept { FOnChange = event; }

  void BeginUpdate() { State().BeginUpdate(); }
  void EndUpdate() { State().EndUpdate(); }
  /// Runs `action(alive)` inside one batch: one report at its end. What the
  /// action calls out to may free this object, which `alive` then tells: the
  /// action goes no further, and the batch has ended with the object.
  template <class Action>
  void InBatch(Action&& action) {
    const TLivenessGuard alive(FLiveness);
    BeginUpdate();
    if (!alive.Alive()) return;
    try {
      action(alive);
    } catch (...) {
      if (alive.Alive()) EndUpdate();
      throw;
    }
    if (alive.Alive()) EndUpdate();
  }
  /// Reports a change: at once (the internal-change event, then `OnChange`),
  /// or once when the outermost batch ends. Every setter calls it after
  /// storing a new value.
  void Changed();
  /// Every value equals its default, so the object need not be written out.
  virtual bool AreDefaultValues() const { return false; }

 protected:
  /// Fires the internal-change event.
  virtual void DoInternalChanged();
  /// Fires `OnChange`.
  virtual void DoChanged();

 private:
  TPersistent* FOwner;
  Owned<TovStateValue> FState;
  bool FIsChanged = false;
  TNotifyEvent FOnInternalChanged;
  TNotifyEvent FOnChange;
};

/// What a collection reports to its owner.
enum class TovCollectionNotification : uint8_t {
  Added = 0,
  Extracting = 1,
  Deleting = 2,
  Updated = 3,
  OrderChanged = 4
};

class TovCollection;

/// The owner's channel of a collection: the collection, the item (null for a
/// change of all items) and what happened.
using TovCollectionChanged = TDelegate<void(TovCollection* collection, TCollectionItem* item,
                                            TovCollectionNotification action)>;

/// A collection that reports to its owner. One made without an owner never
/// reports; one whose owner is a component that is loading or being destroyed
/// reports nothing meanwhile.
class TovCollection : public TCollection {
  OVR_PERSISTENT(TovCollection)

 public:
  TovCollection(TPersistent* owner, const TClassInfo& itemClass,
                TovCollectionChanged onInternalChanged = {}) noexcept
      : TCollection(itemClass), FOwner(owner), FOnInternalChanged(onInternalChanged) {}
  explicit TovCollection(const TClassInfo& itemClass,
                         TovCollectionChanged onInternalChanged = {}) noexcept
      : TovCollection(nullptr, itemClass, onInternalChanged) {}

  TPersistent* GetOwner() const noexcept override { return FOwner; }
  /// False while the owner is a component that is loading or being destroyed.
  bool CanNotify() const noexcept;
  /// Reports `action` for `item` when `CanNotify`.
  void InternalChanged(TCollectionItem* item, TovCollectionNotification action);

 protected:
  /// Reports Added, Extracting or Deleting; EovAssertError for another action.
  void Notify(TCollectionItem* item, TCollectionNotification action) override;
  /// Reports Updated for an item, OrderChanged for all of them.
  void Update(TCollectionItem* item) override;
  /// Fires the owner's channel when it is set, there is an owner and the
  /// collection is not updating.
  virtual void DoInternalChanged(TCollectionItem* item, TovCollectionNotification action);

 private:
  TPersistent* FOwner;
  TovCollectionChanged FOnInternalChanged;
};

/// An item whose changes during its own construction are dropped.
class TovCollectionItem : public TCollectionItem {
  OVR_PERSISTENT(TovCollectionItem)

 public:
  explicit TovCollectionItem(TCollection* collection) noexcept : TCollectionItem(collection) {}
  /// Joins the collection, then ends the creating state.
  void AfterConstruction() override;
  /// From the start of construction until `AfterConstruction` has joined the collection.
  bool IsCreating() const noexcept { return FIsCreating; }
  /// Moves the item as the base does, then reports OrderChanged for it, also
  /// when it stays where it is. An item without a collection reports nothing.
  void SetIndex(int32_t index) override;

 protected:
  void Changed(bool allItems) override;

 private:
  bool FIsCreating = true;
};

/// The query answer for an interface an object does not implement.
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
/// The query answer for one it does.
inline constexpr int32_t S_OK = 0;

/// An object that answers for `Interfaces` without being freed by reference
/// counting: references to it never free it, its users free it explicitly.
template <class... Interfaces>
class TovNaturalInterfacedObject : public TObject, public TInterfacedObject<Interfaces...> {
 public:
  static constexpr const char* StaticClassName = "TovNaturalInterfacedObject";
  const char* ClassName() const noexcept override { return StaticClassName; }
  using TInterfacedObject<Interfaces...>::QueryInterface;

  /// S_OK with the interface in `object`, or E_NOINTERFACE with null.
  int32_t QueryInterface(const TGUID& iid, void*& object) noexcept {
    object = QueryInterface(iid);
    return object ? S_OK : E_NOINTERFACE;
  }
  /// No count is kept: always -1.
  int32_t _AddRef() noexcept { return -1; }
  /// No count is kept and nothing is freed: always -1.
  int32_t _Release() noexcept { return -1; }

  /// A reference to the interface `I` of this object that never frees it.
  template <class I>
  std::shared_ptr<I> Reference() noexcept {
    I* answer = Supports<I>(this);
    return answer ? std::shared_ptr<I>(answer, [](I*) {}) : std::shared_ptr<I>();
  }
};

/// The class name of a pair of each value type, as the framework prints it.
template <class T>
struct TovPairClassName;
template <>
struct TovPairClassName<float> {
  static constexpr const char* Value = "TovPair<System.Single>";
};

/// A persistent pair of values with defaults. A setter stores the value
/// through the pair's filter (`NormalizeValue1`, `NormalizeValue2`) and
/// reports a change unless the comparator finds the given value equal to the
/// current one; without a comparator every set reports.
template <class T>
class TovPair : public TovPersistent {
 public:
  static constexpr const char* StaticClassName = TovPairClassName<T>::Value;
  const char* ClassName() const noexcept override { return StaticClassName; }
  static const TClassInfo StaticClassInfo;
  const TClassInfo* ClassInfo() const noexcept override { return &StaticClassInfo; }

  /// Compares two values: 0 when they count as equal.
  using TComparison = int (*)(const T& left, const T& right);

  /// Values and defaults start value-initialised; no comparator.
  explicit TovPair(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {}) noexcept
      : TovPersistent(owner, onInternalChanged) {}
  /// Values and defaults start at the given defaults.
  TovPair(TPersistent* owner, const T& defaultValue1, const T& defaultValue2,
          TNotifyEvent onInternalChanged = {})
      : TovPersistent(owner, onInternalChanged),
        FValue1(defaultValue1),
        FValue2(defaultValue2),
        FDefaultValue1(defaultValue1),
        FDefaultValue2(defaultValue2) {}

  void AfterConstruction() override {
    TovPersistent::AfterConstruction();
    TovAssert::IsTrue(FComparator != nullptr,
                      "Warning. You should specify comparator for correct working");
  }

  /// Stores both values with one report, unless both are equal to the current ones.
  void SetValues(const T& value1, const T& value2) {
    if (IsEqual(FValue1, value1) && IsEqual(FValue2, value2)) return;
    FValue1 = NormalizeValue1(value1);
    FValue2 = NormalizeValue2(value2);
    Changed();
  }
  void SetValue1(const T& value) {
    if (IsEqual(FValue1, value)) return;
    FValue1 = NormalizeValue1(value);
    Changed();
  }
  void SetValue2(const T& value) {
    if (IsEqual(FValue2, value)) return;
    FValue2 = NormalizeValue2(value);
    Changed();
  }
  /// Stores the filtered value without comparison or report.
  void SetValue1WithoutChange(const T& value) { FValue1 = NormalizeValue1(value); }
  void SetValue2WithoutChange(const T& value) { FValue2 = NormalizeValue2(value); }
  const T& GetValue1() const noexcept { return FValue1; }
  const T& GetValue2() const noexcept { return FValue2; }
  const T& GetDefaultValue1() const noexcept { return FDefaultValue1; }
  const T& GetDefaultValue2() const noexcept { return FDefaultValue2; }

 protected:
  /// False without a comparator, else the comparator's equality.
  virtual bool IsEqual(const T& value1, const T& value2) const {
    return FComparator && FComparator(value1, value2) == 0;
  }
  /// The filter a first value passes before it is stored; none in the base.
  virtual T NormalizeValue1(const T& value) const { return value; }
  virtual T NormalizeValue2(const T& value) const { return value; }

  /// Into another pair of the same value type: the defaults are copied, the
  /// values go through the destination's own setters, and the destination
  /// reports once, only when a value really changed. A control's size or
  /// position copied this way reaches its change callbacks and realigns.
  void AssignTo(TPersistent* dest) const override {
    auto* pair = dynamic_cast<TovPair*>(dest);
    if (!pair) {
      TovPersistent::AssignTo(dest);
      return;
    }
    // Copies first: the destination may be this pair.
    const T value1 = FValue1, value2 = FValue2;
    const T default1 = FDefaultValue1, default2 = FDefaultValue2;
    pair->BeginUpdate();
    try {
      pair->FDefaultValue1 = default1;
      pair->FDefaultValue2 = default2;
      pair->SetValues(value1, value2);
    } catch (...) {
      pair->EndUpdate();
      throw;
    }
    pair->EndUpdate();
  }

  T FValue1{};
  T FValue2{};
  T FDefaultValue1{};
  T FDefaultValue2{};
  TComparison FComparator = nullptr;
};

template <class T>
constinit const TClassInfo TovPair<T>::StaticClassInfo =
    DescribeClass<TovPair<T>, TovPersistent>("OVR.Types");

extern template class TovPair<float>;

/// A pair of singles that compares with the settings objects' tolerance
/// (`SameSingle`: in practice equal; a NaN equals nothing) and stores only
/// values that differ from their defaults.
class TovSinglePair : public TovPair<float> {
  OVR_PERSISTENT(TovSinglePair)

 public:
  /// Values and defaults start at 0.
  explicit TovSinglePair(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {}) noexcept
      : TovPair(owner, onInternalChanged) {
    FComparator = &CompareSingles;
  }
  TovSinglePair(TPersistent* owner, float defaultValue1, float defaultValue2,
                TNotifyEvent onInternalChanged = {})
      : TovPair(owner, defaultValue1, defaultValue2, onInternalChanged) {
    FComparator = &CompareSingles;
  }

  /// 0 when `SameSingle`, -1 when `left` is smaller, else 1.
  static int CompareSingles(const float& left, const float& right) noexcept;
  /// The first value differs from its default (a NaN always does).
  virtual bool IsValue1Stored() const;
  virtual bool IsValue2Stored() const;
  bool AreDefaultValues() const override;
  /// "TovSinglePair{Value1=1.00, Value2=2.00}".
  std::string ToString() const override;
};

/// A width and a height; a negative side is stored as 0.
class TovSingleSize : public TovSinglePair {
  OVR_PERSISTENT(TovSingleSize)

 public:
  using TovSinglePair::TovSinglePair;

  float Width() const noexcept { return FValue1; }
  void SetWidth(float width) { SetValue1(width); }
  float Height() const noexcept { return FValue2; }
  void SetHeight(float height) { SetValue2(height); }
  float DefaultWidth() const noexcept { return FDefaultValue1; }
  float DefaultHeight() const noexcept { return FDefaultValue2; }

  void SetSizeF(TSizeF size) { SetValues(size.cx, size.cy); }
  void SetSizeF(float width, float height) { SetValues(width, height); }
  void SetSizeFWithoutChange(TSizeF size) { SetSizeFWithoutChange(size.cx, size.cy); }
  void SetSizeFWithoutChange(float width, float height) {
    SetValue1WithoutChange(width);
    SetValue2WithoutChange(height);
  }
  void SetWidthWithoutChange(float width) { SetValue1WithoutChange(width); }
  void SetHeightWithoutChange(float height) { SetValue2WithoutChange(height); }

  /// Width or height is zero within 1E-4.
  bool IsEmpty() const noexcept;
  TSizeF ToSizeF() const noexcept { return {FValue1, FValue2}; }
  /// Each side rounded half up (Trunc of value + 0.5), clamped to 32 bits; NaN gives 0.
  TSize ToSize() const noexcept;
  /// "TovSingleSize{Width=1.00, Height=2.00}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  float NormalizeValue1(const float& value) const override;
  float NormalizeValue2(const float& value) const override;
};

/// A point: X and Y.
class TovSinglePoint : public TovSinglePair {
  OVR_PERSISTENT(TovSinglePoint)

 public:
  using TovSinglePair::TovSinglePair;

  float X() const noexcept { return FValue1; }
  void SetX(float x) { SetValue1(x); }
  float Y() const noexcept { return FValue2; }
  void SetY(float y) { SetValue2(y); }
  float DefaultX() const noexcept { return FDefaultValue1; }
  float DefaultY() const noexcept { return FDefaultValue2; }

  void SetPointF(TPointF point) { SetValues(point.X, point.Y); }
  void SetPointF(float x, float y) { SetValues(x, y); }
  void SetPointFWithoutChange(TPointF point) { SetPointFWithoutChange(point.X, point.Y); }
  void SetPointFWithoutChange(float x, float y) {
    SetValue1WithoutChange(x);
    SetValue2WithoutChange(y);
  }
  TPointF ToPointF() const noexcept { return {FValue1, FValue2}; }
  /// "TovSinglePoint{X=1.00, Y=2.00}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];
};

}  // namespace ovr
