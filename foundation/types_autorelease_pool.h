// The autorelease pool (unit OVR.Types.AutoreleasePool): objects and interface
// references whose release is deferred to the main thread's queue, so that a
// form closing itself, an animation ending or a dialog that has answered is
// never freed inside its own handler.
//
// An element is pending from `Store` or `Release` until the pool frees it,
// somebody takes it back with `Exclude`, or (objects) it is freed elsewhere:
// every object leaves the pool as it is freed (object.h), so the deferred
// free never reaches it twice. Main thread only; no lock.
#pragma once

#include <memory>

#include "foundation/guid.h"
#include "foundation/object.h"

namespace ovr {

class TovAutoreleasePool {
 public:
  TovAutoreleasePool() = delete;

  /// Makes the element pending without queuing anything: the pool never frees
  /// it, and it stays pending until taken back or (objects) freed. Null is ignored.
  static void Store(TObject* object);
  static void Store(const std::shared_ptr<IInterface>& object);

  /// The element is pending.
  static bool Contains(const TObject* object);
  static bool Contains(const std::shared_ptr<IInterface>& object);

  /// Takes a pending element back: answers whether it was pending. An object
  /// taken back is no longer freed by the pool; the caller owns it again.
  static bool Exclude(TObject* object);
  static bool Exclude(const std::shared_ptr<IInterface>& object);

  /// Defers the release to the main thread's queue, also when called on the
  /// main thread: never inside this call. There, a still pending object is
  /// freed; an interface leaves the pool and its last reference held by the
  /// pool goes. Null and elements already pending are ignored, so an element
  /// released twice is released once. While the main queue is being shut
  /// down it refuses the release (`EovException` `SMainQueueShuttingDown`),
  /// and the element is left as it was, not pending.
  static void Release(TObject* object);
  static void Release(std::shared_ptr<IInterface> object);
};

}  // namespace ovr
