// Class information and published properties: what the framework knows of a
// class at run time, and the one registry that finds a class by its qualified
// name ("OVR.Types.TovSingleSize").
//
// A class's information is constant data, made when compiling: name, unit,
// parent, a factory and a table of published properties, each with a typed
// getter, setter and stored test. Style files, class storage and component
// streaming read and write objects through it. Registration only makes a
// class findable by name; the information exists without it.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "foundation/delegate.h"
#include "foundation/exceptions.h"
#include "foundation/geometry.h"
#include "foundation/object.h"
#include "foundation/set.h"

namespace ovr {

class TPersistent;
struct TClassInfo;

/// What a published property holds. The first six follow the order of
/// `TPropertyValue`; an enumeration holds its ordinal and a set the bits of
/// its members, both as the integer alternative.
enum class TPropertyKind : uint8_t {
  Integer,
  Single,
  Boolean,
  String,
  PointF,
  Object,
  Enumeration,
  Set
};

/// A published property's value as the generic access reads and writes it.
using TPropertyValue = std::variant<int32_t, float, bool, std::string, TPointF, TObject*>;

/// An enumeration as the run time knows it: the type's name and the names of
/// its values in ordinal order. Style files and streams name values by it.
struct TEnumInfo {
  const char* TypeName;
  std::span<const char* const> Names;

  /// The ordinal of the value named `name`, ASCII letters compared in either
  /// case, as the run time compares identifiers; -1 for none.
  int32_t OrdinalOf(std::string_view name) const noexcept;
  /// The name of `ordinal`; null outside the enumeration.
  const char* NameOf(int32_t ordinal) const noexcept;
  /// The number of values.
  int32_t Count() const noexcept { return static_cast<int32_t>(Names.size()); }
};

/// Specialised, with `OVR_ENUM_NAMES`, for an enumeration that is published
/// by the names of its values; any other enumeration is published as a bare
/// ordinal.
template <class E>
struct TEnumTraits {};

/// Names the values of the enumeration `Type` (in ordinal order) for the run
/// time, as the framework's type `TypeName`. Used at namespace `ovr` scope in
/// the enumeration's header.
#define OVR_ENUM_NAMES(Type, TypeNameText, ...)                 \
  template <>                                                   \
  struct TEnumTraits<Type> {                                    \
    static constexpr const char* TypeName = TypeNameText;       \
    static constexpr const char* const Names[] = {__VA_ARGS__}; \
  }

/// The information of an enumeration named with `OVR_ENUM_NAMES`.
template <class E>
inline constexpr TEnumInfo kEnumInfoOf{TEnumTraits<E>::TypeName, TEnumTraits<E>::Names};

/// No default: an ordinal property without one is always written out.
inline constexpr int32_t kNoDefault = INT32_MIN;

/// One published property. Accessors take the object as its class's base; the
/// table belongs to a class, so each accessor knows the object's real class.
struct TPropInfo {
  const char* Name;
  TPropertyKind Kind;
  TPropertyValue (*Get)(const TPersistent& instance);
  /// Null for a read-only property.
  void (*Set)(TPersistent& instance, const TPropertyValue& value);
  /// Null when the property is always stored.
  bool (*Stored)(const TPersistent& instance);
  /// The default of an ordinal property, or `kNoDefault`.
  int32_t Default;
  /// For `Object` properties of a published class: that class.
  const TClassInfo* PropertyClass;
  /// For `Enumeration` properties their type, for `Set` properties the type of
  /// their members; null otherwise.
  const TEnumInfo* EnumInfo;
};

/// One published event: a delegate property that streams write as the name
/// of a published method of the root they are read into.
struct TEventInfo {
  const char* Name;
  /// The event's `TDelegate` type; only methods of that type are assigned.
  const std::type_info* Signature;
  TMethod (*Get)(const TPersistent& instance);
  /// Assigns `method`, or clears the event for an empty one.
  void (*Set)(TPersistent& instance, const TMethod& method);
};

/// One published method: what a stream names as an event handler.
struct TMethodInfo {
  const char* Name;
  /// The `TDelegate` type the method binds to.
  const std::type_info* Signature;
  /// The method bound to `instance`, which must be of the method's class.
  TMethod (*Bind)(TPersistent& instance);
};

/// A class as the framework knows it at run time.
struct TClassInfo {
  /// The dotted unit name, as in the qualified name.
  const char* UnitName;
  const char* Name;
  /// Null for the root of the published classes.
  const TClassInfo* Parent;
  /// Makes an object of the class with its owner (a collection for items, a
  /// component for components); null for a class made otherwise. An owner of
  /// the wrong class raises EInvalidCast.
  Owned<TPersistent> (*Create)(TPersistent* owner);
  /// The properties this class adds; its ancestors' are in theirs.
  std::span<const TPropInfo> Properties;
  /// The events this class adds.
  std::span<const TEventInfo> Events = {};
  /// The methods this class publishes as event handlers.
  std::span<const TMethodInfo> Methods = {};

  /// "Unit.Name".
  std::string QualifiedName() const;
  /// This class is `ancestor` or derives from it.
  bool InheritsFrom(const TClassInfo& ancestor) const noexcept;
};

namespace class_info_detail {

template <class Member>
struct TMember;
template <class C, class R>
struct TMember<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct TMember<R (C::*)() const noexcept> : TMember<R (C::*)() const> {};
template <class C, class A>
struct TMember<void (C::*)(A)> {
  using Class = C;
  using Value = std::remove_cvref_t<A>;
};
template <class C, class A>
struct TMember<void (C::*)(A) noexcept> : TMember<void (C::*)(A)> {};

template <class V>
inline constexpr bool kIsNamedEnum = requires {
  TEnumTraits<V>::Names;
};

template <class V>
struct TSetOf {
  static constexpr bool Value = false;
};
template <class E>
struct TSetOf<TSet<E>> {
  static constexpr bool Value = true;
  using Element = E;
};

/// Enumerations without names and colours (32-bit unsigned) are published as
/// integers: the enumeration's ordinal, the colour's bits.
template <class V>
inline constexpr bool kIsOrdinal =
    (std::is_enum_v<V> && !kIsNamedEnum<V>) || std::is_same_v<V, uint32_t>;

template <class V>
constexpr TPropertyKind KindOf() {
  if constexpr (kIsNamedEnum<V>)
    return TPropertyKind::Enumeration;
  else if constexpr (TSetOf<V>::Value) {
    static_assert(kIsNamedEnum<typename TSetOf<V>::Element>,
                  "a published set's members are a named enumeration");
    static_assert(std::size(TEnumTraits<typename TSetOf<V>::Element>::Names) <= 31,
                  "a published set fits the integer value");
    return TPropertyKind::Set;
  } else if constexpr (std::is_same_v<V, int32_t> || kIsOrdinal<V>)
    return TPropertyKind::Integer;
  else if constexpr (std::is_same_v<V, float>)
    return TPropertyKind::Single;
  else if constexpr (std::is_same_v<V, bool>)
    return TPropertyKind::Boolean;
  else if constexpr (std::is_same_v<V, std::string>)
    return TPropertyKind::String;
  else if constexpr (std::is_same_v<V, TPointF>)
    return TPropertyKind::PointF;
  else {
    static_assert(std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>,
                  "a published property holds an integer, a single, a boolean, a text, a point "
                  "or an object");
    return TPropertyKind::Object;
  }
}

/// The type name that a conversion error quotes.
template <class V>
const char* TypeName() {
  if constexpr (std::is_pointer_v<V>)
    return std::remove_pointer_t<V>::StaticClassName;
  else if constexpr (kIsNamedEnum<V>)
    return TEnumTraits<V>::TypeName;
  else if constexpr (TSetOf<V>::Value)
    return "set";
  else {
    constexpr const char* names[] = {"Integer", "Single", "Boolean", "string", "TPointF"};
    return names[static_cast<int>(KindOf<V>())];
  }
}

template <class V>
TPropertyValue ToValue(V value) {
  if constexpr (std::is_pointer_v<V>)
    return static_cast<TObject*>(value);
  else if constexpr (TSetOf<V>::Value)
    return static_cast<int32_t>(value.Bits());
  else if constexpr (kIsOrdinal<V> || kIsNamedEnum<V>)
    return static_cast<int32_t>(value);
  else
    return value;
}

template <class V>
V FromValue(const TPropertyValue& value) {
  if constexpr (kIsNamedEnum<V>) {
    // Only the values the enumeration names: no invalid value is ever stored.
    if (const auto* ordinal = std::get_if<int32_t>(&value))
      if (*ordinal >= 0 && *ordinal < kEnumInfoOf<V>.Count()) return static_cast<V>(*ordinal);
  } else if constexpr (TSetOf<V>::Value) {
    if (const auto* bits = std::get_if<int32_t>(&value)) {
      const int32_t count = kEnumInfoOf<typename TSetOf<V>::Element>.Count();
      if (*bits >= 0 && (static_cast<uint32_t>(*bits) >> count) == 0)
        return V::FromBits(static_cast<uint32_t>(*bits));
    }
  } else if constexpr (kIsOrdinal<V>) {
    if (const auto* ordinal = std::get_if<int32_t>(&value)) {
      if constexpr (std::is_enum_v<V>) {
        // An ordinal the enumeration's storage cannot hold is no value of it.
        using U = std::underlying_type_t<V>;
        const auto low = static_cast<int64_t>(std::numeric_limits<U>::min());
        const auto high = static_cast<int64_t>(std::numeric_limits<U>::max());
        if (*ordinal >= low && *ordinal <= high) return static_cast<V>(*ordinal);
      } else {
        return static_cast<V>(*ordinal);
      }
    }
  } else if constexpr (std::is_pointer_v<V>) {
    if (const auto* object = std::get_if<TObject*>(&value)) {
      if (!*object) return nullptr;
      if (auto* typed = dynamic_cast<V>(*object)) return typed;
    }
  } else if (const auto* typed = std::get_if<V>(&value)) {
    return *typed;
  }
  rtl::RaiseInvalidPropertyType(TypeName<V>());
}

template <class V>
constexpr const TClassInfo* PropertyClassOf() {
  if constexpr (std::is_pointer_v<V>) {
    if constexpr (requires { std::remove_pointer_t<V>::StaticClassInfo; })
      return &std::remove_pointer_t<V>::StaticClassInfo;
  }
  return nullptr;
}

template <class V>
constexpr const TEnumInfo* EnumInfoOf() {
  if constexpr (kIsNamedEnum<V>)
    return &kEnumInfoOf<V>;
  else if constexpr (TSetOf<V>::Value)
    return &kEnumInfoOf<typename TSetOf<V>::Element>;
  else
    return nullptr;
}

}  // namespace class_info_detail

/// A published property read by `Getter` (a const member returning the value),
/// written by `Setter` (a member taking it; nullptr: read-only) and stored when
/// `Stored` (a const member returning bool; nullptr: always).
template <auto Getter, auto Setter = nullptr, auto Stored = nullptr>
constexpr TPropInfo Published(const char* name, int32_t defaultValue = kNoDefault) {
  using namespace class_info_detail;
  using TGet = TMember<decltype(Getter)>;
  using V = typename TGet::Value;
  TPropInfo info{name,         KindOf<V>(),          nullptr,        nullptr, nullptr,
                 defaultValue, PropertyClassOf<V>(), EnumInfoOf<V>()};
  info.Get = [](const TPersistent& instance) -> TPropertyValue {
    return ToValue<V>((static_cast<const typename TGet::Class&>(instance).*Getter)());
  };
  if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
    using TSet = TMember<decltype(Setter)>;
    static_assert(std::is_same_v<typename TSet::Value, V>, "getter and setter disagree");
    info.Set = [](TPersistent& instance, const TPropertyValue& value) {
      (static_cast<typename TSet::Class&>(instance).*Setter)(FromValue<V>(value));
    };
  }
  if constexpr (!std::is_null_pointer_v<decltype(Stored)>) {
    using TStored = TMember<decltype(Stored)>;
    info.Stored = [](const TPersistent& instance) {
      return (static_cast<const typename TStored::Class&>(instance).*Stored)();
    };
  }
  return info;
}

namespace class_info_detail {

template <class Method>
struct TMethodTraits;
template <class C, class R, class... A>
struct TMethodTraits<R (C::*)(A...)> {
  using Class = C;
  using Delegate = TDelegate<R(A...)>;
};
template <class C, class R, class... A>
struct TMethodTraits<R (C::*)(A...) noexcept> : TMethodTraits<R (C::*)(A...)> {};

}  // namespace class_info_detail

/// A published event read by `Getter` (a const member returning the
/// delegate) and written by `Setter` (a member taking it).
template <auto Getter, auto Setter>
constexpr TEventInfo PublishedEvent(const char* name) {
  using namespace class_info_detail;
  using TGet = TMember<decltype(Getter)>;
  using TSet = TMember<decltype(Setter)>;
  using V = typename TGet::Value;
  static_assert(std::is_same_v<typename TSet::Value, V>, "getter and setter disagree");
  return {name, &typeid(V),
          [](const TPersistent& instance) {
            return (static_cast<const typename TGet::Class&>(instance).*Getter)().ToMethod();
          },
          [](TPersistent& instance, const TMethod& method) {
            (static_cast<typename TSet::Class&>(instance).*Setter)(V::FromMethod(method));
          }};
}

/// `Method` published under `name` as a handler that streams may name.
template <auto Method>
constexpr TMethodInfo PublishedMethod(const char* name) {
  using TTraits = class_info_detail::TMethodTraits<decltype(Method)>;
  using TClass = typename TTraits::Class;
  using TDelegateType = typename TTraits::Delegate;
  return {name, &typeid(TDelegateType), [](TPersistent& instance) {
            return TDelegateType::template Bind<Method>(static_cast<TClass*>(&instance)).ToMethod();
          }};
}

namespace class_info_detail {

template <class T>
Owned<TPersistent> CreateInstance(TPersistent* owner) {
  using TOwner = typename T::TOwnerClass;
  TOwner* typed = nullptr;
  if (owner) {
    typed = dynamic_cast<TOwner*>(owner);
    if (!typed) rtl::RaiseInvalidCast();
  }
  return Make<T>(typed);
}

}  // namespace class_info_detail

/// The information of class `T` (declared with `OVR_PERSISTENT`), child of
/// `Parent`, in the unit `unitName`. `T` gets a factory when it can be made
/// from an owner of its `TOwnerClass`.
template <class T, class Parent>
constexpr TClassInfo DescribeClass(const char* unitName, std::span<const TPropInfo> properties = {},
                                   std::span<const TEventInfo> events = {},
                                   std::span<const TMethodInfo> methods = {}) {
  Owned<TPersistent> (*create)(TPersistent*) = nullptr;
  if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, typename T::TOwnerClass*>)
    create = &class_info_detail::CreateInstance<T>;
  return {unitName, T::StaticClassName, &Parent::StaticClassInfo, create, properties, events,
          methods};
}

/// Declares a published class: its name, `StaticClassInfo` (defined with
/// `DescribeClass` in the class's source) and the virtual `ClassInfo`.
#define OVR_PERSISTENT(Name)                                     \
  OVR_CLASS(Name)                                                \
 public:                                                         \
  static const ::ovr::TClassInfo StaticClassInfo;                \
  const ::ovr::TClassInfo* ClassInfo() const noexcept override { \
    return &StaticClassInfo;                                     \
  }

/// The property `name` of the class or its ancestors, nearest first; ASCII
/// letters compare in either case, as the run time compares them. Null when
/// there is none.
const TPropInfo* FindProperty(const TClassInfo& info, std::string_view name) noexcept;
/// Every published property of the class, its ancestors' first.
std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& info);

/// The value of `property` of `instance`, whose class must own the property.
TPropertyValue GetPropertyValue(const TPersistent& instance, const TPropInfo& property);
/// Writes through the property's setter: EPropertyError "Property %s is
/// read-only" without one, EPropertyConvertError for a value of another kind.
void SetPropertyValue(TPersistent& instance, const TPropInfo& property,
                      const TPropertyValue& value);
/// The property of the instance's class by name; EPropertyError "Property %s
/// does not exist" when it has none.
const TPropInfo& GetPropInfo(const TPersistent& instance, std::string_view name);
/// Whether the property's value is to be written out (its stored test).
bool IsStoredProperty(const TPersistent& instance, const TPropInfo& property);

/// The event `name` of the class or its ancestors, nearest first, compared as
/// property names are; null when there is none.
const TEventInfo* FindEvent(const TClassInfo& info, std::string_view name) noexcept;
/// Every published event of the class, its ancestors' first.
std::vector<const TEventInfo*> PublishedEvents(const TClassInfo& info);
/// The published method `name` of the class or its ancestors with the
/// delegate type `signature`, nearest first; null when there is none.
const TMethodInfo* FindMethod(const TClassInfo& info, std::string_view name,
                              const std::type_info& signature) noexcept;
/// The name under which `instance` publishes `method` (the method bound to
/// `instance` itself), or null when it publishes no such method.
const char* MethodName(TPersistent& instance, const TMethod& method);

/// Makes the class findable by its qualified name; registering it again does
/// nothing. Another class under the same name raises EFilerError "A class
/// named %s already exists". Main thread only.
void RegisterClass(const TClassInfo& info);
/// Forgets the class; an unregistered class is ignored.
void UnregisterClass(const TClassInfo& info) noexcept;
/// The class registered under `qualifiedName` (compared exactly), or null.
const TClassInfo* GetClass(std::string_view qualifiedName) noexcept;
/// As `GetClass`, but raises EClassNotFound "Class %s not found" for none.
const TClassInfo& FindClass(std::string_view qualifiedName);

}  // namespace ovr
