#include "ui/form_manager.h"

#include <algorithm>
#include <memory>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "ui/application.h"

namespace ovr {

namespace {

constinit TovFormManager* gFormManager = nullptr;  ///< owned
constinit uint64_t gPushes = 0;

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

uint64_t TovFormManager::Pushes() noexcept {
  return gPushes;
}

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

void TovFormManager::Unstack(const IOVRManagedForm* form) noexcept {
  const auto found = std::find(FStack.begin(), FStack.end(), form);
  if (found == FStack.end()) return;
  FStackPushes.erase(FStackPushes.begin() + (found - FStack.begin()));
  FStack.erase(found);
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

void TovFormManager::PushForm(IOVRManagedForm* form, uint64_t shownSince) {
  if (!form) return;
  // A form being freed would stay on the stack after its teardown has
  // taken it off: the stack would name freed memory.
  if (form->FormObject().IsFreeing())
    throw EovException(Format(SFormManagerFormDestroying, form->FormObject().ToString()));
  // The handlers may free the manager itself.
  const TLivenessGuard self(FLiveness);
  if (!form->FormIsNested()) {
    Unstack(form);
    Subscribe(form);
    size_t at = FStack.size();
    while (at > 0 && FStackPushes[at - 1] > shownSince) --at;
    const auto offset = static_cast<ptrdiff_t>(at);
    FStack.insert(FStack.begin() + offset, form);
    FStackPushes.insert(FStackPushes.begin() + offset, ++gPushes);
    // The previous top form's handler may free the new one, hide it or show
    // another: it is activated only while it lives and is still on top (a
    // liveness guard, where the exception guard alone would call into freed
    // memory).
    const TLivenessGuard alive(form->FormLiveness());
    if (form == TopMost()) {
      if (IOVRManagedForm* previous = PreviousTopMost())
        Guarded([previous] { previous->DoDeactivate(); });
      if (!self.Alive()) return;
      if (alive.Alive() && form == TopMost()) Guarded([form] { form->DoActivate(); });
      if (!self.Alive()) return;
    } else {
      // Only the top form is active; one left active by a manager that user
      // code freed meanwhile is told that it is not.
      Guarded([form] { form->DoDeactivate(); });
      if (!self.Alive()) return;
    }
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
  Unstack(form);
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
  if (form && form->FormIsNested()) Unstack(form);
}

void TovFormManager::OnNotification(TObject* sender, TovNotificationType notificationType) {
  if (notificationType != TovNotificationType::Destroying) return;
  IOVRManagedForm* const form = Supports<IOVRManagedForm>(sender);
  if (!form) return;
  if (form == TopMost()) FDestroyedTopForm = form;
  Unstack(form);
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
  // Each form leaves the list as it is freed, and its handlers may free
  // others (its children), the manager, or make new forms: the walk frees
  // the forms there were when it began, each while it lives and is not
  // being freed already, and a form made meanwhile stays listed while it lives.
  const TLivenessGuard self(FLiveness);
  std::vector<IOVRManagedForm*> forms(FAllForms.rbegin(), FAllForms.rend());
  std::vector<std::unique_ptr<TLivenessGuard>> alive;
  alive.reserve(forms.size());
  for (IOVRManagedForm* form : forms)
    alive.push_back(std::make_unique<TLivenessGuard>(form->FormLiveness()));
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!alive[i]->Alive() || forms[i]->FormObject().IsFreeing()) continue;
    Free(&forms[i]->FormObject());
    if (!self.Alive()) return;
  }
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
