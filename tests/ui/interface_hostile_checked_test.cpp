// Real controls, layouts and forms under user code that frees, moves, shows,
// hides, closes, re-indexes, realigns, re-themes, restyles, focuses and
// copies anything at every call out: destroy, enter and exit handlers,
// notification observers (two, each reading its sender), resize, move,
// parent change, activation, deactivation, show, hide, close and key
// handlers, the overridable hooks of the tree, bounds, theme, form and focus,
// and the presentations' answers to bounds queries, measures and theme,
// background and form changes. The acts also reach objects whose destruction
// has begun and the form manager itself, and run inside update brackets.
//
// After every step the world is checked against what its presentations were
// told: each control's visibility and theme are those of the last message of
// their kind, the theme is its form's, the form link is the nearest form
// around it, each container's children stand in the order that the parent
// and index messages gave its presentation, and the form stack holds shown
// top-level forms of which only the top one may be active. Any failed check,
// sanitizer report, abort or hang fails, and the failing seed is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/types_autorelease_pool.h"
#include "graphics/canvas.h"
#include "tests/support/graphics/fake_bitmap_service.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "tests/ui/forms_fixture.h"
#include "ui/diagnostics.h"
#include "ui/form_manager.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

class TWorld;
TWorld* gWorld = nullptr;

/// Acts for `sender` at one of its call outs.
void ActFrom(TObject* sender);

/// What a handler written by a user does first: it looks at its sender,
/// which must still be there.
void ReadSender(TObject* sender) {
  static volatile size_t read = 0;
  if (const auto* control = dynamic_cast<const TovControl*>(sender))
    read = read + control->Name().size() + (control->Visible() ? 1 : 0);
}

/// Every call out of every object of the world comes here.
class THandlers : public TObject, public IOVRNotificationObserver<TovNotificationType> {
 public:
  void Handle(TObject* sender) { ActFrom(sender); }
  void HandleClose(TObject* sender, TovFormCloseAction& action) {
    static constexpr TovFormCloseAction kActions[] = {
        TovFormCloseAction::None, TovFormCloseAction::Hide, TovFormCloseAction::Free};
    if (gWorld) action = kActions[Pick(3)];
    ActFrom(sender);
  }
  void HandleKey(TObject* sender, const TovKey&, bool& handled) {
    if (gWorld) handled = Pick(4) == 0;
    ActFrom(sender);
  }
  void HandleResize(TObject* sender, TSizeF) { ActFrom(sender); }
  void HandleMove(TObject* sender, TPointF) { ActFrom(sender); }
  void OnNotification(TObject* sender, TovNotificationType) override { ActFrom(sender); }

 private:
  static size_t Pick(size_t bound);
};

THandlers gHandlers;
/// A second observer of each control, told after the first.
THandlers gLaterObserver;

/// Binds the handlers to a control's events and observes it.
void Hook(TovControl& control) {
  control.SetOnDestroy(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
  control.SetOnEnter(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
  control.SetOnExit(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
  control.SetOnResized(TovResizedEvent::Bind<&THandlers::HandleResize>(&gHandlers));
  control.SetOnPositionChanged(TovPositionChangedEvent::Bind<&THandlers::HandleMove>(&gHandlers));
  for (THandlers* observer : {&gHandlers, &gLaterObserver})
    control.SubscribeOnNotification(
        observer,
        TovNotificationTypes{TovNotificationType::Destroying, TovNotificationType::ChildRemoved});
}

/// The objects of one sequence, in the order they were made, its random
/// source, and what their presentations were told of their order.
class TWorld {
 public:
  explicit TWorld(uint64_t seed) : Random(seed) {}

  void Enter(TovControl* control) { Objects.push_back(control); }
  void Leave(TovControl* control);
  bool Has(const TovControl* control) const {
    return std::find(Objects.begin(), Objects.end(), control) != Objects.end();
  }
  /// The world's object at `object`'s address, or null.
  TovControl* Find(const void* object) const {
    for (TovControl* control : Objects)
      if (static_cast<const void*>(static_cast<TObject*>(control)) == object ||
          static_cast<const void*>(static_cast<TComponent*>(control)) == object)
        return control;
    return nullptr;
  }
  /// Any object of the world, one being made or destroyed included.
  TovControl* Any() { return Objects.empty() ? nullptr : Objects[Random.Below(Objects.size())]; }
  void Act(TObject* sender);
  /// A presentation heard a parent or index message of `control`.
  void Heard(TovControl* control, const TTestPresentation::TRecord& record);
  /// The presentation of `control`, watched or still being made.
  TTestPresentation* PresentationOf(const TovControl* control) const;

  test::THostileRandom Random;
  std::vector<TovControl*> Objects;  ///< not owned
  int Budget = 0;
  int Depth = 0;
  /// Each object's presentation, hooked as the object was made.
  std::map<const TovControl*, TTestPresentation*> Presentations;
  /// The children each presentation holds, in its order.
  std::map<const TovControl*, std::vector<const TovControl*>> Native;
  /// The objects whose theme the sequence set by hand, with the count of
  /// theme messages they had then: the form's theme is theirs again only
  /// after a later one.
  std::map<const TovControl*, size_t> HandThemes;
};

void ActFrom(TObject* sender) {
  if (!gWorld) return;
  ReadSender(sender);
  gWorld->Act(sender);
}

size_t THandlers::Pick(size_t bound) {
  return gWorld->Random.Below(bound);
}

void TWorld::Leave(TovControl* control) {
  std::erase(Objects, control);
  Presentations.erase(control);
  HandThemes.erase(control);
  Native.erase(control);
  for (auto& [parent, children] : Native) std::erase(children, control);
}

void TWorld::Heard(TovControl* control, const TTestPresentation::TRecord& record) {
  // Out of every list first: a parent message moves it, an index message
  // moves it inside the list it is in.
  std::vector<const TovControl*>* list = nullptr;
  size_t current = 0;
  for (auto& [parent, children] : Native) {
    const auto found = std::find(children.begin(), children.end(), control);
    if (found == children.end()) continue;
    current = static_cast<size_t>(found - children.begin());
    children.erase(found);
    list = &children;
  }
  if (record.MsgID == Msg(TovControlMessage::Index)) {
    const auto* asked = std::any_cast<int32_t>(&record.Value);
    if (!list || !asked) return;
    // The index the caller asked for, as the control's own list takes it.
    size_t target = *asked < 0 ? 0 : static_cast<size_t>(*asked);
    if (target > current) --target;
    list->insert(list->begin() + static_cast<ptrdiff_t>(std::min(target, list->size())), control);
    return;
  }
  const auto* parent = std::any_cast<TovControl*>(&record.Value);
  if (!parent || !*parent || !Has(*parent)) return;
  // The presentation puts it after the sibling it follows in its parent's
  // list, when the parent message names the parent it has.
  std::vector<const TovControl*>& children = Native[*parent];
  size_t at = children.size();
  if (control->Parent() == *parent) {
    at = 0;
    const auto& siblings = (*parent)->Controls();
    const auto self = std::find(siblings.begin(), siblings.end(), control);
    for (auto before = self; before != siblings.begin();) {
      --before;
      const auto native = std::find(children.begin(), children.end(), *before);
      if (native != children.end()) {
        at = static_cast<size_t>(native - children.begin()) + 1;
        break;
      }
    }
  }
  children.insert(children.begin() + static_cast<ptrdiff_t>(at), control);
}

/// The allocators of the three classes, while a test runs.
struct TAllocators {
  TTestPresentationAllocator* Controls = nullptr;
  TTestPresentationAllocator* Layouts = nullptr;
  TTestPresentationAllocator* Forms = nullptr;
};
TAllocators gAllocators;

/// The latest presentation made for `control`, or null.
TTestPresentation* LatestPresentation(TTestPresentationAllocator& allocator,
                                      const TovControl* control) {
  const auto& made = allocator.Presentations();
  const auto found = std::find_if(made.rbegin(), made.rend(),
                                  [control](const auto& each) { return each->Control == control; });
  return found == made.rend() ? nullptr : found->get();
}

TTestPresentation* TWorld::PresentationOf(const TovControl* control) const {
  if (const auto found = Presentations.find(control); found != Presentations.end())
    return found->second;
  for (auto* allocator : {gAllocators.Controls, gAllocators.Layouts, gAllocators.Forms})
    if (TTestPresentation* presentation =
            allocator ? LatestPresentation(*allocator, control) : nullptr)
      return presentation;
  return nullptr;
}

/// What a presentation of the world heard: its parent and index messages
/// are noted as they come, those of a control still being made too; the
/// answers of one whose control is made act for it.
void PresentationHeard(TTestPresentation& p, const TTestPresentation::TRecord& r) {
  if (!gWorld) return;
  TovControl* const control = gWorld->Find(p.Control);
  if (!control) return;
  if (r.MsgID == Msg(TovControlMessage::Parent) || r.MsgID == Msg(TovControlMessage::Index))
    gWorld->Heard(control, r);
  if (!gWorld->Presentations.contains(control)) return;
  if (r.MsgID == Msg(TovControlMessage::AdjustBounds) ||
      r.MsgID == Msg(TovControlMessage::MeasureSize) || r.MsgID == Msg(TovControlMessage::Theme) ||
      r.MsgID == Msg(TovControlMessage::Background) ||
      r.MsgID == Msg(TovControlMessage::FormChanged))
    ActFrom(p.Control);
}

/// The presentation of a control just constructed answers bounds queries, hit
/// tests and measures from now on; each answer acts for the control.
void HookPresentation(TTestPresentationAllocator& allocator, TovControl* control) {
  if (!gWorld || !gWorld->Has(control)) return;
  // User code run by the construction may have made others since.
  if (TTestPresentation* presentation = LatestPresentation(allocator, control))
    gWorld->Presentations[control] = presentation;
}

/// Every hook of the tree, bounds, theme, form and focus acts after its
/// own work, while the object lives.
template <class Base>
class THooked : public Base {
 public:
  explicit THooked(TComponent* owner) : Base(owner) {}

 protected:
  template <class Step>
  void ThenAct(Step&& step) {
    const TLivenessGuard alive(this->FLiveness);
    step();
    if (alive.Alive()) ActFrom(this);
  }
  void DoParentChanged() override {
    ThenAct([this] { Base::DoParentChanged(); });
  }
  void DoInsertControl(TovControl* child, int32_t index) override {
    ThenAct([&] { Base::DoInsertControl(child, index); });
  }
  void DoRemoveControl(TovControl* child) override {
    ThenAct([&] { Base::DoRemoveControl(child); });
  }
  void DoAdjustBounds(TRectF& bounds) override {
    ThenAct([&] { Base::DoAdjustBounds(bounds); });
  }
  void ApplyTheme(const TovThemeName& themeName) override {
    ThenAct([&] { Base::ApplyTheme(themeName); });
  }
  void DoFormChanged() override {
    ThenAct([this] { Base::DoFormChanged(); });
  }
  void DoChildBoundsChanged(TovControl* child) override {
    ThenAct([&] { Base::DoChildBoundsChanged(child); });
  }
  void DoBoundsChanged() override {
    ThenAct([this] { Base::DoBoundsChanged(); });
  }
  void DoChildFocused(TovControl* child) override {
    ThenAct([&] { Base::DoChildFocused(child); });
  }
};

/// A plain control and toolbar.
class TIfaceControl : public THooked<TTestControl>, public IOVRToolBar {
  OVR_PERSISTENT(TIfaceControl)

 public:
  using TTestControl::Name;
  explicit TIfaceControl(TComponent* owner) : THooked(owner) {
    if (!gWorld) return;
    gWorld->Enter(this);
  }
  ~TIfaceControl() override {
    if (gWorld) gWorld->Leave(this);
  }
  void Construct() override {
    THooked::Construct();
    HookPresentation(*gAllocators.Controls, this);
  }
  TObject* GetObject() override { return this; }
  TAlphaColor GetBackgroundColor() override { return 0; }
};

/// A layout.
class TIfaceLayout : public THooked<TovLayout> {
  OVR_PERSISTENT(TIfaceLayout)

 public:
  explicit TIfaceLayout(TComponent* owner) : THooked(owner) {
    if (!gWorld) return;
    gWorld->Enter(this);
  }
  ~TIfaceLayout() override {
    if (gWorld) gWorld->Leave(this);
  }
  void Construct() override {
    THooked::Construct();
    HookPresentation(*gAllocators.Layouts, this);
  }
};

/// A form whose every event acts.
class TIfaceForm : public THooked<TovForm> {
  OVR_PERSISTENT(TIfaceForm)

 public:
  explicit TIfaceForm(TComponent* owner) : THooked(owner) {
    for (auto set : {&TovCustomForm::SetOnShow, &TovCustomForm::SetOnHide,
                     &TovCustomForm::SetOnActivate, &TovCustomForm::SetOnDeactivate})
      (this->*set)(TNotifyEvent::Bind<&THandlers::Handle>(&gHandlers));
    SetOnClose(TovCloseEvent::Bind<&THandlers::HandleClose>(&gHandlers));
    SetOnKey(TovKeyEvent::Bind<&THandlers::HandleKey>(&gHandlers));
    if (!gWorld) return;
    gWorld->Enter(this);
  }
  ~TIfaceForm() override {
    if (gWorld) gWorld->Leave(this);
  }
  void Construct() override {
    THooked::Construct();
    HookPresentation(*gAllocators.Forms, this);
  }
};

constinit const TClassInfo TIfaceControl::StaticClassInfo =
    DescribeClass<TIfaceControl, TTestControl>("Tests.IfaceChecked");
constinit const TClassInfo TIfaceLayout::StaticClassInfo =
    DescribeClass<TIfaceLayout, TovLayout>("Tests.IfaceChecked");
constinit const TClassInfo TIfaceForm::StaticClassInfo =
    DescribeClass<TIfaceForm, TovForm>("Tests.IfaceChecked");

/// The last value of type T that `presentation` got with one of `ids`
/// (a `bool` for a message without value: true for the first id).
template <class T>
const T* LastOf(const TTestPresentation& presentation, uint16_t id) {
  for (auto r = presentation.Messages.rbegin(); r != presentation.Messages.rend(); ++r)
    if (r->MsgID == id) return std::any_cast<T>(&r->Value);
  return nullptr;
}

/// The world as its presentations and the form manager were told it.
void Check(const TWorld& world) {
  for (TovControl* control : world.Objects) {
    SCOPED_TRACE(control->ToString());
    const auto presentation = world.Presentations.find(control);
    if (presentation == world.Presentations.end()) continue;
    const TTestPresentation& p = *presentation->second;
    // Visibility: the last of Shown and Hidden.
    for (auto r = p.Messages.rbegin(); r != p.Messages.rend(); ++r) {
      if (r->MsgID != Msg(TovControlMessage::Shown) && r->MsgID != Msg(TovControlMessage::Hidden))
        continue;
      EXPECT_EQ(control->Visible(), r->MsgID == Msg(TovControlMessage::Shown)) << "visibility";
      break;
    }
    // The form is the nearest form around the control.
    TovControl* nearest = control->Parent();
    while (nearest && !Supports<IOVRForm>(nearest)) nearest = nearest->Parent();
    EXPECT_EQ(control->Form(), nearest) << "form link";
    // The theme is the form's, unless the sequence set it by hand since.
    const size_t themes =
        static_cast<size_t>(std::count_if(p.Messages.begin(), p.Messages.end(), [](const auto& r) {
          return r.MsgID == Msg(TovControlMessage::Theme);
        }));
    const auto hand = world.HandThemes.find(control);
    const bool byHand = hand != world.HandThemes.end() && hand->second == themes;
    if (auto* themed = Supports<IOVRThemeSupported>(control->Form()); themed && !byHand)
      if (const auto* theme = LastOf<TovThemeName>(p, Msg(TovControlMessage::Theme))) {
        const TovThemeName expected = themed->GetThemeName();
        EXPECT_EQ(*theme, expected.empty() ? "Theme" : expected) << "theme";
      }
    // The children in the order their presentations were given.
    const std::vector<const TovControl*> children(control->Controls().begin(),
                                                  control->Controls().end());
    const auto native = world.Native.find(control);
    EXPECT_EQ(native == world.Native.end() ? std::vector<const TovControl*>{} : native->second,
              children)
        << "children's order";
  }
  // The stack: shown top-level forms of the world, each once, only the top
  // one active.
  const TovFormManager& manager = FormManager();
  std::vector<const TovCustomForm*> seen;
  for (int32_t i = 0; i < manager.VisibleFormsCount(); ++i) {
    const auto* form = dynamic_cast<const TovCustomForm*>(&manager.GetVisibleForm(i)->FormObject());
    ASSERT_TRUE(form && world.Has(form)) << "a stacked form that is no form of the world";
    SCOPED_TRACE(form->ToString());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), form), 0) << "stacked twice";
    seen.push_back(form);
    EXPECT_FALSE(form->HasParent()) << "a nested form on the stack";
    EXPECT_TRUE(form->Visible()) << "a hidden form on the stack";
    if (i + 1 < manager.VisibleFormsCount()) {
      EXPECT_FALSE(form->IsActivated()) << "an active form below the top";
    }
  }
}

class InterfaceHostileChecked : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FUnits = std::make_unique<TUnitsScope>(kUnits);
    FIfaceControls = std::make_unique<TTestPresentationAllocator>("TIfaceControl");
    FIfaceLayouts = std::make_unique<TTestPresentationAllocator>("TIfaceLayout");
    for (auto* allocator : {FIfaceControls.get(), FIfaceLayouts.get(), FFormPresentations.get()}) {
      allocator->Capture<TovControl*>();
      allocator->Prepare([](TTestPresentation& p) { p.OnMessage = PresentationHeard; });
    }
    gAllocators = {FIfaceControls.get(), FIfaceLayouts.get(), FFormPresentations.get()};
    for (const TClassInfo* info : kClasses) RegisterClass(*info);
    TResourceStore::Register("TIfaceForm", R"({"class":"Tests.IfaceChecked.TIfaceForm"})");
  }
  void TearDown() override {
    TResourceStore::Unregister("TIfaceForm");
    for (const TClassInfo* info : kClasses) UnregisterClass(*info);
    gAllocators = {};
    FUnits.reset();
    FormsTest::TearDown();
    FIfaceLayouts.reset();
    FIfaceControls.reset();
  }

 public:
  /// A new control, layout or form, hooked, perhaps under `parent`.
  static TovControl* MakeOne(TWorld& world, TovControl* parent) {
    TovControl* made = nullptr;
    switch (world.Random.Below(3)) {
      case 0:
        made = Make<TIfaceControl>(nullptr).release();
        break;
      case 1:
        made = Make<TIfaceLayout>(nullptr).release();
        break;
      default:
        made = Make<TIfaceForm>(nullptr).release();
        break;
    }
    if (!made) return nullptr;
    Hook(*made);
    // Making it and setting it up run user code, which may free either.
    if (!parent || !world.Has(parent)) return made;
    made->SetPositionMode(world.Random.Chance(0.7) ? TovPositionMode::Relative
                                                   : TovPositionMode::Absolute);
    if (world.Has(made) && world.Has(parent)) made->SetParent(parent);
    return made;
  }

  /// Hooks a copy made by `Clone`, and the copies of its children, when
  /// they are still alive.
  static void Adopt(TWorld& world, TovControl* copy) {
    if (!copy || !world.Has(copy)) return;
    std::vector<TovControl*> copies{copy};
    for (size_t i = 0; i < copies.size(); ++i)
      for (TovControl* child : copies[i]->Controls())
        if (world.Has(child)) copies.push_back(child);
    for (TovControl* each : copies) Hook(*each);
  }

 protected:
  static inline const TClassInfo* const kClasses[] = {&TIfaceControl::StaticClassInfo,
                                                      &TIfaceLayout::StaticClassInfo,
                                                      &TIfaceForm::StaticClassInfo};
  static inline const TUnitEntry kUnits[] = {DiagnosticsUnit, LayoutUnit};
  std::unique_ptr<TUnitsScope> FUnits;
  std::unique_ptr<TTestPresentationAllocator> FIfaceControls, FIfaceLayouts;
  /// Snapshots are painted for real.
  fakes::TBitmapServiceScope FBitmaps;
};

void TWorld::Act(TObject* sender) {
  if (Budget <= 0 || Depth >= 4) return;
  --Budget;
  ++Depth;
  TovControl* const self = Find(sender);
  TovControl* const one = Random.Chance(0.3) && self ? self : Any();
  TovControl* const other = Any();
  auto* const form = dynamic_cast<TovCustomForm*>(one);
  const auto number = [this](size_t bound) { return static_cast<float>(Random.Below(bound)); };
  // A refused change is an answer, not a failure.
  try {
    switch (Random.Below(38)) {
      case 0:
      case 1:
        Free(one);
        break;
      case 2:  // the parent of the sender, whose pass may be running
        if (self && self->Parent()) Free(self->Parent());
        break;
      case 3:
        if (one) one->SetParent(other);
        break;
      case 4:
        if (one) one->SetParent(nullptr);
        break;
      case 5:
        if (one) one->SetIndex(static_cast<int32_t>(Random.Below(4)));
        break;
      case 6:
        if (form) form->Show();
        break;
      case 7:
        if (form) form->Hide();
        break;
      case 8:
        if (form) form->Close();
        break;
      case 9:
        FreeFormManager();
        break;
      case 10:
        if (one) one->SetWidth(20 + number(200));
        break;
      case 11:
        if (one) one->DeleteControls();
        break;
      case 12:
        if (one) (void)one->ControlAtPoint({number(100), 5});
        break;
      case 13:
        if (form) form->SetToolbar(dynamic_cast<TIfaceControl*>(other));
        break;
      case 14:
        if (Objects.size() < 24)
          InterfaceHostileChecked::MakeOne(*this, Random.Chance(0.6) ? one : nullptr);
        break;
      case 15:
        if (one) one->Realign();
        break;
      case 16:  // a bracket around user code, which may free the control inside it
        if (one) {
          one->BeginUpdate();
          Act(one);
          if (Has(one)) one->EndUpdate();
        }
        break;
      case 17:
        if (form) form->SetThemeName(Random.Chance(0.5) ? "Dark" : "Light");
        break;
      case 18:  // by hand: the control's theme until its form's next
        if (one) {
          one->UpdateTheme("Dark");
          // One still being made has its presentation, not yet watched.
          if (const TTestPresentation* presentation = Has(one) ? PresentationOf(one) : nullptr) {
            const auto& messages = presentation->Messages;
            HandThemes[one] = static_cast<size_t>(std::count_if(
                messages.begin(), messages.end(),
                [](const auto& r) { return r.MsgID == Msg(TovControlMessage::Theme); }));
          }
        }
        break;
      case 19:  // the copy calls the same handlers; it joins the world as a root
      case 20:  // or is bound by the streaming rules, which drop them
        if (one && Objects.size() < 24)
          InterfaceHostileChecked::Adopt(*this, one->Clone(Random.Chance(0.5)).release());
        break;
      case 21:
        if (one) one->Position()->SetPointF(number(50), 3);
        break;
      case 22:
        if (auto* layout = dynamic_cast<TovCustomLayout*>(one))
          layout->Padding()->SetLeft(number(20));
        break;
      case 23:
        if (auto* layout = dynamic_cast<TovCustomLayout*>(one))
          layout->AlignmentChildren()->SetDirection(Random.Chance(0.5) ? TovFlexDirection::Row
                                                                       : TovFlexDirection::Column);
        break;
      case 24:  // freed by the main queue later, or gone before
        if (one) TovAutoreleasePool::Release(one);
        break;
      case 25:  // a form's visibility is its Show and Hide
        if (one && !form) one->SetVisible(Random.Chance(0.5));
        break;
      case 26:
        if (one) one->SetEnabled(Random.Chance(0.5));
        break;
      case 27:
        if (one) one->SetOpacity(number(11) / 10);
        break;
      case 28:
        if (one) one->SetBounds({number(30), number(30), 40 + number(100), 40 + number(100)});
        break;
      case 29:
        if (one) one->InsertControl(other, static_cast<int32_t>(Random.Below(4)));
        break;
      case 30:
        if (one) one->SetStyleName(Random.Chance(0.5) ? "Theme\\Button" : "");
        break;
      case 31:
        if (one) one->SetBackgroundName(Random.Chance(0.5) ? "Background" : "Theme\\Panel");
        break;
      case 32:
        if (one) (void)one->CreateSnapshot();
        break;
      case 33:  // the presentation tells of focus gained or lost
        if (one) {
          TovMessage<bool> focus{Msg(TovControlMessage::FocusChanged), Random.Chance(0.7)};
          one->Dispatch(TovMessageRef::Of(focus));
        }
        break;
      case 34:
        if (one) one->SetFocus();
        break;
      case 35:
        if (form) {
          bool handled = false;
          form->DispatchKeyEvent(TovKey::Create(TovKeyAction::Down, 4, 4, u'b'), handled);
        }
        break;
      default:
        TMainQueue::Process();
        break;
    }
  } catch (const Exception&) {
  }
  --Depth;
}

/// Frees what is left, without acts: a root takes its subtree along.
void FreeAll(TWorld& world) {
  world.Budget = 0;
  while (!world.Objects.empty()) {
    TovControl* top = world.Objects.front();
    while (top->Parent()) top = top->Parent();
    Free(top);
  }
  while (TMainQueue::Process()) {
  }
}

TEST_F(InterfaceHostileChecked, EveryStepLeavesTheWorldAsItsPresentationsWereTold) {
  test::RunHostileSequences("checked interface", 2000, [this](uint64_t seed) {
    const test::TWatchdog watchdog("hostile interface, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed);
    gWorld = &world;
    // A theme broadcast is heard by every control of the changed form, and
    // by a subscriber that acts for the form sending it.
    TMessageSubscription themeHeard =
        TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
            [](TObject* sender, const TovThemeChangedMessage&) { ActFrom(sender); });
    // A few objects in a tree, made without acts.
    for (int i = 0; i < 6; ++i) MakeOne(world, world.Any());
    for (int step = 0; step < 30 && !::testing::Test::HasFailure(); ++step) {
      world.Budget = 16;
      world.Act(world.Random.Chance(0.5) ? world.Any() : nullptr);
      // What the step's user code queued is part of the step.
      world.Budget = 0;
      while (TMainQueue::Process()) {
      }
      SCOPED_TRACE("step " + std::to_string(step));
      Check(world);
    }
    FreeAll(world);
    themeHeard.Unsubscribe();
    gWorld = nullptr;
    FreeFormManager();
    FControls->ForgetMade();
    FFormPresentations->ForgetMade();
    FIfaceControls->ForgetMade();
    FIfaceLayouts->ForgetMade();
  });
}

}  // namespace
}  // namespace ovr::test
