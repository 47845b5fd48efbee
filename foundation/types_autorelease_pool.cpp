#include "foundation/types_autorelease_pool.h"

#include "foundation/main_queue.h"
#include "foundation/types_objects_set.h"

namespace ovr {
namespace {

using TObjectSet = TovSet<const TObject*>;
using TInterfaceSet = TovSet<std::shared_ptr<IInterface>>;

// Made on first use and never freed: an object freed during the process's
// own teardown must still find the set it may be pending in.
constinit TObjectSet* gObjects = nullptr;
constinit TInterfaceSet* gInterfaces = nullptr;
constinit uint32_t gLastTicket = 0;

TObjectSet& Objects() {
  if (!gObjects) gObjects = Make<TObjectSet>().release();
  return *gObjects;
}

TInterfaceSet& Interfaces() {
  if (!gInterfaces) gInterfaces = Make<TInterfaceSet>().release();
  return *gInterfaces;
}

uint32_t NewTicket() noexcept {
  if (++gLastTicket == 0) ++gLastTicket;  // 0 means "not pending"
  return gLastTicket;
}

}  // namespace

void object_detail::ForgetAutoreleased(TObject* object) noexcept {
  if (gObjects) gObjects->Exclude(object);
}

void TovAutoreleasePool::Store(TObject* object) {
  if (!object || Contains(object)) return;
  Objects().Include(object);
  object->FAutoreleaseTicket = NewTicket();
}

void TovAutoreleasePool::Store(const std::shared_ptr<IInterface>& object) {
  if (object) Interfaces().Include(object);
}

bool TovAutoreleasePool::Contains(const TObject* object) {
  return gObjects && gObjects->Contains(object);
}

bool TovAutoreleasePool::Contains(const std::shared_ptr<IInterface>& object) {
  return gInterfaces && gInterfaces->Contains(object);
}

bool TovAutoreleasePool::Exclude(TObject* object) {
  if (!Contains(object)) return false;
  gObjects->Exclude(object);
  object->FAutoreleaseTicket = 0;
  return true;
}

bool TovAutoreleasePool::Exclude(const std::shared_ptr<IInterface>& object) {
  if (!Contains(object)) return false;
  gInterfaces->Exclude(object);
  return true;
}

void TovAutoreleasePool::Release(TObject* object) {
  if (!object || Contains(object)) return;
  Store(object);
  const uint32_t ticket = object->FAutoreleaseTicket;
  try {
    TMainQueue::ForceQueue([object, ticket] {
      // Pending means alive: an object freed meanwhile has left the set. The
      // ticket tells whether it is still pending from this release, rather than
      // taken back and stored again (or a new object at the same address).
      if (Contains(object) && object->FAutoreleaseTicket == ticket && Exclude(object)) Free(object);
    });
  } catch (...) {
    // Refused by a queue that is shutting down: nothing would ever free it
    // from the pool, so the release leaves no trace.
    Exclude(object);
    throw;
  }
}

void TovAutoreleasePool::Release(std::shared_ptr<IInterface> object) {
  if (!object || Contains(object)) return;
  Store(object);
  const std::shared_ptr<IInterface> stored = object;
  try {
    // The closure's own reference goes with the closure, after it has run.
    TMainQueue::ForceQueue([object = std::move(object)] { Exclude(object); });
  } catch (...) {
    Exclude(stored);
    throw;
  }
}

}  // namespace ovr
