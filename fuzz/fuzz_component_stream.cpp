// Component streams (form resources) read from arbitrary bytes, as a new root
// and into an existing one. Whatever reads must write to a text that reads
// back to the same text; whatever fails must leave the existing root as it
// was and leak nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "foundation/types.h"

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

}  // namespace
}  // namespace ovr

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovr::RegisterClass(ovr::TFuzzNode::StaticClassInfo);
  ovr::RegisterClass(ovr::TComponent::StaticClassInfo);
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
    Owned<TComponent> again = TReader(written).ReadRootComponent();
    if (Write(*again) != written) std::abort();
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
  return 0;
}
