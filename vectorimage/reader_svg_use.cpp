// Snippets and `use`: every element with an id that draws records what it
// emits into a snippet of its own, through the broadcast; a `use` copies a
// snippet's commands.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_names.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

// Addresses in the input's tree follow the lengths of its texts, which the
// file chooses: hashed under the process's key as any outside key.
struct TAddressHash {
  size_t operator()(const char* address) const noexcept {
    return static_cast<size_t>(
        SeededHash(std::string_view(reinterpret_cast<const char*>(&address), sizeof address)));
  }
};

bool IsDrawn(TsvgNodeKind kind) {
  return kind <= TsvgNodeKind::Rect || kind == TsvgNodeKind::Group || kind == TsvgNodeKind::Use;
}

}  // namespace

bool TovVectorReaderSVG::TryGetUseReference(TXmlInputNode node, std::string_view& id,
                                            const char*& attribute, std::string_view& reference) {
  if (!TryGetSvgHref(node, reference, attribute)) return false;
  id = reference;
  if (id.starts_with("#")) id.remove_prefix(1);
  return !id.empty();
}

void TovVectorReaderSVG::NoteUsedIds(TXmlInputNode root) {
  const auto noLeave = [] {};
  // Only the uses that the load can come to name their elements: those the
  // passes reach from the root through groups and defs, and those inside an
  // element that such a use reads. A use inside an element that nothing
  // reads (a symbol, a clip path) never runs, and an element that only it
  // names would record a copy of all it holds for nothing, once for each
  // such element around it. The first element of each id, wherever it
  // stands, is the one a use reads.
  std::unordered_map<std::string_view, TXmlInputNode, TSeededHash, std::equal_to<>> firsts;
  WalkElements(
      root,
      [&firsts](TXmlInputNode node) {
        std::string_view id;
        if (node.TryGetAttribute("id", id)) firsts.try_emplace(id, node);
        return true;
      },
      noLeave);
  // Each element is walked once: one with an id is known by its id's text,
  // and a walk that meets one walked before stops there, since all it holds
  // was walked with it.
  std::unordered_set<const char*, TAddressHash> walked;
  std::vector<TXmlInputNode> pending;
  const auto visit = [&](TXmlInputNode node) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(node, kind)) return false;
    std::string_view id;
    if (node.TryGetAttribute("id", id) && !walked.insert(id.data()).second) return false;
    std::string_view reference;
    const char* attribute = nullptr;
    if (kind == TsvgNodeKind::Use && TryGetUseReference(node, id, attribute, reference) &&
        FUsedIds.insert(id).second) {
      const auto found = firsts.find(id);
      if (found != firsts.end()) pending.push_back(found->second);
    }
    return kind == TsvgNodeKind::Group || kind == TsvgNodeKind::Defs;
  };
  WalkElements(root, visit, noLeave);
  while (!pending.empty()) {
    const TXmlInputNode target = pending.back();
    pending.pop_back();
    if (visit(target)) WalkElements(target, visit, noLeave);
  }
  // The elements those ids name, the first of each, wherever they stand,
  // each with the weight of its subtree, which every read of it anew pays:
  // summed as the walk leaves each element, so that nested elements are
  // weighed in the one walk.
  struct TOpen {
    TUsedNode* Used;  // null: no element that a use names
    int64_t Weight;
  };
  std::vector<TOpen> open;
  WalkElements(
      root,
      [this, &open](TXmlInputNode node) {
        auto weight = static_cast<int64_t>(node.Weight());
        for (const TXmlInputNode child : node.Children())
          if (!child.IsElement()) weight = CappedSum(weight, static_cast<int64_t>(child.Weight()));
        std::string_view id;
        TUsedNode* used = nullptr;
        if (node.TryGetAttribute("id", id) && FUsedIds.contains(id)) {
          const auto [at, added] = FUsedNodes.try_emplace(id, TUsedNode{node, 0});
          if (added) used = &at->second;
        }
        open.push_back({used, weight});
        return true;
      },
      [&open] {
        const TOpen done = open.back();
        open.pop_back();
        if (done.Used) done.Used->Weight = done.Weight;
        if (!open.empty()) open.back().Weight = CappedSum(open.back().Weight, done.Weight);
      });
}

TovSnippet* TovVectorReaderSVG::CreateSnippet(TXmlInputNode node, bool drawn) {
  std::string_view id;
  // An element read for a use of it before its place is read again there:
  // only that reading holds its id.
  if (!FReadingUsed.empty() || !node.TryGetAttribute("id", id)) return nullptr;
  if (!FIds.insert(id).second) rtl::RaiseDuplicateItem();
  if (!drawn || !FUsedIds.contains(id)) return nullptr;
  // Whether the element takes its opacity from the one around it, read once
  // for all the uses of it.
  TsvgPaintingParams own;
  ComputeStyle(node, own, true);
  auto [it, added] = FSnippets.try_emplace(std::string(id));
  it->second = Make<TovSnippet>(std::string(id));
  it->second->Alpha = FOpacity.Alpha;
  it->second->ParentOpacity = FOpacity.Own;
  it->second->InheritsOpacity = own.OpacityInherited;
  it->second->Color = FCurrentColor;
  it->second->ColorReadsBefore = FColorReads;
  it->second->ColorSetsBefore = FColorSets;
  it->second->Recording = true;
  it->second->Depth = FSetAsideRecorders + FCreatingSnippets.size();
  it->second->Output.Level = static_cast<int64_t>(FPaintScopes.size()) - 1;
  FCreatingSnippets.push_back(it->second.get());
  return it->second.get();
}

void TovVectorReaderSVG::StopRecording(TovSnippet* snippet) noexcept {
  if (!snippet) return;
  snippet->Recording = false;
  snippet->ReadsColor = FColorReads != snippet->ColorReadsBefore;
  snippet->SetsColor = FColorSets != snippet->ColorSetsBefore;
  const auto it = std::find(FCreatingSnippets.rbegin(), FCreatingSnippets.rend(), snippet);
  if (it != FCreatingSnippets.rend()) FCreatingSnippets.erase(std::next(it).base());
  // The guards noted while it recorded are elements around it, or itself,
  // which no longer counts: the outermost one is all a later use of it needs,
  // since the inner ones end first. The recorder around it copies this
  // one's content, so its uses lead there too.
  TovSnippet* guard = snippet->Guard;
  if (guard && !guard->Recording) guard = nullptr;
  snippet->Guard = guard;
  NoteGuard(guard);
}

void TovVectorReaderSVG::NoteGuard(TovSnippet* guard) noexcept {
  // Every guard is being read, and so is every recorder: both are elements
  // around the use, and the smaller depth is the outer one.
  if (!guard || FCreatingSnippets.empty()) return;
  TovSnippet* recorder = FCreatingSnippets.back();
  if (!recorder->Guard || guard->Depth < recorder->Guard->Depth) recorder->Guard = guard;
}

TovSnippet* TovVectorReaderSVG::LiveGuard(TovSnippet& snippet) {
  // A guard that has ended has its own final guard; the chain ends at one
  // still being read, or at none. Every snippet on the way is pointed at
  // the end, so the next walk from any of them takes one step.
  TovSnippet* guard = snippet.Guard;
  while (guard && !guard->Recording) guard = guard->Guard;
  for (TovSnippet* step = &snippet; step && step->Guard != guard;) {
    TovSnippet* next = step->Guard;
    step->Guard = guard;
    step = next;
  }
  return guard;
}

bool TovVectorReaderSVG::IsCircular(TovSnippet& source) {
  return source.Recording || LiveGuard(source) != nullptr;
}

void TovVectorReaderSVG::ReadUse(TXmlInputNode node) {
  std::string_view id, reference;
  const char* attribute = nullptr;
  TovSnippet* source = nullptr;
  if (TryGetUseReference(node, id, attribute, reference)) {
    const auto found = FSnippets.find(id);
    if (found != FSnippets.end()) source = found->second.get();
  }
  if (source && IsCircular(*source)) {
    // A copy of an element still being read would be an unclosed part of
    // it. SVG draws nothing, not even the use's own group; the element is
    // charged as any other, and the recorders learn where this use leads.
    SpendItems(1);
    NoteGuard(source->Recording ? source : LiveGuard(*source));
    LogWarning(Format(SCircularUseSkipped, QuotedStart(node.NodeName()), attribute,
                      QuotedStart(reference)));
    return;
  }
  // A use with an id records its copy for the uses of it.
  TovSnippet* snippet = CreateSnippet(node);
  // The use's own transform is a group around the copy.
  const bool wrapped = node.HasAttribute("transform");
  if (wrapped) {
    DoBeginGroup();
    ApplyTransform(node);
  }
  if (source && !CopyDiffers(node, *source))
    CopySnippet(node, *source);
  else if (!id.empty())
    ReadUsedElement(node, id, attribute, reference, source != nullptr);
  if (wrapped) DoEndGroup();
  StopRecording(snippet);
}

bool TovVectorReaderSVG::CopyDiffers(TXmlInputNode node, const TovSnippet& source) {
  // What the use names is read anew where it stands when a recorded copy
  // would hold what differs there: the colours of where it was read, or no
  // gradient where the use lays one onto bounding boxes (each path of the
  // copy lays it onto its own). Reads anew nest only so deep; deeper, the
  // copy is the better drawing.
  if (FReadingUsed.size() >= kMaxUsedNesting) return false;
  TsvgPaintingParams params;
  ComputeStyle(node, params, true);
  if (params.Color.HasValue() || (source.ReadsColor && FCurrentColor != source.Color)) return true;
  // An "opacity" of "inherit" takes the use's own.
  if (source.InheritsOpacity && params.Opacity.GetOr(1.0f) != source.ParentOpacity) return true;
  const TsvgPaintHandle* paints[2] = {&params.Fill, &params.Stroke};
  const TInheritedPaint* inherited[2] = {&FInheritedFill, &FInheritedStroke};
  const int64_t taking[2] = {source.Output.InheritedFillPaths, source.Output.InheritedStrokePaths};
  for (int i = 0; i < 2; ++i) {
    if (taking[i] == 0) continue;
    const TsvgPaintHandle& own = *paints[i];
    // currentColor passes on as itself: an element of the copy with a
    // colour of its own paints with that one.
    const bool current =
        own ? own->Kind == TsvgPaint::TKind::CurrentColor : !inherited[i]->CurrentColor.empty();
    if (current && source.SetsColor) return true;
    const TsvgGradientDefinition* gradient = inherited[i]->Gradient;
    if (own) gradient = own->Kind == TsvgPaint::TKind::Reference ? FindGradient(own->Id) : nullptr;
    if (gradient && !gradient->UserSpace) return true;
  }
  return false;
}

bool TovVectorReaderSVG::ReadUsedElement(TXmlInputNode node, std::string_view id,
                                         const char* attribute, std::string_view reference,
                                         bool again) {
  const auto found = FUsedNodes.find(id);
  if (found == FUsedNodes.end() || (!again && FReadUsedIds.contains(id))) return false;
  const TXmlInputNode target = found->second.Node;
  const char* identity = found->first.data();
  // Only what is drawn in its place is drawn by a use: a `defs`, a gradient
  // or a sheet draws nothing, not even the use's group.
  TsvgNodeKind kind;
  if (!ReadNodeKind(target, kind) || !IsDrawn(kind)) return false;
  if (FReadingUsed.size() >= kMaxUsedNesting ||
      std::find(FReadingUsed.begin(), FReadingUsed.end(), identity) != FReadingUsed.end()) {
    // Inside itself: as a use of an ancestor, nothing is drawn.
    SpendItems(1);
    LogWarning(Format(SCircularUseSkipped, QuotedStart(node.NodeName()), attribute,
                      QuotedStart(reference)));
    return false;
  }
  // The read's own work, charged before it starts; what the element draws
  // is charged as it is drawn, as anywhere.
  if (found->second.Weight > FReReadLimit - FReReadBytes)
    throw Exception(Format(SReReadLimitExceeded, FReReadLimit));
  FReReadBytes += found->second.Weight;
  FReadingUsed.push_back(identity);
  WithUseProperties(node, [&] { ReadElement(target, kind); });
  FReadingUsed.pop_back();
  return true;
}

template <class TDraw>
void TovVectorReaderSVG::WithUseProperties(TXmlInputNode node, TDraw draw) {
  // What the copy inherits comes from the use, as if the copy were its
  // child: a property that the copied element sets stays its own.
  TsvgPaintingParams params;
  ComputeStyle(node, params);
  TovVectorTransform position;
  const bool placed = ReadUsePosition(node, position);

  // The use's own transform is the wrapping group's, around this one: the
  // copy moves by x and y first, as SVG's transform then translate(x, y).
  DoBeginGroup();
  if (placed) DoSetTransform(position);
  WithGroupProperties(params, [&](TResolvedPaint& passed) {
    // A use without properties of its own adds no command.
    if (passed.FillGradient || passed.StrokeGradient || !passed.Brush.IsEmpty()) EmitPaint(passed);
    draw();
  });
  DoEndGroup();
}

void TovVectorReaderSVG::CopySnippet(TXmlInputNode node, TovSnippet& source) {
  WithUseProperties(node, [&] { CopyCommands(source); });
}

void TovVectorReaderSVG::CopyCommands(TovSnippet& source) {
  // The copy's own opacities are multiplied by those around the use, not
  // by those around what it copies. Where that product was 0 nothing is
  // left to scale.
  const float alpha = source.Alpha > 0 ? FOpacity.Alpha / source.Alpha : 1.0f;
  // A copy of colours taken where the source was read holds them here too.
  if (source.ReadsColor) ++FColorReads;
  // Copies are charged before they are made: uses of uses multiply the
  // commands, the transform steps and the data, and the work a file causes
  // must stay within what it may write.
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const int64_t bytes = source.DataBytes;
  Spend(CappedProduct(receivers, source.Items), CappedProduct(receivers, bytes));
  // So is the text they write: past the bound the document cannot be
  // written, nor can an element that records the copy for later uses. The
  // copy's paths without a paint of their own take the one here.
  const TsvgOutputCost& copied = source.Output;
  const TPaintScope& paint = FPaintScopes.back();
  ChargeOutput([&](const TsvgOutputCost& cost) {
    const int64_t fill = paint.FillLevel > cost.Level ? paint.FillItems : 0;
    const int64_t stroke = paint.StrokeLevel > cost.Level ? paint.StrokeItems : 0;
    return CappedSum(copied.Bytes, CappedSum(CappedProduct(copied.InheritedFillPaths, fill),
                                             CappedProduct(copied.InheritedStrokePaths, stroke)));
  });
  for (TovSnippet* snippet : FCreatingSnippets) {
    TsvgOutputCost& cost = snippet->Output;
    if (paint.FillLevel <= cost.Level)
      cost.InheritedFillPaths = CappedSum(cost.InheritedFillPaths, copied.InheritedFillPaths);
    if (paint.StrokeLevel <= cost.Level)
      cost.InheritedStrokePaths = CappedSum(cost.InheritedStrokePaths, copied.InheritedStrokePaths);
    snippet->Items += source.Items;
    snippet->DataBytes += bytes;
  }
  if (!FIsParsingDefs) FVectorDocument.AddCopiesFrom(source.Commands(), alpha);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->AddCopiesFrom(source.Commands(), alpha);
}

bool TovVectorReaderSVG::ReadUsePosition(TXmlInputNode node, TovVectorTransform& transform) {
  // A length, or a percentage of the viewport's width or height; a value
  // in error is 0, with the warning.
  auto read = [&](const char* name, float extent) {
    std::string_view text;
    if (!node.TryGetAttribute(name, text)) return 0.0f;
    float value = 0;
    bool ok = TryParseLength(text, value);
    if (!ok && TryReadPercent(text, value)) {
      value *= extent;
      ok = true;
    }
    if (ok && std::isfinite(value)) return value;
    LogBadAttribute(node, name, text);
    return 0.0f;
  };
  const float x = read("x", FViewportRect.Width());
  const float y = read("y", FViewportRect.Height());
  if (x == 0 && y == 0) return false;
  transform = TovVectorTransform();
  transform.Translate = {x, y};
  transform.Order = "T";
  transform.Steps.push_back({TovVectorTransformStep::TKind::Translate, x, y});
  transform.Matrix = TMatrix::CreateTranslation(x, y);
  return true;
}

}  // namespace ovr
