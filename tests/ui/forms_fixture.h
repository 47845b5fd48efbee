// What the form tests share: form classes with resources in the resource
// store (one with a nested form and a control, one without a resource), a
// presentation allocator for forms, a fake screen, and a recorder of the
// forms' events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_services.h"
#include "tests/support/ui/test_presentation.h"
#include "tests/ui/controls_fixture.h"
#include "ui/forms.h"

namespace ovr::test {

/// A form whose resource names it "Main" and gives it a theme.
class TMainForm : public TovForm {
  OVR_PERSISTENT(TMainForm)
 public:
  using TovForm::TovForm;
};

/// A form whose resource holds a control "Panel" and inside it the nested
/// form "Inner".
class TOuterForm : public TovForm {
  OVR_PERSISTENT(TOuterForm)
 public:
  using TovForm::TovForm;
};

/// The nested form of `TOuterForm`'s resource.
class TInnerForm : public TovForm {
  OVR_PERSISTENT(TInnerForm)
 public:
  using TovForm::TovForm;
};

/// A form class without a resource.
class TMissingForm : public TovForm {
  OVR_PERSISTENT(TMissingForm)
 public:
  using TovForm::TovForm;
};

/// A toolbar that is a control: it tells its observers when it goes.
class TToolBarControl : public TTestControl, public IOVRToolBar {
  OVR_PERSISTENT(TToolBarControl)

 public:
  using TTestControl::Name;
  using TTestControl::TTestControl;
  TObject* GetObject() override { return this; }
  TAlphaColor GetBackgroundColor() override { return 0; }
  std::string GetPresentationClassName() const override { return "TTestControl"; }
};

/// Notes the events of the forms it is attached to as "<name>:<event>".
class TFormEvents : public TObject {
 public:
  /// Binds every event of `form`.
  void Attach(TovCustomForm& form);

  void Create(TObject* sender) { Note(sender, "create"); }
  void Show(TObject* sender) { Note(sender, "show"); }
  void Hide(TObject* sender) { Note(sender, "hide"); }
  void Activate(TObject* sender) { Note(sender, "activate"); }
  void Deactivate(TObject* sender) { Note(sender, "deactivate"); }
  void Close(TObject* sender, TovFormCloseAction& action);
  void Key(TObject* sender, const TovKey& key, bool& handled);
  void Orientation(TObject* sender, TovInterfaceOrientationMode previous,
                   TovInterfaceOrientationMode next);
  void KeyboardBegin(TObject* sender, const TRectF& frame,
                     const TovVirtualKeyboardAnimationParams& params);
  void KeyboardChanged(TObject* sender, const TRectF& frame);
  void SafeArea(TObject* sender, const TRectF& insets);
  void Appearance(TObject* sender, TovSystemAppearance* appearance);

  std::vector<std::string> Journal;
  /// What `Close` sets the action to, if anything.
  std::optional<TovFormCloseAction> CloseAction;
  /// The form whose key handler handles the key.
  TObject* KeyHandler = nullptr;
  /// Runs after each note, with the sender.
  std::function<void(TObject* sender, const std::string& event)> After;

 private:
  void Note(TObject* sender, const std::string& event);
};

/// Forms on top of the controls' fixture: the form classes and resources,
/// a presentation allocator for "TovForm", a fake screen, and every form
/// freed and the form manager gone at the end.
class FormsTest : public ControlsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// A form of class T, its events recorded; the first of a test shows itself.
  template <class T = TovCustomForm>
  Owned<T> MakeForm(const std::string& name = "") {
    Owned<T> form = Make<T>(nullptr);
    if (!name.empty()) form->SetName(name);
    Events.Attach(*form);
    return form;
  }
  /// The numbers a form's presentation received since the last `ClearMessages`.
  std::vector<uint16_t> FormMessages(const TovControl* form) const;
  /// The journal joined by ", ", then emptied.
  std::string Take();
  /// The subscribers of the five platform messages forms listen to.
  static size_t PlatformListeners();

  std::unique_ptr<TTestPresentationAllocator> FFormPresentations;
  fakes::TRegisteredService<fakes::TFakeScreenService> FScreen;
  TFormEvents Events;
};

}  // namespace ovr::test
