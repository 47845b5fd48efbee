// Component streams (form resources) read from arbitrary bytes, as a new root
// and into an existing one, and as the resources of forms: a form class of
// its own, and one whose ancestor's resource makes controls and a nested form
// first. Whatever reads writes a text that, when it reads back, writes the
// same text; whatever fails must leave the existing root as it was, leave no
// form or subscription behind and leak nothing. A resource that names the form's
// own class makes it hold itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/message_manager.h"
#include "foundation/platform.h"
#include "foundation/screen.h"
#include "foundation/types.h"
#include "tests/support/ui/test_presentation.h"
#include "ui/controls_published.h"
#include "ui/forms.h"

namespace ovr {
namespace {

enum class TFuzzShape : uint8_t { Square, Circle, Triangle };
using TFuzzShapes = TSet<TFuzzShape>;

}  // namespace

OVR_ENUM_NAMES(TFuzzShape, "TFuzzShape", "Square", "Circle", "Triangle");

namespace {

class TFuzzItem : public TCollectionItem {
  OVR_PERSISTENT(TFuzzItem)

 public:
  using TCollectionItem::TCollectionItem;
  int32_t Value() const noexcept { return FValue; }
  void SetValue(int32_t value) noexcept { FValue = value; }
  static const TPropInfo PublishedProperties[];

 private:
  int32_t FValue = 0;
};

constinit const TPropInfo TFuzzItem::PublishedProperties[] = {
    Published<&TFuzzItem::Value, &TFuzzItem::SetValue>("Value", 0)};
constinit const TClassInfo TFuzzItem::StaticClassInfo =
    DescribeClass<TFuzzItem, TCollectionItem>("Fuzz", TFuzzItem::PublishedProperties);

// A component in a tree of its own, as controls are, with a value of every
// kind a stream holds.
class TFuzzNode : public TComponent {
  OVR_PERSISTENT(TFuzzNode)

 public:
  explicit TFuzzNode(TComponent* owner) noexcept : TComponent(owner) {}

  void SetParent(TFuzzNode* parent) {
    if (parent == FParent) return;
    if (FParent) std::erase(FParent->FChildren, this);
    FParent = parent;
    if (parent) parent->FChildren.push_back(this);
  }

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  float Scale() const noexcept { return FScale; }
  void SetScale(float value) { FScale = value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  TFuzzShape Shape() const noexcept { return FShape; }
  void SetShape(TFuzzShape value) { FShape = value; }
  TFuzzShapes Shapes() const noexcept { return FShapes; }
  void SetShapes(TFuzzShapes value) { FShapes = value; }
  TPointF Offset() const noexcept { return FOffset; }
  void SetOffset(TPointF value) { FOffset = value; }
  TovSingleSize* Size() const noexcept { return FSize.get(); }
  TCollection* Items() const noexcept { return FItems.get(); }
  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(TNotifyEvent value) { FOnClick = value; }
  void HandleClick(TObject* sender) { (void)sender; }

  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    (void)root;
    for (TFuzzNode* child : std::vector<TFuzzNode*>(FChildren)) proc(child);
  }
  TComponent* GetParentComponent() const noexcept override { return FParent; }
  bool HasParent() const noexcept override { return FParent != nullptr; }
  void SetParentComponent(TComponent* parent) override {
    SetParent(dynamic_cast<TFuzzNode*>(parent));
  }
  void DefineProperties(TFiler& filer) override {
    filer.DefineProperty(
        "Extra", [this](TReader& reader) { FExtra = reader.ReadString(); },
        [this](TWriter& writer) { writer.WriteString(FExtra); }, !FExtra.empty());
  }

  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];
  static const TMethodInfo PublishedMethods[];

 protected:
  void Teardown() noexcept override {
    SetParent(nullptr);
    for (TFuzzNode* child : std::vector<TFuzzNode*>(FChildren)) child->SetParent(nullptr);
    TComponent::Teardown();
  }

 private:
  TFuzzNode* FParent = nullptr;
  std::vector<TFuzzNode*> FChildren;
  std::string FCaption;
  float FScale = 0;
  bool FVisible = true;
  TFuzzShape FShape = TFuzzShape::Square;
  TFuzzShapes FShapes;
  TPointF FOffset;
  Owned<TovSingleSize> FSize = Make<TovSingleSize>();
  Owned<TCollection> FItems = Make<TCollection>(TFuzzItem::StaticClassInfo);
  std::string FExtra;
  TNotifyEvent FOnClick;
};

constinit const TPropInfo TFuzzNode::PublishedProperties[] = {
    Published<&TFuzzNode::Caption, &TFuzzNode::SetCaption>("Caption"),
    Published<&TFuzzNode::Scale, &TFuzzNode::SetScale>("Scale"),
    Published<&TFuzzNode::Visible, &TFuzzNode::SetVisible>("Visible", 1),
    Published<&TFuzzNode::Shape, &TFuzzNode::SetShape>("Shape", 0),
    Published<&TFuzzNode::Shapes, &TFuzzNode::SetShapes>("Shapes", 0),
    Published<&TFuzzNode::Offset, &TFuzzNode::SetOffset>("Offset"),
    Published<&TFuzzNode::Size>("Size"),
    Published<&TFuzzNode::Items>("Items"),
};
constinit const TEventInfo TFuzzNode::PublishedEvents[] = {
    PublishedEvent<&TFuzzNode::OnClick, &TFuzzNode::SetOnClick>("OnClick")};
constinit const TMethodInfo TFuzzNode::PublishedMethods[] = {
    PublishedMethod<&TFuzzNode::HandleClick>("HandleClick")};
constinit const TClassInfo TFuzzNode::StaticClassInfo =
    DescribeClass<TFuzzNode, TComponent>("Fuzz", TFuzzNode::PublishedProperties,
                                         TFuzzNode::PublishedEvents, TFuzzNode::PublishedMethods);

std::string Write(TComponent& root) {
  return TWriter().WriteRootComponent(root);
}

// --- Forms -------------------------------------------------------------------------

/// A control with the control's published properties and events.
class TFuzzControl : public TovControl {
  OVR_PERSISTENT(TFuzzControl)

 public:
  using TovControl::TovControl;
  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];
};

constinit const TPropInfo TFuzzControl::PublishedProperties[] = {
    control_published::Alignment,    control_published::AlignWithMargins,
    control_published::Autosize,     control_published::BackgroundName,
    control_published::ClipChildren, control_published::Constraints,
    control_published::Enabled,      control_published::GestureKinds,
    control_published::HitTest,      control_published::Locked,
    control_published::LookupName,   control_published::Margins,
    control_published::Opacity,      control_published::Position,
    control_published::PositionMode, control_published::RelativePosition,
    control_published::Size,         control_published::StyleName,
    control_published::Visible,
};
constinit const TEventInfo TFuzzControl::PublishedEvents[] = {
    control_published::OnDestroy, control_published::OnResized, control_published::OnTap};
constinit const TClassInfo TFuzzControl::StaticClassInfo = DescribeClass<TFuzzControl, TovControl>(
    "Fuzz", TFuzzControl::PublishedProperties, TFuzzControl::PublishedEvents);

/// Its resource is the input.
class TFuzzForm : public TovForm {
  OVR_PERSISTENT(TFuzzForm)

 public:
  using TovForm::TovForm;
};
/// Its resource makes controls and a nested form.
class TFuzzBaseForm : public TovForm {
  OVR_PERSISTENT(TFuzzBaseForm)

 public:
  using TovForm::TovForm;
};
/// Its resource is the input, read after its ancestor's.
class TFuzzDerivedForm : public TFuzzBaseForm {
  OVR_PERSISTENT(TFuzzDerivedForm)

 public:
  using TFuzzBaseForm::TFuzzBaseForm;
};
/// The nested form of the base resource.
class TFuzzInnerForm : public TovForm {
  OVR_PERSISTENT(TFuzzInnerForm)

 public:
  using TovForm::TovForm;
};

constinit const TClassInfo TFuzzForm::StaticClassInfo = DescribeClass<TFuzzForm, TovForm>("Fuzz");
constinit const TClassInfo TFuzzBaseForm::StaticClassInfo =
    DescribeClass<TFuzzBaseForm, TovForm>("Fuzz");
constinit const TClassInfo TFuzzDerivedForm::StaticClassInfo =
    DescribeClass<TFuzzDerivedForm, TFuzzBaseForm>("Fuzz");
constinit const TClassInfo TFuzzInnerForm::StaticClassInfo =
    DescribeClass<TFuzzInnerForm, TovForm>("Fuzz");

/// A screen without insets, for the form that shows itself.
class TFuzzScreen : public TInterfacedObject<IOVRScreenService> {
 public:
  TovScreenInfo GetScreen(int32_t index) override {
    (void)index;
    return GetMainScreen();
  }
  TovScreenInfo GetMainScreen() override {
    TovScreenInfo screen;
    screen.PhysicalSize = {1080, 1920};
    screen.LogicalSize = {360, 640};
    screen.Scale = 3;
    screen.IsDefault = true;
    return screen;
  }
  bool IsMainScreenDefined() override { return true; }
};

/// Forgets what the application's handling logs of every failed form.
class TFuzzLog : public TInterfacedObject<IOVRLogService> {
 public:
  void Log(TovLogLevel level, std::string_view message) override {
    (void)level;
    (void)message;
  }
};

size_t PlatformListeners() {
  const TMessageManager& messages = TMessageManager::DefaultManager();
  return messages.SubscriberCount<TovOnScreenOrientationChangedMessage>() +
         messages.SubscriberCount<TovOnVirtualKeyboardBeginFrameChangingMessage>() +
         messages.SubscriberCount<TovOnVirtualKeyboardFrameChangedMessage>() +
         messages.SubscriberCount<TovOnSafeAreaChangedMessage>() +
         messages.SubscriberCount<TovSystemAppearanceChangedMessage>() +
         messages.SubscriberCount<TovThemeChangedMessage>();
}

/// Makes a form of class T from the resources as they are and frees it; a
/// failed one must leave nothing behind.
template <class T>
void MakeForm() {
  try {
    Make<T>(nullptr).reset();
  } catch (const Exception&) {
  }
  while (TMainQueue::Process()) {
  }
  if (!FormManager().AllForms().empty() || PlatformListeners() != 0) std::abort();
}

}  // namespace
}  // namespace ovr

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace ovr;
  RegisterClass(TFuzzNode::StaticClassInfo);
  RegisterClass(TComponent::StaticClassInfo);
  for (const TClassInfo* info :
       {&TFuzzControl::StaticClassInfo, &TovForm::StaticClassInfo, &TFuzzForm::StaticClassInfo,
        &TFuzzBaseForm::StaticClassInfo, &TFuzzDerivedForm::StaticClassInfo,
        &TFuzzInnerForm::StaticClassInfo})
    RegisterClass(*info);
  // Kept for the process, as the registered classes are.
  static test::TTestPresentationAllocator forms("TovForm"), controls("TFuzzControl");
  TovPlatformServicesManager::RegisterService<IOVRScreenService>(std::make_shared<TFuzzScreen>());
  TovPlatformServicesManager::RegisterService<IOVRLogService>(std::make_shared<TFuzzLog>());
  TResourceStore::Register("TFuzzBaseForm",
                           R"({"class":"Fuzz.TFuzzBaseForm","name":"Base","children":[)"
                           R"({"class":"Fuzz.TFuzzControl","name":"Btn","children":[)"
                           R"({"class":"Fuzz.TFuzzControl","name":"Inner"}]},)"
                           R"({"class":"Fuzz.TFuzzInnerForm","name":"Nested"}]})");
  TResourceStore::Register(
      "TFuzzInnerForm",
      R"({"class":"Fuzz.TFuzzInnerForm","children":[{"class":"Fuzz.TFuzzControl","name":"Own"}]})");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ovr;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string written;
  try {
    Owned<TComponent> root = TReader(text).ReadRootComponent();
    written = Write(*root);
  } catch (const Exception&) {
  }
  if (!written.empty()) {
    // Reading runs the resources and setters of the classes again, which
    // may raise as any read may; what reads back writes the same text.
    std::string rewritten;
    try {
      Owned<TComponent> again = TReader(written).ReadRootComponent();
      rewritten = Write(*again);
    } catch (const Exception&) {
    }
    if (!rewritten.empty() && rewritten != written) std::abort();
  }

  // Into an existing root that owns a component already: a failed read
  // leaves it with that one alone and without reading state.
  Owned<TFuzzNode> root = Make<TFuzzNode>(nullptr);
  Make<TComponent>(root.get()).release();
  try {
    TReader(text).ReadRootComponent(*root);
  } catch (const Exception&) {
    if (root->ComponentCount() != 1 || !root->ComponentState().IsEmpty()) std::abort();
  }

  // As the resource of a form, and of a form whose ancestor's resource comes first.
  TResourceStore::Register("TFuzzForm", text);
  TResourceStore::Register("TFuzzDerivedForm", text);
  MakeForm<TFuzzForm>();
  MakeForm<TFuzzDerivedForm>();
  return 0;
}
