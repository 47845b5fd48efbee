/*
 * Runs lookups over constant class information. Properties, events and methods are searched up the
 * Parent chain, nearest class first, with names compared regardless of ASCII case, and the full
 * lists are gathered from the root down. One process-wide map keyed by "Unit.Name" holds the
 * registered classes, and registering, finding and forgetting a class all go through it. Property
 * values are read and written only through each table's function pointers.
 */
#include "foundation/class_info.h"

#include <map>

#include "foundation/classes.h"

namespace ovr {
namespace {

// Only 'a' to 'z' are folded to upper case; every other byte, including UTF-8 sequences, must
// match exactly. So "Width" equals "WIDTH", but accented letters in different cases do not.
bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Made on first use and kept for the process: it holds only pointers to
// constant class information.
std::map<std::string, const TClassInfo*, std::less<>>& Registry() {
  // std::less<> lets find take a string_view directly, without building a std::string.
  static std::map<std::string, const TClassInfo*, std::less<>> registry;
  return registry;
}

}  // namespace

int32_t TEnumInfo::OrdinalOf(std::string_view name) const noexcept {
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameTextAscii(Names[i], name)) return static_cast<int32_t>(i);
  return -1;
}

const char* TEnumInfo::NameOf(int32_t ordinal) const noexcept {
  // With three names, ordinals 0 to 2 give names, while 3 or -1 give null.
  if (ordinal < 0 || ordinal >= Count()) return nullptr;
  return Names[static_cast<size_t>(ordinal)];
}

std::string TClassInfo::QualifiedName() const {
  std::string name = UnitName;
  name += '.';
  name += Name;
  return name;
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const noexcept {
  // The walk starts at this class itself, so every class counts as inheriting from itself.
  for (const TClassInfo* info = this; info; info = info->Parent)
    if (info == &ancestor) return true;
  return false;
}

const TPropInfo* FindProperty(const TClassInfo& info, std::string_view name) noexcept {
  // The first match wins, so a descendant's property hides an ancestor's property of the same name
  // in any case.
  for (const TClassInfo* c = &info; c; c = c->Parent)
    for (const TPropInfo& property : c->Properties)
      if (SameTextAscii(property.Name, name)) return &property;
  return nullptr;
}

std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& info) {
  std::vector<const TClassInfo*> chain;
  // The chain is collected leaf first and then walked in reverse. For A <- B <- C the result lists
  // A's properties, then B's, then C's, each in table order.
  for (const TClassInfo* c = &info; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropInfo*> properties;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    for (const TPropInfo& property : (*c)->Properties) properties.push_back(&property);
  return properties;
}

TPropertyValue GetPropertyValue(const TPersistent& instance, const TPropInfo& property) {
  return property.Get(instance);
}

void SetPropertyValue(TPersistent& instance, const TPropInfo& property,
                      const TPropertyValue& value) {
  // A null setter marks a read-only property, and the raise comes first so the null pointer is
  // never called.
  if (!property.Set) rtl::RaiseReadOnlyProperty(property.Name);
  property.Set(instance, value);
}

const TPropInfo& GetPropInfo(const TPersistent& instance, std::string_view name) {
  const TPropInfo* property = FindProperty(*instance.ClassInfo(), name);
  if (!property) rtl::RaiseUnknownProperty(name);
  return *property;
}

const TEventInfo* FindEvent(const TClassInfo& info, std::string_view name) noexcept {
  for (const TClassInfo* c = &info; c; c = c->Parent)
    for (const TEventInfo& event : c->Events)
      if (SameTextAscii(event.Name, name)) return &event;
  return nullptr;
}

std::vector<const TEventInfo*> PublishedEvents(const TClassInfo& info) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = &info; c; c = c->Parent) chain.push_back(c);
  std::vector<const TEventInfo*> events;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    for (const TEventInfo& event : (*c)->Events) events.push_back(&event);
  return events;
}

const TMethodInfo* FindMethod(const TClassInfo& info, std::string_view name,
                              const std::type_info& signature) noexcept {
  for (const TClassInfo* c = &info; c; c = c->Parent)
    for (const TMethodInfo& method : c->Methods)
      if (SameTextAscii(method.Name, name) && *method.Signature == signature) return &method;
  return nullptr;
}

const char* MethodName(TPersistent& instance, const TMethod& method) {
  // An empty or unsigned method has no name. Otherwise each published method of the same signature
  // is bound to instance and compared, so a handler bound to another object finds none.
  if (!method.IsAssigned() || !method.Signature) return nullptr;
  for (const TClassInfo* c = instance.ClassInfo(); c; c = c->Parent)
    for (const TMethodInfo& published : c->Methods)
      if (*published.Signature == *method.Signature && published.Bind(instance) == method)
        return published.Name;
  return nullptr;
}

bool IsStoredProperty(const TPersistent& instance, const TPropInfo& property) {
  // A property without a stored test is always written out.
  return !property.Stored || property.Stored(instance);
}

void RegisterClass(const TClassInfo& info) {
  std::string name = info.QualifiedName();
  auto& registry = Registry();
  const auto found = registry.find(name);
  // Registering the same information again changes nothing; only a different TClassInfo under the
  // same qualified name raises.
  if (found != registry.end()) {
    if (found->second != &info) rtl::RaiseDuplicateClass(name);
    return;
  }
  registry.emplace(std::move(name), &info);
}

void UnregisterClass(const TClassInfo& info) noexcept {
  auto& registry = Registry();
  // Entries are matched by pointer, not by name, so another class's entry is never removed.
  for (auto it = registry.begin(); it != registry.end(); ++it)
    if (it->second == &info) {
      registry.erase(it);
      return;
    }
}

const TClassInfo* GetClass(std::string_view qualifiedName) noexcept {
  const auto& registry = Registry();
  // The comparison here is exact and case-sensitive, unlike the property, event and method
  // lookups.
  const auto found = registry.find(qualifiedName);
  return found == registry.end() ? nullptr : found->second;
}

const TClassInfo& FindClass(std::string_view qualifiedName) {
  const TClassInfo* info = GetClass(qualifiedName);
  if (!info) rtl::RaiseClassNotFound(qualifiedName);
  return *info;
}

}  // namespace ovr
