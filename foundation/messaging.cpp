/*
 * Implements TovMessageSender's mute depth and its valueless send, which hands a stack record to
 * the receiver at once when one is set and nothing mutes it.
 */
#include "foundation/messaging.h"

namespace ovr {

constinit const TClassInfo TovMessageSender::StaticClassInfo =
    DescribeClass<TovMessageSender, TovPersistent>("OVR.Messaging");

void TovMessageSender::DisableNotify() noexcept {
  ++FCanNotify;
}

void TovMessageSender::EnableNotify() noexcept {
  // Stopping at zero means an extra EnableNotify cannot cancel a later DisableNotify.
  if (FCanNotify > 0) --FCanNotify;
}

bool TovMessageSender::CanNotify() const noexcept {
  return FCanNotify == 0;
}

void TovMessageSender::SendMessage(uint16_t messageId) {
  if (!ReadyToSend()) return;
  TovMessage<void> message{messageId};
  FReceiver->Dispatch(TovMessageRef::Of(message));
}

}  // namespace ovr
