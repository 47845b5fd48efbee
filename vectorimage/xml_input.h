// The XML input layer of the SVG reader: a small read-only DOM over libxml2.
//
// Documents are parsed offline: a DOCTYPE is allowed but its external subset
// is never fetched, external entities are refused, internal entities expand,
// and libxml2's own limits on entity amplification and nesting depth stay on.
// Text nodes made only of XML whitespace are dropped, so the reader sees the
// children that a DOM that does not keep whitespace would show. Nothing is
// ever printed: a document that does not parse raises EDOMParseError with
// the parser's message.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "foundation/object.h"

namespace ovr {

class TXmlInputChildren;

/// A node of a parsed document: a cheap handle, valid while its document
/// lives. Texts are UTF-8 views into the document.
class TXmlInputNode {
 public:
  TXmlInputNode() = default;
  explicit TXmlInputNode(void* node) : FNode(node) {}
  explicit operator bool() const noexcept { return FNode != nullptr; }
  bool IsElement() const noexcept;
  /// The DOM's node name: an element's qualified name ("svg:rect"), "#text",
  /// "#comment", "#cdata-section", or a processing instruction's target.
  std::string NodeName() const;
  /// An element's name without its prefix; for other nodes as `NodeName`.
  std::string LocalName() const;
  /// An element whose name has no namespace prefix; its name is then
  /// `LocalName` and can be read without building a string.
  bool TryGetUnprefixedName(std::string_view& name) const noexcept;
  /// The attribute with this qualified name ("fill", "xlink:href").
  bool TryGetAttribute(std::string_view name, std::string_view& value) const;
  bool HasAttribute(std::string_view name) const;
  /// The attribute's text; the empty text when the element has none.
  std::string_view Attribute(std::string_view name) const;
  /// The content of a text, CDATA or comment node; empty for an element.
  std::string_view Text() const;
  bool IsTextOrCData() const noexcept;
  /// The children that the DOM keeps (whitespace-only text dropped).
  TXmlInputChildren Children() const noexcept;

 private:
  void* FNode = nullptr;
};

/// The kept children of a node, in document order; iterating copies nothing.
class TXmlInputChildren {
 public:
  class iterator {
   public:
    explicit iterator(void* node) noexcept;
    TXmlInputNode operator*() const noexcept { return TXmlInputNode(FNode); }
    iterator& operator++() noexcept;
    bool operator==(const iterator& other) const noexcept { return FNode == other.FNode; }

   private:
    void* FNode;
  };
  explicit TXmlInputChildren(void* first) noexcept : FFirst(first) {}
  iterator begin() const noexcept { return iterator(FFirst); }
  iterator end() const noexcept { return iterator(nullptr); }
  /// The number of kept children.
  size_t Count() const noexcept;

 private:
  void* FFirst;
};

/// One parsed document, owned; loading again replaces it.
class TXmlInputDocument : public TObject {
  OVR_CLASS(TXmlInputDocument)
 public:
  TXmlInputDocument() = default;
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

 private:
  void* FDocument = nullptr;
  /// Attribute values that libxml2 keeps in several nodes, joined once; the
  /// deque keeps every view stable while the document lives.
  std::deque<std::string> FJoinedTexts;
  friend class TXmlInputNode;
};

}  // namespace ovr
