// Snippets and `use`: every element with an id that draws records what it
// emits into a snippet of its own, through the broadcast; a `use` copies a
// snippet's commands.
#include <algorithm>
#include <iterator>

#include "foundation/exceptions.h"
#include "vectorimage/reader_svg.h"

namespace ovr {

TovSnippet* TovVectorReaderSVG::CreateSnippet(TXmlInputNode node) {
  std::string_view id;
  if (!node.TryGetAttribute("id", id)) return nullptr;
  auto [it, added] = FSnippets.try_emplace(std::string(id));
  if (!added) rtl::RaiseDuplicateItem();
  it->second = Make<TovSnippet>(std::string(id));
  FCreatingSnippets.push_back(it->second.get());
  return it->second.get();
}

void TovVectorReaderSVG::StopRecording(TovSnippet* snippet) noexcept {
  if (!snippet) return;
  const auto it = std::find(FCreatingSnippets.rbegin(), FCreatingSnippets.rend(), snippet);
  if (it != FCreatingSnippets.rend()) FCreatingSnippets.erase(std::next(it).base());
}

void TovVectorReaderSVG::ReadUse(TXmlInputNode node) {
  std::string_view reference;
  // SVG 2 drops the xlink prefix; files written since use a plain href.
  if (!node.TryGetAttribute("xlink:href", reference) && !node.TryGetAttribute("href", reference))
    return;
  if (reference.starts_with("#")) reference.remove_prefix(1);
  if (reference.empty()) return;
  const auto found = FSnippets.find(std::string(reference));
  if (found == FSnippets.end()) return;
  TovSnippet& source = *found->second;

  TsvgPaintingParams params;
  ReadPaintingParams(node, params);

  DoBeginGroup();
  // Copies are counted before they are made: a `use` of its own ancestor
  // doubles the commands each time.
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto count = static_cast<int64_t>(source.Commands().size());
  const int64_t bytes = source.DataBytes;
  Spend(receivers * count, receivers * bytes);
  if (!FIsParsingDefs) FVectorDocument.AddCopiesFrom(source.Commands());
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->AddCopiesFrom(source.Commands());
    snippet->DataBytes += bytes;
  }
  DoEndGroup();
}

}  // namespace ovr
