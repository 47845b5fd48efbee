// The XML input layer of the SVG reader: a small read-only DOM over expat.
//
// Documents are parsed offline: a DOCTYPE is allowed but its external subset
// is never fetched, external entities are never read, internal entities
// expand, and both entity amplification and nesting depth are bounded. Text
// nodes made only of XML whitespace are dropped, so the reader sees the
// children that a DOM that does not keep whitespace would show. Encodings
// that expat does not know itself are read through iconv. Nothing is ever
// printed: a document that does not parse raises EDOMParseError with the
// parser's message and line.
//
// Expat's callbacks fill a compact tree of our own: nodes in document order,
// each knowing where its subtree ends; element and attribute names interned;
// attribute values and texts in one arena. It takes about twice the input.
// Each name knows its namespace, from the declarations in scope, so that an
// element or attribute is recognised by namespace and local name whatever
// its prefix.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/object.h"

namespace ovr {

class TXmlInputChildren;
class TXmlInputDocument;
struct TXmlParseHandlers;

/// A node of a parsed document: a cheap handle, valid while its document
/// lives. Texts are UTF-8 views into the document.
class TXmlInputNode {
 public:
  TXmlInputNode() = default;
  explicit operator bool() const noexcept { return FDocument != nullptr; }
  bool IsElement() const noexcept;
  /// The DOM's node name: an element's qualified name ("svg:rect"), "#text",
  /// "#comment", "#cdata-section", or a processing instruction's target.
  std::string NodeName() const;
  /// An element's name without its prefix; for other nodes as `NodeName`.
  std::string LocalName() const;
  /// An element's namespace URI, from the declarations in scope; empty when
  /// it has none (no default namespace, or a prefix that nothing binds).
  std::string_view NamespaceURI() const noexcept;
  /// An element in namespace `namespaceUri`, or in none: its local name,
  /// read without building a string. False for an element of any other
  /// namespace and for other nodes.
  bool TryGetLocalNameIn(std::string_view namespaceUri, std::string_view& name) const noexcept;
  /// The attribute with this qualified name ("fill", "xlink:href").
  bool TryGetAttribute(std::string_view name, std::string_view& value) const noexcept;
  /// The attribute whose prefix binds `namespaceUri` and whose local name is
  /// `localName`, whatever the prefix ("href" in the XLink namespace).
  bool TryGetAttributeIn(std::string_view namespaceUri, std::string_view localName,
                         std::string_view& value) const noexcept;
  bool HasAttribute(std::string_view name) const noexcept;
  /// The attribute's text; the empty text when the element has none.
  std::string_view Attribute(std::string_view name) const noexcept;
  /// The content of a text, CDATA or comment node; empty for an element.
  std::string_view Text() const noexcept;
  bool IsTextOrCData() const noexcept;
  /// The children that the DOM keeps (whitespace-only text dropped).
  TXmlInputChildren Children() const noexcept;
  /// What reading the node once may pass over, its children aside: a few
  /// bytes for the node, its name, and each attribute's name and value with
  /// a few bytes more (every lookup of an attribute passes over them all);
  /// or its content.
  size_t Weight() const noexcept;

 private:
  TXmlInputNode(const TXmlInputDocument* document, uint32_t index) noexcept
      : FDocument(document), FIndex(index) {}
  const TXmlInputDocument* FDocument = nullptr;  // not owned
  uint32_t FIndex = 0;
  friend class TXmlInputChildren;
  friend class TXmlInputDocument;
};

/// The kept children of a node, in document order; iterating copies nothing.
class TXmlInputChildren {
 public:
  class iterator {
   public:
    TXmlInputNode operator*() const noexcept { return TXmlInputNode(FDocument, FIndex); }
    iterator& operator++() noexcept;
    bool operator==(const iterator& other) const noexcept { return FIndex == other.FIndex; }

   private:
    iterator(const TXmlInputDocument* document, uint32_t index) noexcept
        : FDocument(document), FIndex(index) {}
    const TXmlInputDocument* FDocument;  // not owned
    uint32_t FIndex;
    friend class TXmlInputChildren;
  };
  iterator begin() const noexcept { return iterator(FDocument, FFirst); }
  iterator end() const noexcept { return iterator(FDocument, FEnd); }
  /// The number of kept children.
  size_t Count() const noexcept;

 private:
  TXmlInputChildren(const TXmlInputDocument* document, uint32_t first, uint32_t end) noexcept
      : FDocument(document), FFirst(first), FEnd(end) {}
  const TXmlInputDocument* FDocument;  // not owned
  uint32_t FFirst;
  uint32_t FEnd;
  friend class TXmlInputNode;
};

/// Walks the elements below `root` depth-first in document order, keeping
/// one cursor per open element instead of recursing (the parser bounds the
/// depth). `visit(node)` says whether to walk into the element's children;
/// `leave()` runs once the children of an element walked into are done.
template <class TVisit, class TLeave>
void WalkElements(TXmlInputNode root, TVisit visit, TLeave leave) {
  using TCursor = std::pair<TXmlInputChildren::iterator, TXmlInputChildren::iterator>;
  std::vector<TCursor> open;
  open.emplace_back(root.Children().begin(), root.Children().end());
  while (!open.empty()) {
    if (open.back().first == open.back().second) {
      open.pop_back();
      if (!open.empty()) leave();
      continue;
    }
    const TXmlInputNode node = *open.back().first;
    ++open.back().first;
    if (node.IsElement() && visit(node))
      open.emplace_back(node.Children().begin(), node.Children().end());
  }
}

/// One parsed document, owned; loading again replaces it.
class TXmlInputDocument : public TObject {
  OVR_CLASS(TXmlInputDocument)
 public:
  TXmlInputDocument();
  ~TXmlInputDocument() override;

  /// Parses `content` (any encoding the parser detects). Raises EDOMParseError
  /// with the parser's first fatal message and its line on a malformed text.
  void LoadFromMemory(std::string_view content);
  /// Reads the whole file and parses it. Raises EFOpenError when the file
  /// cannot be read or is 2 GiB or larger.
  void LoadFromFile(const std::string& fileName);
  /// The root element; a null node when nothing is loaded.
  TXmlInputNode DocumentElement() const noexcept;
  /// Frees the parsed document.
  void Clear() noexcept;
  /// How many pieces the last load handed to the parser: a few more than the
  /// input's size over 64 KiB, however long its tokens are.
  size_t ParsePieces() const noexcept { return FPieces; }

 private:
  class TBuilder;
  /// Parses `content` with expat, the encoding given or detected. Returns
  /// the name of an encoding that iconv reads but expat cannot be told
  /// byte by byte, when the text declares one; else empty.
  std::string Parse(std::string_view content, const char* encoding, size_t inputSize);
  enum class TNodeKind : uint8_t { Element, Text, CData, Comment, Instruction };
  /// One node. Its subtree is the nodes after it up to `End`, so that its
  /// first child, when it has one, comes right after it.
  struct TNode {
    uint32_t End;    ///< the index after the node's last descendant
    uint32_t Name;   ///< an element's or instruction's name in the name table
    uint32_t First;  ///< an element's first attribute; else the value holding the content
    uint32_t Count;  ///< an element's attributes; else 0
    TNodeKind Kind;
  };
  /// An attribute's interned qualified name and its value; or a node's content.
  struct TValue {
    const char* Text;
    uint32_t Size;
    uint32_t Name;
  };
  /// An interned name: an element's or attribute's qualified name with its
  /// namespace, or an instruction's target.
  struct TName {
    std::string_view Qualified;
    /// Where the local name starts; 0 without a bound prefix (a prefix that
    /// no namespace declaration binds stays part of the name).
    uint32_t LocalStart;
    /// The namespace's index in the namespace table; 0 for none.
    uint32_t Namespace;
  };

  /// Texts and names, in blocks that never move once written.
  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::vector<TNode> FNodes;
  std::vector<TValue> FValues;
  std::vector<TName> FNames;
  /// The namespace URIs that declarations bind; the first is the empty one.
  std::vector<std::string_view> FNamespaces;
  uint32_t FRoot = 0;
  size_t FPieces = 0;
  bool FLoaded = false;
  friend class TXmlInputNode;
  friend class TXmlInputChildren;
  friend struct TXmlParseHandlers;
};

}  // namespace ovr
