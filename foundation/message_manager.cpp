#include "foundation/message_manager.h"

#include <iterator>
#include <list>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ovr {
namespace messaging_detail {

struct TEntry {
  uint64_t Id;
  TErasedListener Listener;
  bool Active = true;  ///< false once unsubscribed, for deliveries that hold a snapshot
};

using TList = std::list<std::shared_ptr<TEntry>>;

struct TState {
  std::unordered_map<std::type_index, TList> Lists;
  /// Where each subscription stands in its list, so that it leaves in
  /// constant time: thousands of controls each hold one.
  std::unordered_map<uint64_t, TList::iterator> Positions;
  uint64_t NextId = 1;
};

}  // namespace messaging_detail

using messaging_detail::TEntry;
using messaging_detail::TList;
using messaging_detail::TState;

TMessageSubscription::TMessageSubscription(TMessageSubscription&& other) noexcept
    : FState(std::move(other.FState)), FType(other.FType), FId(other.FId) {
  other.FState.reset();
}

TMessageSubscription& TMessageSubscription::operator=(TMessageSubscription&& other) noexcept {
  if (this != &other) {
    Unsubscribe();
    FState = std::move(other.FState);
    FType = other.FType;
    FId = other.FId;
    other.FState.reset();
  }
  return *this;
}

TMessageSubscription::~TMessageSubscription() {
  Unsubscribe();
}

void TMessageSubscription::Unsubscribe() noexcept {
  const std::shared_ptr<TState> state = FState.lock();
  FState.reset();
  if (!state) return;
  const auto position = state->Positions.find(FId);
  if (position == state->Positions.end()) return;
  const TList::iterator entry = position->second;
  state->Positions.erase(position);
  (*entry)->Active = false;
  // A delivery in progress may hold the entry; it is freed with its snapshot.
  std::shared_ptr<TEntry> removed = std::move(*entry);
  state->Lists.find(*FType)->second.erase(entry);
}

bool TMessageSubscription::IsSubscribed() const noexcept {
  const std::shared_ptr<TState> state = FState.lock();
  if (!state) return false;
  return state->Positions.contains(FId);
}

TMessageManager::TMessageManager() : FState(std::make_shared<TState>()) {}

TMessageManager::~TMessageManager() = default;

TMessageSubscription TMessageManager::SubscribeErased(const std::type_info& type,
                                                      messaging_detail::TErasedListener listener) {
  const uint64_t id = FState->NextId++;
  TList& list = FState->Lists[type];
  list.push_back(std::make_shared<TEntry>(TEntry{id, std::move(listener)}));
  try {
    FState->Positions.emplace(id, std::prev(list.end()));
  } catch (...) {
    list.pop_back();
    throw;
  }
  return TMessageSubscription(FState, &type, id);
}

void TMessageManager::SendErased(const std::type_info& type, TObject* sender, const void* message,
                                 const TLivenessGuard* about,
                                 const std::function<bool()>* current) {
  // Both copies keep what a listener might end alive until the delivery is over.
  const std::shared_ptr<TState> state = FState;
  const auto list = state->Lists.find(type);
  if (list == state->Lists.end()) return;
  const std::vector<std::shared_ptr<TEntry>> snapshot(list->second.begin(), list->second.end());
  for (const auto& entry : snapshot) {
    if (about && !about->Alive()) return;
    // Asked only of a live object: the question may read it.
    if (current && !(*current)()) return;
    if (entry->Active) entry->Listener(sender, message);
  }
}

size_t TMessageManager::SubscriberCountErased(const std::type_info& type) const {
  const auto list = FState->Lists.find(type);
  return list == FState->Lists.end() ? 0 : list->second.size();
}

namespace {

constinit std::unique_ptr<TMessageManager> gDefaultManager;

void FreeDefaultManager() {
  // Moved out first: a listener's destruction may still reach for the manager.
  std::unique_ptr<TMessageManager> manager = std::move(gDefaultManager);
}

}  // namespace

TMessageManager& TMessageManager::DefaultManager() {
  if (!gDefaultManager) gDefaultManager = std::make_unique<TMessageManager>();
  return *gDefaultManager;
}

const TUnitEntry MessageManagerUnit = {"OVR.MessageManager", nullptr, FreeDefaultManager};

}  // namespace ovr
