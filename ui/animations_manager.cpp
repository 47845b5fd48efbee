// The animation manager: one control's animations filed by name.
//
// Stopping or removing an animation runs its finish callback, which may
// remove, rename or free other animations, or free the manager: walks take a
// snapshot, which the manager keeps told of every animation that leaves it.
//
// Every filing, lookup and departure goes through an index (by name, under a
// seeded hash, since names may come from a stream; and by animation), so that
// none of them grows with the number of animations: a control may hold very
// many. Walks keep filing order.

#include <algorithm>
#include <functional>
#include <list>
#include <unordered_map>

#include "foundation/platform.h"
#include "foundation/seeded_hash.h"
#include "foundation/types_autorelease_pool.h"
#include "ui/animations.h"

namespace ovr {

struct TovAnimationManager::TAnimations {
  /// An animation under the name it had when filed.
  struct TFiled {
    std::string Name;
    TovAnimation* Animation;
    /// The next one filed under the same name, or null. A name holds more
    /// than one only while the stops of a newcomer's predecessors run, or
    /// while one in its destruction waits to leave: a handful at most.
    TFiled* NextSameName = nullptr;
  };
  using TOrder = std::list<TFiled>;

  TOrder Order;  ///< filing order
  /// The first animation filed under each name.
  std::unordered_map<std::string, TFiled*, TSeededHash, std::equal_to<>> ByName;
  std::unordered_map<const TovAnimation*, TOrder::iterator> ByAnimation;

  bool Holds(const TovAnimation* animation) const { return ByAnimation.contains(animation); }

  void File(TovAnimation* animation) {
    Order.push_back({animation->Name(), animation});
    const TOrder::iterator filed = std::prev(Order.end());
    try {
      const auto [first, isFirst] = ByName.try_emplace(filed->Name, &*filed);
      if (!isFirst) {
        TFiled* last = first->second;
        while (last->NextSameName) last = last->NextSameName;
        last->NextSameName = &*filed;
      }
      ByAnimation.emplace(animation, filed);
    } catch (...) {
      Unfile(filed);
      throw;
    }
  }

  /// Takes the animation's entry out; nothing when it is not filed.
  void Unfile(const TovAnimation* animation) noexcept {
    const auto found = ByAnimation.find(animation);
    if (found != ByAnimation.end()) Unfile(found->second);
  }

  /// The first animation under `name` that `accept` takes, in filing order.
  template <typename TAccept>
  TovAnimation* First(const std::string& name, TAccept accept) const {
    const auto first = ByName.find(name);
    if (first == ByName.end()) return nullptr;
    for (const TFiled* filed = first->second; filed; filed = filed->NextSameName)
      if (accept(filed->Animation)) return filed->Animation;
    return nullptr;
  }

 private:
  void Unfile(TOrder::iterator filed) noexcept {
    const auto first = ByName.find(filed->Name);
    if (first != ByName.end()) {
      if (first->second == &*filed) {
        if (filed->NextSameName)
          first->second = filed->NextSameName;
        else
          ByName.erase(first);
      } else {
        TFiled* before = first->second;
        while (before->NextSameName && before->NextSameName != &*filed)
          before = before->NextSameName;
        if (before->NextSameName) before->NextSameName = filed->NextSameName;
      }
    }
    const auto indexed = ByAnimation.find(filed->Animation);
    if (indexed != ByAnimation.end() && indexed->second == filed) ByAnimation.erase(indexed);
    Order.erase(filed);
  }
};

TovAnimationManager::TovAnimationManager(TComponent* control)
    : FControl(control), FAnimations(std::make_unique<TAnimations>()) {}

TovAnimationManager::~TovAnimationManager() = default;

// --- Animations from the service -----------------------------------------------

Owned<TovAnimation> TovAnimationManager::WithDuration(IOVRAnimationService& service,
                                                      Owned<TovAnimation> animation,
                                                      int32_t duration) {
  if (animation) animation->SetDuration(duration != 0 ? duration : service.GetDefaultDuration());
  return animation;
}

Owned<TovAnimation> TovAnimationManager::CreateOpacityAnimation(float startOpacity,
                                                                float finishOpacity,
                                                                int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovOpacityAnimationParams params{startOpacity, finishOpacity};
  return WithDuration(*service, service->CreateOpacityAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateBoundsAnimation(const TRectF& startBounds,
                                                               const TRectF& finishBounds,
                                                               int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovBoundsAnimationParams params{startBounds, finishBounds};
  return WithDuration(*service, service->CreateBoundsAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateScaleAnimation(float startScaleX, float finishScaleX,
                                                              float startScaleY, float finishScaleY,
                                                              int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{{startScaleX, startScaleY}, {finishScaleX, finishScaleY}};
  return WithDuration(*service, service->CreateScaleAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateRotationAnimation(float startAngle, float sweepAngle,
                                                                 int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovRotationAnimationParams params = RotationAnimationParams(startAngle, sweepAngle);
  return WithDuration(*service, service->CreateRotationAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateTranslationAnimation(TPointF startOffset,
                                                                    TPointF finishOffset,
                                                                    int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{startOffset, finishOffset};
  return WithDuration(*service, service->CreateTranslationAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreatePositionAnimation(TPointF startPoint,
                                                                 TPointF finishPoint,
                                                                 int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{startPoint, finishPoint};
  return WithDuration(*service, service->CreatePositionAnimation(FControl, params), duration);
}

Owned<TovAnimationGroup> TovAnimationManager::CreateGroupAnimation() {
  return Make<TovAnimationGroup>(FControl);
}

TovAnimation* TovAnimationManager::Adopt(Owned<TovAnimation> animation) {
  return Add(animation.release());
}

TovAnimation* TovAnimationManager::AddOpacityAnimation(float startOpacity, float finishOpacity,
                                                       int32_t duration) {
  return Adopt(CreateOpacityAnimation(startOpacity, finishOpacity, duration));
}

TovAnimation* TovAnimationManager::AddBoundsAnimation(const TRectF& startBounds,
                                                      const TRectF& finishBounds,
                                                      int32_t duration) {
  return Adopt(CreateBoundsAnimation(startBounds, finishBounds, duration));
}

TovAnimation* TovAnimationManager::AddScaleAnimation(float startScaleX, float finishScaleX,
                                                     float startScaleY, float finishScaleY,
                                                     int32_t duration) {
  return Adopt(
      CreateScaleAnimation(startScaleX, finishScaleX, startScaleY, finishScaleY, duration));
}

TovAnimation* TovAnimationManager::AddRotationAnimation(float startAngle, float sweepAngle,
                                                        int32_t duration) {
  return Adopt(CreateRotationAnimation(startAngle, sweepAngle, duration));
}

TovAnimation* TovAnimationManager::AddTranslationAnimation(TPointF startOffset,
                                                           TPointF finishOffset, int32_t duration) {
  return Adopt(CreateTranslationAnimation(startOffset, finishOffset, duration));
}

TovAnimation* TovAnimationManager::AddPositionAnimation(TPointF startPoint, TPointF finishPoint,
                                                        int32_t duration) {
  return Adopt(CreatePositionAnimation(startPoint, finishPoint, duration));
}

TovAnimationGroup* TovAnimationManager::AddGroupAnimation() {
  Owned<TovAnimationGroup> group = CreateGroupAnimation();
  TovAnimationGroup* const raw = group.release();
  return Add(raw) ? raw : nullptr;
}

// --- Filing --------------------------------------------------------------------

TovAnimation* TovAnimationManager::Add(TovAnimation* animation) {
  if (!animation) return nullptr;
  const TLivenessGuard alive(animation->FLiveness);
  animation->SetOwner(this);
  return alive.Alive() ? animation : nullptr;
}

void TovAnimationManager::Remove(TovAnimation* animation) {
  // One in its own destruction is being freed already.
  if (!animation || animation->IsDestroying()) return;
  const TLivenessGuard alive(animation->FLiveness);
  animation->SetOwner(nullptr);
  if (!alive.Alive()) return;
  const uint32_t run = animation->FStarts;
  const auto release = [&] {
    // The finish callback may have filed the animation anew, here or with
    // another owner: that newer request keeps it, and the pool must not free
    // what an owner holds.
    if (!alive.Alive() || animation->Owner()) return;
    // Freed now, a run the callback began anew would end before it started.
    if (animation->FStarts != run && animation->IsRunning()) {
      animation->FReleaseWhenRunEnds = true;
      return;
    }
    TovAutoreleasePool::Release(animation);
  };
  try {
    animation->Stop();
  } catch (...) {
    // Out of the manager, a raising callback must not leave it to no one.
    release();
    throw;
  }
  release();
}

void TovAnimationManager::Remove(const std::string& animationName) {
  if (TovAnimation* const animation = Filed(animationName)) Remove(animation);
}

void TovAnimationManager::Clear() {
  const TLivenessGuard alive(FLiveness);
  // Walked by animation, not by name: one that a stop's callback files under
  // a name the walk has yet to reach is newer than the clear and stays.
  for (TovAnimation* animation : *this) {
    Remove(animation);
    if (!alive.Alive()) return;
  }
}

void TovAnimationManager::CancelAll() {
  const TLivenessGuard alive(FLiveness);
  TEnumerator walk = GetEnumerator();
  // A stop's callback may start an animation the walk has yet to reach: that
  // start is newer than the cancel and stands.
  std::vector<uint32_t> starts;
  starts.reserve(walk.FWalk->Animations.size());
  for (const TovAnimation* animation : walk.FWalk->Animations) starts.push_back(animation->FStarts);
  for (; !(walk == std::default_sentinel); ++walk) {
    TovAnimation* const animation = *walk;
    if (animation->FStarts != starts[walk.FIndex]) continue;
    animation->Stop();
    if (!alive.Alive()) return;
  }
}

// --- Queries -------------------------------------------------------------------

TovAnimation* TovAnimationManager::Filed(const std::string& name) const {
  return FAnimations ? FAnimations->First(name, [](const TovAnimation*) { return true; }) : nullptr;
}

bool TovAnimationManager::Holds(const TovAnimation* animation) const {
  return FAnimations && FAnimations->Holds(animation);
}

bool TovAnimationManager::Find(const std::string& name, TovAnimation*& animation) const {
  animation = Filed(name);
  return animation != nullptr;
}

TovAnimation* TovAnimationManager::GetAnimation(const std::string& name) const {
  TovAnimation* const animation = Filed(name);
  if (!animation) rtl::RaiseItemNotFound();
  return animation;
}

std::vector<std::string> TovAnimationManager::GetAnimationsNames() const {
  std::vector<std::string> names;
  if (FAnimations) {
    names.reserve(FAnimations->ByAnimation.size());
    for (const TAnimations::TFiled& filed : FAnimations->Order) names.push_back(filed.Name);
  }
  return names;
}

std::vector<TovAnimation*> TovAnimationManager::GetAllAnimations() const {
  std::vector<TovAnimation*> animations;
  if (FAnimations) {
    animations.reserve(FAnimations->ByAnimation.size());
    for (const TAnimations::TFiled& filed : FAnimations->Order)
      animations.push_back(filed.Animation);
  }
  return animations;
}

namespace {

using TPlace = std::pair<const TovAnimation*, size_t>;

bool ByAddress(const TPlace& place, const TovAnimation* animation) noexcept {
  return std::less<const TovAnimation*>()(place.first, animation);
}

}  // namespace

TovAnimationManager::TEnumerator TovAnimationManager::GetEnumerator() const {
  auto walk = std::make_shared<TEnumerator::TWalk>();
  walk->Animations = GetAllAnimations();
  walk->Places.reserve(walk->Animations.size());
  for (size_t i = 0; i < walk->Animations.size(); ++i)
    walk->Places.emplace_back(walk->Animations[i], i);
  std::sort(walk->Places.begin(), walk->Places.end(),
            [](const TPlace& a, const TPlace& b) { return ByAddress(a, b.first); });
  std::erase_if(FWalks,
                [](const std::weak_ptr<TEnumerator::TWalk>& open) { return open.expired(); });
  FWalks.push_back(walk);
  return TEnumerator(std::move(walk));
}

void TovAnimationManager::LeaveWalks(const TovAnimation* animation) noexcept {
  for (const std::weak_ptr<TEnumerator::TWalk>& open : FWalks) {
    const std::shared_ptr<TEnumerator::TWalk> walk = open.lock();
    if (!walk) continue;
    if (!animation) {
      std::fill(walk->Animations.begin(), walk->Animations.end(), nullptr);
      continue;
    }
    const auto place =
        std::lower_bound(walk->Places.begin(), walk->Places.end(), animation, ByAddress);
    if (place != walk->Places.end() && place->first == animation)
      walk->Animations[place->second] = nullptr;
  }
}

int32_t TovAnimationManager::Count() const noexcept {
  return FAnimations ? static_cast<int32_t>(FAnimations->ByAnimation.size()) : 0;
}

bool TovAnimationManager::HasActiveAnimation() const {
  // An override of `IsActive` is user code, which may free the manager.
  const TLivenessGuard alive(const_cast<TLiveness&>(FLiveness));
  for (TovAnimation* animation : GetAllAnimations()) {
    if (!Holds(animation)) continue;
    const bool active = animation->IsActive();
    if (!alive.Alive()) return false;
    if (active) return true;
  }
  return false;
}

// --- Owner messages ------------------------------------------------------------

void TovAnimationManager::Dispatch(TovMessageRef message) {
  using THandler = TovMessageHandler<TovAnimationManager>;
  static const THandler handlers[] = {
      THandler::On<&TovAnimationManager::AnimationAdded>(AnimationAddedMessage),
      THandler::On<&TovAnimationManager::AnimationRemoved>(AnimationRemovedMessage),
  };
  if (!DispatchMessage<TovAnimationManager>(handlers, *this, message))
    TovMessageReceiver::Dispatch(message);
}

void TovAnimationManager::AnimationAdded(TovMessage<TovAnimation*>& message) {
  TovAnimation* const animation = message.Value;
  if (!animation || animation->Owner() != this) return;
  if (!FAnimations) {
    // Being destroyed, the manager would never free it, and the animation
    // would keep a dangling owner.
    animation->FOwner = nullptr;
    throw EovException(SAnimationOwnerDestroying);
  }
  const TLivenessGuard self(FLiveness);
  const TLivenessGuard added(animation->FLiveness);
  // Filed first, so that the manager frees it with the others should the
  // callbacks below free the manager. Then the ones filed under the name go.
  // Their stops run callbacks, which may file yet another animation under the
  // name, take this one away or free it, or free the manager: each is looked
  // at again.
  if (!FAnimations->Holds(animation)) FAnimations->File(animation);
  for (;;) {
    TovAnimation* const taken =
        FAnimations->First(animation->Name(), [&](const TovAnimation* filed) {
          // One in its destruction leaves by itself; `Remove` would not take it.
          return filed != animation && !filed->IsDestroying();
        });
    if (!taken) break;
    Remove(taken);
    if (!self.Alive() || !added.Alive() || !FAnimations || animation->Owner() != this) return;
  }
}

void TovAnimationManager::AnimationRemoved(TovMessage<TovAnimation*>& message) {
  // Nothing is filed any more while the manager is being destroyed.
  if (!FAnimations) return;
  TovAnimation* const animation = message.Value;
  // The entry is looked up by the animation, so that another one of the same
  // name is never taken out instead.
  FAnimations->Unfile(animation);
  // Still its owner, the animation is being renamed and is filed again at
  // once. Otherwise it has left (freed, moved, removed to the pool, which may
  // free it at any time): the walks under way no longer hand it out.
  if (animation->Owner() != this) LeaveWalks(animation);
}

// --- Destruction ---------------------------------------------------------------

void TovAnimationManager::BeforeDestruction() noexcept {
  // The walks under way end here: everything they would hand out is freed below.
  LeaveWalks(nullptr);
  // Detached first, so that the removed messages of the animations freed
  // below find no dictionary.
  const std::unique_ptr<TAnimations> animations = std::move(FAnimations);
  std::vector<TovAnimation*> owned;
  owned.reserve(animations->ByAnimation.size());
  for (const TAnimations::TFiled& filed : animations->Order) owned.push_back(filed.Animation);
  TovAnimation::FreeDetached(owned);
  TObject::BeforeDestruction();
}

}  // namespace ovr
