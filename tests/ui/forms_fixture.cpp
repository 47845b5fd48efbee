/*
 * Supports the form tests. FormsTest builds a presentation allocator that records the messages
 * each form presentation gets, registers the test form classes and their JSON resources, and
 * undoes all of this in reverse at teardown. TFormEvents is bound by Attach to every event of a
 * form. Each handler writes one "Name:event" journal entry through Note, which then calls the
 * After hook so a test can act in the middle of a dispatch. Take joins the journal and empties it.
 * TearDown destroys every form, drains the main queue, frees the form manager and expects no
 * platform subscriptions to remain.
 */
#include "tests/ui/forms_fixture.h"

#include "foundation/component_streaming.h"
#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "ui/form_manager.h"

namespace ovr {

constinit const TClassInfo test::TMainForm::StaticClassInfo =
    DescribeClass<test::TMainForm, TovForm>("Tests.Forms");
constinit const TClassInfo test::TOuterForm::StaticClassInfo =
    DescribeClass<test::TOuterForm, TovForm>("Tests.Forms");
constinit const TClassInfo test::TInnerForm::StaticClassInfo =
    DescribeClass<test::TInnerForm, TovForm>("Tests.Forms");
constinit const TClassInfo test::TMissingForm::StaticClassInfo =
    DescribeClass<test::TMissingForm, TovForm>("Tests.Forms");
constinit const TClassInfo test::TToolBarControl::StaticClassInfo =
    DescribeClass<test::TToolBarControl, TTestControl>("Tests.Forms");

namespace test {

namespace {

// The four form classes that SetUp registers and TearDown unregisters. TToolBarControl is not
// among them.
const TClassInfo* const kFormClasses[] = {&TMainForm::StaticClassInfo, &TOuterForm::StaticClassInfo,
                                          &TInnerForm::StaticClassInfo,
                                          &TMissingForm::StaticClassInfo};

// Unnamed components and senders that are not components are shown as "?".
std::string NameOf(TObject* sender) {
  const auto* component = dynamic_cast<const TComponent*>(sender);
  return component && !component->Name().empty() ? component->Name() : "?";
}

}  // namespace

// After is copied before it is called. A hook may then clear Events.After, as At does, without
// destroying the function that is running.
void TFormEvents::Note(TObject* sender, const std::string& event) {
  Journal.push_back(NameOf(sender) + ":" + event);
  if (const auto after = After) after(sender, event);
}

void TFormEvents::Close(TObject* sender, TovFormCloseAction& action) {
  // Only a set CloseAction overrides the action the form proposed.
  if (CloseAction) action = *CloseAction;
  Note(sender, "close");
}

void TFormEvents::Key(TObject* sender, const TovKey& key, bool& handled) {
  (void)key;
  // The configured handler marks the key handled, but is still noted, so the journal shows where
  // dispatch stopped.
  if (sender == KeyHandler) handled = true;
  Note(sender, "key");
}

void TFormEvents::Orientation(TObject* sender, TovInterfaceOrientationMode previous,
                              TovInterfaceOrientationMode next) {
  Note(sender, "orientation " + std::to_string(static_cast<int>(previous)) + ">" +
                   std::to_string(static_cast<int>(next)));
}

void TFormEvents::KeyboardBegin(TObject* sender, const TRectF& frame,
                                const TovVirtualKeyboardAnimationParams& params) {
  // Bottom is cut to an int, so a frame bottom of 300 with duration 250 is written as "keyboard
  // begin 300 250".
  Note(sender, "keyboard begin " + std::to_string(static_cast<int>(frame.Bottom)) + " " +
                   std::to_string(params.Duration));
}

void TFormEvents::KeyboardChanged(TObject* sender, const TRectF& frame) {
  Note(sender, "keyboard " + std::to_string(static_cast<int>(frame.Bottom)));
}

void TFormEvents::SafeArea(TObject* sender, const TRectF& insets) {
  Note(sender, "safe area " + std::to_string(static_cast<int>(insets.Top)));
}

void TFormEvents::Appearance(TObject* sender, TovSystemAppearance* appearance) {
  Note(sender, appearance ? "appearance" : "appearance nil");
}

void TFormEvents::Attach(TovCustomForm& form) {
  form.SetOnCreate(TNotifyEvent::Bind<&TFormEvents::Create>(this));
  form.SetOnShow(TNotifyEvent::Bind<&TFormEvents::Show>(this));
  form.SetOnHide(TNotifyEvent::Bind<&TFormEvents::Hide>(this));
  form.SetOnActivate(TNotifyEvent::Bind<&TFormEvents::Activate>(this));
  form.SetOnDeactivate(TNotifyEvent::Bind<&TFormEvents::Deactivate>(this));
  form.SetOnClose(TovCloseEvent::Bind<&TFormEvents::Close>(this));
  form.SetOnKey(TovKeyEvent::Bind<&TFormEvents::Key>(this));
  form.SetOnInterfaceOrientationChanged(
      TovInterfaceOrientationChangedEvent::Bind<&TFormEvents::Orientation>(this));
  form.SetOnVirtualKeyboardBeginFrameChanging(
      TovVirtualKeyboardBeginFrameChangingEvent::Bind<&TFormEvents::KeyboardBegin>(this));
  form.SetOnVirtualKeyboardFrameChanged(
      TovVirtualKeyboardFrameChangedEvent::Bind<&TFormEvents::KeyboardChanged>(this));
  form.SetOnSafeAreaChanged(TovSafeAreaChangedEvent::Bind<&TFormEvents::SafeArea>(this));
  form.SetOnSystemAppearanceChanged(
      TovSystemAppearanceChangedEvent::Bind<&TFormEvents::Appearance>(this));
}

void FormsTest::SetUp() {
  ControlsTest::SetUp();
  // The log keeps the service it found first; the forms' tests log through
  // fakes of their own.
  LogUnit.Finalization();
  FFormPresentations = std::make_unique<TTestPresentationAllocator>("TovForm");
  // Values of these two types sent to form presentations are kept, so tests can read them back
  // with ValuesOf.
  FFormPresentations->Capture<TObject*>();
  FFormPresentations->Capture<TovAsset*>();
  // A full-screen form takes its bounds from the presentation: as given.
  for (const TClassInfo* info : kFormClasses) RegisterClass(*info);
  // TMainForm streams with ThemeName Dark, and TOuterForm nests an Inner form inside a Panel
  // control.
  TResourceStore::Register("TMainForm",
                           R"({"class":"Tests.Forms.TMainForm","name":"Main",)"
                           R"("properties":{"ThemeName":"Dark","DefaultCloseAction":"None"}})");
  TResourceStore::Register("TOuterForm",
                           R"({"class":"Tests.Forms.TOuterForm","name":"Outer","children":[)"
                           R"({"class":"Tests.Controls.TTestControl","name":"Panel","children":[)"
                           R"({"class":"Tests.Forms.TInnerForm","name":"Inner"}]}]})");
  TResourceStore::Register("TInnerForm", R"({"class":"Tests.Forms.TInnerForm"})");
}

void FormsTest::TearDown() {
  FormManager().DestroyAllForms();
  // Runs queued work until none is left, so anything deferred by the destroyed forms finishes
  // before the manager is freed.
  while (TMainQueue::Process()) {
  }
  FreeFormManager();
  LogUnit.Finalization();
  // Any subscription to a platform message left behind by a form fails the test that leaked it.
  EXPECT_EQ(PlatformListeners(), 0u);
  for (const char* name : {"TMainForm", "TOuterForm", "TInnerForm"})
    TResourceStore::Unregister(name);
  for (const TClassInfo* info : kFormClasses) UnregisterClass(*info);
  FFormPresentations.reset();
  ControlsTest::TearDown();
}

std::vector<uint16_t> FormsTest::FormMessages(const TovControl* form) const {
  // The latest presentation made for the address: a form may reuse a freed one's.
  const auto& presentations = FFormPresentations->Presentations();
  // Searched from the newest presentation, like Sent, so a reused address gives the latest form's
  // ids.
  for (auto p = presentations.rbegin(); p != presentations.rend(); ++p)
    if ((*p)->Control == form) return (*p)->MessageIds();
  return {};
}

std::string FormsTest::Take() {
  std::string text;
  // Entries are joined with ", ", so two entries give "First:safe area 24, Hidden:safe area 24".
  for (const std::string& entry : Events.Journal) text += (text.empty() ? "" : ", ") + entry;
  Events.Journal.clear();
  return text;
}

size_t FormsTest::PlatformListeners() {
  const TMessageManager& messages = TMessageManager::DefaultManager();
  // Sums the subscribers to the five platform messages that forms listen to.
  return messages.SubscriberCount<TovOnScreenOrientationChangedMessage>() +
         messages.SubscriberCount<TovOnVirtualKeyboardBeginFrameChangingMessage>() +
         messages.SubscriberCount<TovOnVirtualKeyboardFrameChangedMessage>() +
         messages.SubscriberCount<TovOnSafeAreaChangedMessage>() +
         messages.SubscriberCount<TovSystemAppearanceChangedMessage>();
}

}  // namespace test
}  // namespace ovr
