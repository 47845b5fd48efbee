// A test presentation allocator: native presentations that record every
// message a control sends and answer its queries, registered with the
// native-control factory for the life of a scope.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/controls_factory.h"

namespace ovr::test {

/// One native presentation. It records each message: its number, its value's
/// type and, for the value types it captures, a copy of the value as it was
/// sent. A query whose number and value type have an answer gets it.
class TTestPresentation : public TovMessageReceiver {
 public:
  struct TRecord {
    uint16_t MsgID;
    const std::type_info* ValueType;
    std::any Value;  ///< empty for a type that is not captured
  };

  explicit TTestPresentation(TComponent* control) noexcept : Control(control) {}

  void Dispatch(TovMessageRef message) override;

  /// Queries numbered `messageId` with a value of type T are answered `value`.
  template <class T>
  void Answer(uint16_t messageId, T value) {
    FAnswers.push_back({messageId, &typeid(T), [value](void* record) {
                          static_cast<TovMessage<T>*>(record)->Value = value;
                        }});
  }
  /// Values of type T are copied into the records (booleans, integers,
  /// singles, texts, colours and the geometry records are from the start).
  template <class T>
  void Capture() {
    FCaptures.push_back({&typeid(T), [](const void* record) -> std::any {
                           return static_cast<const TovMessage<T>*>(record)->Value;
                         }});
  }

  /// The numbers of the messages received, in order.
  std::vector<uint16_t> MessageIds() const;
  /// The values of type T sent with `messageId`, in order.
  template <class T>
  std::vector<T> ValuesOf(uint16_t messageId) const {
    std::vector<T> values;
    for (const TRecord& record : Messages)
      if (record.MsgID == messageId)
        if (const T* value = std::any_cast<T>(&record.Value)) values.push_back(*value);
    return values;
  }

  /// The control it was made for; not owned and possibly gone.
  TComponent* Control;
  std::vector<TRecord> Messages;
  /// Called with each message after it is recorded and answered: the
  /// presentation's own code, which may free the control.
  std::function<void(TTestPresentation& presentation, const TRecord& record)> OnMessage;

 private:
  friend class TTestPresentationAllocator;
  struct TAnswer {
    uint16_t MsgID;
    const std::type_info* ValueType;
    std::function<void(void* record)> Write;
  };
  struct TCapture {
    const std::type_info* ValueType;
    std::any (*Copy)(const void* record);
  };
  std::vector<TAnswer> FAnswers;
  std::vector<TCapture> FCaptures;
};

/// Registers, for the life of the scope, an allocator for one control class
/// name that makes a `TTestPresentation` per control and a handle that keeps
/// it alive. The scope keeps every presentation it made, so that a test can
/// read their messages also after the control is gone.
class TTestPresentationAllocator {
 public:
  explicit TTestPresentationAllocator(std::string controlClass);
  ~TTestPresentationAllocator();
  TTestPresentationAllocator(const TTestPresentationAllocator&) = delete;
  TTestPresentationAllocator& operator=(const TTestPresentationAllocator&) = delete;

  /// Answers queries on every presentation, those made already and later ones.
  template <class T>
  void Answer(uint16_t messageId, T value) {
    FSetups.push_back([messageId, value](TTestPresentation& p) { p.Answer(messageId, value); });
    for (const auto& presentation : FPresentations) FSetups.back()(*presentation);
  }

  /// Captures values of type T on every presentation, those made already and later ones.
  template <class T>
  void Capture() {
    FSetups.push_back([](TTestPresentation& p) { p.Capture<T>(); });
    for (const auto& presentation : FPresentations) FSetups.back()(*presentation);
  }

  /// Runs `setup` on every presentation, those made already and later ones
  /// as they are made, before their control can send them anything.
  void Prepare(std::function<void(TTestPresentation&)> setup) {
    FSetups.push_back(std::move(setup));
    for (const auto& presentation : FPresentations) FSetups.back()(*presentation);
  }

  const std::string& ControlClass() const noexcept { return FControlClass; }
  /// Every presentation made, oldest first.
  const std::vector<std::shared_ptr<TTestPresentation>>& Presentations() const noexcept {
    return FPresentations;
  }
  /// The latest presentation; the scope must have made one.
  TTestPresentation& Last() const { return *FPresentations.back(); }
  /// Lets go of the presentations made and the calls noted so far, so that a
  /// long seeded run whose controls are all gone keeps no memory of them.
  void ForgetMade() noexcept {
    FPresentations.clear();
    Calls.clear();
  }

  /// While set, the allocator answers with no handle.
  bool ReturnNoHandle = false;
  /// The controls the allocator was called with, in order.
  std::vector<TComponent*> Calls;

 private:
  Owned<TovNativeControlHandle> Allocate(TComponent* control);

  std::string FControlClass;
  std::vector<std::shared_ptr<TTestPresentation>> FPresentations;
  std::vector<std::function<void(TTestPresentation&)>> FSetups;
};

}  // namespace ovr::test
