// The read side of the parsed tree: nodes, their names, attributes and
// children, all views into the document.
#include "vectorimage/xml_input.h"

namespace ovr {

// A null node has no document and is never an element; the accessors below test this, directly or
// through IsElement, before they index FNodes.
bool TXmlInputNode::IsElement() const noexcept {
  return FDocument && FDocument->FNodes[FIndex].Kind == TXmlInputDocument::TNodeKind::Element;
}

bool TXmlInputNode::IsTextOrCData() const noexcept {
  if (!FDocument) return false;
  const auto kind = FDocument->FNodes[FIndex].Kind;
  return kind == TXmlInputDocument::TNodeKind::Text || kind == TXmlInputDocument::TNodeKind::CData;
}

// Elements and instructions read their name from the shared name table, while the other kinds
// answer with fixed DOM names. The return after the switch is reached only if Kind holds a value
// that is not listed.
std::string TXmlInputNode::NodeName() const {
  if (!FDocument) return {};
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  switch (node.Kind) {
    case TXmlInputDocument::TNodeKind::Element:
    case TXmlInputDocument::TNodeKind::Instruction:
      return std::string(FDocument->FNames[node.Name].Qualified);
    case TXmlInputDocument::TNodeKind::Text:
      return "#text";
    case TXmlInputDocument::TNodeKind::CData:
      return "#cdata-section";
    case TXmlInputDocument::TNodeKind::Comment:
      return "#comment";
  }
  return {};
}

std::string TXmlInputNode::LocalName() const {
  if (!IsElement()) return NodeName();
  // LocalStart is 0 when no declaration binds the prefix, so an unbound "svg:rect" comes back
  // whole; with the prefix bound, LocalStart is 4 and the result is "rect".
  const TXmlInputDocument::TName& name = FDocument->FNames[FDocument->FNodes[FIndex].Name];
  return std::string(name.Qualified.substr(name.LocalStart));
}

std::string_view TXmlInputNode::NamespaceURI() const noexcept {
  if (!IsElement()) return {};
  const TXmlInputDocument::TName& entry = FDocument->FNames[FDocument->FNodes[FIndex].Name];
  // Namespace index 0 is the empty URI, so an element with no namespace yields an empty view and
  // not a failure.
  return FDocument->FNamespaces[entry.Namespace];
}

bool TXmlInputNode::TryGetLocalNameIn(std::string_view namespaceUri,
                                      std::string_view& name) const noexcept {
  if (!IsElement()) return false;
  const TXmlInputDocument::TName& entry = FDocument->FNames[FDocument->FNodes[FIndex].Name];
  // An element with no namespace matches whatever URI is asked for. A "rect" with no default
  // namespace therefore yields "rect" even when the SVG namespace is requested.
  if (entry.Namespace != 0 && FDocument->FNamespaces[entry.Namespace] != namespaceUri) return false;
  name = entry.Qualified.substr(entry.LocalStart);
  return true;
}

bool TXmlInputNode::TryGetAttribute(std::string_view name, std::string_view& value) const noexcept {
  if (!IsElement()) return false;
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  // An element's attributes are Count consecutive entries of FValues, starting at First. The first
  // entry whose qualified name matches wins.
  const TXmlInputDocument::TValue* attribute = FDocument->FValues.data() + node.First;
  const TXmlInputDocument::TName* names = FDocument->FNames.data();
  for (const auto* end = attribute + node.Count; attribute != end; ++attribute) {
    // Names are short and asked for many times per element: compared here,
    // byte by byte, rather than by a call.
    const std::string_view candidate = names[attribute->Name].Qualified;
    if (candidate.size() != name.size()) continue;
    size_t same = 0;
    while (same < name.size() && candidate[same] == name[same]) ++same;
    if (same != name.size()) continue;
    value = std::string_view(attribute->Text, attribute->Size);
    return true;
  }
  return false;
}

bool TXmlInputNode::TryGetAttributeIn(std::string_view namespaceUri, std::string_view localName,
                                      std::string_view& value) const noexcept {
  // An empty URI can never match, because attributes without a bound prefix have Namespace 0 and
  // the loop skips them. An unprefixed "href" is never found here.
  if (!IsElement() || namespaceUri.empty()) return false;
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  const TXmlInputDocument::TValue* attribute = FDocument->FValues.data() + node.First;
  for (const auto* end = attribute + node.Count; attribute != end; ++attribute) {
    const TXmlInputDocument::TName& name = FDocument->FNames[attribute->Name];
    if (name.Namespace == 0 || name.Qualified.substr(name.LocalStart) != localName ||
        FDocument->FNamespaces[name.Namespace] != namespaceUri)
      continue;
    value = std::string_view(attribute->Text, attribute->Size);
    return true;
  }
  return false;
}

bool TXmlInputNode::HasAttribute(std::string_view name) const noexcept {
  std::string_view value;
  return TryGetAttribute(name, value);
}

std::string_view TXmlInputNode::Attribute(std::string_view name) const noexcept {
  std::string_view value;
  // A missing attribute leaves the value empty, the same result as an attribute that is present
  // with empty text. HasAttribute tells the two apart.
  TryGetAttribute(name, value);
  return value;
}

std::string_view TXmlInputNode::Text() const noexcept {
  if (!FDocument) return {};
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  if (node.Kind == TXmlInputDocument::TNodeKind::Element) return {};
  // A node that is not an element keeps its content in the single FValues entry at First.
  const TXmlInputDocument::TValue& content = FDocument->FValues[node.First];
  return std::string_view(content.Text, content.Size);
}

TXmlInputChildren TXmlInputNode::Children() const noexcept {
  if (!FDocument) return TXmlInputChildren(nullptr, 0, 0);
  // A subtree is stored right after its node, so the children run from FIndex + 1 up to End. For a
  // leaf, End is FIndex + 1 and the range is empty.
  return TXmlInputChildren(FDocument, FIndex + 1, FDocument->FNodes[FIndex].End);
}

size_t TXmlInputNode::Weight() const noexcept {
  constexpr size_t kItemBytes = 16;
  if (!FDocument) return 0;
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  // An instruction's target is its name, which a warning quotes.
  if (node.Kind == TXmlInputDocument::TNodeKind::Instruction)
    return kItemBytes + FDocument->FNames[node.Name].Qualified.size() +
           FDocument->FValues[node.First].Size;
  if (node.Kind != TXmlInputDocument::TNodeKind::Element)
    return kItemBytes + FDocument->FValues[node.First].Size;
  // For example, `<rect fill="red"/>` weighs 16 + 4 for the element plus 16 + 4 + 3 for its
  // attribute, 43 in all.
  size_t weight = kItemBytes + FDocument->FNames[node.Name].Qualified.size();
  const TXmlInputDocument::TValue* attribute = FDocument->FValues.data() + node.First;
  for (const auto* end = attribute + node.Count; attribute != end; ++attribute)
    weight += kItemBytes + FDocument->FNames[attribute->Name].Qualified.size() + attribute->Size;
  return weight;
}

TXmlInputChildren::iterator& TXmlInputChildren::iterator::operator++() noexcept {
  // Jumping to End skips the current child's whole subtree, so the iterator lands on the next
  // sibling or on the parent's End.
  FIndex = FDocument->FNodes[FIndex].End;
  return *this;
}

size_t TXmlInputChildren::Count() const noexcept {
  size_t count = 0;
  // The loop takes one step per kept child rather than per descendant, but it still walks the
  // whole list each time it is called.
  for (auto it = begin(); it != end(); ++it) ++count;
  return count;
}

}  // namespace ovr
