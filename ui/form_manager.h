// The form manager (unit OVR.Forms): every form that exists and the stack of
// shown top-level forms, the last of which is the top form the user works
// with. It activates and deactivates forms as they are shown and hidden and
// tells the top form's presentation which toolbar and status bar to show.
//
// The manager sees a form only through `IOVRManagedForm`, which forms
// implement, so that it needs neither the forms' nor the controls' header.
// Activation handlers run user code that may free forms or the manager
// itself: the manager goes on with a form only while it is alive and still
// where it was, stops when it is freed, and hands the handlers' exceptions to
// the application's exception handling. A form whose destruction has begun is
// never pushed (EovException `SFormManagerFormDestroying`): its teardown has
// taken it off the stack for good. Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/guid.h"
#include "foundation/liveness.h"
#include "foundation/object.h"
#include "ui/controls_types.h"
#include "ui/types_observer.h"

namespace ovr {

/// "The form cannot be shown: its destruction has begun", with the form's text.
inline constexpr const char* SFormManagerFormDestroying =
    "The form %s cannot be shown: its destruction has begun";

/// A form as the form manager keeps it.
class IOVRManagedForm : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8C1E5B2A-4F0D-4A9B-9E61-27D3B5A0C4F8}");
  static constexpr const char* Name = "IOVRManagedForm";

  /// The form itself: the notifications' sender and the text in `ToString`.
  virtual TObject& FormObject() noexcept = 0;
  /// Marks the guards of the manager's calls when the form is freed.
  virtual TLiveness& FormLiveness() noexcept = 0;
  /// The form has a parent: it is nested and never on the stack.
  virtual bool FormIsNested() const noexcept = 0;
  /// Where the manager hears of the form's destruction.
  virtual IOVRNotificationObservable<TovNotificationType>& FormObservable() noexcept = 0;
  /// Appends the forms of the form's subtree in search order: the children
  /// from last to first, each control's subtree before the control itself,
  /// the form itself last.
  virtual void CollectForms(std::vector<IOVRManagedForm*>& forms) = 0;
  /// A toolbar is assigned.
  virtual bool HasToolbar() const noexcept = 0;
  /// Message 1079 to the form's presentation with its toolbar's object, or
  /// null without a toolbar.
  virtual void SendToolbar() = 0;
  /// Message 1080 to the form's presentation.
  virtual void SendSystemStatusBar() = 0;
  /// The form became the top form; fires its activation event once.
  virtual void DoActivate() = 0;
  /// The form stopped being the top form; fires its deactivation event once.
  virtual void DoDeactivate() = 0;
};

class TovFormManager : public TObject, public IOVRNotificationObserver<TovNotificationType> {
  OVR_CLASS(TovFormManager)

 public:
  TovFormManager() = default;
  /// Unsubscribes from every form it watches: forms outlive the manager.
  void BeforeDestruction() noexcept override;

  /// The last form of the stack, or null.
  IOVRManagedForm* TopMost() const noexcept;
  /// The form below `form` on the stack; null when `form` is the bottom form
  /// or not on the stack.
  IOVRManagedForm* GetFormBehind(const IOVRManagedForm* form) const noexcept;
  /// The form is on the stack, at any height.
  bool IsStacked(const IOVRManagedForm* form) const noexcept;
  /// `GetFormBehind(TopMost())`.
  IOVRManagedForm* PreviousTopMost() const noexcept;
  /// The stack entry at `index`, bottom first; EListError "List index out of
  /// bounds (%d)" outside the stack.
  IOVRManagedForm* GetVisibleForm(int32_t index) const;
  int32_t VisibleFormsCount() const noexcept { return static_cast<int32_t>(FStack.size()); }
  /// Every form from the end of its construction to the start of its
  /// destruction, in creation order.
  const std::vector<IOVRManagedForm*>& AllForms() const noexcept { return FAllForms; }

  /// The top form's subtree, nested forms first, names its toolbar: the first
  /// form with a toolbar sends it, or the top form sends none. Nothing
  /// without a top form.
  void UpdateCurrentToolbar();
  /// Frees every form there is when it begins, newest first; a form that
  /// frees others with it (its children) shortens the walk, and a form that
  /// the handlers make meanwhile stays, listed.
  void DestroyAllForms();
  /// "TovFormManager{AllForms=[...], Stack=[...]}" with the forms' texts
  /// joined by ", ".
  std::string ToString() const override;

  // Called by forms.

  /// At the end of a form's construction.
  void AddForm(IOVRManagedForm* form);
  /// At the start of a form's destruction.
  void RemoveForm(IOVRManagedForm* form);
  /// From `Show`: a form without parent goes on top, the previous top form
  /// is deactivated and the new one activated (while it is still on top);
  /// the toolbar is updated. EovException `SFormManagerFormDestroying` for a
  /// form being freed, before anything changes. The forms pushed after
  /// `Pushes()` was `shownSince` stay above it: the user code of its show
  /// showed them, later requests than its own, and no form is deactivated
  /// or activated then.
  void PushForm(IOVRManagedForm* form, uint64_t shownSince = UINT64_MAX);
  /// Counts the pushes of every manager of the process (user code may free
  /// the manager during a show); a show reads it before its user code runs.
  static uint64_t Pushes() noexcept;
  /// From `Hide` and the destruction: the form leaves the stack, is
  /// deactivated, and the new top form is activated.
  void PopForm(IOVRManagedForm* form);
  /// From a parent change: a form that got a parent leaves the stack.
  void RemoveNestedForm(IOVRManagedForm* form);

  /// A watched form is being destroyed: it leaves both lists.
  void OnNotification(TObject* sender, TovNotificationType notificationType) override;

 private:
  /// The first form of the top form's subtree in search order that `accept`s.
  template <class Accept>
  IOVRManagedForm* SearchTopForm(Accept accept);
  void UpdateCurrentStatusBar();
  void Subscribe(IOVRManagedForm* form);
  void Unsubscribe(IOVRManagedForm* form);
  static void Erase(std::vector<IOVRManagedForm*>& list, const IOVRManagedForm* form) noexcept;
  /// Takes the form off the stack, with its push.
  void Unstack(const IOVRManagedForm* form) noexcept;

  std::vector<IOVRManagedForm*> FStack;  ///< not owned; bottom first
  /// The push of each stack entry, by `Pushes()`, at the same index.
  std::vector<uint64_t> FStackPushes;
  std::vector<IOVRManagedForm*> FAllForms;  ///< not owned
  /// Forms whose destruction the manager listens to.
  std::vector<IOVRManagedForm*> FWatched;
  /// The top form that left the stack when its destruction began: its later
  /// `PopForm` must still count it as the top form.
  IOVRManagedForm* FDestroyedTopForm = nullptr;
  /// Marks the guards of the calls into user code when the manager is freed.
  TLiveness FLiveness;
};

/// The process's form manager, made on first use; the forms unit's
/// shut-down frees it (not the forms), and the next use makes a new one.
TovFormManager& FormManager();
/// Frees the form manager; the forms unit's shut-down.
void FreeFormManager() noexcept;

}  // namespace ovr
