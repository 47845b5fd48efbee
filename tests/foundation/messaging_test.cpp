/*
 * Checks numbered-message dispatch between a sender and one receiver. A sender made with Make
 * forwards a message number and an optional typed value to its receiver. The receiver's Dispatch
 * looks the number up in a static handler table; if nothing there takes the message, it passes it
 * to its base class and in the end to DefaultHandler. With SendMessage the caller's variable stays
 * unchanged, while SendQuery copies the handler's writes back into it. A nesting disable count and
 * an overridable CanNotify gate every form of send. A query still gets its answer when the handler
 * frees the sender.
 */
#include "foundation/messaging.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ovr {
namespace {

// The value follows the number at the value's alignment.
static_assert(offsetof(TovMessage<bool>, Value) == 2);
static_assert(offsetof(TovMessage<int32_t>, Value) == 4);
static_assert(offsetof(TovMessage<float>, Value) == 4);
static_assert(offsetof(TovMessage<TSizeF>, Value) == 4);

// Message numbers for the tests. kSetText has a handler in both presentations, and kSetFlag only
// in the derived one.
enum : uint16_t { kSetText = 1, kGetSize = 2, kInvalidate = 3, kGetNothing = 4, kSetFlag = 5 };

// A presentation that notes what it receives.
class TPresentation : public TObject, public TovMessageReceiver {
  OVR_CLASS(TPresentation)
 public:
  void Dispatch(TovMessageRef message) override {
    // The table is built once for the class. An unknown number, or a value whose type is not the
    // handler's, falls through to TovMessageReceiver::Dispatch, which in these tests reaches
    // DefaultHandler.
    static const TovMessageHandler<TPresentation> handlers[] = {
        TovMessageHandler<TPresentation>::On<&TPresentation::SetText>(kSetText),
        TovMessageHandler<TPresentation>::On<&TPresentation::GetSize>(kGetSize),
        TovMessageHandler<TPresentation>::On<&TPresentation::Invalidate>(kInvalidate),
        TovMessageHandler<TPresentation>::On<&TPresentation::GetNothing>(kGetNothing),
    };
    if (!DispatchMessage(handlers, *this, message)) TovMessageReceiver::Dispatch(message);
  }
  void DefaultHandler(TovMessageRef message) override {
    // Notes the number of a message no table took, e.g. "unhandled 99".
    Journal.push_back("unhandled " + std::to_string(message.MsgID));
  }

  void SetText(TovMessage<std::string>& message) {
    Journal.push_back("text " + message.Value);
    // Overwrites the value, so a query shows the answer copied back while a plain send leaves the
    // caller's string alone.
    message.Value = "written by the handler";
  }
  void GetSize(TovMessage<TSizeF>& message) { message.Value = Size; }
  void Invalidate(TovMessage<void>&) { Journal.push_back("invalidate"); }
  // Registered for an int32_t value but never writes it, so a query keeps the caller's 7.
  void GetNothing(TovMessage<int32_t>&) { Journal.push_back("asked"); }

  std::vector<std::string> Journal;
  TSizeF Size{10, 20};
};

// Handles one number of its base differently and adds one.
class TCheckBoxPresentation : public TPresentation {
  OVR_CLASS(TCheckBoxPresentation)
 public:
  void Dispatch(TovMessageRef message) override {
    static const TovMessageHandler<TCheckBoxPresentation> handlers[] = {
        TovMessageHandler<TCheckBoxPresentation>::On<&TCheckBoxPresentation::SetCaption>(kSetText),
        TovMessageHandler<TCheckBoxPresentation>::On<&TCheckBoxPresentation::SetFlag>(kSetFlag),
    };
    // The derived table comes first. kSetText reaches SetCaption here and never SetText, while
    // kInvalidate still reaches the base handler through TPresentation::Dispatch.
    if (!DispatchMessage(handlers, *this, message)) TPresentation::Dispatch(message);
  }
  void SetCaption(TovMessage<std::string>& message) {
    Journal.push_back("caption " + message.Value);
  }
  // Takes only a bool value, so kSetFlag sent with an int matches no entry in either table.
  void SetFlag(TovMessage<bool>& message) { Journal.push_back(message.Value ? "on" : "off"); }
};

class TovMessageSenderTest : public ::testing::Test {
 protected:
  // Held through an owning pointer, so a receiver can reset it in the middle of a send.
  Owned<TovMessageSender> FSender = Make<TovMessageSender>();
  TPresentation FPresentation;
};

TEST_F(TovMessageSenderTest, WithoutReceiverNothingIsDeliveredAndQueriesKeepTheirValue) {
  EXPECT_FALSE(FSender->HasReceiver());
  FSender->SendMessage(kInvalidate);
  FSender->SendMessage(kSetText, std::string("x"));
  TSizeF size{1, 2};
  FSender->SendQuery(kGetSize, size);
  EXPECT_EQ(size, (TSizeF{1, 2}));
}

TEST_F(TovMessageSenderTest, HandlersReceiveTheNumberedMessages) {
  FSender->SetReceiver(&FPresentation);
  EXPECT_TRUE(FSender->HasReceiver());
  EXPECT_EQ(FSender->Receiver(), &FPresentation);
  FSender->SendMessage(kSetText, std::string("hello"));
  FSender->SendMessage(kInvalidate);
  EXPECT_EQ(FPresentation.Journal, (std::vector<std::string>{"text hello", "invalidate"}));
}

TEST_F(TovMessageSenderTest, QueryCopiesTheAnswerBackAndAPlainSendNever) {
  FSender->SetReceiver(&FPresentation);
  TSizeF size{1, 2};
  FSender->SendQuery(kGetSize, size);
  EXPECT_EQ(size, (TSizeF{10, 20}));
  std::string text = "mine";
  FSender->SendMessage(kSetText, text);
  EXPECT_EQ(text, "mine");
  FSender->SendQuery(kSetText, text);
  EXPECT_EQ(text, "written by the handler");
  int32_t untouched = 7;
  FSender->SendQuery(kGetNothing, untouched);  // handled without writing
  EXPECT_EQ(untouched, 7);
}

TEST_F(TovMessageSenderTest, UnhandledMessagesReachTheDefaultHandler) {
  FSender->SetReceiver(&FPresentation);
  int32_t value = 5;
  // Number 99 has no handler, so the query leaves the value at 5 and only the default handler
  // notes it.
  FSender->SendQuery(99, value);
  EXPECT_EQ(value, 5);
  // A value of another type than the handler's is not the handler's to read.
  FSender->SendMessage(kSetText, 42);
  EXPECT_EQ(FPresentation.Journal, (std::vector<std::string>{"unhandled 99", "unhandled 1"}));
}

TEST_F(TovMessageSenderTest, MutingNests) {
  FSender->SetReceiver(&FPresentation);
  TSizeF size;
  // Clears size first, so a muted query shows up as size staying empty.
  const auto delivered = [&] {
    size = {};
    FSender->SendQuery(kGetSize, size);
    return size == TSizeF{10, 20};
  };
  // Two disables need two enables. An enable at zero keeps the count at zero, so a single disable
  // afterwards mutes again.
  FSender->DisableNotify();
  FSender->DisableNotify();
  FSender->EnableNotify();
  EXPECT_FALSE(FSender->CanNotify());
  EXPECT_FALSE(delivered());
  FSender->EnableNotify();
  EXPECT_TRUE(delivered());
  FSender->EnableNotify();  // already 0: stays 0
  FSender->DisableNotify();
  EXPECT_FALSE(delivered());
  FSender->EnableNotify();
  EXPECT_TRUE(delivered());
}

// Lets its owner decide whether anything goes out.
class TGatedSender : public TovMessageSender {
 public:
  bool Open = false;
  // Overriding CanNotify alone gates plain sends and queries, whatever the disable count.
  bool CanNotify() const noexcept override { return Open; }
};

TEST_F(TovMessageSenderTest, OverriddenCanNotifyControlsEveryForm) {
  const Owned<TGatedSender> sender = Make<TGatedSender>();
  sender->SetReceiver(&FPresentation);
  const auto sendAll = [&] {
    sender->SendMessage(kInvalidate);
    sender->SendMessage(kSetText, std::string("t"));
    TSizeF size;
    sender->SendQuery(kGetSize, size);
    return size;
  };
  // While closed nothing reaches the journal, and the query returns its default-constructed size
  // unchanged.
  EXPECT_EQ(sendAll(), TSizeF());
  EXPECT_TRUE(FPresentation.Journal.empty());
  sender->Open = true;
  EXPECT_EQ(sendAll(), (TSizeF{10, 20}));
  EXPECT_EQ(FPresentation.Journal, (std::vector<std::string>{"invalidate", "text t"}));
}

TEST_F(TovMessageSenderTest, DerivedHandlersComeFirstThenTheBasesThenTheDefault) {
  TCheckBoxPresentation checkBox;
  FSender->SetReceiver(&checkBox);
  FSender->SendMessage(kSetText, std::string("Remember me"));
  FSender->SendMessage(kSetFlag, true);
  FSender->SendMessage(kInvalidate);
  // Sent as int, not bool, so neither table matches number 5 and the default handler notes
  // "unhandled 5".
  FSender->SendMessage(kSetFlag, 1);  // an integer is not the flag's value
  EXPECT_EQ(checkBox.Journal,
            (std::vector<std::string>{"caption Remember me", "on", "invalidate", "unhandled 5"}));
}

// Frees the sender that asks it, as a presentation may free its control.
class TFreeingPresentation : public TovMessageReceiver {
 public:
  explicit TFreeingPresentation(Owned<TovMessageSender>& sender) : FSender(sender) {}
  // Frees the sender in the middle of its own SendQuery and then writes the answer into the
  // record. The test expects the caller's string to get the answer anyway.
  void Dispatch(TovMessageRef message) override {
    FSender.reset();
    static_cast<TovMessage<std::string>*>(message.Record)->Value = "answer";
  }

 private:
  Owned<TovMessageSender>& FSender;
};

TEST_F(TovMessageSenderTest, QueryAnswersEvenWhenTheHandlerFreedTheSender) {
  TFreeingPresentation presentation(FSender);
  FSender->SetReceiver(&presentation);
  std::string answer;
  FSender->SendQuery(kSetText, answer);
  EXPECT_EQ(FSender, nullptr);
  EXPECT_EQ(answer, "answer");
}

TEST(TovMessage, CreateFillsNumberAndValue) {
  // Create sets both the number and the value; the void form takes only the number.
  const TovMessage<float> message = TovMessage<float>::Create(7, 1.5f);
  EXPECT_EQ(message.MsgID, 7);
  EXPECT_EQ(message.Value, 1.5f);
  EXPECT_EQ(TovMessage<void>::Create(9).MsgID, 9);
}

}  // namespace
}  // namespace ovr
