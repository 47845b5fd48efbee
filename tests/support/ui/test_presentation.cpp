/*
 * Implements the recording presentation and its allocator. The allocator registers a factory
 * function under its control class name for as long as it lives. Each allocation notes the
 * control, runs every stored setup on a new shared presentation, keeps it, and returns a handle
 * that shares ownership and routes messages to it. Dispatch records each message, copying its
 * value through the built-in and the added capture tables, writes any matching answers into the
 * message, and then calls OnMessage.
 */
#include "tests/support/ui/test_presentation.h"

#include <utility>

#include "foundation/geometry.h"

namespace ovr::test {

namespace {

// Keeps its presentation alive as long as the control holds the handle.
class TTestNativeControlHandle : public TovNativeControlHandle {
  OVR_CLASS(TTestNativeControlHandle)

 public:
  explicit TTestNativeControlHandle(std::shared_ptr<TTestPresentation> presentation) noexcept
      : FPresentation(std::move(presentation)) {
    // Message delivery for the control goes to the presentation, which this shared pointer and the
    // allocator's list both keep alive.
    SetReceiver(FPresentation.get());
  }

 private:
  std::shared_ptr<TTestPresentation> FPresentation;
};

template <class T>
std::any CopyValue(const void* record) {
  return static_cast<const TovMessage<T>*>(record)->Value;
}

struct TDefaultCapture {
  const std::type_info* ValueType;
  std::any (*Copy)(const void* record);
};

// Value types copied into records without any Capture call; a message's value type must match by
// typeid exactly.
const TDefaultCapture kDefaultCaptures[] = {
    {&typeid(bool), &CopyValue<bool>},
    {&typeid(int32_t), &CopyValue<int32_t>},
    {&typeid(uint32_t), &CopyValue<uint32_t>},
    {&typeid(float), &CopyValue<float>},
    {&typeid(std::string), &CopyValue<std::string>},
    {&typeid(TPointF), &CopyValue<TPointF>},
    {&typeid(TSizeF), &CopyValue<TSizeF>},
    {&typeid(TRectF), &CopyValue<TRectF>},
};

}  // namespace

void TTestPresentation::Dispatch(TovMessageRef message) {
  TRecord record{message.MsgID, message.ValueType, {}};
  for (const TDefaultCapture& capture : kDefaultCaptures)
    if (*capture.ValueType == *message.ValueType) record.Value = capture.Copy(message.Record);
  // Added captures are checked after the defaults, so for a type in both tables the last matching
  // copy is the one kept.
  for (const TCapture& capture : FCaptures)
    if (*capture.ValueType == *message.ValueType) record.Value = capture.Copy(message.Record);
  Messages.push_back(record);
  // Answers are written after the record is made, so the record holds the value as sent and not
  // the answer; with several matches, the last one added wins.
  for (const TAnswer& answer : FAnswers)
    if (answer.MsgID == message.MsgID && *answer.ValueType == *message.ValueType)
      answer.Write(message.Record);
  // A copy: the handler may replace itself.
  if (const auto handler = OnMessage) handler(*this, record);
}

std::vector<uint16_t> TTestPresentation::MessageIds() const {
  std::vector<uint16_t> ids;
  for (const TRecord& record : Messages) ids.push_back(record.MsgID);
  return ids;
}

TTestPresentationAllocator::TTestPresentationAllocator(std::string controlClass)
    : FControlClass(std::move(controlClass)) {
  // The lambda captures this, which is why copying the allocator is deleted; the destructor
  // removes the registration again.
  TovNativeControlFactory::Register(FControlClass,
                                    [this](TComponent* control) { return Allocate(control); });
}

TTestPresentationAllocator::~TTestPresentationAllocator() {
  TovNativeControlFactory::Unregister(FControlClass);
}

Owned<TovNativeControlHandle> TTestPresentationAllocator::Allocate(TComponent* control) {
  // The control is noted before the ReturnNoHandle check, so refused calls appear in Calls too.
  Calls.push_back(control);
  if (ReturnNoHandle) return nullptr;
  auto presentation = std::make_shared<TTestPresentation>(control);
  // Setups run before the handle exists, so every answer and capture is in place before the
  // control can send anything.
  for (const auto& setup : FSetups) setup(*presentation);
  FPresentations.push_back(presentation);
  return Make<TTestNativeControlHandle>(std::move(presentation));
}

}  // namespace ovr::test
