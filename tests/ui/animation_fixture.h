// What the animation tests share: a global executor whose clock stands still
// until a test moves it, the units animations use, a journal that fake
// animations and owners write to, and a control to animate.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/classes.h"
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_animation_service.h"
#include "ui/animations.h"

namespace ovr::test {

/// Due times are decided by the test, never by the machine's speed.
class TFrozenClockExecutor : public TovAsyncExecutor {
 public:
  using TovAsyncExecutor::ProcessTasks;
  std::atomic<uint64_t> Clock{1000};

 protected:
  uint64_t TickCount64() const override { return Clock.load(); }
};

/// An owner that notes the messages it gets as "<owner>:<number> <animation>".
class TRecordingOwner : public TObject, public TovMessageReceiver {
 public:
  TRecordingOwner(std::string name, std::vector<std::string>* journal)
      : FName(std::move(name)), FJournal(journal) {}
  void Dispatch(TovMessageRef message) override {
    auto* record = static_cast<TovMessage<TovAnimation*>*>(message.Record);
    FJournal->push_back(FName + ":" + std::to_string(message.MsgID) + " " + record->Value->Name());
  }

 private:
  std::string FName;
  std::vector<std::string>* FJournal;
};

/// A control as animations see it. Its teardown follows the controls' rule:
/// destroying flag first, then its animations stop (those its manager holds,
/// then the others), then members go.
class TAnimatedControl : public TComponent {
 public:
  explicit TAnimatedControl(bool* freed = nullptr) : TComponent(nullptr), FFreed(freed) {}
  ~TAnimatedControl() override {
    if (FFreed) *FFreed = true;
  }
  void BeforeDestruction() noexcept override {
    Destroying();
    if (Animations) Animations->CancelAll();
    TovAnimation::ControlGoing(this);
    TComponent::BeforeDestruction();
  }

  int Value = 0;
  Owned<TovAnimationManager> Animations = Make<TovAnimationManager>(this);

 private:
  bool* FFreed;
};

class TAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
    FExecutor = executor.get();
    ExchangeGlobalAsyncExecutor(std::move(executor));
  }
  void TearDown() override {
    Drain();
    ExchangeGlobalAsyncExecutor(nullptr);
  }

  /// Moves the clock on and runs on the main thread what fell due.
  void Advance(uint64_t milliseconds = 0) {
    FExecutor->Clock += milliseconds;
    FExecutor->ProcessTasks();
    TMainQueue::Process();
  }
  /// Runs what is due at this moment, starts waiting in the executor
  /// included, until nothing is left or `rounds` rounds have run; answers
  /// whether it ran dry. Work that keeps coming due at the same moment (a
  /// run that never lets the clock move) never does.
  bool SettlesWithin(int rounds) {
    for (int round = 0; round < rounds; ++round) {
      FExecutor->ProcessTasks();
      if (!TMainQueue::Process()) return true;
    }
    return false;
  }
  /// Runs everything queued, the autorelease pool's frees included.
  static void Drain() {
    while (TMainQueue::Process()) {
    }
  }

  /// A fake animation of `control` named `name` that writes to the journal.
  Owned<fakes::TFakeAnimation> NewAnimation(const std::string& name,
                                            TComponent* control = nullptr) {
    Owned<fakes::TFakeAnimation> animation = Make<fakes::TFakeAnimation>(control, &Journal);
    animation->SetName(name);
    return animation;
  }
  /// Notes "<name>:callback" when the animation's finish callback runs.
  void NoteCallback(TovAnimation& animation) {
    animation.SetOnFinishCallback(
        [this, name = animation.Name()] { Journal.push_back(name + ":callback"); });
  }
  /// The journal's entries joined by ", ", then emptied.
  std::string Take() {
    std::string text;
    for (const std::string& entry : Journal) text += (text.empty() ? "" : ", ") + entry;
    Journal.clear();
    return text;
  }

  const TUnitEntry FUnits[4] = {MainQueueUnit, MessageManagerUnit, PlatformUnit, LogUnit};
  TUnitsScope FScope{FUnits};
  TFrozenClockExecutor* FExecutor = nullptr;  ///< owned as the global executor
  std::vector<std::string> Journal;
};

}  // namespace ovr::test
