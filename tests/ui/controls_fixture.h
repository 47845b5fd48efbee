// What the control tests share: control classes with presentations from the
// test allocator (a plain control, a flex container, a form with a theme),
// an observer that records notifications, and a fixture that checks that no
// control leaves anything registered behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/message_manager.h"
#include "foundation/startup.h"
#include "tests/support/ui/test_presentation.h"
#include "ui/controls.h"
#include "ui/controls_published.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"
#include "ui/layout.h"
#include "ui/layout_types.h"

namespace ovr::test {

/// A control that publishes the control's properties and events, and
/// handlers that streams may name.
class TTestControl : public TovControl {
  OVR_PERSISTENT(TTestControl)

 public:
  using TovControl::ApplyTheme;
  using TovControl::GetDefaultSize;
  using TovControl::TovControl;

  void HandleTap(TObject* sender) { Taps.push_back(sender); }
  void HandleResized(TObject* sender, TSizeF size) {
    (void)sender;
    Sizes.push_back(size);
  }
  std::vector<TObject*> Taps;
  std::vector<TSizeF> Sizes;
  /// The children `DoChildFocused` reached, in order.
  std::vector<TovControl*> FocusedChildren;
  /// Log of the class's own hooks, shared by every test control.
  static inline std::vector<std::string>* Journal = nullptr;

  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];
  static const TMethodInfo PublishedMethods[];

 protected:
  void DoChildFocused(TovControl* child) override {
    FocusedChildren.push_back(child);
    TovControl::DoChildFocused(child);
  }
  void DoParentChanged() override {
    if (Journal) Journal->push_back(Name() + " parent changed");
  }
};

/// A flex container: its children are flex items.
class TTestContainer : public TTestControl, public IOVRContainer, public IOVRFlexContainer {
  OVR_PERSISTENT(TTestContainer)

 public:
  using TTestControl::Name;
  using TTestControl::TTestControl;

  void SetChildrenAlignment(const TovChildrenAlignment* value) override {
    FChildrenAlignment->Assign(value);
  }
  TovChildrenAlignment* GetChildrenAlignment() override { return FChildrenAlignment.get(); }
  void SetPadding(const TovPadding* value) override { FPadding->Assign(value); }
  TovPadding* GetPadding() override { return FPadding.get(); }

 private:
  Owned<TovChildrenAlignment> FChildrenAlignment = Make<TovChildrenAlignment>(this);
  Owned<TovPadding> FPadding = Make<TovPadding>(this);
};

/// A form: its controls link to it and follow its theme, which it
/// broadcasts when it changes.
class TTestForm : public TTestControl, public IOVRForm, public IOVRThemeSupported {
  OVR_PERSISTENT(TTestForm)

 public:
  using TTestControl::Name;
  using TTestControl::TTestControl;

  TovFormCloseAction DoClose() override { return TovFormCloseAction::Hide; }
  TovThemeName GetThemeName() const override { return FThemeName; }
  void SetThemeName(const TovThemeName& value) override {
    if (value == FThemeName) return;
    FThemeName = value;
    const TLivenessGuard alive(FLiveness);
    TMessageManager::DefaultManager().Send(
        this, TovThemeChangedMessage{this, value.empty() ? "Theme" : value}, alive);
  }

 private:
  TovThemeName FThemeName;
};

/// Notes the names of the senders of the events it handles.
class TEventLog : public TObject {
 public:
  void Note(TObject* sender) {
    const auto* control = dynamic_cast<const TovControl*>(sender);
    Names.push_back(control ? control->Name() : std::string("?"));
  }
  /// `Note` as the handler of an event.
  TNotifyEvent Handler() { return TNotifyEvent::Bind<&TEventLog::Note>(this); }
  std::vector<std::string> Names;
};

/// Records the notifications it hears as "<sender name> <type>".
class TRecordingObserver : public IOVRNotificationObserver<TovNotificationType> {
 public:
  void OnNotification(TObject* sender, TovNotificationType type) override;
  std::vector<std::string> Heard;
};

/// Allocators for the test classes, the control classes registered for
/// streams, and checks that every control made in a test is gone with its
/// flex entry and its theme subscription when the test ends.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// A new control of class T without owner, its messages recorded from the start.
  template <class T = TTestControl>
  Owned<T> MakeControl(const std::string& name = "", TComponent* owner = nullptr) {
    Owned<T> control = Make<T>(owner);
    if (!name.empty()) control->SetName(name);
    FMade.push_back(static_cast<const IOVRFlexControl*>(control.get()));
    return control;
  }
  /// A control owned by `owner` (which frees it), under `parent`.
  template <class T = TTestControl>
  T* AddChild(TovControl& parent, const std::string& name, TComponent* owner = nullptr) {
    Owned<T> child = MakeControl<T>(name, owner);
    child->SetParent(&parent);
    // Freed by its owner, or else by its parent, as the tree's rule says.
    return child.release();
  }

  /// The presentation of `control`, made by one of the fixture's allocators.
  TTestPresentation& PresentationOf(const TovControl* control) const;
  /// The numbers `control` sent since the last `ClearMessages`.
  std::vector<uint16_t> MessagesOf(const TovControl* control) const;
  void ClearMessages();

  std::unique_ptr<TTestPresentationAllocator> FControls, FContainers, FForms;

 private:
  /// As the flex manager knows them, taken while they were alive.
  std::vector<const IOVRFlexControl*> FMade;
  size_t FThemeListeners = 0;
};

/// The names of `parent`'s children in the list's order.
inline std::vector<std::string> NamesOf(const TovControl& parent) {
  std::vector<std::string> names;
  for (const TovControl* child : parent.Controls()) names.push_back(child->Name());
  return names;
}

/// Controls with real layouts: the layout's presentation and the units that
/// lay the tree out, on top of the controls' fixture.
class LayoutsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    FLayouts = std::make_unique<TTestPresentationAllocator>("TovLayout");
    FUnits = std::make_unique<TUnitsScope>(kUnits);
  }
  void TearDown() override {
    FUnits.reset();
    ControlsTest::TearDown();
    FLayouts.reset();
  }

  /// A 300 x 100 row layout with relative 50 x 40 children named by `names`.
  Owned<TovLayout> MakeRow(const std::string& names) {
    Owned<TovLayout> row = MakeControl<TovLayout>("Row");
    row->Size()->SetSizeF(300, 100);
    for (char name : names) {
      TTestControl* child = AddChild(*row, std::string(1, name));
      child->SetPositionMode(TovPositionMode::Relative);
      child->Size()->SetSizeF(50, 40);
    }
    return row;
  }

  static inline const TUnitEntry kUnits[] = {DiagnosticsUnit, LayoutUnit};
  std::unique_ptr<TTestPresentationAllocator> FLayouts;
  std::unique_ptr<TUnitsScope> FUnits;
};

/// `id` as a message number.
inline uint16_t Msg(TovControlMessage id) {
  return MessageId(id);
}

}  // namespace ovr::test
