// Snippets and `use`: every element with an id that draws records what it
// emits into a snippet of its own, through the broadcast; a `use` copies a
// snippet's commands.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {

TovSnippet* TovVectorReaderSVG::CreateSnippet(TXmlInputNode node) {
  std::string_view id;
  if (!node.TryGetAttribute("id", id)) return nullptr;
  auto [it, added] = FSnippets.try_emplace(std::string(id));
  if (!added) rtl::RaiseDuplicateItem();
  it->second = Make<TovSnippet>(std::string(id));
  it->second->Recording = true;
  FCreatingSnippets.push_back(it->second.get());
  return it->second.get();
}

void TovVectorReaderSVG::StopRecording(TovSnippet* snippet) noexcept {
  if (!snippet) return;
  snippet->Recording = false;
  const auto it = std::find(FCreatingSnippets.rbegin(), FCreatingSnippets.rend(), snippet);
  if (it != FCreatingSnippets.rend()) FCreatingSnippets.erase(std::next(it).base());
}

bool TovVectorReaderSVG::IsCircular(const TovSnippet& source) const {
  if (source.Recording) return true;
  if (source.CircularLinks.empty()) return false;
  std::unordered_set<const TovSnippet*> seen{&source};
  std::vector<const TovSnippet*> pending(source.CircularLinks);
  while (!pending.empty()) {
    const TovSnippet* snippet = pending.back();
    pending.pop_back();
    if (!seen.insert(snippet).second) continue;
    if (snippet->Recording) return true;
    pending.insert(pending.end(), snippet->CircularLinks.begin(), snippet->CircularLinks.end());
  }
  return false;
}

void TovVectorReaderSVG::ReadUse(TXmlInputNode node) {
  std::string_view reference;
  // SVG 2 drops the xlink prefix; files written since use a plain href.
  const char* attribute = "xlink:href";
  if (!node.TryGetAttribute(attribute, reference)) {
    attribute = "href";
    if (!node.TryGetAttribute(attribute, reference)) return;
  }
  const std::string_view text = reference;
  if (reference.starts_with("#")) reference.remove_prefix(1);
  if (reference.empty()) return;
  const auto found = FSnippets.find(std::string(reference));
  if (found == FSnippets.end()) return;
  TovSnippet& source = *found->second;

  // The recorders remember the link, so that a later use of one of them
  // inside the element named here is found circular as well.
  const bool circular = IsCircular(source);
  if (circular || !source.CircularLinks.empty()) {
    for (TovSnippet* snippet : FCreatingSnippets) {
      auto& links = snippet->CircularLinks;
      if (snippet != &source && std::find(links.begin(), links.end(), &source) == links.end())
        links.push_back(&source);
    }
  }
  if (circular) {
    // A copy of an element still being read would be an unclosed part of it.
    LogBadAttribute(node, attribute, text);
    return;
  }

  // The use's own paint is read for its errors only (an opacity attribute
  // that is no number ends the load anywhere); the copy keeps its paint.
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  TovVectorTransform position;
  const bool placed = ReadUsePosition(node, position);

  // The use's own transform is the wrapping group's, around this one: the
  // copy moves by x and y first, as SVG's transform then translate(x, y).
  DoBeginGroup();
  if (placed) DoSetTransform(position);
  // Copies are counted before they are made: uses of uses multiply the
  // commands, and the work a file causes must stay within what it may write.
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto count = static_cast<int64_t>(source.Commands().size());
  const int64_t bytes = source.DataBytes;
  Spend(receivers * count, receivers * bytes);
  // So is the text they write: past the bound the document cannot be
  // written, nor can an element that records the copy for later uses.
  const int64_t written = source.OutputBytes;
  const bool tooLarge = (!FIsParsingDefs && written > FOutputLimit - FOutputBytes) ||
                        std::any_of(FCreatingSnippets.begin(), FCreatingSnippets.end(),
                                    [&](const TovSnippet* snippet) {
                                      return written > FOutputLimit - snippet->OutputBytes;
                                    });
  if (tooLarge) throw Exception(Format(SOutputLimitExceeded, FOutputLimit));
  AddOutput(written);
  if (!FIsParsingDefs) FVectorDocument.AddCopiesFrom(source.Commands());
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->AddCopiesFrom(source.Commands());
    snippet->DataBytes += bytes;
  }
  DoEndGroup();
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
