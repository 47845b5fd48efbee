#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"

namespace ovr {
namespace {

// Made on first use and kept for the process, as the class registry is.
std::map<std::string, std::string, std::less<>>& Resources() {
  static std::map<std::string, std::string, std::less<>> resources;
  return resources;
}

// The resources being read on this thread, outermost first. Every form in a
// resource starts a reader of its own, so the stream's depth bound never
// sees a resource that holds its own class (directly or through others).
std::vector<std::string_view>& ResourcesBeingRead() {
  thread_local std::vector<std::string_view> reading;
  return reading;
}

/// Marks the resource of `className` as being read for the life of the scope;
/// the invalid-stream error when an outer read has it already.
class TResourceRead {
 public:
  explicit TResourceRead(std::string_view className) {
    auto& reading = ResourcesBeingRead();
    for (const std::string_view outer : reading)
      if (outer == className) rtl::RaiseInvalidStream();
    reading.push_back(className);
  }
  ~TResourceRead() { ResourcesBeingRead().pop_back(); }
  TResourceRead(const TResourceRead&) = delete;
  TResourceRead& operator=(const TResourceRead&) = delete;
};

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
  // One loading for the whole chain: each component read gets one `Loaded`,
  // after the last resource, so that it sees the values of every class.
  const TGlobalLoading loading;
  bool found = false;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    // The reader keeps a copy: reading may run code that replaces the resource.
    const std::string* resource = TResourceStore::Find((*c)->Name);
    if (!resource) continue;
    const TResourceRead reading((*c)->Name);
    TReader reader(*resource);
    reader.FClassResource = true;
    reader.ReadRootComponent(instance);
    found = true;
  }
  NotifyGlobalLoading();
  return found;
}

}  // namespace ovr
