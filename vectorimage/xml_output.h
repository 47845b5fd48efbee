// Our own small XML output: an element tree and its serializer, shared by the
// XML writers. Elements and attributes only: no text nodes, comments or
// namespace handling (a prefixed name is written as given).
//
// Limits: any depth and size; serializing, building and freeing never recurse
// per nesting level, and the text is produced in one pass, streamed in chunks.
// Names are written unchanged and must be valid XML names; attribute values
// must be UTF-8 and are escaped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovr {

class TXmlDocument;

/// One attribute: name and unescaped value.
struct TXmlAttribute {
  std::string Name;   ///< written as given
  std::string Value;  ///< escaped when written
};

/// One element of a `TXmlDocument`; the document owns it.
class TXmlElement {
 public:
  TXmlElement(const TXmlElement&) = delete;
  TXmlElement& operator=(const TXmlElement&) = delete;

  /// The name as written, prefix included ("aapt:attr").
  const std::string& Name() const noexcept { return FName; }
  /// Appends an attribute after the existing ones; duplicates are not checked.
  void AddAttribute(std::string name, std::string value);
  /// Appends a new child element, owned by the same document, and returns it.
  TXmlElement& AddChild(std::string name);
  /// The attributes in insertion order.
  const std::vector<TXmlAttribute>& Attributes() const noexcept { return FAttributes; }
  /// The children in insertion order.
  const std::vector<TXmlElement*>& Children() const noexcept { return FChildren; }

 private:
  friend class TXmlDocument;
  TXmlElement(TXmlDocument& document, std::string name)
      : FDocument(&document), FName(std::move(name)) {}

  TXmlDocument* FDocument;  // not owned: the document that owns this element
  std::string FName;
  std::vector<TXmlAttribute> FAttributes;
  std::vector<TXmlElement*> FChildren;  // not owned
};

/// An XML document with one root element; owns every element.
class TXmlDocument {
 public:
  /// A document whose root element has the given name.
  explicit TXmlDocument(std::string rootName);
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  /// The root element.
  TXmlElement& Root() noexcept { return *FElements.front(); }
  /// The root element.
  const TXmlElement& Root() const noexcept { return *FElements.front(); }

  /// Serializes into `sink`, in order, in chunks of about 64 KiB: the UTF-8
  /// declaration, a line feed, then one element per line indented two spaces
  /// per level; the text ends with a line feed.
  void WriteTo(const std::function<void(std::string_view)>& sink) const;
  /// The whole serialized text.
  std::string ToString() const;
  /// Writes the text to a new file that replaces `path` only when complete;
  /// raises EFCreateError (and leaves `path` as it was) on any failure.
  void SaveToFile(const std::string& path) const;

 private:
  friend class TXmlElement;
  TXmlElement& NewElement(std::string name);

  // Flat ownership: freeing the document frees each element on its own, with
  // no recursion through the tree.
  std::vector<std::unique_ptr<TXmlElement>> FElements;
};

}  // namespace ovr
