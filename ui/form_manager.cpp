#include "ui/form_manager.h"

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "ui/application.h"

namespace ovr {

namespace {

constinit TovFormManager* gFormManager = nullptr;  ///< owned

// Runs an activation step; its exception goes to the application's handling
// and the operation goes on.
template <class Step>
void Guarded(Step&& step) noexcept {
  try {
    step();
  } catch (...) {
    HandleApplicationException(nullptr);
  }
}

std::string Texts(const std::vector<IOVRManagedForm*>& forms) {
  std::string text;
  for (IOVRManagedForm* form : forms) {
    if (!text.empty()) text += ", ";
    text += form->FormObject().ToString();
  }
  return text;
}

}  // namespace

TovFormManager& FormManager() {
  if (!gFormManager) gFormManager = Make<TovFormManager>().release();
  return *gFormManager;
}

void FreeFormManager() noexcept {
  Owned<TovFormManager> manager(gFormManager);
  gFormManager = nullptr;
}

// --- Queries -------------------------------------------------------------------

IOVRManagedForm* TovFormManager::TopMost() const noexcept {
  return FStack.empty() ? nullptr : FStack.back();
}

IOVRManagedForm* TovFormManager::GetFormBehind(const IOVRManagedForm* form) const noexcept {
  const auto found = std::find(FStack.begin(), FStack.end(), form);
  if (found == FStack.end() || found == FStack.begin()) return nullptr;
  return *std::prev(found);
}

bool TovFormManager::IsStacked(const IOVRManagedForm* form) const noexcept {
  return std::find(FStack.begin(), FStack.end(), form) != FStack.end();
}

IOVRManagedForm* TovFormManager::PreviousTopMost() const noexcept {
  return GetFormBehind(TopMost());
}

IOVRManagedForm* TovFormManager::GetVisibleForm(int32_t index) const {
  if (index < 0 || index >= VisibleFormsCount()) rtl::RaiseListIndexError(index);
  return FStack[static_cast<size_t>(index)];
}

std::string TovFormManager::ToString() const {
  return Format("%s{AllForms=[%s], Stack=[%s]}", ClassName(), Texts(FAllForms), Texts(FStack));
}

// --- Lists ---------------------------------------------------------------------

void TovFormManager::Erase(std::vector<IOVRManagedForm*>& list,
                           const IOVRManagedForm* form) noexcept {
  const auto found = std::find(list.begin(), list.end(), form);
  if (found != list.end()) list.erase(found);
}

void TovFormManager::Subscribe(IOVRManagedForm* form) {
  form->FormObservable().SubscribeOnNotification(this, TovNotificationType::Destroying);
  if (std::find(FWatched.begin(), FWatched.end(), form) == FWatched.end()) FWatched.push_back(form);
}

void TovFormManager::Unsubscribe(IOVRManagedForm* form) {
  form->FormObservable().UnsubscribeOnNotification(this, TovNotificationType::Destroying);
  Erase(FWatched, form);
}

void TovFormManager::AddForm(IOVRManagedForm* form) {
  if (form) FAllForms.push_back(form);
}

void TovFormManager::RemoveForm(IOVRManagedForm* form) {
  Erase(FAllForms, form);
}

// --- The stack -----------------------------------------------------------------

void TovFormManager::PushForm(IOVRManagedForm* form) {
  if (!form) return;
  // A form being freed would stay on the stack after its teardown has
  // taken it off: the stack would name freed memory.
  if (form->FormObject().IsFreeing())
    throw EovException(Format(SFormManagerFormDestroying, form->FormObject().ToString()));
  // The handlers may free the manager itself.
  const TLivenessGuard self(FLiveness);
  if (!form->FormIsNested()) {
    Erase(FStack, form);
    Subscribe(form);
    FStack.push_back(form);
    // The previous top form's handler may free the new one, hide it or show
    // another: it is activated only while it lives and is still on top (a
    // liveness guard, where the exception guard alone would call into freed
    // memory).
    const TLivenessGuard alive(form->FormLiveness());
    if (IOVRManagedForm* previous = PreviousTopMost())
      Guarded([previous] { previous->DoDeactivate(); });
    if (!self.Alive()) return;
    if (alive.Alive() && form == TopMost()) Guarded([form] { form->DoActivate(); });
    if (!self.Alive()) return;
  }
  UpdateCurrentToolbar();
}

void TovFormManager::PopForm(IOVRManagedForm* form) {
  if (!form) return;
  const TLivenessGuard self(FLiveness);
  // A top form whose destruction already took it off the stack still counts.
  const bool wasTop = form == TopMost() || form == FDestroyedTopForm;
  if (form == FDestroyedTopForm) FDestroyedTopForm = nullptr;
  Unsubscribe(form);
  Erase(FStack, form);
  if (!form->FormIsNested()) {
    Guarded([form] { form->DoDeactivate(); });
    if (!self.Alive()) return;
    // Read after the handler, which may have shown, hidden or freed forms.
    if (IOVRManagedForm* top = TopMost()) Guarded([top] { top->DoActivate(); });
    if (!self.Alive()) return;
  }
  if (wasTop) UpdateCurrentStatusBar();
  if (self.Alive()) UpdateCurrentToolbar();
}

void TovFormManager::RemoveNestedForm(IOVRManagedForm* form) {
  if (form && form->FormIsNested()) Erase(FStack, form);
}

void TovFormManager::OnNotification(TObject* sender, TovNotificationType notificationType) {
  if (notificationType != TovNotificationType::Destroying) return;
  IOVRManagedForm* const form = Supports<IOVRManagedForm>(sender);
  if (!form) return;
  if (form == TopMost()) FDestroyedTopForm = form;
  Erase(FStack, form);
  Erase(FAllForms, form);
  // A form that is freed without leaving the stack through `PopForm` must
  // not be unsubscribed from later, when its observers are gone.
  Erase(FWatched, form);
}

// --- What the top form shows -----------------------------------------------------

template <class Accept>
IOVRManagedForm* TovFormManager::SearchTopForm(Accept accept) {
  IOVRManagedForm* const top = TopMost();
  if (!top) return nullptr;
  std::vector<IOVRManagedForm*> forms;
  top->CollectForms(forms);
  const auto found = std::find_if(forms.begin(), forms.end(), accept);
  return found == forms.end() ? nullptr : *found;
}

void TovFormManager::UpdateCurrentToolbar() {
  IOVRManagedForm* const top = TopMost();
  if (!top) return;
  IOVRManagedForm* const owner =
      SearchTopForm([](IOVRManagedForm* form) { return form->HasToolbar(); });
  (owner ? owner : top)->SendToolbar();
}

void TovFormManager::UpdateCurrentStatusBar() {
  IOVRManagedForm* const top = TopMost();
  if (!top) return;
  IOVRManagedForm* const first = SearchTopForm([](IOVRManagedForm*) { return true; });
  (first ? first : top)->SendSystemStatusBar();
}

// --- Freeing -------------------------------------------------------------------

void TovFormManager::DestroyAllForms() {
  // Each form leaves the list as it is freed, and may free others (its
  // children) with it, or the manager: the index is clamped to the list
  // after every free.
  const TLivenessGuard self(FLiveness);
  for (auto i = static_cast<ptrdiff_t>(FAllForms.size()) - 1; i >= 0;) {
    Free(&FAllForms[static_cast<size_t>(i)]->FormObject());
    if (!self.Alive()) return;
    i = std::min(i - 1, static_cast<ptrdiff_t>(FAllForms.size()) - 1);
  }
  FAllForms.clear();
}

void TovFormManager::BeforeDestruction() noexcept {
  const std::vector<IOVRManagedForm*> watched = FWatched;
  for (IOVRManagedForm* form : watched) {
    try {
      Unsubscribe(form);
    } catch (...) {
    }
  }
  TObject::BeforeDestruction();
}

}  // namespace ovr
