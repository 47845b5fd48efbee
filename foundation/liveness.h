// Whether an object survived a call into code that may free it.
//
// Handlers and callbacks run user code, which may free the object that called
// them. The caller puts a guard on the stack before the call and goes on only
// while the guard says the object is alive. Guards cost no allocation: they
// form a list through the stack, and the object's `TLiveness` member marks
// every guard still watching it when the object is destroyed.
#pragma once

namespace ovr {

class TLivenessGuard;

/// Held by an object whose methods call handlers; marks the guards dead.
class TLiveness {
 public:
  TLiveness() = default;
  TLiveness(const TLiveness&) = delete;
  TLiveness& operator=(const TLiveness&) = delete;
  inline ~TLiveness();

 private:
  friend class TLivenessGuard;
  TLivenessGuard* FGuards = nullptr;  ///< the innermost guard; each links to the one outside it
};

/// Watches one object for the length of a scope.
class TLivenessGuard {
 public:
// GCC sees the guard's address stored in the object and cannot tell that the
// destructor takes it out again whenever the object still exists.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  explicit TLivenessGuard(TLiveness& liveness) noexcept
      : FLiveness(&liveness), FOuter(liveness.FGuards) {
    liveness.FGuards = this;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  TLivenessGuard(const TLivenessGuard&) = delete;
  TLivenessGuard& operator=(const TLivenessGuard&) = delete;
  ~TLivenessGuard() {
    // Scopes end innermost first, so a live object's list starts with this guard.
    if (FLiveness) FLiveness->FGuards = FOuter;
  }

  /// The watched object has not been destroyed since the guard was made.
  bool Alive() const noexcept {
    return FLiveness != nullptr;
  }

 private:
  friend class TLiveness;
  TLiveness* FLiveness;  ///< null once the object is gone
  TLivenessGuard* FOuter;
};

TLiveness::~TLiveness() {
  for (TLivenessGuard* guard = FGuards; guard; guard = guard->FOuter) guard->FLiveness = nullptr;
}

}  // namespace ovr
