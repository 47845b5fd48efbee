// Method delegates: an object and one of its methods, as one small value.
//
// Events are compared (a control removes the handler it added, a test checks
// which handler is assigned) and copied, so a delegate cannot be a closure:
// two delegates are equal when they name the same object and the same method.
// Closures that need no comparison are `std::function`.
#pragma once

#include <functional>
#include <type_traits>
#include <typeinfo>

#include "foundation/object.h"

namespace ovr {

namespace delegate_detail {

template <class Member>
struct TMemberClass;
template <class Class, class Member>
struct TMemberClass<Member Class::*> {
  using Type = Class;
};

// One distinct address per method: the identity a delegate compares. Writable
// data, so that no linker folds two of them into one.
template <auto Method>
struct TMethodIdentity {
  static inline char Id = 0;
};

}  // namespace delegate_detail

/// A delegate with its signature erased, as published events are read and
/// written by name: the object, the call and the method's identity, and the
/// delegate type it came from. Only a delegate of that very type takes it back.
struct TMethod {
  void* Object = nullptr;
  void (*Code)() = nullptr;
  const void* Identity = nullptr;
  /// The `TDelegate` type the method was taken from; null for an empty method.
  const std::type_info* Signature = nullptr;

  bool IsAssigned() const noexcept { return Code != nullptr; }
  /// Same object and same method; the signature follows from the method.
  friend bool operator==(const TMethod& a, const TMethod& b) noexcept {
    return a.Object == b.Object && a.Identity == b.Identity;
  }
};

template <class Signature>
class TDelegate;

template <class Result, class... Args>
class TDelegate<Result(Args...)> {
 public:
  /// An empty delegate; calling it does nothing.
  constexpr TDelegate() noexcept = default;
  constexpr TDelegate(std::nullptr_t) noexcept {}

  /// `object->*Method`. The object is not owned.
  template <auto Method, class Object>
  static TDelegate Bind(Object* object) noexcept {
    using Class = typename delegate_detail::TMemberClass<decltype(Method)>::Type;
    static_assert(std::is_invocable_r_v<Result, decltype(Method), Class*, Args...>,
                  "the method does not fit the delegate's signature");
    TDelegate delegate;
    // Stored as the method's own class, so that binding through a base or a
    // derived pointer to the same object gives equal delegates.
    delegate.FObject = static_cast<Class*>(object);
    delegate.FCall = [](void* target, Args... args) -> Result {
      return std::invoke(Method, static_cast<Class*>(target), std::forward<Args>(args)...);
    };
    delegate.FIdentity = &delegate_detail::TMethodIdentity<Method>::Id;
    return delegate;
  }

  /// Bound to an object.
  explicit operator bool() const noexcept { return FCall != nullptr; }
  /// The bound object as `void*`, or nullptr.
  void* Object() const noexcept { return FObject; }

  /// Calls the method. The delegate is copied first, so the method may free
  /// the object that holds this delegate. An empty delegate does nothing and
  /// returns a value-initialised result.
  Result operator()(Args... args) const {
    const TDelegate self = *this;
    if (!self.FCall) {
      if constexpr (std::is_void_v<Result>)
        return;
      else
        return Result{};
    }
    return self.FCall(self.FObject, std::forward<Args>(args)...);
  }

  friend bool operator==(const TDelegate& a, const TDelegate& b) noexcept {
    return a.FObject == b.FObject && a.FIdentity == b.FIdentity;
  }

  /// The delegate with its type erased; an empty delegate gives an empty method.
  TMethod ToMethod() const noexcept {
    if (!FCall) return {};
    // A function pointer converted to another function pointer type and back
    // is the same pointer; `FromMethod` converts back only to this type.
    return {FObject, reinterpret_cast<void (*)()>(FCall), FIdentity, &typeid(TDelegate)};
  }
  /// The delegate `method` was taken from; empty for an empty method or one
  /// taken from another delegate type.
  static TDelegate FromMethod(const TMethod& method) noexcept {
    TDelegate delegate;
    if (!method.Code || !method.Signature || *method.Signature != typeid(TDelegate))
      return delegate;
    delegate.FObject = method.Object;
    delegate.FCall = reinterpret_cast<Result (*)(void*, Args...)>(method.Code);
    delegate.FIdentity = method.Identity;
    return delegate;
  }

 private:
  void* FObject = nullptr;
  Result (*FCall)(void*, Args...) = nullptr;
  const void* FIdentity = nullptr;
};

/// An event called with its sender only.
using TNotifyEvent = TDelegate<void(TObject* sender)>;

}  // namespace ovr
