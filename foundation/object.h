// The root of every framework class and the rules of its lifetime.
//
// Objects are made with `Make<T>(...)`, which runs `AfterConstruction` once the
// whole object exists, and freed with `Free(p)` or an `Owned<T>`, which run
// `BeforeDestruction` while the whole object still exists. Notifications that
// must see the complete object belong in these hooks, never in a destructor.
//
// Construction that needs the most-derived class (a control asks its class for
// its presentation and default size) is two-phase: the C++ constructors only
// set fields, then `Make` runs the virtual `Construct` chain. A chain that
// raises part way is undone by `AbortConstruction` before the object is
// deleted, so nothing it registered outlives it.
//
// Any object may be handed to the autorelease pool (types_autorelease_pool.h);
// however it is freed, it takes itself out of the pool first, so the pool's
// deferred free never reaches an object that is already gone.
//
// Calls out: the hooks of construction and teardown run user code (handlers,
// notifications, a class resource read), which may free anything, the object
// being made or freed included. `Free` of an object whose `BeforeDestruction`
// has begun does nothing: the first `Free` finishes it. `Free` of an object
// still in its `Construct` chain only asks for it to go: `Make` then undoes
// the chain with `AbortConstruction`, deletes the object and returns null.
// `Make` returns null, too, for an object that user code freed during its
// `AfterConstruction`, or whose class's hook gave it up (a component whose
// owner went while it was being made). Callers whose making can reach user
// code (an owner whose components hear notifications, a class whose
// resource is read) check for null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace ovr {

class TObject;
struct TFreeDeleter;

/// An owning pointer that frees its object with `Free`.
template <class T>
using Owned = std::unique_ptr<T, TFreeDeleter>;

inline void Free(TObject* object) noexcept;
template <class T, class... Args>
Owned<T> Make(Args&&... args);

namespace object_detail {
/// Takes a pending object out of the autorelease pool; defined there.
void ForgetAutoreleased(TObject* object) noexcept;
}  // namespace object_detail

class TObject {
 public:
  virtual ~TObject() {
    if (FAutoreleaseTicket != 0) object_detail::ForgetAutoreleased(this);
  }
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  /// The exact class name, as the framework prints and looks it up.
  virtual const char* ClassName() const noexcept { return "TObject"; }
  /// The object as text: the class name, and its fields in braces where a
  /// class says more.
  virtual std::string ToString() const { return ClassName(); }
  /// The construction that needs the most-derived class, run by `Make` after
  /// the C++ constructors; each level calls its base's first.
  virtual void Construct() {}
  /// Run by `Make` when `Construct` raised, before the object is deleted:
  /// each level undoes the steps of its own that were taken (and only those),
  /// then calls its base's. `BeforeDestruction` is not run for such an object.
  virtual void AbortConstruction() noexcept {}
  /// Runs once after the most-derived constructor has finished.
  virtual void AfterConstruction() {}
  /// Runs once before the destructors; must not throw.
  virtual void BeforeDestruction() noexcept {}
  /// `Free` has begun freeing the object: its `BeforeDestruction` is running.
  bool IsFreeing() const noexcept { return FFreeing; }

 private:
  friend class TovAutoreleasePool;
  friend void Free(TObject* object) noexcept;
  template <class T, class... Args>
  friend Owned<T> Make(Args&&... args);
  /// Nonzero while the object is pending in the autorelease pool: which
  /// storing made it pending, so that a deferred free queued by an earlier
  /// one finds nothing to do.
  uint32_t FAutoreleaseTicket = 0;
  /// In `Make`'s `Construct` chain: `Free` only asks for the object to go.
  bool FMaking = false;
  /// A `Free` came while the object was in its `Construct` chain.
  bool FFreeAsked = false;
  /// `Free` has begun: a second one does nothing.
  bool FFreeing = false;
};

/// Declares `ClassName` for a framework class; the name is the class's own.
#define OVR_CLASS(Name)                                 \
 public:                                                \
  static constexpr const char* StaticClassName = #Name; \
  const char* ClassName() const noexcept override {     \
    return StaticClassName;                             \
  }

/// Frees a framework object: `BeforeDestruction`, then delete. Null is
/// ignored, and so is an object being freed already; one in its `Construct`
/// chain goes when `Make` has run the chain (see above).
inline void Free(TObject* object) noexcept {
  if (!object || object->FFreeing) return;
  if (object->FMaking) {
    object->FFreeAsked = true;
    return;
  }
  // Set before any user code of the teardown runs: handlers that free the
  // object again, or owners freed by them, leave it to this call.
  object->FFreeing = true;
  object->BeforeDestruction();
  delete object;
}

struct TFreeDeleter {
  void operator()(TObject* object) const noexcept { Free(object); }
};

/// What `Make` settles about an object from its class alone, once its
/// `Construct` chain has run, and how it runs `AfterConstruction`. A base
/// class specialises it for its descendants (classes.h does for components),
/// so that what a class declares is known where each object is made,
/// registered class or not.
template <class T, class = void>
struct TMadeHook {
  static void Construct(T& object) { object.Construct(); }
  static void Made(T& object) noexcept { (void)object; }
  static void AfterConstruction(Owned<T>& object) { object->AfterConstruction(); }
};

/// Constructs a framework object, runs its `Construct` chain (undone by
/// `AbortConstruction` when it raises), its class's `TMadeHook` and then its
/// `AfterConstruction`. Null when user code freed the object while it was
/// being made (see above): a component freed on hearing of its own
/// insertion, or by what the read of its class resource ran.
template <class T, class... Args>
Owned<T> Make(Args&&... args) {
  // Deleted without `BeforeDestruction` while it is incomplete.
  std::unique_ptr<T> building(new T(std::forward<Args>(args)...));
  TObject& made = *building;
  made.FMaking = true;
  try {
    TMadeHook<T>::Construct(*building);
  } catch (...) {
    building->AbortConstruction();
    throw;
  }
  if (made.FFreeAsked) {
    // Still marked as in the making: a `Free` from what the undoing runs
    // only asks again.
    building->AbortConstruction();
    return nullptr;
  }
  made.FMaking = false;
  TMadeHook<T>::Made(*building);
  Owned<T> object(building.release());
  TMadeHook<T>::AfterConstruction(object);
  return object;
}

}  // namespace ovr
