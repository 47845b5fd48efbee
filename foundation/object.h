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
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace ovr {

class TObject;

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

 private:
  friend class TovAutoreleasePool;
  /// Nonzero while the object is pending in the autorelease pool: which
  /// storing made it pending, so that a deferred free queued by an earlier
  /// one finds nothing to do.
  uint32_t FAutoreleaseTicket = 0;
};

/// Declares `ClassName` for a framework class; the name is the class's own.
#define OVR_CLASS(Name)                                 \
 public:                                                \
  static constexpr const char* StaticClassName = #Name; \
  const char* ClassName() const noexcept override {     \
    return StaticClassName;                             \
  }

/// Frees a framework object: `BeforeDestruction`, then delete. Null is ignored.
inline void Free(TObject* object) noexcept {
  if (!object) return;
  object->BeforeDestruction();
  delete object;
}

struct TFreeDeleter {
  void operator()(TObject* object) const noexcept { Free(object); }
};

/// An owning pointer that frees its object with `Free`.
template <class T>
using Owned = std::unique_ptr<T, TFreeDeleter>;

/// What `Make` settles about an object from its class alone, once its
/// `Construct` chain has run, and how it runs `AfterConstruction`. A base
/// class specialises it for its descendants (classes.h does for components),
/// so that what a class declares is known where each object is made,
/// registered class or not.
template <class T, class = void>
struct TMadeHook {
  static void Made(T& object) noexcept { (void)object; }
  static void AfterConstruction(Owned<T>& object) { object->AfterConstruction(); }
};

/// Constructs a framework object, runs its `Construct` chain (undone by
/// `AbortConstruction` when it raises), its class's `TMadeHook` and then its
/// `AfterConstruction`. Null when user code that `AfterConstruction` calls
/// freed the object (a component freed on hearing of its own insertion).
template <class T, class... Args>
Owned<T> Make(Args&&... args) {
  // Deleted without `BeforeDestruction` while it is incomplete.
  std::unique_ptr<T> building(new T(std::forward<Args>(args)...));
  try {
    building->Construct();
  } catch (...) {
    building->AbortConstruction();
    throw;
  }
  TMadeHook<T>::Made(*building);
  Owned<T> object(building.release());
  TMadeHook<T>::AfterConstruction(object);
  return object;
}

}  // namespace ovr
