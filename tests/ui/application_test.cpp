// Application exception handling: it logs, hands on and publishes, and never
// raises, also when showing the exception or its handler fails.
#include "ui/application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_dialog_service.h"
#include "ui/dialogs.h"

namespace ovr {
namespace {

using fakes::TFakeDialog;
using fakes::TFakeDialogService;
using fakes::TFakeLogService;
using fakes::TRegisteredService;
using TLine = TFakeLogService::TLine;

constexpr TovLogLevel kError = TovLogLevel::Error;

// Builds the exact log line expected for a known exception; the stack trace is empty in these
// tests.
std::string Processing(const std::string& message) {
  return "[Application]: Exception is being processed: message=\"" + message +
         "\", stackTrace=\"\"";
}

// Records what the application hands on; may raise or free the application.
class TExceptionWatch {
 public:
  // Sender and text are recorded before raising or freeing, so the record survives either path.
  void OnException(TObject* sender, const std::exception& exception) {
    Senders.push_back(sender);
    Texts.push_back(ExceptionText(exception));
    if (Raise) throw EArgumentException("handler failed");
    if (FreeApplication) FreeApplication();
  }
  std::vector<TObject*> Senders;
  std::vector<std::string> Texts;
  bool Raise = false;
  std::function<void()> FreeApplication;
};

class TovApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The subscription captures every published exception message. ListenerRaises makes the
    // listener fail after recording.
    FSubscription = TMessageManager::DefaultManager().Subscribe<TovOnExceptionMessage>(
        [this](TObject* sender, const TovOnExceptionMessage& message) {
          Published.push_back(sender);
          PublishedTexts.push_back(ExceptionText(*message.Value));
          if (ListenerRaises) throw EArgumentException("listener failed");
        });
  }

  // Raises `exception` and hands it over from the catch block.
  template <class E>
  void Handle(const E& exception) {
    // HandleApplicationException reads the exception being handled, so it must be called inside
    // the catch block.
    try {
      throw exception;
    } catch (...) {
      HandleApplicationException(nullptr);
    }
  }

  // Members are built in order, so the units come up before the fake log is registered, and are
  // torn down after it.
  const TUnitEntry FUnits[5] = {MainQueueUnit, MessageManagerUnit, PlatformUnit, LogUnit,
                                DialogsTypesUnit};
  TUnitsScope FScope{FUnits};
  TRegisteredService<TFakeLogService> FLog;
  TMessageSubscription FSubscription;
  std::vector<TObject*> Published;
  std::vector<std::string> PublishedTexts;
  bool ListenerRaises = false;
};

// With no application, std exceptions are logged with their text as given; % signs and format
// specifiers are not expanded. A non-exception value, or a call outside a catch block, logs that
// the object cannot be defined. Nothing is published.
TEST_F(TovApplicationTest, WithoutAnApplicationTheExceptionIsLogged) {
  ASSERT_EQ(Application(), nullptr);
  Handle(EovException("100% %s %d"));
  Handle(std::runtime_error("plain"));
  Handle(42);
  HandleApplicationException(nullptr);  // outside a catch block
  const std::vector<TLine> expected = {{kError, Processing("100% %s %d")},
                                       {kError, Processing("plain")},
                                       {kError, "[Application]: Cannot define exception object"},
                                       {kError, "[Application]: Cannot define exception object"}};
  EXPECT_EQ(FLog->Lines, expected);
  EXPECT_TRUE(Published.empty());
}

class TovApplicationObjectTest : public TovApplicationTest {
 protected:
  // The new application is made current, and its handler is bound to FWatch.
  void SetUp() override {
    TovApplicationTest::SetUp();
    FApplication = Make<TovApplication>();
    SetApplication(FApplication.get());
    FApplication->SetOnException(TovExceptionEvent::Bind<&TExceptionWatch::OnException>(&FWatch));
  }

  TExceptionWatch FWatch;
  Owned<TovApplication> FApplication;
};

// One error line is logged. The handler and the listener both see the application as sender and
// the exception's text.
TEST_F(TovApplicationObjectTest, LogsHandsOnAndPublishes) {
  Handle(EovException("broken"));
  EXPECT_EQ(FLog->Lines, (std::vector<TLine>{{kError, Processing("broken")}}));
  EXPECT_EQ(FWatch.Senders, std::vector<TObject*>{FApplication.get()});
  EXPECT_EQ(FWatch.Texts, std::vector<std::string>{"broken"});
  EXPECT_EQ(Published, std::vector<TObject*>{FApplication.get()});
  EXPECT_EQ(PublishedTexts, std::vector<std::string>{"broken"});

  // A thrown int is only logged; it is neither handed on nor published a second time.
  Handle(17);
  EXPECT_EQ(FLog->Lines.back(), (TLine{kError, "[Application]: Cannot define exception object"}));
  EXPECT_EQ(Published.size(), 1u);
}

// Both the handler and the listener raise. Each failure is logged after the processing line,
// handler first, nothing escapes, and the exception was still published.
TEST_F(TovApplicationObjectTest, AHandlerThatRaisesIsLoggedAndTheHandlingGoesOn) {
  FWatch.Raise = true;
  ListenerRaises = true;
  EXPECT_NO_THROW(Handle(EovException("first")));
  const std::vector<TLine> expected = {
      {kError, Processing("first")},
      {kError,
       "[Application]: Exception while processing an exception: message=\"handler "
       "failed\""},
      {kError,
       "[Application]: Exception while processing an exception: message=\"listener "
       "failed\""}};
  EXPECT_EQ(FLog->Lines, expected);
  EXPECT_EQ(PublishedTexts, std::vector<std::string>{"first"});
}

// The handler frees the application, which stops the handling before publishing, and Application()
// is null afterwards.
TEST_F(TovApplicationObjectTest, AHandlerThatFreesTheApplicationEndsTheHandling) {
  FWatch.FreeApplication = [this] { FApplication.reset(); };
  Handle(EovException("last"));
  EXPECT_EQ(FApplication, nullptr);
  EXPECT_EQ(Application(), nullptr);  // a freed application is no longer current
  EXPECT_TRUE(Published.empty());
}

TEST_F(TovApplicationObjectTest, WithoutAHandlerTheExceptionIsShown) {
  FApplication->SetOnException({});
  // No dialog service: the failure to show is logged, not raised.
  EXPECT_NO_THROW(Handle(EovException("unseen")));
  // With no handler and no dialog service, the failure to show is logged as an exception while
  // processing, and the exception is still published.
  const std::vector<TLine> expected = {
      {kError, Processing("unseen")},
      {kError,
       "[Application]: Exception while processing an exception: message=\"Сервис не "
       "поддерживается. id=\"IOVRDialogService\"\""}};
  EXPECT_EQ(FLog->Lines, expected);
  EXPECT_EQ(PublishedTexts, std::vector<std::string>{"unseen"});

  // With a dialog service, one dialog shows the message followed by a space. After Finish(0) and
  // processing the main queue, the dialog is freed once.
  TRegisteredService<TFakeDialogService> dialogs;
  Handle(EovException("100% seen %s"));
  ASSERT_EQ(dialogs->Dialogs.size(), 1u);
  EXPECT_EQ(dialogs->Dialogs[0].Dialog->Message(), "100% seen %s ");
  EXPECT_EQ(dialogs->Dialogs[0].Dialog->Shows, 1);
  dialogs->Finish(0);
  TMainQueue::Process();
  EXPECT_EQ(dialogs->Frees(), 1);
}

// An exception raised from a picker dialog's show callback reaches the application's handler.
TEST_F(TovApplicationObjectTest, PickerExceptionsReachTheApplication) {
  Owned<TFakeDialog> dialog = Make<TFakeDialog>(nullptr, nullptr, false);
  dialog->SetOnShowCallback([] { throw EovException("from a picker"); });
  dialog->DoShow();
  EXPECT_EQ(FWatch.Texts, std::vector<std::string>{"from a picker"});
}

}  // namespace
}  // namespace ovr
