// The manager's life, the entries, and keeping the node tree in step with
// the control tree.
#include "ui/flex_manager.h"

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/main_queue.h"

namespace ovr {

namespace {

// The process-wide manager and whether its unit has shut down: a control
// freed after shut-down must not make a new manager, whose queued passes and
// Yoga configuration nothing would free.
TovFlexManager* gFlexManager = nullptr;
bool gFlexManagerShutDown = false;

[[noreturn]] void RaiseForControl(const char* text, IOVRFlexControl* control) {
  throw EovFlexManager(Format(text, control->FlexName(), control->FlexObject().ClassName()));
}

void InitializeUnit() {
  gFlexManagerShutDown = false;
}

void FinalizeUnit() {
  gFlexManagerShutDown = true;
  TovFlexManager* const manager = gFlexManager;
  gFlexManager = nullptr;
  Free(manager);
}

}  // namespace

// Entries

TovFlexManager::TovControlNode::TovControlNode(YGConfigRef config, IOVRFlexControl* control)
    : Control(control),
      IsContainer(Supports<IOVRFlexContainer>(control) != nullptr),
      ProtoNode(std::make_unique<TYogaNode>(config)),
      TreeNode(std::make_unique<TYogaNode>(config)) {
  TreeNode->SetData(&control->FlexObject());
  // Passes walk the node tree and find each entry through its node.
  YGNodeSetContext(TreeNode->NativePointer(), this);
  if (Supports<IOVRFlexContentProvider>(control)) {
    ContentProtoNode = std::make_unique<TYogaNode>(config);
    ContentProtoNode->SetPositionType(YGPositionTypeAbsolute);
    ContentNode = std::make_unique<TYogaNode>(config);
    ContentNode->SetPositionType(YGPositionTypeAbsolute);
    TreeNode->AddChild(ContentNode.get());
  }
}

TovFlexManager::TovControlNode::~TovControlNode() {
  Retire();
}

void TovFlexManager::TovControlNode::Retire() noexcept {
  Alive = false;
  if (TreeNode) {
    TreeNode->SetData(nullptr);
    YGNodeSetContext(TreeNode->NativePointer(), nullptr);
  }
  ContentNode.reset();
  ContentProtoNode.reset();
  ProtoNode.reset();
  TreeNode.reset();
}

TovFlexManager::TEntryHold::~TEntryHold() {
  if (!FManagerGuard.Alive()) return;
  if (--FManager.FEntryHolds == 0) FManager.FRetiredEntries.clear();
}

// The manager

TovFlexManager::TovFlexManager() {
  FDefaultConfig = YGConfigNew();
  if (!FDefaultConfig) throw EovFlexManager(SYogaNodeNotAllocated);
  // Layout results stay unrounded: controls keep fractional sizes.
  YGConfigSetPointScaleFactor(FDefaultConfig, 0);
  // Yoga keeps a child's flex basis from the layout that first computed it
  // (0 while it was the only flexible child, say) until its own style
  // changes, so siblings added or a container resized later would lay out
  // by a stale basis: a layout would depend on its history. The basis is
  // computed afresh in every layout instead, as a new tree computes it.
  YGConfigSetExperimentalFeatureEnabled(FDefaultConfig, YGExperimentalFeatureWebFlexBasis, true);
  // The logger finds the manager through the configuration, never through a global.
  YGConfigSetContext(FDefaultConfig, this);
  YGConfigSetLogger(FDefaultConfig, &TovFlexManager::YogaLogCallback);
}

TovFlexManager::~TovFlexManager() {
  TMainQueue::RemoveQueued(this);
  FNeedsRecalculateControls.clear();
  // Children's entries first is not needed: each node leaves its parent node
  // and lets its children go when freed.
  FControlsNodes.clear();
  YGConfigFree(FDefaultConfig);
}

TovFlexManager::TovControlNode* TovFlexManager::Find(
    const IOVRFlexControl* control) const noexcept {
  const auto found = FControlsNodes.find(control);
  return found == FControlsNodes.end() ? nullptr : found->second.get();
}

TovFlexManager::TovControlNode& TovFlexManager::Get(const IOVRFlexControl* control) const {
  TovControlNode* const entry = Find(control);
  if (!entry) rtl::RaiseItemNotFound();
  return *entry;
}

bool TovFlexManager::HasControl(const IOVRFlexControl* control) const noexcept {
  return Find(control) != nullptr;
}

bool TovFlexManager::IsPending(const IOVRFlexControl* control) const noexcept {
  return FNeedsRecalculateControls.contains(const_cast<IOVRFlexControl*>(control));
}

void TovFlexManager::RemovePending(const IOVRFlexControl* control) noexcept {
  FNeedsRecalculateControls.erase(const_cast<IOVRFlexControl*>(control));
}

const std::vector<IOVRFlexControl*>& TovFlexManager::PendingRoots() const {
  std::vector<std::pair<uint64_t, IOVRFlexControl*>> ordered;
  ordered.reserve(FNeedsRecalculateControls.size());
  for (const auto& [control, ticket] : FNeedsRecalculateControls)
    ordered.emplace_back(ticket, control);
  std::sort(ordered.begin(), ordered.end());
  FPendingRoots.clear();
  for (const auto& entry : ordered) FPendingRoots.push_back(entry.second);
  return FPendingRoots;
}

void TovFlexManager::AddControl(IOVRFlexControl* control) {
  if (!control) throw EArgumentException("Control is nil.");
  if (Find(control)) RaiseForControl(SFlexControlAlreadyAdded, control);
  auto entry = std::make_unique<TovControlNode>(FDefaultConfig, control);
  FControlsNodes.emplace(control, std::move(entry));
  SynchronizeTreeFor(control, true);
}

void TovFlexManager::RemoveControl(IOVRFlexControl* control) noexcept {
  RemovePending(control);
  FLastRequest = nullptr;
  ForgetHolder();
  const auto found = FControlsNodes.find(control);
  if (found == FControlsNodes.end()) return;
  std::unique_ptr<TovControlNode> entry = std::move(found->second);
  FControlsNodes.erase(found);
  entry->Retire();
  // Code that called out may still hold the entry: it stays until that ends.
  if (FEntryHolds == 0) return;
  try {
    FRetiredEntries.push_back(std::move(entry));
  } catch (...) {
    // Out of memory: a lost shell is better than one freed under its holder.
    (void)entry.release();
  }
}

void TovFlexManager::RemoveFromParent(IOVRFlexControl* control) {
  TovControlNode* const entry = Find(control);
  if (!entry) RaiseForControl(SFlexRemoveUnknownControl, control);
  ForgetMovedPath(control);
  entry->TreeNode->RemoveFromParent();
  MarkNeedRecalculateLayout(control);
}

void TovFlexManager::SynchronizeTreeFor(IOVRFlexControl* control, bool needRecalculate) {
  TovControlNode* const entry = Find(control);
  if (!entry) RaiseForControl(SFlexSyncUnknownControl, control);
  ForgetMovedPath(control);
  IOVRFlexControl* const parent = control->FlexParent();
  if (!parent) {
    entry->TreeNode->RemoveFromParent();
    MarkNeedRecalculateLayout(control);
    return;
  }
  TovControlNode* const parentEntry = Find(parent);
  if (!parentEntry) RaiseForControl(SFlexSyncUnknownParent, parent);
  if (!Supports<IOVRFlexContainer>(parent)) {
    // A parent that lays out nothing: the node must not stay a phantom child
    // of a former flex parent, so it becomes a root of its own, laid out at
    // once: a side the former parent computed has its wanted value back.
    entry->TreeNode->RemoveFromParent();
    MarkNeedRecalculateLayout(control);
    if (needRecalculate && !IsHeldBack(control)) RecalculateLayout(control);
    return;
  }
  TYogaNode* const host = parentEntry->HostNode();
  entry->TreeNode->RemoveFromParent();
  // A sibling whose node is not hung yet would put the index past the end.
  const int32_t index = std::clamp(control->FlexIndex(), 0, host->GetChildCount());
  host->AddChildAt(entry->TreeNode.get(), index);
  MarkNeedRecalculateLayout(control);
  if (needRecalculate && !IsHeldBack(control)) RecalculateLayout(control);
}

void TovFlexManager::MarkNeedRecalculateLayout(IOVRFlexControl* control) {
  Get(control).NeedRecalculate = true;
  // Every change of the node tree marks the control it moved: the root found
  // for the latest request may be another one now.
  FLastRequest = nullptr;
}

TYogaNode* TovFlexManager::GetProtoNode(IOVRFlexControl* control) const {
  return Get(control).ProtoNode.get();
}

TYogaNode* TovFlexManager::GetTreeNode(IOVRFlexControl* control) const {
  return Get(control).TreeNode.get();
}

// The process-wide instance

TovFlexManager& FlexManager() {
  if (!gFlexManager) {
    if (gFlexManagerShutDown) throw EovFlexManager(SFlexManagerShutDown);
    gFlexManager = Make<TovFlexManager>().release();
  }
  return *gFlexManager;
}

TovFlexManager* ExistingFlexManager() noexcept {
  return gFlexManager;
}

const TUnitEntry FlexManagerUnit = {"OVR.FlexManager", InitializeUnit, FinalizeUnit};

}  // namespace ovr
