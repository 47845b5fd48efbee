// Layout passes: the synchronous pass over a flex tree, the coalesced pass on
// the main thread, and the layout for a wished size.
//
// A pass has four stages. The first three run no user code: the pending
// styles are copied into the tree, Yoga lays it out, and the results are
// written into the controls without change reports while the visited
// controls are listed. Only the last stage calls out, over that list: the
// bounds message to every visited control, then the resize and position
// handlers of the controls that changed, then their bounds handlers. Each
// call may free controls (or the manager), so each control is checked for
// its entry before it is called.
#include <chrono>
#include <cmath>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/numbers.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"

namespace ovr {

/// One control that a pass visited.
struct TovFlexManager::TVisit {
  IOVRFlexControl* Control;
  uint64_t Serial;
  /// The bounds Yoga computed, sent as they are; unused for a tagged control.
  TRectF Bounds;
  /// The control's tag object is set: it only hears its current bounds.
  bool Tagged = false;
  bool Resized = false;
  bool Moved = false;
};

namespace {

/// Sizes from this value up, and NaN, are Yoga's way of saying "unbounded":
/// they are never written into a control.
constexpr float kUnboundedSize = 1000000;

class TStopwatch {
 public:
  TStopwatch() : FStart(std::chrono::steady_clock::now()) {}
  int64_t ElapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 FStart)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point FStart;
};

bool TracesLayout() noexcept {
  return (DiagnosticFlags & kDiagnosticTraceLayout) != 0;
}

/// Calls `visit` for `root` and, through flex containers only, every control
/// below it, parents before children and children in index order; any depth.
template <class Visit>
void WalkFlexTree(IOVRFlexControl* root, Visit&& visit) {
  std::vector<IOVRFlexControl*> stack{root};
  while (!stack.empty()) {
    IOVRFlexControl* const control = stack.back();
    stack.pop_back();
    if (!visit(control)) continue;
    if (!Supports<IOVRFlexContainer>(control)) continue;
    for (int32_t i = control->FlexChildCount() - 1; i >= 0; --i)
      stack.push_back(control->FlexChild(i));
  }
}

}  // namespace

IOVRFlexControl* TovFlexManager::FindLayoutRoot(IOVRFlexControl* control) noexcept {
  IOVRFlexControl* root = control;
  while (root) {
    IOVRFlexControl* const parent = root->FlexParent();
    if (!parent || !Supports<IOVRFlexContainer>(parent)) break;
    root = parent;
  }
  return root;
}

void TovFlexManager::CopyPendingStyles(IOVRFlexControl* root, bool forgetPending) {
  WalkFlexTree(root, [&](IOVRFlexControl* control) {
    if (forgetPending) RemovePending(control);
    TovControlNode* const entry = Find(control);
    if (!entry) return false;
    if (!control->FlexTagObject() && entry->NeedRecalculate) {
      entry->TreeNode->CopyStyle(entry->ProtoNode.get());
      if (entry->ContentNode) entry->ContentNode->CopyStyle(entry->ContentProtoNode.get());
      entry->NeedRecalculate = false;
    }
    return true;
  });
}

std::vector<TovFlexManager::TVisit> TovFlexManager::ApplyLayoutResults(IOVRFlexControl* root) {
  std::vector<TVisit> visits;
  WalkFlexTree(root, [&](IOVRFlexControl* control) {
    TovControlNode* const entry = Find(control);
    if (!entry) return false;
    TVisit visit{control, entry->Serial, {}};
    if (control->FlexTagObject()) {
      visit.Tagged = true;
      visits.push_back(visit);
      return true;
    }
    const TSizeF computed = entry->TreeNode->Size();
    const TPointF position = entry->TreeNode->Position();
    visit.Bounds = {position.X, position.Y, position.X + computed.cx, position.Y + computed.cy};
    TovSize& size = control->FlexSize();
    if (computed.cx < kUnboundedSize && computed.cy < kUnboundedSize &&
        !(SameRelative(computed.cx, size.Width()) && SameRelative(computed.cy, size.Height()))) {
      size.SetSizeFWithoutChange(computed);
      // A fixed side keeps its saved value in step with the size.
      if (!entry->CalculatedDimensions.Contains(TovSizeDimension::Width)) size.StoreWidth();
      if (!entry->CalculatedDimensions.Contains(TovSizeDimension::Height)) size.StoreHeight();
      visit.Resized = true;
    }
    // A position that is not finite would differ on every pass.
    TovPosition& current = control->FlexPosition();
    if (std::isfinite(position.X) && std::isfinite(position.Y) &&
        !(SameRelative(position.X, current.X()) && SameRelative(position.Y, current.Y()))) {
      current.SetPointFWithoutChange(position);
      visit.Moved = true;
    }
    visits.push_back(visit);
    return true;
  });
  return visits;
}

void TovFlexManager::NotifyLayoutResults(const std::vector<TVisit>& visits) {
  TLivenessGuard manager(FLiveness);
  const auto alive = [&](const TVisit& visit) {
    return manager.Alive() && IsAlive(visit.Control, visit.Serial);
  };
  for (const TVisit& visit : visits) {
    if (!alive(visit)) continue;
    if (!visit.Tagged) {
      visit.Control->FlexSendBounds(visit.Bounds);
      continue;
    }
    const TRectF bounds = visit.Control->FlexBounds();
    if (alive(visit)) visit.Control->FlexSendBounds(bounds);
  }
  for (const TVisit& visit : visits) {
    if (!visit.Resized && !visit.Moved) continue;
    if (visit.Resized && alive(visit)) visit.Control->FlexResized();
    if (visit.Moved && alive(visit)) visit.Control->FlexPositionChanged();
    if (!alive(visit)) continue;
    IOVRFlexControl* const parent = visit.Control->FlexParent();
    if (parent && HasControl(parent)) parent->FlexChildBoundsChanged(visit.Control);
  }
  for (const TVisit& visit : visits)
    if ((visit.Resized || visit.Moved) && alive(visit)) visit.Control->FlexBoundsChanged();
}

void TovFlexManager::RecalculateLayout(IOVRFlexControl* control) {
  if (control->FlexTagObject()) {
    // Not laid out: the presentation only hears where the control is.
    const TovControlNode* const entry = Find(control);
    const uint64_t serial = entry ? entry->Serial : 0;
    const TRectF bounds = control->FlexBounds();
    if (!entry || IsAlive(control, serial)) control->FlexSendBounds(bounds);
    return;
  }
  const bool traced = TracesLayout();
  const TStopwatch stopwatch;
  if (!HasControl(control)) return;
  IOVRFlexControl* const root = FindLayoutRoot(control);
  TovControlNode* const rootEntry = Find(root);
  if (!rootEntry) return;
  const uint64_t rootSerial = rootEntry->Serial;
  if (traced)
    TovLog::Trace("[FlexBox]: Выравнивание началось: root=%s", root->FlexObject().ToString());
  CopyPendingStyles(root, true);
  const TRectF rootBounds = root->FlexBounds();
  if (!IsAlive(root, rootSerial)) return;
  rootEntry->TreeNode->CalculateLayout(rootBounds.Width(), rootBounds.Height());
  const std::vector<TVisit> visits = ApplyLayoutResults(root);
  // The texts are taken before the handlers run, which may free both controls.
  std::string initiatorText, rootText, rootSizeText;
  if (traced) {
    initiatorText = control->FlexObject().ToString();
    rootText = root->FlexObject().ToString();
    rootSizeText = root->FlexSize().ToString();
  }
  TLivenessGuard manager(FLiveness);
  NotifyLayoutResults(visits);
  if (traced && manager.Alive())
    TovLog::Trace(
        "[FlexBox]: Выравнивание закончено: initiator=%s, root=%s, rootSize=%s, duration=\"%d "
        "msec\"",
        initiatorText, rootText, rootSizeText, stopwatch.ElapsedMilliseconds());
}

void TovFlexManager::AsyncRecalculateLayout(IOVRFlexControl* control) {
  if (!TMainQueue::IsMainThread()) {
    // The pending list belongs to the main thread: the whole request moves there.
    const void* const tag = this;
    TMainQueue::Queue(
        [control, tag] {
          TovFlexManager* const manager = ExistingFlexManager();
          if (manager == tag && manager->HasControl(control))
            manager->AsyncRecalculateLayout(control);
        },
        tag);
    return;
  }
  if (!Supports<IOVRFlexContainer>(control) && !control->FlexParent()) return;
  IOVRFlexControl* const root = FindLayoutRoot(control);
  if (IsPending(root)) return;
  if (TracesLayout())
    TovLog::Trace("[FlexBox]: Получен запрос на асинхронное выравнивание: root=%s, initiator=%s",
                  root->FlexObject().ToString(), control->FlexObject().ToString());
  FNeedsRecalculateControls.push_back(root);
  // Queued even on the main thread, so that it runs after the current work;
  // tagged, so that a manager that goes first withdraws it.
  TMainQueue::ForceQueue([this, root] { RunQueuedPass(root); }, this);
}

void TovFlexManager::RunQueuedPass(IOVRFlexControl* root) {
  // A pass over the root's tree ran meanwhile, or the root is gone.
  if (!IsPending(root)) return;
  // Forgotten before the pass: a pass that returns early (a tagged root)
  // must not leave the root pending, or later requests would never queue.
  RemovePending(root);
  RecalculateLayout(root);
}

void TovFlexManager::RecalculateLayoutNodes(IOVRFlexControl* control, TSizeF wishedSize) {
  if (control->FlexTagObject()) return;
  TovControlNode* const entry = Find(control);
  if (!entry) return;
  const bool traced = TracesLayout();
  const TStopwatch stopwatch;
  if (traced)
    TovLog::Trace(
        "[FlexBox]: Выравнивание узлов дерева началось: control=%s, wishedSize={Width=%f, "
        "Height=%f}",
        control->FlexObject().ToString(), wishedSize.cx, wishedSize.cy);
  TYogaNode* const node = entry->HostNode();
  try {
    CopyPendingStyles(control, false);
    node->SetWidth(wishedSize.cx);
    node->SetHeight(wishedSize.cy);
    node->CalculateLayout(wishedSize.cx, wishedSize.cy);
  } catch (...) {
    entry->NeedRecalculate = true;
    throw;
  }
  // The next pass copies the proto styles again, which undoes the wished size
  // on the tree node and on the content node alike.
  entry->NeedRecalculate = true;
  if (traced)
    TovLog::Trace(
        "[FlexBox]: Выравнивание узлов дерева закончено: control=%s, Size=%s, duration=\"%d "
        "msec\"",
        control->FlexObject().ToString(), control->FlexSize().ToString(),
        stopwatch.ElapsedMilliseconds());
}

}  // namespace ovr
