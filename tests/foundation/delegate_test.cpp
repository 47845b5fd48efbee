/*
 * Tests a delegate that binds an object pointer to a member function given as a template argument.
 * The tests call bound delegates, compare them, call empty ones, turn them into a TMethod and
 * back, and let a handler free the object that raised its event. TOther comes first among
 * TListener's bases, so TListener's TBase part can lie at another address; the equality test
 * asserts this before relying on it.
 */
#include "foundation/delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovr {
namespace {

class TBase {
 public:
  virtual ~TBase() = default;
  int Base(int value) { return value + FOffset; }
  int FOffset = 0;
};

class TOther {
 public:
  virtual ~TOther() = default;
  int Unrelated = 0;
};

class TListener : public TOther, public TBase {
 public:
  int Twice(int value) { return 2 * value + FOffset; }
  int Thrice(int value) const { return 3 * value; }
};

using TIntEvent = TDelegate<int(int)>;

TEST(TDelegate, CallsTheBoundMethodOfTheBoundObject) {
  TListener a, b;
  a.FOffset = 100;
  b.FOffset = 200;
  // Twice computes 2 * value + FOffset, so binding a gives 2 + 100 = 102, and binding b gives 202
  // from the same method.
  EXPECT_EQ(TIntEvent::Bind<&TListener::Twice>(&a)(1), 102);
  EXPECT_EQ(TIntEvent::Bind<&TListener::Twice>(&b)(1), 202);
  EXPECT_EQ(TIntEvent::Bind<&TListener::Thrice>(&a)(2), 6);
  // A base-class method bound through the derived object still sees a's offset: 1 + 100 = 101.
  EXPECT_EQ(TIntEvent::Bind<&TBase::Base>(&a)(1), 101);
}

TEST(TDelegate, EqualWhenObjectAndMethodAreTheSame) {
  TListener a, b;
  const TIntEvent twiceA = TIntEvent::Bind<&TListener::Twice>(&a);
  const TIntEvent copy = twiceA;
  EXPECT_EQ(copy, twiceA);
  EXPECT_EQ(TIntEvent::Bind<&TListener::Twice>(&a), twiceA);
  EXPECT_NE(TIntEvent::Bind<&TListener::Twice>(&b), twiceA);
  // Same object with another method is unequal, just as the same method on another object is.
  EXPECT_NE(TIntEvent::Bind<&TListener::Thrice>(&a), twiceA);
  EXPECT_NE(TIntEvent(), twiceA);
  EXPECT_EQ(TIntEvent(), TIntEvent(nullptr));
  // The base part of `a` lies at another address than `a`; the delegate
  // still names the same object whichever pointer bound it.
  TBase* asBase = &a;
  ASSERT_NE(static_cast<void*>(asBase), static_cast<void*>(&a));
  EXPECT_EQ(TIntEvent::Bind<&TBase::Base>(asBase), TIntEvent::Bind<&TBase::Base>(&a));
}

TEST(TDelegate, EmptyDelegateDoesNothing) {
  TIntEvent empty;
  EXPECT_FALSE(empty);
  // Calling an empty delegate is expected to return a value-initialised result, here 0, rather
  // than fail.
  EXPECT_EQ(empty(5), 0);
  TNotifyEvent notify;
  notify(nullptr);
  TListener a;
  EXPECT_TRUE(TIntEvent::Bind<&TListener::Twice>(&a));
}

// A sender whose handler frees it while its own event is being called.
class TButton : public TObject {
  OVR_CLASS(TButton)
 public:
  TNotifyEvent OnClick;
  void Click() { OnClick(this); }
};

class TCloser : public TObject {
  OVR_CLASS(TCloser)
 public:
  void Close(TObject* sender) {
    Names.push_back(sender->ClassName());
    // The sender is freed while its Click is still on the stack, so Click must not touch this
    // after calling OnClick; the name is taken before the free.
    Free(sender);
  }
  std::vector<std::string> Names;
};

TEST(TDelegate, ErasedMethodComesBackOnlyAsItsOwnDelegateType) {
  TListener a;
  a.FOffset = 10;
  const TIntEvent event = TIntEvent::Bind<&TListener::Twice>(&a);
  const TMethod method = event.ToMethod();
  EXPECT_TRUE(method.IsAssigned());
  EXPECT_EQ(method, TIntEvent::Bind<&TListener::Twice>(&a).ToMethod());
  // The erased form keeps the method apart, not only the object.
  EXPECT_FALSE(method == TIntEvent::Bind<&TListener::Thrice>(&a).ToMethod());
  const TIntEvent back = TIntEvent::FromMethod(method);
  EXPECT_EQ(back, event);
  EXPECT_EQ(back(1), 12);
  // Another signature never takes it, so no call goes through the wrong type.
  EXPECT_FALSE(TDelegate<int(long)>::FromMethod(method));
  // An empty TMethod converts back to an empty delegate.
  EXPECT_FALSE(TIntEvent::FromMethod(TMethod{}));
  EXPECT_FALSE(TIntEvent().ToMethod().IsAssigned());
}

TEST(TDelegate, HandlerMayFreeItsSender) {
  TCloser closer;
  // release() gives up ownership, so the handler's Free is the only place the button is destroyed.
  TButton* button = Make<TButton>().release();
  button->OnClick = TNotifyEvent::Bind<&TCloser::Close>(&closer);
  button->Click();
  EXPECT_EQ(closer.Names, std::vector<std::string>{"TButton"});
}

}  // namespace
}  // namespace ovr
