/*
 * Checks a state value's batch counter and the order of its events. The change event fires on
 * every BeginUpdate and EndUpdate, with the kind. The begin and end events and callbacks fire only
 * at the outermost begin and end. A log records each event along with whether the counter is
 * nonzero at that moment. Further tests cover an unbalanced EndUpdate, the two factory functions
 * that each set one end handler, and freeing the value while updating or from within a handler.
 */
#include "foundation/types_state_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovr {
namespace {

using TKind = TovStateValue::TovChangeKind;

// Logs every event of one state value with the counter as the event sees it.
class TStateLog {
 public:
  // Fills every handler slot, so any event at all lands in Lines.
  explicit TStateLog(TovStateValue& state) : FState(&state) {
    state.SetOnChange(TovStateValue::TovChangeEvent::Bind<&TStateLog::Change>(this));
    state.SetOnBeginUpdate(TovStateValue::TovUpdateEvent::Bind<&TStateLog::Begin>(this));
    state.SetOnEndUpdate(TovStateValue::TovUpdateEvent::Bind<&TStateLog::End>(this));
    state.SetOnBeginUpdateCallback([this] { Add("begin callback"); });
    state.SetOnEndUpdateCallback([this] { Add("end callback"); });
  }

  std::vector<std::string> Lines;

 private:
  // Adds "(updating)" when the counter is nonzero as the event runs.
  void Add(const std::string& event) {
    Lines.push_back(event + (FState->IsUpdating() ? " (updating)" : ""));
  }
  void Change(TKind kind) { Add(kind == TKind::BeginUpdate ? "change begin" : "change end"); }
  void Begin() { Add("begin"); }
  void End() { Add("end"); }

  TovStateValue* FState;
};

TEST(TovStateValue, NestedBatchesFireInTheirOrderWithTheCounterAsEachEventSeesIt) {
  Owned<TovStateValue> state = Make<TovStateValue>();
  TStateLog log(*state);
  // Traced: the first begin logs "change begin" before the counter reaches 1, then begin and its
  // callback at 1. The second and third log only "change begin" at 1 and 2. Each of the three ends
  // logs "change end" before lowering the counter. The last of them fires end and its callback at
  // 0. The fourth end does nothing.
  for (int i = 0; i < 3; ++i) state->BeginUpdate();
  for (int i = 0; i < 4; ++i) state->EndUpdate();  // the fourth is unbalanced
  const std::vector<std::string> expected = {
      // OnChange sees the counter before it moves, the begin and end events after.
      "change begin",
      "begin (updating)",
      "begin callback (updating)",
      "change begin (updating)",
      "change begin (updating)",
      "change end (updating)",
      "change end (updating)",
      "change end (updating)",
      "end",
      "end callback",
  };
  EXPECT_EQ(log.Lines, expected);
  EXPECT_FALSE(state->IsUpdating());
}

// The unmatched EndUpdate fires nothing and does not push the counter below zero. One BeginUpdate
// afterwards is enough to be updating.
TEST(TovStateValue, EndUpdateWithoutBeginUpdateDoesNothing) {
  Owned<TovStateValue> state = Make<TovStateValue>();
  TStateLog log(*state);
  state->EndUpdate();
  EXPECT_TRUE(log.Lines.empty());
  state->BeginUpdate();
  EXPECT_TRUE(state->IsUpdating());
}

struct TEndCounter {
  int Ends = 0;
  void End() { ++Ends; }
};

// CreateWithEvent fills only OnEndUpdate, and CreateWithCallback fills only the end callback. Both
// fire at the outermost end alone, so two begins need two ends.
TEST(TovStateValue, EachCreationStoresItsOneEndUpdateHandler) {
  TEndCounter counter;
  Owned<TovStateValue> withEvent = TovStateValue::CreateWithEvent(
      TovStateValue::TovUpdateEvent::Bind<&TEndCounter::End>(&counter));
  EXPECT_TRUE(withEvent->OnEndUpdate());
  EXPECT_FALSE(withEvent->OnEndUpdateCallback());
  EXPECT_FALSE(withEvent->OnBeginUpdate());
  EXPECT_FALSE(withEvent->OnChange());
  withEvent->BeginUpdate();
  withEvent->EndUpdate();
  EXPECT_EQ(counter.Ends, 1);

  int callbacks = 0;
  Owned<TovStateValue> withCallback = TovStateValue::CreateWithCallback([&] { ++callbacks; });
  EXPECT_FALSE(withCallback->OnEndUpdate());
  EXPECT_FALSE(withCallback->OnBeginUpdateCallback());
  withCallback->BeginUpdate();
  withCallback->BeginUpdate();
  withCallback->EndUpdate();
  EXPECT_EQ(callbacks, 0);
  withCallback->EndUpdate();
  EXPECT_EQ(callbacks, 1);
}

// Freeing the value while the counter is at one must complete on its own, without an EndUpdate.
TEST(TovStateValue, MayBeFreedWhileUpdating) {
  Owned<TovStateValue> state = Make<TovStateValue>();
  state->BeginUpdate();
  state.reset();
}

// A handler that frees the state value it listens to ends the call there.
struct TFreer {
  Owned<TovStateValue> State;
  int Calls = 0;
  void Change(TKind) {
    ++Calls;
    State.reset();
  }
};

// The change handler frees the value on the first BeginUpdate. The begin callback then never runs,
// so BeginUpdate stops once the handler returns.
TEST(TovStateValue, HandlerMayFreeTheStateValue) {
  TFreer freer;
  freer.State = Make<TovStateValue>();
  freer.State->SetOnChange(TovStateValue::TovChangeEvent::Bind<&TFreer::Change>(&freer));
  bool begun = false;
  freer.State->SetOnBeginUpdateCallback([&] { begun = true; });
  freer.State->BeginUpdate();
  EXPECT_EQ(freer.Calls, 1);
  EXPECT_FALSE(begun);
}

}  // namespace
}  // namespace ovr
