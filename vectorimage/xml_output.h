// Our own small XML output: an element tree and its serializer, shared by the
// XML writers. Elements and attributes only: no text nodes, comments or
// namespace handling (a prefixed name is written as given).
//
// Limits: any depth and size; serializing, building and freeing never recurse
// per nesting level, and the text is produced in one pass, streamed in chunks.
// Names are written unchanged and must be valid XML names; attribute values
// must be UTF-8 and are escaped. The tree only grows: a document frees all its
// elements, names and values at once.
#pragma once

#include <deque>
#include <functional>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ovr {

class TXmlDocument;

/// One attribute: name and unescaped value, both kept by the document.
struct TXmlAttribute {
  std::string_view Name;   ///< written as given
  std::string_view Value;  ///< escaped when written
};

/// A name that one document keeps, for naming many elements or attributes
/// without looking its text up each time; made by `TXmlDocument::Name` and
/// valid while that document exists.
class TXmlName {
 public:
  TXmlName() = default;
  /// The name as written.
  std::string_view Text() const noexcept { return FText; }

 private:
  friend class TXmlDocument;
  friend class TXmlElement;
  TXmlName(const TXmlDocument* document, std::string_view text)
      : FDocument(document), FText(text) {}
  const TXmlDocument* FDocument = nullptr;  // not owned: the document keeping the text
  std::string_view FText;
};

/// One element of a `TXmlDocument`; the document owns it.
class TXmlElement {
  // Only the document makes elements; the key lets its container construct them.
  struct TKey {
    explicit TKey() = default;
  };
  friend class TXmlDocument;

 public:
  TXmlElement(TKey, TXmlDocument& document, std::string_view name, size_t depth,
              std::pmr::memory_resource* arena)
      : FDocument(&document), FName(name), FDepth(depth), FAttributes(arena), FChildren(arena) {}
  TXmlElement(const TXmlElement&) = delete;
  TXmlElement& operator=(const TXmlElement&) = delete;

  /// The name as written, prefix included ("aapt:attr").
  std::string_view Name() const noexcept { return FName; }
  /// Appends an attribute after the existing ones; duplicates are not checked.
  /// The document keeps its own copy of the value.
  void AddAttribute(std::string_view name, std::string_view value);
  /// As above, with a name made by this element's document (a name of another
  /// document, which must still exist, is looked up by its text).
  void AddAttribute(TXmlName name, std::string_view value);
  /// Appends a new child element, owned by the same document, and returns it.
  TXmlElement& AddChild(std::string_view name);
  /// As above, with a name made by this element's document.
  TXmlElement& AddChild(TXmlName name);
  /// The attributes in insertion order.
  std::span<const TXmlAttribute> Attributes() const noexcept { return FAttributes; }
  /// The children in insertion order.
  std::span<TXmlElement* const> Children() const noexcept { return FChildren; }

 private:
  /// `name` is kept by the document already.
  TXmlElement& AddKeptChild(std::string_view name);

  TXmlDocument* FDocument;  // not owned: the document that owns this element
  std::string_view FName;   // kept by the document
  size_t FDepth;            // the root's is 0
  std::pmr::vector<TXmlAttribute> FAttributes;
  std::pmr::vector<TXmlElement*> FChildren;  // not owned
};

/// An XML document with one root element; owns every element.
class TXmlDocument {
 public:
  /// A document whose root element has the given name.
  explicit TXmlDocument(std::string_view rootName);
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  /// The name `text`, kept by this document from now on.
  TXmlName Name(std::string_view text) { return {this, InternName(text)}; }
  /// The root element.
  TXmlElement& Root() noexcept { return FElements.front(); }
  /// The root element.
  const TXmlElement& Root() const noexcept { return FElements.front(); }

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
  TXmlElement& NewElement(std::string_view name, size_t depth);
  std::string_view InternName(std::string_view name);
  std::string_view KeptName(TXmlName name) {
    return name.FDocument == this ? name.FText : InternName(name.FText);
  }
  std::string_view CopyText(std::string_view text);

  // Hashing and comparing by text, so that a name is looked up as a view.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };

  // Values, attribute lists and child lists are carved out of one arena and
  // released with it: a tree of a million elements is built without a million
  // allocations and freed without a million frees. Declared first, freed last.
  std::pmr::monotonic_buffer_resource FArena;
  // Names are few and repeat on every element: each is kept once. A set's
  // elements never move, so views of them stay valid.
  std::unordered_set<std::string, TNameHash, std::equal_to<>> FNames;
  // Flat ownership in blocks: freeing the document frees each element on its
  // own, with no recursion through the tree. A deque never moves its elements.
  std::pmr::deque<TXmlElement> FElements{&FArena};
  // The length of the text with every value unescaped, kept as the tree
  // grows, so that the whole text can be made in one block of the right size.
  size_t FTextSize = 0;
};

}  // namespace ovr
