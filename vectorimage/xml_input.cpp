#include "vectorimage/xml_input.h"

// The library is built with DTD support, which declares the limits on entity
// amplification.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/large_pages.h"
#include "foundation/seeded_hash.h"
#include "vectorimage/xml_encoding.h"

namespace ovr {
namespace {

// Entities may make text without end. The tree stops growing beyond 4 MB
// and ten times the input, and expat's own check on the amplification of
// what it reads holds the text it expands to the same bound: from 4 MB on,
// never more than ten times what it has read. Where entities are
// declared both end with the same message, so that expat never builds more
// than the tree would accept. The
// least bound is what a small file's conversion can hold within 32 MiB: the
// reader turns an attribute into path text two or three times its size.
constexpr const char* kEntityLoop = "Detected an entity reference loop";
// A file that declares no entity reaches the bound only with nodes denser
// than drawings have (a node per five bytes): the message then names the
// bound, since no entity is there to blame.
constexpr const char* kTreeTooLarge =
    "The document's tree would be larger than %d bytes, the limit for this file (ten times its "
    "size, at least 4000000)";
constexpr int64_t kAmplification = 10;
constexpr int64_t kLeastLimit = 4'000'000;
constexpr float kParserAmplification = static_cast<float>(kAmplification);
constexpr unsigned long long kParserAmplificationStart = kLeastLimit;
// The DTD's default attributes, made by expat for every element they apply
// to, count towards the same bound.
constexpr const char* kTooManyDefaults = "Default attributes exceed what the document may hold";
// Expat checks each attribute that the DTD declares against those declared
// before it for the same element: declarations beyond this many are refused,
// so that this check stays short.
constexpr uint64_t kMaxDeclaredAttributes = 10'000;
constexpr const char* kTooManyDeclarations =
    "The DTD declares more than 10000 attributes, the limit of one document";

constexpr size_t kParseChunk = size_t{64} << 10;

// The reader walks the tree recursively: at most this many elements open
// below the root.
constexpr size_t kMaxDepth = 256;
constexpr const char* kTooDeep = "Excessive depth in document: 256";

bool IsXmlWhitespace(std::string_view text) {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

std::string OneLine(std::string_view message, XML_Size line) {
  std::string text(message);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return Format("XML parse error at line %u: %s", line, text);
}

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Namespace declarations are no attributes in the tree.
bool IsNamespaceDeclaration(std::string_view name) {
  return name.starts_with("xmlns") && (name.size() == 5 || name[5] == ':');
}

}  // namespace

// Fills the document's tree from expat's callbacks. Expat reads without
// namespace processing, so names come as written ("svg:rect"); the builder
// follows what namespace declarations bind, which gives each element and
// attribute its namespace and decides whether it has a local name of its own. Adjacent texts join
// into one node (a text around an entity reference arrives in parts), and so do CDATA sections with
// nothing but white space between them; a text that is only white space is dropped when a node or
// the element's end ends it.
class TXmlInputDocument::TBuilder {
 public:
  TBuilder(TXmlInputDocument& document, size_t inputSize)
      : FDocument(document),
        FLimit(std::max<int64_t>(kLeastLimit, kAmplification * static_cast<int64_t>(inputSize))),
        FFirstBlockSize(std::max<size_t>(kFirstBlockSize, inputSize)),
        // Names are hashed with a seed drawn from the process's random key,
        // so that no text can be made to put them all in one chain; one
        // taken from addresses would show in a run without address
        // randomisation, and its low bits always do.
        FSeed(SeededHash("xml input names")) {
    FSlots.resize(256);
    FDocument.FNamespaces.assign(1, std::string_view());
    // Room for what a drawing of this size usually holds, so that the
    // vectors seldom grow: growing copies them into fresh memory.
    FDocument.FNodes.reserve(inputSize / kInputBytesPerNode + 16);
    FDocument.FValues.reserve(inputSize / kInputBytesPerValue + 16);
    AdviseLargePages(FDocument.FNodes.data(), FDocument.FNodes.capacity() * sizeof(TNode));
    AdviseLargePages(FDocument.FValues.data(), FDocument.FValues.capacity() * sizeof(TValue));
  }

  /// Whether the tree has grown beyond what the input can give without
  /// amplifying entities.
  bool Overgrown() const noexcept { return FStored > FLimit; }
  /// Why the tree grew too large.
  std::string Overgrowth() const {
    if (FOvergrowth) return FOvergrowth;
    return FEntitiesDeclared ? std::string(kEntityLoop) : Format(kTreeTooLarge, FLimit);
  }
  /// The DTD declared an entity: a text may now be made by expanding it.
  void EntityDeclared() noexcept { FEntitiesDeclared = true; }
  /// The number of open elements.
  size_t Depth() const noexcept { return FOpen.size(); }
  /// Whether the document ended with its root closed.
  bool Complete() const noexcept { return FHasRoot && FOpen.empty(); }

  /// `attributes` holds names and values in turn, `specified` of them
  /// written in the element; those after come from the DTD's defaults.
  void StartElement(const char* name, const char** attributes, int specified) {
    Flush();
    const TOpen open{0, FDeclared.size(), FDefaults.size()};
    for (int i = 0; i + 1 < specified; i += 2) Declare(attributes[i], attributes[i + 1]);
    // The DTD's defaults are left out of the tree, but expat has made each
    // of them for this element: they count as stored, so that a DTD's
    // defaults times its elements cannot grow past the tree's bound.
    for (const char** rest = attributes + (specified > 0 ? specified : 0); *rest; rest += 2) {
      FStored += static_cast<int64_t>(sizeof(TValue) + std::strlen(rest[0]) + std::strlen(rest[1]));
      if (Overgrown()) {
        FOvergrowth = kTooManyDefaults;
        return;
      }
    }
    const uint32_t index = NewNode(TNodeKind::Element, Intern(Resolve(name, true)));
    if (FOpen.empty() && !FHasRoot) {
      FDocument.FRoot = index;
      FHasRoot = true;
    }
    // Attributes that only the DTD gives are left out.
    const auto first = static_cast<uint32_t>(FDocument.FValues.size());
    for (int i = 0; i + 1 < specified; i += 2) {
      const std::string_view attribute(attributes[i]);
      if (IsNamespaceDeclaration(attribute)) continue;
      const std::string_view value(attributes[i + 1]);
      FStored += static_cast<int64_t>(value.size());
      const uint32_t attributeName = Intern(Resolve(attribute, false));
      AddValue(Store(value.data(), value.size()), value.size(), attributeName);
    }
    TNode& node = FDocument.FNodes[index];
    node.First = first;
    node.Count = static_cast<uint32_t>(FDocument.FValues.size()) - first;
    FOpen.push_back({index, open.DeclaredBefore, open.DefaultsBefore});
  }

  void EndElement() {
    Flush();
    if (FOpen.empty()) return;
    FDocument.FNodes[FOpen.back().Index].End = static_cast<uint32_t>(FDocument.FNodes.size());
    Undeclare(FOpen.back());
    FOpen.pop_back();
  }

  // Texts count as they arrive, blanks too: entities may make them.
  void Characters(const char* text, int length) {
    if (FOpen.empty() || length <= 0) return;
    FStored += length;
    (FInCData ? FCData : FText).append(text, static_cast<size_t>(length));
  }

  void StartCData() {
    if (FOpen.empty()) return;
    if (!IsXmlWhitespace(FText)) Flush();
    FText.clear();
    FHasCData = true;
    FInCData = true;
  }

  void EndCData() noexcept { FInCData = false; }

  void Comment(const char* text) {
    if (FOpen.empty()) return;
    AddLeaf(TNodeKind::Comment, 0, text);
  }

  void Instruction(const char* target, const char* data) {
    if (FOpen.empty()) return;
    AddLeaf(TNodeKind::Instruction, Intern({target, 0, 0}), data);
  }

 private:
  static constexpr size_t kBlockSize = size_t{64} << 10;
  // Real drawings hold a node for every 70 bytes or so, and an attribute or
  // a node's text for every 20.
  static constexpr size_t kInputBytesPerNode = 64;
  static constexpr size_t kInputBytesPerValue = 16;
  // A small icon's tree fits in a page or two; memory that a start touches
  // is time in a short process.
  static constexpr size_t kFirstBlockSize = size_t{4} << 10;
  struct TOpen {
    uint32_t Index;
    size_t DeclaredBefore;  ///< the prefix bindings made outside the element
    size_t DefaultsBefore;  ///< the default namespaces declared outside it
  };
  /// A prefix's namespaces, innermost declaration last.
  using TBindings = std::vector<uint32_t>;
  struct TSlot {
    uint64_t Hash = 0;
    uint32_t Name = UINT32_MAX;  ///< UINT32_MAX: empty
  };

  // A namespace declaration binds its prefix (or, as "xmlns", the default
  // namespace) from its element on. A prefix that a declaration may not
  // bind (empty, "xml", "xmlns", or to the namespaces of those two) stays as
  // it was. The URI counts as stored: entities may make it long.
  void Declare(std::string_view attribute, std::string_view uri) {
    if (attribute == "xmlns") {
      FStored += static_cast<int64_t>(uri.size());
      FDefaults.push_back(uri.empty() ? 0 : NamespaceId(uri));
      return;
    }
    if (!attribute.starts_with("xmlns:") || uri.empty()) return;
    const std::string_view prefix = attribute.substr(6);
    if (prefix.empty() || prefix == "xml" || prefix == "xmlns") return;
    if (uri == kXmlNamespace || uri == "http://www.w3.org/2000/xmlns/") return;
    FStored += static_cast<int64_t>(uri.size() + prefix.size());
    auto found = FPrefixes.find(prefix);
    if (found == FPrefixes.end()) found = FPrefixes.emplace(std::string(prefix), TBindings{}).first;
    found->second.push_back(NamespaceId(uri));
    // Map nodes never move, so the pointer outlives later insertions.
    FDeclared.push_back(&found->second);
  }

  // Undoes the declarations of the element that ends.
  void Undeclare(const TOpen& open) {
    while (FDeclared.size() > open.DeclaredBefore) {
      FDeclared.back()->pop_back();
      FDeclared.pop_back();
    }
    FDefaults.resize(open.DefaultsBefore);
  }

  // An element's or attribute's namespace and where its local name starts:
  // a bound prefix is looked up by key, whatever the number of bindings; an
  // unprefixed element is in the default namespace, an unprefixed attribute
  // in none; an undeclared prefix stays part of the name, in no namespace.
  TName Resolve(std::string_view qualified, bool element) {
    const size_t colon = qualified.find(':');
    if (colon == std::string_view::npos)
      return {qualified, 0, element && !FDefaults.empty() ? FDefaults.back() : 0};
    if (colon == 0 || colon + 1 == qualified.size()) return {qualified, 0, 0};
    const std::string_view prefix = qualified.substr(0, colon);
    const auto local = static_cast<uint32_t>(colon + 1);
    if (prefix == "xml") return {qualified, local, NamespaceId(kXmlNamespace)};
    const auto found = FPrefixes.find(prefix);
    if (found == FPrefixes.end() || found->second.empty()) return {qualified, 0, 0};
    return {qualified, local, found->second.back()};
  }

  // Each namespace URI once in the document's table; 0 is no namespace.
  uint32_t NamespaceId(std::string_view uri) {
    const auto found = FNamespaceIds.find(uri);
    if (found != FNamespaceIds.end()) return found->second;
    const std::string_view kept(Store(uri.data(), uri.size()), uri.size());
    FDocument.FNamespaces.push_back(kept);
    const auto id = static_cast<uint32_t>(FDocument.FNamespaces.size() - 1);
    FNamespaceIds.emplace(kept, id);
    return id;
  }

  uint32_t NewNode(TNodeKind kind, uint32_t name) {
    const auto index = static_cast<uint32_t>(FDocument.FNodes.size());
    FDocument.FNodes.push_back({index + 1, name, 0, 0, kind});
    FStored += sizeof(TNode);
    return index;
  }

  void AddValue(const char* text, size_t size, uint32_t name) {
    FDocument.FValues.push_back({text, static_cast<uint32_t>(size), name});
    FStored += sizeof(TValue);
  }

  void AddLeaf(TNodeKind kind, uint32_t name, const char* text) {
    Flush();
    const uint32_t index = NewNode(kind, name);
    FDocument.FNodes[index].First = static_cast<uint32_t>(FDocument.FValues.size());
    const size_t size = text ? std::strlen(text) : 0;
    FStored += static_cast<int64_t>(size);
    AddValue(Store(text ? text : "", size), size, 0);
  }

  void AddContent(TNodeKind kind, const std::string& text) {
    const uint32_t index = NewNode(kind, 0);
    FDocument.FNodes[index].First = static_cast<uint32_t>(FDocument.FValues.size());
    AddValue(Store(text.data(), text.size()), text.size(), 0);
  }

  // Ends the CDATA section and the text after it that more may join; a
  // text of white space alone is dropped.
  void Flush() {
    if (FHasCData) {
      AddContent(TNodeKind::CData, FCData);
      FCData.clear();
      FHasCData = false;
    }
    if (!FText.empty()) {
      if (!IsXmlWhitespace(FText)) AddContent(TNodeKind::Text, FText);
      FText.clear();
    }
  }

  // A copy of `size` bytes in the blocks; the first block holds as much as
  // the input, which is all its texts, values and names need without
  // entities.
  const char* Store(const char* text, size_t size) {
    if (size > FFree) {
      const size_t blockSize =
          std::max(FDocument.FBlocks.empty() ? FFirstBlockSize : kBlockSize, size);
      FDocument.FBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
      FNext = FDocument.FBlocks.back().get();
      AdviseLargePages(FNext, blockSize);
      FFree = blockSize;
    }
    char* copy = FNext;
    if (size > 0) std::memcpy(copy, text, size);
    FNext += size;
    FFree -= size;
    return copy;
  }

  uint64_t Hash(const TName& name) const noexcept {
    uint64_t hash = FSeed ^ name.LocalStart ^ (uint64_t{name.Namespace} << 32);
    for (const char c : name.Qualified)
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    // The high bits mixed into the low ones, which pick the slot.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
  }

  // Each name, with its namespace, once in the document's name table.
  uint32_t Intern(const TName& name) {
    const uint64_t hash = Hash(name);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (slot.Name == UINT32_MAX) {
        slot = {hash, AddName(name)};
        const uint32_t index = slot.Name;
        if (++FUsedSlots * 2 > FSlots.size()) Grow();
        return index;
      }
      if (slot.Hash != hash) continue;
      const TName& entry = FDocument.FNames[slot.Name];
      if (entry.LocalStart == name.LocalStart && entry.Namespace == name.Namespace &&
          entry.Qualified == name.Qualified)
        return slot.Name;
    }
  }

  uint32_t AddName(const TName& name) {
    const char* text = Store(name.Qualified.data(), name.Qualified.size());
    FDocument.FNames.push_back(
        {std::string_view(text, name.Qualified.size()), name.LocalStart, name.Namespace});
    return static_cast<uint32_t>(FDocument.FNames.size() - 1);
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& slot : old) {
      if (slot.Name == UINT32_MAX) continue;
      size_t i = slot.Hash & mask;
      while (FSlots[i].Name != UINT32_MAX) i = (i + 1) & mask;
      FSlots[i] = slot;
    }
  }

  TXmlInputDocument& FDocument;
  const int64_t FLimit;
  const size_t FFirstBlockSize;
  const uint64_t FSeed;
  int64_t FStored = 0;
  const char* FOvergrowth = nullptr;  ///< a reason other than the tree's size
  bool FEntitiesDeclared = false;
  char* FNext = nullptr;
  size_t FFree = 0;
  std::vector<TOpen> FOpen;  ///< the open elements, innermost last
  /// Every prefix ever bound, with its namespaces in scope.
  std::unordered_map<std::string, TBindings, TSeededHash, std::equal_to<>> FPrefixes;
  /// The bindings that the open elements made, innermost last.
  std::vector<TBindings*> FDeclared;
  /// The default namespaces that the open elements declared, innermost last.
  std::vector<uint32_t> FDefaults;
  /// The namespace table's ids by URI; the URIs are the document's.
  std::unordered_map<std::string_view, uint32_t, TSeededHash, std::equal_to<>> FNamespaceIds;
  bool FHasRoot = false;
  /// A CDATA section that more may join, and the text after it.
  bool FHasCData = false;
  bool FInCData = false;
  std::string FCData;
  std::string FText;
  std::vector<TSlot> FSlots;
  size_t FUsedSlots = 0;
};

// The callbacks: expat is C, so nothing may leave them as an exception.
struct TXmlParseHandlers {
  using TBuilder = TXmlInputDocument::TBuilder;
  // What the callbacks share.
  struct TState {
    XML_Parser Parser = nullptr;
    TBuilder* Builder = nullptr;  // not owned
    /// Why the builder stopped the parse, with the line.
    std::string Refusal;
    std::exception_ptr Failure;
    /// Callbacks so far: none during a piece means it ended inside a token.
    uint64_t Events = 0;
    /// Attributes that the DTD has declared.
    uint64_t DeclaredAttributes = 0;
    bool Stopped = false;
    /// An encoding that iconv reads but that has no per-byte description.
    std::string Undescribed;
  };

  static void Stop(TState& state) noexcept {
    state.Stopped = true;
    XML_StopParser(state.Parser, XML_FALSE);
  }

  static void Refuse(TState& state, std::string_view reason) {
    state.Refusal = OneLine(reason, XML_GetCurrentLineNumber(state.Parser));
    Stop(state);
  }

  // Expat may still call after it was stopped; those calls do nothing.
  template <class TAction>
  static void Run(void* data, TAction&& action) noexcept {
    TState& state = *static_cast<TState*>(data);
    ++state.Events;
    if (state.Stopped) return;
    try {
      action(state, *state.Builder);
      if (!state.Stopped && state.Builder->Overgrown()) Refuse(state, state.Builder->Overgrowth());
    } catch (...) {
      state.Failure = std::current_exception();
      Stop(state);
    }
  }

  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    Run(data, [&](TState& state, TBuilder& builder) {
      if (builder.Depth() > kMaxDepth) return Refuse(state, kTooDeep);
      builder.StartElement(name, attributes, XML_GetSpecifiedAttributeCount(state.Parser));
    });
  }

  static void XMLCALL EndElement(void* data, const XML_Char*) {
    Run(data, [](TState&, TBuilder& builder) { builder.EndElement(); });
  }

  static void XMLCALL Characters(void* data, const XML_Char* text, int length) {
    Run(data, [&](TState&, TBuilder& builder) { builder.Characters(text, length); });
  }

  static void XMLCALL StartCData(void* data) {
    Run(data, [](TState&, TBuilder& builder) { builder.StartCData(); });
  }

  static void XMLCALL EndCData(void* data) {
    Run(data, [](TState&, TBuilder& builder) { builder.EndCData(); });
  }

  static void XMLCALL Comment(void* data, const XML_Char* text) {
    Run(data, [&](TState&, TBuilder& builder) { builder.Comment(text); });
  }

  static void XMLCALL Instruction(void* data, const XML_Char* target, const XML_Char* text) {
    Run(data, [&](TState&, TBuilder& builder) { builder.Instruction(target, text); });
  }

  static void XMLCALL AttributeDeclaration(void* data, const XML_Char*, const XML_Char*,
                                           const XML_Char*, const XML_Char*, int) {
    Run(data, [](TState& state, TBuilder&) {
      if (++state.DeclaredAttributes > kMaxDeclaredAttributes) Refuse(state, kTooManyDeclarations);
    });
  }

  static void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*) {
    Run(data, [](TState&, TBuilder& builder) { builder.EntityDeclared(); });
  }

  // Encodings that expat does not know are read through iconv.
  static int XMLCALL UnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    TState& state = *static_cast<TState*>(data);
    try {
      std::unique_ptr<TXmlByteEncoding> encoding = TXmlByteEncoding::Open(name);
      if (!encoding) {
        if (TXmlByteEncoding::IsKnown(name)) state.Undescribed = name;
        return XML_STATUS_ERROR;
      }
      std::copy(encoding->Lead().begin(), encoding->Lead().end(), info->map);
      info->convert = encoding->IsMultiByte() ? ConvertSequence : nullptr;
      info->release = ReleaseEncoding;
      info->data = encoding.release();
      return XML_STATUS_OK;
    } catch (...) {
      state.Failure = std::current_exception();
      return XML_STATUS_ERROR;
    }
  }

  static int XMLCALL ConvertSequence(void* data, const char* bytes) {
    return static_cast<const TXmlByteEncoding*>(data)->Convert(bytes);
  }

  static void XMLCALL ReleaseEncoding(void* data) { delete static_cast<TXmlByteEncoding*>(data); }
};

namespace {

// The one line for expat's own error; loops and amplification read as the
// builder's stop does.
std::string ParseErrorMessage(XML_Parser parser) {
  const XML_Error code = XML_GetErrorCode(parser);
  if (code == XML_ERROR_NO_MEMORY) throw EOutOfMemory(rtl::SOutOfMemory);
  const XML_Size line = XML_GetCurrentLineNumber(parser);
  if (code == XML_ERROR_RECURSIVE_ENTITY_REF || code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
    return OneLine(kEntityLoop, line);
  const XML_LChar* text = XML_ErrorString(code);
  return OneLine(text ? text : "The XML document could not be parsed", line);
}

struct TParserFree {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

}  // namespace

TXmlInputDocument::TXmlInputDocument() = default;

TXmlInputDocument::~TXmlInputDocument() {
  Clear();
}

void TXmlInputDocument::Clear() noexcept {
  // Swapped out, so that the memory goes back and not only the sizes.
  std::vector<TNode>().swap(FNodes);
  std::vector<TValue>().swap(FValues);
  std::vector<TName>().swap(FNames);
  std::vector<std::string_view>().swap(FNamespaces);
  std::vector<std::unique_ptr<char[]>>().swap(FBlocks);
  FRoot = 0;
  FLoaded = false;
}

void TXmlInputDocument::LoadFromMemory(std::string_view content) {
  Clear();
  // Files are refused from 2 GiB on (ReadFileContent); this guards callers
  // that hand over memory, since expat takes the size as an int.
  if (content.size() > static_cast<size_t>(INT_MAX)) throw EDOMParseError(rtl::SFileTooLarge);
  // A UTF-16 byte order mark decides, whatever the declaration says (files
  // saved as UTF-16 that still declare "UTF-8" read).
  const bool utf16 = content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF");
  const std::string encoding = Parse(content, utf16 ? "UTF-16" : nullptr, content.size());
  if (encoding.empty()) return;
  // A stateful encoding, read as a whole in UTF-8.
  std::string utf8;
  size_t valid = 0;
  if (!TXmlByteEncoding::ToUtf8(encoding, content, utf8, valid)) {
    const auto line = static_cast<XML_Size>(1 + std::count(utf8.begin(), utf8.end(), '\n'));
    throw EDOMParseError(OneLine(Format("text not valid in encoding %s", encoding), line));
  }
  if (utf8.size() > static_cast<size_t>(INT_MAX)) throw EDOMParseError(rtl::SFileTooLarge);
  Parse(utf8, "UTF-8", content.size());
}

std::string TXmlInputDocument::Parse(std::string_view content, const char* encoding,
                                     size_t inputSize) {
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, TParserFree> parser(
      XML_ParserCreate(encoding));
  if (!parser) throw EOutOfMemory(rtl::SOutOfMemory);
  TBuilder builder(*this, inputSize);
  TXmlParseHandlers::TState state;
  state.Parser = parser.get();
  state.Builder = &builder;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), TXmlParseHandlers::StartElement,
                        TXmlParseHandlers::EndElement);
  XML_SetCharacterDataHandler(parser.get(), TXmlParseHandlers::Characters);
  XML_SetCdataSectionHandler(parser.get(), TXmlParseHandlers::StartCData,
                             TXmlParseHandlers::EndCData);
  XML_SetCommentHandler(parser.get(), TXmlParseHandlers::Comment);
  XML_SetProcessingInstructionHandler(parser.get(), TXmlParseHandlers::Instruction);
  XML_SetAttlistDeclHandler(parser.get(), TXmlParseHandlers::AttributeDeclaration);
  XML_SetEntityDeclHandler(parser.get(), TXmlParseHandlers::EntityDeclaration);
  XML_SetUnknownEncodingHandler(parser.get(), TXmlParseHandlers::UnknownEncoding, &state);
  // Offline: no external entity handler is set, so an external entity in
  // content expands to nothing and one in an attribute is an error; neither
  // the DTD's external subset nor parameter entities are ever read.
  // Internal entities expand (editor exports write xmlns="&ns_svg;").
  if (!XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER) ||
      !XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(),
                                                                kParserAmplification) ||
      !XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(),
                                                               kParserAmplificationStart))
    throw EDOMParseError("The XML parser could not be set up");
  // Fed in pieces: expat copies what it is given into a buffer of its own,
  // and a small buffer used again and again costs less than a fresh one as
  // large as the input. Expat scans a token that a piece cuts off again from
  // its start with every later piece, so a piece that completed nothing (no
  // callback) is followed by one twice as large: a token of any length is
  // then scanned a few times over in all, not once per piece.
  XML_Status status = content.empty() ? XML_Parse(parser.get(), "", 0, XML_TRUE) : XML_STATUS_OK;
  size_t piece = kParseChunk;
  FPieces = 0;
  for (size_t offset = 0; status == XML_STATUS_OK && offset < content.size();) {
    const size_t size = std::min(piece, content.size() - offset);
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(size));
    if (!buffer) {
      status = XML_STATUS_ERROR;
      break;
    }
    std::memcpy(buffer, content.data() + offset, size);
    offset += size;
    const uint64_t events = state.Events;
    status = XML_ParseBuffer(parser.get(), static_cast<int>(size), offset == content.size());
    ++FPieces;
    piece =
        state.Events != events ? kParseChunk : std::min(piece * 2, static_cast<size_t>(INT_MAX));
  }
  if (state.Failure) {
    Clear();
    std::rethrow_exception(state.Failure);
  }
  if (status != XML_STATUS_OK || state.Stopped) {
    Clear();
    if (!state.Stopped && !state.Undescribed.empty() &&
        XML_GetErrorCode(parser.get()) == XML_ERROR_UNKNOWN_ENCODING)
      return state.Undescribed;
    throw EDOMParseError(state.Stopped ? state.Refusal : ParseErrorMessage(parser.get()));
  }
  if (!builder.Complete()) {
    Clear();
    throw EDOMParseError("The XML document has no root element");
  }
  FLoaded = true;
  return {};
}

void TXmlInputDocument::LoadFromFile(const std::string& fileName) {
  // The text is only needed while it is parsed: the tree copies what it keeps.
  LoadFromMemory(ReadFileContent(fileName, XmlFirstBytes));
}

TXmlInputNode TXmlInputDocument::DocumentElement() const noexcept {
  if (!FLoaded) return TXmlInputNode();
  return TXmlInputNode(this, FRoot);
}

}  // namespace ovr
