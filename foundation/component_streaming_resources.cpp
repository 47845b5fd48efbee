#include <map>
#include <string>
#include <vector>

#include "foundation/component_streaming.h"

namespace ovr {
namespace {

// Made on first use and kept for the process, as the class registry is.
std::map<std::string, std::string, std::less<>>& Resources() {
  static std::map<std::string, std::string, std::less<>> resources;
  return resources;
}

}  // namespace

void TResourceStore::Register(std::string_view className, std::string text) {
  Resources().insert_or_assign(std::string(className), std::move(text));
}

void TResourceStore::Unregister(std::string_view className) noexcept {
  auto& resources = Resources();
  if (const auto found = resources.find(className); found != resources.end())
    resources.erase(found);
}

const std::string* TResourceStore::Find(std::string_view className) noexcept {
  const auto& resources = Resources();
  const auto found = resources.find(className);
  return found == resources.end() ? nullptr : &found->second;
}

bool InitInheritedComponent(TComponent& instance, const TClassInfo& rootAncestor) {
  // The classes below the ancestor, the instance's own last.
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = instance.ClassInfo();
       c && c != &rootAncestor && c != &TComponent::StaticClassInfo; c = c->Parent)
    chain.push_back(c);
  bool found = false;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    // The reader keeps a copy: reading may run code that replaces the resource.
    const std::string* resource = TResourceStore::Find((*c)->Name);
    if (!resource) continue;
    TReader reader(*resource);
    reader.ReadRootComponent(instance);
    found = true;
  }
  return found;
}

}  // namespace ovr
