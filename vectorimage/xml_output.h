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

#include <cstdint>
#include <functional>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace ovr {

class TXmlDocument;
class TXmlElement;

/// One attribute: name and unescaped value, both kept by the document.
struct TXmlAttribute {
  TXmlAttribute(std::string_view name, std::string_view value) : Name(name), Value(value) {}
  std::string_view Name;   ///< written as given
  std::string_view Value;  ///< escaped when written

 private:
  template <class>
  friend class TXmlItems;
  friend class TXmlElement;
  TXmlAttribute* FNext = nullptr;  // not owned: the element's next attribute
};

/// The attributes or the children of an element, in insertion order; a view
/// that copies nothing, valid while the document exists.
template <class T>
class TXmlItems {
 public:
  class iterator {
   public:
    const T& operator*() const noexcept { return *FItem; }
    const T* operator->() const noexcept { return FItem; }
    iterator& operator++() noexcept {
      FItem = FItem->FNext;
      return *this;
    }
    bool operator==(const iterator& other) const noexcept { return FItem == other.FItem; }

   private:
    friend class TXmlItems;
    explicit iterator(const T* item) noexcept : FItem(item) {}
    const T* FItem;  // not owned; null past the last
  };
  iterator begin() const noexcept { return iterator(FFirst); }
  iterator end() const noexcept { return iterator(nullptr); }
  bool empty() const noexcept { return FFirst == nullptr; }

 private:
  friend class TXmlElement;
  explicit TXmlItems(const T* first) noexcept : FFirst(first) {}
  const T* FFirst;  // not owned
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
 public:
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
  TXmlItems<TXmlAttribute> Attributes() const noexcept {
    return TXmlItems<TXmlAttribute>(FFirstAttribute);
  }
  /// The children in insertion order.
  TXmlItems<TXmlElement> Children() const noexcept { return TXmlItems<TXmlElement>(FFirstChild); }

 private:
  friend class TXmlDocument;
  template <class>
  friend class TXmlItems;
  TXmlElement(TXmlDocument& document, std::string_view name, size_t depth)
      : FDocument(&document), FName(name), FDepth(depth) {}
  /// `name` is kept by the document already.
  TXmlElement& AddKeptChild(std::string_view name);
  void AddKeptAttribute(std::string_view name, std::string_view value);

  // Everything an element holds is in the document's memory, linked, so that
  // freeing the document frees no element on its own.
  TXmlDocument* FDocument;                   // not owned: the document that owns this element
  std::string_view FName;                    // kept by the document
  size_t FDepth;                             // the root's is 0
  TXmlAttribute* FFirstAttribute = nullptr;  // not owned
  TXmlAttribute* FLastAttribute = nullptr;   // not owned
  TXmlElement* FFirstChild = nullptr;        // not owned
  TXmlElement* FLastChild = nullptr;         // not owned
  TXmlElement* FNext = nullptr;              // not owned: the parent's next child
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
  TXmlElement& Root() noexcept { return *FRoot; }
  /// The root element.
  const TXmlElement& Root() const noexcept { return *FRoot; }

  /// Bounds the serialized text to `maxBytes`: growing the tree or
  /// serializing past it raises Exception with `message`. The tree is
  /// measured as it grows, with values unescaped, before anything of an
  /// addition is copied, so a tree whose text would be too large is never
  /// built; escapes are counted while serializing, and no byte past the
  /// bound reaches a sink.
  void LimitTextSize(size_t maxBytes, std::string message);

  /// Serializes into `sink`, in order, in chunks of about 64 KiB: the UTF-8
  /// declaration, a line feed, then one element per line indented two spaces
  /// per level; the text ends with a line feed.
  void WriteTo(const std::function<void(std::string_view)>& sink) const;
  /// The whole serialized text.
  std::string ToString() const;
  /// Writes the whole text to `path` once it is complete, as
  /// `WriteFileContent` does; raises EFCreateError.
  void SaveToFile(const std::string& path) const;

 private:
  friend class TXmlElement;
  /// A `T` in the arena; the arena never runs its destructor.
  template <class T, class... TArgs>
  T* New(TArgs&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (FArena.allocate(sizeof(T), alignof(T))) T(std::forward<TArgs>(args)...);
  }
  TXmlElement* NewElement(std::string_view name, size_t depth);
  /// The text of an element without attributes or children.
  static size_t ElementTextSize(std::string_view name, size_t depth);
  /// Counts `bytes` more of text; raises past the bound.
  void Grow(size_t bytes);
  [[noreturn]] void RaiseTextLimit() const;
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

  // Elements, attributes and values are carved out of one arena and released
  // with it, nothing freed on its own: a tree of a million elements is built
  // without a million allocations and freed without a million frees, and
  // with no recursion through the tree; its large buffers take large pages.
  // Declared first, freed last.
  std::pmr::monotonic_buffer_resource FArena;
  // Names are few and repeat on every element: each is kept once. A set's
  // elements never move, so views of them stay valid.
  std::unordered_set<std::string, TNameHash, std::equal_to<>> FNames;
  TXmlElement* FRoot;  // not owned
  // The length of the text with every value unescaped, kept as the tree
  // grows, so that the whole text can be made in one block of the right size.
  size_t FTextSize = 0;
  size_t FTextLimit = SIZE_MAX;
  std::string FTextLimitMessage;
};

}  // namespace ovr
