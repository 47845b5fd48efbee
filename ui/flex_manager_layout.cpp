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
#include <optional>
#include <unordered_map>
#include <utility>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/numbers.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"

namespace ovr {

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

/// Calls `visit` for `root`'s entry and, through flex containers only, every
/// entry below it, parents before children and children in index order; any
/// depth. The walk follows the node tree, which mirrors the controls of a
/// flex tree, so that no entry is looked up by its control.
/// `stack` is the caller's, kept from walk to walk so that its memory is reused;
/// `visit` must run no user code, so walks never nest.
template <class Visit>
void WalkFlexTree(TovFlexManager::TovControlNode& root,
                  std::vector<TovFlexManager::TovControlNode*>& stack, Visit&& visit) {
  stack.assign(1, &root);
  while (!stack.empty()) {
    TovFlexManager::TovControlNode* const entry = stack.back();
    stack.pop_back();
    visit(*entry);
    if (!entry->IsContainer) continue;
    const TYogaNode* const host = entry->HostNode();
    for (int32_t i = host->GetChildCount() - 1; i >= 0; --i)
      if (auto* child = TovFlexManager::TovControlNode::OfTreeNode(*host->GetChildAt(i)))
        stack.push_back(child);
  }
}

bool IsFinite(const TRectF& r) noexcept {
  return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
         std::isfinite(r.Bottom);
}

/// Whether each host node that a pass asked about holds no child in its
/// flow; asked once per host and pass.
using TEmptyFlowCache = std::unordered_map<const TYogaNode*, bool>;

bool HasNoFlowItem(const TYogaNode& host, TEmptyFlowCache& cache) {
  const auto [it, added] = cache.try_emplace(&host, true);
  if (added)
    for (int32_t i = 0; i < host.GetChildCount(); ++i)
      if (host.GetChildAt(i)->GetPositionType() == YGPositionTypeRelative) {
        it->second = false;
        break;
      }
  return it->second;
}

/// Yoga spaces a line by dividing its free space among its items. A line
/// without items gives a child out of the flow that has no inset along the
/// main axis (a hidden control, or an absolute one anchored on neither side)
/// an infinite position under SpaceAround, and one past the container's end
/// under SpaceEvenly. Such a child is centred instead, as Yoga centres it
/// under Center and as spacing falls back to for a single item.
void CentreOffAnEmptySpacedLine(const TYogaNode& host, const TYogaNode& node, TSizeF size,
                                TPointF& position, TEmptyFlowCache& cache) {
  const YGJustify justify = host.GetJustifyContent();
  if (justify != YGJustifySpaceAround && justify != YGJustifySpaceEvenly) return;
  if (node.GetPositionType() != YGPositionTypeAbsolute) return;
  const YGFlexDirection direction = host.GetFlexDirection();
  const bool row = direction == YGFlexDirectionRow || direction == YGFlexDirectionRowReverse;
  const YGEdge insets[] = {row ? YGEdgeLeft : YGEdgeTop, row ? YGEdgeRight : YGEdgeBottom,
                           row ? YGEdgeStart : YGEdgeTop, row ? YGEdgeEnd : YGEdgeBottom};
  for (const YGEdge edge : insets)
    if (YGNodeStyleGetPosition(node.NativePointer(), edge).unit != YGUnitUndefined) return;
  if (!HasNoFlowItem(host, cache)) return;
  const TSizeF hostSize = host.Size();
  if (row)
    position.X = (hostSize.cx - size.cx) / 2;
  else
    position.Y = (hostSize.cy - size.cy) / 2;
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

bool TovFlexManager::IsHeldBack(IOVRFlexControl* control) {
  // The control's own bracket is its callers' to weigh: an index change
  // lays out inside its own.
  for (IOVRFlexControl* at = control; at;) {
    IOVRFlexControl* const parent = at->FlexParent();
    if (!parent || !Supports<IOVRFlexContainer>(parent)) break;
    at = parent;
    if (at == FHeldControl && FHolder->FlexUpdating()) {
      FHeldControl = control;
      return true;
    }
    if (at->FlexUpdating()) {
      FHeldControl = control;
      FHolder = at;
      return true;
    }
  }
  return false;
}

void TovFlexManager::RecalculateLayoutAfterChange(IOVRFlexControl* control) {
  if (!IsHeldBack(control)) RecalculateLayout(control);
}

void TovFlexManager::CopyPendingStyles(TovControlNode& root, bool forgetPending) {
  WalkFlexTree(root, FWalkStack, [&](TovControlNode& entry) {
    if (forgetPending && !FNeedsRecalculateControls.empty()) RemovePending(entry.Control);
    if (!entry.NeedRecalculate || entry.Control->FlexTagObject()) return;
    entry.TreeNode->CopyStyle(entry.ProtoNode.get());
    if (entry.ContentNode) entry.ContentNode->CopyStyle(entry.ContentProtoNode.get());
    entry.NeedRecalculate = false;
  });
}

void TovFlexManager::ApplyLayoutResults(TovControlNode& root, std::vector<TVisit>& visits) {
  TEmptyFlowCache emptyFlows;
  WalkFlexTree(root, FWalkStack, [&](TovControlNode& entry) {
    IOVRFlexControl* const control = entry.Control;
    TVisit visit{&entry, {}};
    visit.Pass = ++entry.BoundsPasses;
    visit.Requests = control->FlexBoundsRequests();
    if (control->FlexTagObject()) {
      visit.Tagged = true;
      visits.push_back(visit);
      return;
    }
    const TSizeF computed = entry.TreeNode->Size();
    TPointF position = entry.TreeNode->Position();
    if (const TYogaNode* const host = entry.TreeNode->Parent())
      CentreOffAnEmptySpacedLine(*host, *entry.TreeNode, computed, position, emptyFlows);
    visit.Bounds = {position.X, position.Y, position.X + computed.cx, position.Y + computed.cy};
    TovSize& size = control->FlexSize();
    // A side set since the control was last translated (while it was hidden
    // or inside its update bracket) is not in its styles, and Yoga laid it
    // out by the value before: the value set is the wanted one, kept as the
    // saved one for the translation that will come.
    if (entry.SettledSize) {
      if (!SameSingle(entry.SettledSize->cx, size.Width())) size.StoreWidth();
      if (!SameSingle(entry.SettledSize->cy, size.Height())) size.StoreHeight();
    }
    bool resized = false;
    if (computed.cx < kUnboundedSize && computed.cy < kUnboundedSize &&
        !(SameRelative(computed.cx, size.Width()) && SameRelative(computed.cy, size.Height()))) {
      // The saved size stays what the control asked for: a fixed side that
      // Yoga shrank or stretched is wanted as before, and gets its wanted
      // value back from the next translation (see `LaidOutSize`).
      size.SetSizeFWithoutChange(computed);
      resized = true;
    }
    entry.LaidOutSize = size.ToSizeF();
    entry.SettledSize = entry.LaidOutSize;
    // A side restored in translation changed the size without a report: the
    // change counts from the size before it, so that it is reported once,
    // and not at all when the pass brought the size back.
    if (const std::optional<TSizeF> reported = std::exchange(entry.UnreportedSize, std::nullopt))
      resized =
          !(SameRelative(reported->cx, size.Width()) && SameRelative(reported->cy, size.Height()));
    visit.Resized = resized;
    // A position that is not finite would differ on every pass.
    TovPosition& current = control->FlexPosition();
    if (std::isfinite(position.X) && std::isfinite(position.Y) &&
        !(SameRelative(position.X, current.X()) && SameRelative(position.Y, current.Y()))) {
      current.SetPointFWithoutChange(position);
      visit.Moved = true;
    }
    visits.push_back(visit);
  });
}

void TovFlexManager::NotifyLayoutResults(const std::vector<TVisit>& visits,
                                         const TEntryHold& hold) {
  // Each message runs user code, which may set a control's bounds or run a
  // nested pass: that newer request told the presentation itself, and this
  // pass's older bounds must not follow.
  const auto superseded = [](const TVisit& visit) {
    return visit.Entry->BoundsPasses != visit.Pass ||
           visit.Entry->Control->FlexBoundsRequests() != visit.Requests;
  };
  for (const TVisit& visit : visits) {
    if (!hold.Alive(*visit.Entry) || superseded(visit)) continue;
    IOVRFlexControl* const control = visit.Entry->Control;
    if (!visit.Tagged) {
      // Yoga's numbers that are no place (NaN, infinity) tell a presentation
      // nothing it could draw: it keeps the bounds it had.
      if (IsFinite(visit.Bounds)) control->FlexSendBounds(visit.Bounds);
      continue;
    }
    // The bounds query is user code too.
    const TRectF bounds = control->FlexBounds();
    if (hold.Alive(*visit.Entry) && !superseded(visit)) control->FlexSendBounds(bounds);
  }
  // The entry is read only while the manager lives: its entries go with it.
  for (const TVisit& visit : visits) {
    if (!visit.Resized && !visit.Moved) continue;
    if (visit.Resized && hold.Alive(*visit.Entry)) visit.Entry->Control->FlexResized();
    if (visit.Moved && hold.Alive(*visit.Entry)) visit.Entry->Control->FlexPositionChanged();
    if (!hold.Alive(*visit.Entry)) continue;
    // A live control's parent is alive: a parent frees its children first.
    IOVRFlexControl* const control = visit.Entry->Control;
    if (IOVRFlexControl* const parent = control->FlexParent())
      parent->FlexChildBoundsChanged(control);
  }
  for (const TVisit& visit : visits)
    if ((visit.Resized || visit.Moved) && hold.Alive(*visit.Entry))
      visit.Entry->Control->FlexBoundsChanged();
}

void TovFlexManager::RecalculateLayout(IOVRFlexControl* control) {
  if (control->FlexTagObject()) {
    // Not laid out: the presentation only hears where the control is.
    // The bounds query is user code: bounds it sets anew, or a pass it
    // runs, told the presentation themselves, and these older ones are not
    // sent after them. The manager may go with the entry: it is read only
    // while the manager lives.
    TovControlNode* const entry = Find(control);
    const TEntryHold hold(*this);
    const uint32_t pass = entry ? ++entry->BoundsPasses : 0;
    const uint32_t requests = control->FlexBoundsRequests();
    const TRectF bounds = control->FlexBounds();
    if (!hold.ManagerAlive() || (entry && (!entry->Alive || entry->BoundsPasses != pass))) return;
    if (control->FlexBoundsRequests() == requests) control->FlexSendBounds(bounds);
    return;
  }
  const bool traced = TracesLayout();
  const TStopwatch stopwatch;
  if (!HasControl(control)) return;
  IOVRFlexControl* const root = FindLayoutRoot(control);
  TovControlNode* const rootEntry = Find(root);
  if (!rootEntry) return;
  const TEntryHold hold(*this);
  // The initiator's text is taken before the root's bounds query, the first
  // user code of the pass, which may free the initiator.
  std::string initiatorText;
  if (traced) {
    initiatorText = control->FlexObject().ToString();
    TovLog::Trace("[FlexBox]: Выравнивание началось: root=%s", root->FlexObject().ToString());
  }
  CopyPendingStyles(*rootEntry, true);
  const uint32_t passes = rootEntry->BoundsPasses;
  const TRectF rootBounds = root->FlexBounds();
  if (!hold.Alive(*rootEntry)) return;
  // The query may have hung the root into another tree, or run a pass over
  // it: the tree it heads now, or that newer pass, has the last word.
  if (rootEntry->BoundsPasses != passes || FindLayoutRoot(root) != root) return;
  // Yoga reuses measurements of nodes whose style did not change, and some of
  // them are stale once the space around them changed: a tree narrowed and
  // widened back would not get its first layout again. In new space the
  // whole tree is laid out afresh, as a new tree would be.
  const TSizeF space{rootBounds.Width(), rootBounds.Height()};
  const bool newSpace = !rootEntry->LaidOutSpace ||
                        !SameSingle(rootEntry->LaidOutSpace->cx, space.cx) ||
                        !SameSingle(rootEntry->LaidOutSpace->cy, space.cy);
  if (newSpace)
    rootEntry->TreeNode->CalculateLayoutAfresh(space.cx, space.cy);
  else
    rootEntry->TreeNode->CalculateLayout(space.cx, space.cy);
  rootEntry->LaidOutSpace = space;
  // The list of the latest pass is reused; a nested pass makes its own.
  std::vector<TVisit> visits = std::move(FSpareVisits);
  visits.clear();
  ApplyLayoutResults(*rootEntry, visits);
  // The texts are taken before the handlers run, which may free both controls.
  std::string rootText, rootSizeText;
  if (traced) {
    rootText = root->FlexObject().ToString();
    rootSizeText = root->FlexSize().ToString();
  }
  NotifyLayoutResults(visits, hold);
  if (!hold.ManagerAlive()) return;
  if (visits.capacity() > FSpareVisits.capacity()) FSpareVisits = std::move(visits);
  if (traced)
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
  // Each control of a tree that finishes loading asks, parents before
  // children: the walk up stops at the control of the latest request, whose
  // root is known, so that a deep tree is not walked to its root per control.
  IOVRFlexControl* root = control;
  for (;;) {
    if (root == FLastRequest && FLastRequest) {
      root = FLastRequestRoot;
      break;
    }
    IOVRFlexControl* const parent = root->FlexParent();
    if (!parent || !Supports<IOVRFlexContainer>(parent)) break;
    root = parent;
  }
  FLastRequest = control;
  FLastRequestRoot = root;
  if (IsPending(root)) return;
  if (TracesLayout())
    TovLog::Trace("[FlexBox]: Получен запрос на асинхронное выравнивание: root=%s, initiator=%s",
                  root->FlexObject().ToString(), control->FlexObject().ToString());
  FNeedsRecalculateControls.emplace(root, ++FLastPendingTicket);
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
    CopyPendingStyles(*entry, false);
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
