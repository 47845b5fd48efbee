// The flex manager (unit OVR.FlexManager): keeps one Yoga node per control in
// step with the control tree, turns each control's layout settings into Yoga
// styles, runs layout passes over flex trees and writes the results back.
//
// A flex tree is a control whose parent is no flex container (its root) with
// every control below it reached through flex containers only. Each control
// has an entry: a proto node that holds the styles of the latest translation
// and a tree node that takes part in Yoga's tree; a pass copies the pending
// proto styles into the tree, lets Yoga lay the tree out and hands the
// results back to the controls, then to their presentations and handlers.
//
// Passes run user code (presentations, resize and bounds handlers), which may
// free any control, the one being laid out included. After every such call a
// pass goes on only with controls that still have their entry, and it walks
// lists and trees that it copied before the calls began. Main thread only,
// except `AsyncRecalculateLayout`, which any thread may call.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/startup.h"
#include "ui/facebook_yoga.h"
#include "ui/flex_control.h"
#include "ui/layout_types.h"

namespace ovr {

/// "Cannot add control to Yoga Tree, tree have already had this control [%s: %s]":
/// name and class name of a control added twice.
inline constexpr const char* SFlexControlAlreadyAdded =
    "Cannot add control to Yoga Tree, tree have already had this control [%s: %s]";
/// Removing from its parent a control without entry: name and class name.
inline constexpr const char* SFlexRemoveUnknownControl =
    "Cannot remove yoga node from parent for control [%s:%s], because control isn't included "
    "into Yoga tree.";
/// Synchronizing a control without entry: name and class name.
inline constexpr const char* SFlexSyncUnknownControl =
    "Cannot synchronize yoga tree with control [%s:%s], because control isn't included into "
    "Yoga tree.";
/// Synchronizing a control whose parent has no entry: the parent's name and class name.
inline constexpr const char* SFlexSyncUnknownParent =
    "Cannot synchronize yoga tree with control [%s:%s], because parent isn't included into Yoga "
    "tree.";
/// Asking for the manager after its unit has shut down.
inline constexpr const char* SFlexManagerShutDown = "The flex manager has been shut down.";

/// Where the Yoga logger puts the texts Yoga hands it.
enum class TovLogTarget : uint8_t {
  Dump = 0,  ///< a line of the dump buffer (while `DumpLayout` runs)
  Log = 1,   ///< trace lines of the log
};

class TovFlexManager : public TObject {
  OVR_CLASS(TovFlexManager)

 public:
  /// One control's nodes. The nodes are freed with the entry, or when the
  /// entry is retired: the content node, the proto nodes, then the tree node,
  /// each leaving its parent node.
  class TovControlNode {
   public:
    /// Both proto nodes and the tree node of `control` with `config`; the
    /// content nodes only when the control implements `IOVRFlexContentProvider`.
    TovControlNode(YGConfigRef config, IOVRFlexControl* control);
    ~TovControlNode();
    TovControlNode(const TovControlNode&) = delete;
    TovControlNode& operator=(const TovControlNode&) = delete;

    /// Frees the nodes and marks the entry as the one of a control that is gone.
    void Retire() noexcept;

    IOVRFlexControl* const Control;  ///< not owned; gone once `Alive` is false
    /// The control still has this entry; false in a retired entry.
    bool Alive = true;
    /// The control implements `IOVRFlexContainer`.
    const bool IsContainer;
    /// Holds the styles of the latest translation; never in a tree.
    std::unique_ptr<TYogaNode> ProtoNode;
    /// Takes part in Yoga's tree; its data is the control.
    std::unique_ptr<TYogaNode> TreeNode;
    /// The content node's styles, for a content provider; never in a tree.
    std::unique_ptr<TYogaNode> ContentProtoNode;
    /// For a content provider: an absolute child of the tree node of the
    /// content's size, under which the children hang.
    std::unique_ptr<TYogaNode> ContentNode;
    /// The sides Yoga computed for the control at the latest size step.
    TovSizeDimensions CalculatedDimensions;
    /// The size the latest pass that wrote one left the control with. A side
    /// that still shows it was not set since: its wanted value is the saved
    /// one, since a pass writes what Yoga imposed (a shrunk fixed side
    /// included) into the control's size and never into its saved size.
    /// Empty before the first pass; a tagged control, which passes leave
    /// alone, keeps the value of the pass before its tag.
    std::optional<TSizeF> LaidOutSize;
    /// The size the control showed when its latest translation or pass,
    /// whichever came later, was done with it. A side that shows another
    /// value was set since and is not in the styles: a control that cannot
    /// realign (hidden, updating) is still laid out with its tree, by styles
    /// that do not know the value.
    std::optional<TSizeF> SettledSize;
    /// The size the control had when a side that turned fixed again got its
    /// wanted value back, silently, in translation; the next pass reports the
    /// change against it. Empty while nothing waits to be reported.
    std::optional<TSizeF> UnreportedSize;
    /// The space the latest pass over a tree rooted here laid it out in.
    std::optional<TSizeF> LaidOutSpace;
    /// What of a container's settings decides which sides of its children
    /// Yoga computes.
    struct TArrangement {
      TovFlexDirection Direction;
      TovAlignItems AlignItems;
      bool operator==(const TArrangement&) const = default;
    };
    /// For a container: the arrangement its children were last checked
    /// against. Empty before its first translation.
    std::optional<TArrangement> ArrangedBy;
    /// Counts the passes that told the control its bounds, so that a pass
    /// learns of a newer one run by its call-outs.
    uint32_t BoundsPasses = 0;
    /// Counts the translations begun, so that one learns of a newer one run
    /// by the presentation it asks.
    uint32_t Translations = 0;
    /// The proto nodes hold styles that the tree has not received yet.
    bool NeedRecalculate = true;

    /// What the translation needs of the presentation, asked before it
    /// starts so that the translation itself runs no user code.
    struct TPresentationAnswers {
      /// `FlexMeasureSize` for the autosized sides; (0, 0) when none is.
      TSizeF Measured;
      /// The content size of a content provider.
      TSizeF ContentSize;
    };

    /// Writes the control's settings into the proto node (its size step
    /// included), then the content settings into the content proto node.
    void ApplyControlsSettingsToNode(const TPresentationAnswers& answers);
    /// The node under which the control's children hang.
    TYogaNode* HostNode() const noexcept {
      return ContentNode ? ContentNode.get() : TreeNode.get();
    }
    /// The entry whose tree node `node` is, or null (a content node).
    static TovControlNode* OfTreeNode(const TYogaNode& node) noexcept {
      return static_cast<TovControlNode*>(YGNodeGetContext(node.NativePointer()));
    }

   private:
    void ApplySize(TSizeF measured);
    void ApplyContentSettings(TSizeF contentSize);
  };

  /// The configuration (point scale factor 0) with the manager's logger.
  TovFlexManager();
  /// Withdraws the queued passes, frees every entry, then the configuration.
  ~TovFlexManager() override;

  // Entries and the node tree

  /// Makes the control's entry and hangs its node where the control is.
  /// Raises EovFlexManager with `SFlexControlAlreadyAdded` for a control that
  /// has one; the first entry stays.
  void AddControl(IOVRFlexControl* control);
  /// Frees the control's entry and forgets a pass it waits for. A control
  /// without entry (one whose construction failed before it was added) is
  /// ignored: controls call it while they are destroyed.
  void RemoveControl(IOVRFlexControl* control) noexcept;
  /// Detaches the node from its parent node before the control loses its
  /// parent. EovFlexManager with `SFlexRemoveUnknownControl` for an unknown control.
  void RemoveFromParent(IOVRFlexControl* control);
  /// Hangs the control's node under its parent's host node at its index when
  /// the parent is a flex container, else makes it a root; with
  /// `needRecalculate` lays the tree out, unless a control above it in its
  /// flex tree is inside an update bracket. EovFlexManager with
  /// `SFlexSyncUnknownControl` or `SFlexSyncUnknownParent`.
  void SynchronizeTreeFor(IOVRFlexControl* control, bool needRecalculate);
  /// Translates the control's settings into styles (a container's, then
  /// those of its children whose computed sides its settings changed), and
  /// lays its tree out when `needRecalculate`, the control can realign and
  /// no control above it in its flex tree is inside an update bracket. A
  /// control without entry is ignored.
  void ApplyControlSettings(IOVRFlexControl* control, bool needRecalculate);
  /// The next pass copies the control's styles. EListError "Item not found"
  /// for an unknown control.
  void MarkNeedRecalculateLayout(IOVRFlexControl* control);
  /// The entry's nodes; EListError "Item not found" for an unknown control.
  TYogaNode* GetProtoNode(IOVRFlexControl* control) const;
  TYogaNode* GetTreeNode(IOVRFlexControl* control) const;
  /// The control has an entry.
  bool HasControl(const IOVRFlexControl* control) const noexcept;

  // Layout passes

  /// Lays out the flex tree that contains the control, writes the results
  /// back, sends every visited control its bounds and fires the handlers of
  /// the controls that changed. A control whose tag object is set only gets
  /// its current bounds. A control or root without entry does nothing. A
  /// tree deeper than `kYGMaxLayoutDepth` raises Exception with
  /// `SYogaTreeTooDeep` before anything is laid out or called.
  void RecalculateLayout(IOVRFlexControl* control);
  /// `RecalculateLayout` after a change of the control or its tree (a child
  /// left it), unless a control above it in its flex tree is inside an
  /// update bracket: the bracket's end lays the tree out once for every
  /// change made inside it.
  void RecalculateLayoutAfterChange(IOVRFlexControl* control);
  /// Asks for one pass over the control's flex tree, later on the main
  /// thread; requests for the same root coalesce. From another thread the
  /// whole request moves to the main thread first.
  void AsyncRecalculateLayout(IOVRFlexControl* control);
  /// Lays out the control's subtree for `wishedSize` without writing
  /// anything back; the next pass undoes the wished size.
  void RecalculateLayoutNodes(IOVRFlexControl* control, TSizeF wishedSize);
  /// The roots that wait for a queued pass, in request order; the list
  /// stays as it is until the next call.
  const std::vector<IOVRFlexControl*>& PendingRoots() const;

  /// Yoga sizes the control's height itself, no computation: no flex
  /// container parent, an absolute control anchored at exactly one of top and
  /// bottom, or a flex item whose height the container does not stretch or grow.
  static bool IsHeightFixed(IOVRFlexControl* control);
  /// The mirror image of `IsHeightFixed` for the width.
  static bool IsWidthFixed(IOVRFlexControl* control);
  /// The topmost control reached from `control` through flex container parents.
  static IOVRFlexControl* FindLayoutRoot(IOVRFlexControl* control) noexcept;
  /// The control has an aspect ratio that Yoga can use: finite and positive.
  static bool HasUsableAspectRatio(const TovSize& size) noexcept;

  // Diagnostics

  /// The text Yoga prints for the control's tree node and everything below
  /// it, one line per message. EListError "Item not found" for an unknown control.
  std::string DumpLayout(IOVRFlexControl* control);
  TovLogTarget LogTarget() const noexcept { return FLogTarget; }
  /// Yoga's logger: formats Yoga's text with its arguments, and never raises.
  static int YogaLogCallback(YGConfigRef config, YGNodeRef node, YGLogLevel level,
                             const char* format, va_list args) noexcept;
  YGConfigRef Config() const noexcept { return FDefaultConfig; }

 private:
  /// While a hold exists, the entry of a control that goes is retired
  /// instead of freed, so that code which called out to user code can ask an
  /// entry it holds whether its control is still there. The retired entries
  /// go when the outermost hold ends.
  class TEntryHold {
   public:
    explicit TEntryHold(TovFlexManager& manager) noexcept
        : FManager(manager), FManagerGuard(manager.FLiveness) {
      ++manager.FEntryHolds;
    }
    ~TEntryHold();
    TEntryHold(const TEntryHold&) = delete;
    TEntryHold& operator=(const TEntryHold&) = delete;
    /// The manager was not freed meanwhile.
    bool ManagerAlive() const noexcept { return FManagerGuard.Alive(); }
    /// The manager and the entry's control are both still there.
    bool Alive(const TovControlNode& entry) const noexcept { return ManagerAlive() && entry.Alive; }

   private:
    TovFlexManager& FManager;
    TLivenessGuard FManagerGuard;
  };

  /// One control that a pass visited.
  struct TVisit {
    TovControlNode* Entry;
    /// The bounds Yoga computed, sent as they are; unused for a tagged control.
    TRectF Bounds;
    /// The control's tag object is set: it only hears its current bounds.
    bool Tagged = false;
    bool Resized = false;
    bool Moved = false;
    /// The entry's pass count and the control's request count when the
    /// pass laid it out: either grown means a newer request told it.
    uint32_t Pass = 0;
    uint32_t Requests = 0;
  };
  TovControlNode* Find(const IOVRFlexControl* control) const noexcept;
  TovControlNode& Get(const IOVRFlexControl* control) const;
  /// Asks the presentation what the translation needs; false when the
  /// control lost its entry meanwhile.
  bool AskPresentation(TovControlNode& entry, TovControlNode::TPresentationAnswers& answers);
  /// Asks the presentation, then translates the control's settings; false
  /// when the control lost its entry meanwhile.
  bool Translate(TovControlNode& entry, const TEntryHold& hold);
  /// Translates again each child of `container` whose computed sides are
  /// no longer those of its latest translation; false when the container
  /// lost its entry meanwhile.
  bool TranslateReassignedChildren(TovControlNode& container, const TEntryHold& hold);
  /// A control above `control` in its flex tree is inside an update
  /// bracket, whose end lays the tree out: a pass now would be done again by it.
  bool IsHeldBack(IOVRFlexControl* control);
  void ForgetHolder() noexcept {
    FHeldControl = nullptr;
    FHolder = nullptr;
  }
  /// A control that moves changes the path above every control below it,
  /// and its own: a childless one other than the remembered control alters
  /// no remembered path.
  void ForgetMovedPath(const IOVRFlexControl* control) noexcept {
    if (control == FHeldControl || control->FlexChildCount() > 0) ForgetHolder();
  }
  void RemovePending(const IOVRFlexControl* control) noexcept;
  bool IsPending(const IOVRFlexControl* control) const noexcept;
  void RunQueuedPass(IOVRFlexControl* root);
  void CopyPendingStyles(TovControlNode& root, bool forgetPending);
  void ApplyLayoutResults(TovControlNode& root, std::vector<TVisit>& visits);
  void NotifyLayoutResults(const std::vector<TVisit>& visits, const TEntryHold& hold);
  void Log(const std::string& text);

  YGConfigRef FDefaultConfig = nullptr;
  std::unordered_map<const IOVRFlexControl*, std::unique_ptr<TovControlNode>> FControlsNodes;
  /// The roots that wait for a queued pass, each with the number of its
  /// request: many roots side by side ask in turn, and each request and pass
  /// looks its root up, so a list searched per request would grow as the
  /// square of their number.
  std::unordered_map<IOVRFlexControl*, uint64_t> FNeedsRecalculateControls;
  uint64_t FLastPendingTicket = 0;
  /// What `PendingRoots` gave last.
  mutable std::vector<IOVRFlexControl*> FPendingRoots;
  TovLogTarget FLogTarget = TovLogTarget::Log;
  std::string FDumpBuffer;
  /// The visit list of the latest pass, kept so that the next one reuses its memory.
  std::vector<TVisit> FSpareVisits;
  /// The stack of the walks over a flex tree, kept for its memory.
  std::vector<TovControlNode*> FWalkStack;
  /// The control of the latest queued-pass request and the root found for it;
  /// null after any change of the node tree.
  IOVRFlexControl* FLastRequest = nullptr;
  IOVRFlexControl* FLastRequestRoot = nullptr;
  /// The control of the latest question that found its pass held back, and
  /// the bracketed control above it: a control that joins below it finds its
  /// holder without walking to the root again, so that a deep chain grows in
  /// linear time. Null after any change that may alter the path between them.
  IOVRFlexControl* FHeldControl = nullptr;
  IOVRFlexControl* FHolder = nullptr;
  int32_t FEntryHolds = 0;
  std::vector<std::unique_ptr<TovControlNode>> FRetiredEntries;
  TLiveness FLiveness;
};

/// The process-wide manager, made on the first call. Raises EovFlexManager
/// with `SFlexManagerShutDown` once the unit has shut down, until it starts again.
TovFlexManager& FlexManager();
/// The manager when it exists, else null: for the destruction paths, which
/// must never make it nor raise.
TovFlexManager* ExistingFlexManager() noexcept;

/// Shut-down frees the manager, withdrawing its queued passes; from then on
/// until the next start-up no manager is made.
extern const TUnitEntry FlexManagerUnit;

}  // namespace ovr
