#include "vectorimage/xml_input.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"

namespace ovr {
namespace {

// Offline and quiet. NOENT expands internal entities (editor exports write
// xmlns="&ns_svg;"); external ones reach the denying loader below. Without
// DTDLOAD the external subset of a DOCTYPE is never asked for, and without
// HUGE libxml2 keeps its limits on entity amplification and depth.
constexpr int kParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOBLANKS |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 checks the amplification of entities for the tree it builds
// itself, not for what it hands to SAX callbacks: a text that references a
// large entity many times would fill memory. The tree stops, with libxml2's
// message for it, where libxml2's own check would: beyond its largest text
// and ten times the input.
constexpr const char* kEntityLoop = "Detected an entity reference loop";
constexpr int64_t kAmplification = 10;

xmlParserInputPtr DenyExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

void PrepareLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(DenyExternalEntity);
  });
  // libxml2 keeps these per thread; errors that it raises without a parser
  // context would otherwise go to standard error.
  xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
  xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
}

const char* Chars(const xmlChar* text) {
  return reinterpret_cast<const char*>(text);
}

bool IsXmlWhitespace(std::string_view text) {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

std::string OneLine(std::string message, int line) {
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return Format("XML parse error at line %d: %s", line, message);
}

// One line: the parser's message without its line break, and where it stood.
std::string OneLine(const xmlError& error) {
  return OneLine(error.message ? error.message : "", error.line);
}

// The parser goes on after its first fatal error and reports what follows
// from it ("Premature end of data" after a tag mismatch); the first one is
// the one that names the fault.
struct TFirstFatalError {
  bool Seen = false;
  std::string Message;
};

// What libxml2 knows of a run of character data when it hands it over,
// for the question its tree asks: is this whitespace to ignore?
struct TCharacterRun {
  bool FromCharData = false;   ///< read as character data (not a character reference)
  bool EndsAtCursor = false;   ///< the run ends where the parser stands
  bool PreserveSpace = false;  ///< under xml:space="preserve", or with no space state
  char Next = 0;               ///< the text's next two characters after the run
  char AfterNext = 0;
  const xmlDoc* Document = nullptr;  ///< the holder of the DTD
};

}  // namespace

// Fills the document's tree from libxml2's SAX2 callbacks, node by node as
// libxml2's own tree would hold them. A run of whitespace that libxml2's
// tree ignores (its rules, without XML_PARSE_NOBLANKS's effect on a tree it
// does not build, are followed below) leaves no trace; adjacent texts join
// into one node (a text around an entity reference arrives in parts), and
// so does a CDATA section with the one right before it, as libxml2 joins
// them, unless an entity's text copied in the earlier one. What remains of
// whitespace-only texts is dropped when a node ends them.
class TXmlInputDocument::TBuilder {
 public:
  TBuilder(TXmlInputDocument& document, size_t inputSize)
      : FDocument(document),
        FLimit(std::max<int64_t>(XML_MAX_TEXT_LENGTH,
                                 kAmplification * static_cast<int64_t>(inputSize))),
        FFirstBlockSize(std::max<size_t>(kBlockSize, inputSize)) {
    FSlots.resize(256);
  }

  /// Whether the tree has grown beyond what the input can give without
  /// amplifying entities.
  bool Overgrown() const noexcept { return FStored > FLimit; }

  void StartElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int attributeCount, int defaultedCount, const xmlChar** attributes) {
    Flush();
    const uint32_t index = NewNode(TNodeKind::Element, Intern(prefix, localName, uri != nullptr));
    if (FOpen.empty() && !FHasRoot) {
      FDocument.FRoot = index;
      FHasRoot = true;
    }
    // Attributes that only the DTD gives are left out, as libxml2's tree
    // leaves them without XML_PARSE_DTDATTR.
    const int count = attributeCount - defaultedCount;
    TNode& node = FDocument.FNodes[index];
    node.First = static_cast<uint32_t>(FDocument.FValues.size());
    node.Count = static_cast<uint32_t>(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
      const xmlChar* const* attribute = attributes + 5 * i;
      const uint32_t name = Intern(attribute[1], attribute[0], false);
      const auto size = static_cast<size_t>(attribute[4] - attribute[3]);
      FStored += static_cast<int64_t>(size);
      AddValue(Store(Chars(attribute[3]), size), size, name);
    }
    FOpen.push_back({index, FReading, {}});
  }

  void EndElement() {
    Flush();
    if (FOpen.empty()) return;
    FDocument.FNodes[FOpen.back().Index].End = static_cast<uint32_t>(FDocument.FNodes.size());
    FOpen.pop_back();
  }

  // Texts count as they arrive: entities may make one without end.
  void Characters(const xmlChar* text, int length, const TCharacterRun& run) {
    if (FOpen.empty() || length <= 0) return;
    const std::string_view chars(Chars(text), static_cast<size_t>(length));
    if (IgnoresBlank(chars, run)) return;
    // libxml2 keeps every later blank of the element once it kept a text
    // run of character data (its xml:space state -2, which it sets on every
    // run when it builds no tree).
    if (run.FromCharData || run.EndsAtCursor) Scope().KeepsBlanks = true;
    if (FPending != TNodeKind::Text) {
      Flush();
      NoteChild(TNodeKind::Text);
      FPending = TNodeKind::Text;
    }
    FPendingTextReading = FReading;
    FPendingText.append(chars);
    FStored += length;
  }

  void CData(const xmlChar* text, int length) {
    if (FOpen.empty() || length < 0) return;
    if (FPending != TNodeKind::CData || (FReading != 0 && FReading != FPendingReading)) {
      Flush();
      NoteChild(TNodeKind::CData);
      FPending = TNodeKind::CData;
    }
    FPendingReading = FReading;
    FPendingText.append(Chars(text), static_cast<size_t>(length));
    FStored += length;
  }

  void Comment(const xmlChar* text) { AddLeaf(TNodeKind::Comment, 0, text); }

  void Instruction(const xmlChar* target, const xmlChar* data) {
    if (FOpen.empty()) return;
    AddLeaf(TNodeKind::Instruction, Intern(nullptr, target, false), data);
  }

  /// Where the next callbacks read: 0 for the document's own text, else one
  /// reading of an entity's text.
  void SetReading(uint64_t reading) noexcept { FReading = reading; }

  /// Whether the document ended with its root closed.
  bool Complete() const noexcept { return FHasRoot && FOpen.empty(); }

 private:
  static constexpr size_t kBlockSize = size_t{64} << 10;
  /// What libxml2's tree would know of a parent's children.
  struct TScope {
    bool HasChild = false;     ///< a node, kept or not, has been made under it
    bool FirstIsText = false;  ///< the first of them was a text
    bool KeepsBlanks = false;  ///< libxml2 ignores no more whitespace in it
  };
  struct TOpen {
    uint32_t Index;
    uint64_t Reading;  ///< where the element started
    TScope Scope;
  };
  struct TSlot {
    const xmlChar* Prefix = nullptr;
    const xmlChar* Local = nullptr;
    uint32_t Name = 0;
    bool Bound = false;
  };

  // libxml2's rules for whitespace that its tree leaves out, in their order.
  bool IgnoresBlank(std::string_view chars, const TCharacterRun& run) {
    const TScope& scope = Scope();
    if (!run.FromCharData || run.PreserveSpace || scope.KeepsBlanks) return false;
    for (const char c : chars)
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    // What the DTD says of the element's content decides first. An entity's
    // text is read into a stand-in parent of that name.
    if (run.Document && run.Document->intSubset) {
      const xmlChar* parent = reinterpret_cast<const xmlChar*>("pseudoroot");
      if (!InEntityTop()) {
        const TName& name = FDocument.FNames[FDocument.FNodes[FOpen.back().Index].Name];
        parent = reinterpret_cast<const xmlChar*>(name.Qualified.data() + name.LocalStart);
      }
      const int mixed = xmlIsMixedElement(const_cast<xmlDoc*>(run.Document), parent);
      if (mixed == 0) return true;
      if (mixed == 1) return false;
    }
    if (run.Next != '<' && run.Next != '\r') return false;
    if (!scope.HasChild && run.Next == '<' && run.AfterNext == '/') return false;
    // The texts of an entity join the parent's only when copied in.
    if (FPending == TNodeKind::Text && (!InEntityTop() || FPendingTextReading == FReading))
      return false;
    return !scope.HasChild || !scope.FirstIsText;
  }

  // Reading an entity's text outside any element that it started.
  bool InEntityTop() const noexcept { return FReading != 0 && FOpen.back().Reading != FReading; }

  // What libxml2's tree knows of the children of the parent being read.
  TScope& Scope() {
    if (!InEntityTop()) return FOpen.back().Scope;
    if (FEntityTops.size() < FReading) FEntityTops.resize(FReading);
    return FEntityTops[FReading - 1];
  }

  void NoteChild(TNodeKind kind) {
    TScope& scope = Scope();
    if (scope.HasChild) return;
    scope.HasChild = true;
    scope.FirstIsText = kind == TNodeKind::Text;
  }

  uint32_t NewNode(TNodeKind kind, uint32_t name) {
    if (!FOpen.empty()) NoteChild(kind);
    const auto index = static_cast<uint32_t>(FDocument.FNodes.size());
    FDocument.FNodes.push_back({index + 1, name, 0, 0, kind});
    FStored += sizeof(TNode);
    return index;
  }

  void AddValue(const char* text, size_t size, uint32_t name) {
    FDocument.FValues.push_back({text, static_cast<uint32_t>(size), name});
    FStored += sizeof(TValue);
  }

  void AddLeaf(TNodeKind kind, uint32_t name, const xmlChar* text) {
    if (FOpen.empty()) return;
    Flush();
    const uint32_t index = NewNode(kind, name);
    TNode& node = FDocument.FNodes[index];
    node.First = static_cast<uint32_t>(FDocument.FValues.size());
    const size_t size = text ? std::strlen(Chars(text)) : 0;
    FStored += static_cast<int64_t>(size);
    AddValue(Store(text ? Chars(text) : "", size), size, 0);
  }

  // Ends the text or section waiting for more; whitespace alone is dropped.
  void Flush() {
    if (FPending == TNodeKind::Element) return;
    const TNodeKind kind = FPending;
    FPending = TNodeKind::Element;
    if (kind == TNodeKind::Text && IsXmlWhitespace(FPendingText)) {
      FPendingText.clear();
      return;
    }
    const auto index = static_cast<uint32_t>(FDocument.FNodes.size());
    FDocument.FNodes.push_back(
        {index + 1, 0, static_cast<uint32_t>(FDocument.FValues.size()), 0, kind});
    FStored += sizeof(TNode);
    AddValue(Store(FPendingText.data(), FPendingText.size()), FPendingText.size(), 0);
    FPendingText.clear();
  }

  // A copy of `size` bytes in the blocks; the first block holds as much as
  // the input, which is all its texts and values need without entities.
  const char* Store(const char* text, size_t size) {
    if (size > FFree) {
      const size_t blockSize =
          std::max(FDocument.FBlocks.empty() ? FFirstBlockSize : kBlockSize, size);
      FDocument.FBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
      FNext = FDocument.FBlocks.back().get();
      FFree = blockSize;
    }
    char* copy = FNext;
    if (size > 0) std::memcpy(copy, text, size);
    FNext += size;
    FFree -= size;
    return copy;
  }

  // libxml2 hands every name out of its dictionary, one pointer per text,
  // so that a name is known again by its pointers.
  uint32_t Intern(const xmlChar* prefix, const xmlChar* local, bool bound) {
    const auto hash = (reinterpret_cast<uintptr_t>(local) >> 3) * 31 +
                      (reinterpret_cast<uintptr_t>(prefix) >> 3) + (bound ? 1 : 0);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (!slot.Local) {
        slot = {prefix, local, AddName(prefix, local, bound), bound};
        if (++FUsedSlots * 2 > FSlots.size()) Grow();
        return slot.Name;
      }
      if (slot.Local == local && slot.Prefix == prefix && slot.Bound == bound) return slot.Name;
    }
  }

  uint32_t AddName(const xmlChar* prefix, const xmlChar* local, bool bound) {
    const std::string_view localText(Chars(local));
    std::string qualified;
    if (prefix) qualified.append(Chars(prefix)).append(1, ':');
    const auto localStart = static_cast<uint32_t>(bound ? qualified.size() : 0);
    qualified.append(localText);
    // With its terminator: libxml2 may be asked about the local name.
    const char* text = Store(qualified.c_str(), qualified.size() + 1);
    FDocument.FNames.push_back({std::string_view(text, qualified.size()), localStart});
    return static_cast<uint32_t>(FDocument.FNames.size() - 1);
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& slot : old) {
      if (!slot.Local) continue;
      const auto hash = (reinterpret_cast<uintptr_t>(slot.Local) >> 3) * 31 +
                        (reinterpret_cast<uintptr_t>(slot.Prefix) >> 3) + (slot.Bound ? 1 : 0);
      size_t i = hash & mask;
      while (FSlots[i].Local) i = (i + 1) & mask;
      FSlots[i] = slot;
    }
  }

  TXmlInputDocument& FDocument;
  const int64_t FLimit;
  const size_t FFirstBlockSize;
  int64_t FStored = 0;
  char* FNext = nullptr;
  size_t FFree = 0;
  std::vector<TOpen> FOpen;  ///< the open elements, innermost last
  bool FHasRoot = false;
  /// The text or CDATA section that more may join; Element: none.
  TNodeKind FPending = TNodeKind::Element;
  std::string FPendingText;
  uint64_t FPendingReading = 0;      ///< where the pending section began
  uint64_t FPendingTextReading = 0;  ///< where the pending text last grew
  uint64_t FReading = 0;
  /// The children of each reading of an entity's text, outside its elements.
  std::vector<TScope> FEntityTops;
  std::vector<TSlot> FSlots;
  size_t FUsedSlots = 0;
};

// The callbacks: libxml2 is C, so nothing may leave them as an exception.
struct TXmlSaxCallbacks {
  struct TParseState;
  // What a parser context's `_private` points to. libxml2 reads each
  // reference to an entity with a new parser context, which starts with its
  // parent's `_private`; a context met for the first time gets its own tag.
  struct TContextTag {
    TParseState* State;
    const void* Context;
    uint64_t Reading;  ///< 0 for the document's context
  };
  // What the callbacks share.
  struct TParseState {
    xmlParserCtxtPtr Main = nullptr;
    TXmlInputDocument::TBuilder* Builder = nullptr;  // not owned
    TFirstFatalError First;
    std::exception_ptr Failure;
    bool Stopped = false;
    std::deque<TContextTag> Tags;
  };

  static TParseState* State(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* tag = parser ? static_cast<TContextTag*>(parser->_private) : nullptr;
    return tag ? tag->State : nullptr;
  }

  // The context's own tag, made when it is met for the first time.
  static const TContextTag& Tag(void* context, TParseState& state) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* tag = static_cast<TContextTag*>(parser->_private);
    if (tag->Context != parser) {
      state.Tags.push_back({&state, parser, state.Tags.size() + 1});
      tag = &state.Tags.back();
      parser->_private = tag;
    }
    return *tag;
  }

  // Ends the parse from inside a callback: this context stops at once, and
  // the document's context, when this one parses an entity, expands no
  // more entities and calls nothing more.
  static void Stop(void* context, TParseState& state) {
    state.Stopped = true;
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    xmlStopParser(parser);
    parser->wellFormed = 0;
    state.Main->wellFormed = 0;
    state.Main->disableSAX = 1;
  }

  template <class TAction>
  static void Run(void* context, TAction&& action) {
    TParseState* state = State(context);
    if (!state || state->Stopped) return;
    try {
      state->Builder->SetReading(Tag(context, *state).Reading);
      action(*state->Builder);
      if (state->Builder->Overgrown()) {
        if (!state->First.Seen) {
          state->First.Seen = true;
          state->First.Message =
              OneLine(kEntityLoop, state->Main->input ? state->Main->input->line : 0);
        }
        Stop(context, *state);
      }
    } catch (...) {
      state->Failure = std::current_exception();
      Stop(context, *state);
    }
  }

  static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                           const xmlChar* uri, int, const xmlChar**, int attributeCount,
                           int defaultedCount, const xmlChar** attributes) {
    Run(context, [&](TXmlInputDocument::TBuilder& builder) {
      builder.StartElement(localName, prefix, uri, attributeCount, defaultedCount, attributes);
    });
  }

  static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Run(context, [](TXmlInputDocument::TBuilder& builder) { builder.EndElement(); });
  }

  static void Characters(void* context, const xmlChar* text, int length) {
    const auto* parser = static_cast<xmlParserCtxtPtr>(context);
    TCharacterRun run;
    if (parser && parser->input && parser->input->cur) {
      // Character data ends where the parser stands; a reference ends in ";".
      const xmlChar* cur = parser->input->cur;
      run.FromCharData = cur > parser->input->base &&
                         (cur[-1] == ' ' || cur[-1] == '\t' || cur[-1] == '\n' || cur[-1] == '\r');
      run.Next = static_cast<char>(cur[0]);
      run.AfterNext = cur[0] ? static_cast<char>(cur[1]) : 0;
      run.EndsAtCursor = text + length == cur;
      run.PreserveSpace = !parser->space || *parser->space == 1;
      run.Document = parser->myDoc;
    }
    Run(context,
        [&](TXmlInputDocument::TBuilder& builder) { builder.Characters(text, length, run); });
  }

  static void CData(void* context, const xmlChar* text, int length) {
    Run(context, [&](TXmlInputDocument::TBuilder& builder) { builder.CData(text, length); });
  }

  static void Comment(void* context, const xmlChar* text) {
    Run(context, [&](TXmlInputDocument::TBuilder& builder) { builder.Comment(text); });
  }

  static void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
    Run(context, [&](TXmlInputDocument::TBuilder& builder) { builder.Instruction(target, data); });
  }

  static void CaptureFirstFatal(void* context, xmlErrorPtr error) {
    TParseState* state = State(context);
    if (!state || !error || error->level != XML_ERR_FATAL || state->First.Seen) return;
    state->First.Seen = true;
    state->First.Message = OneLine(*error);
  }
};

namespace {

std::string ParseErrorMessage(xmlParserCtxtPtr context, const TFirstFatalError& first) {
  if (first.Seen) return first.Message;
  const xmlError* error = xmlCtxtGetLastError(context);
  if (!error || !error->message) return "The XML document could not be parsed";
  return OneLine(*error);
}

}  // namespace

bool TXmlInputNode::IsElement() const noexcept {
  return FDocument && FDocument->FNodes[FIndex].Kind == TXmlInputDocument::TNodeKind::Element;
}

bool TXmlInputNode::IsTextOrCData() const noexcept {
  if (!FDocument) return false;
  const auto kind = FDocument->FNodes[FIndex].Kind;
  return kind == TXmlInputDocument::TNodeKind::Text || kind == TXmlInputDocument::TNodeKind::CData;
}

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
  const TXmlInputDocument::TName& name = FDocument->FNames[FDocument->FNodes[FIndex].Name];
  return std::string(name.Qualified.substr(name.LocalStart));
}

bool TXmlInputNode::TryGetUnprefixedName(std::string_view& name) const noexcept {
  if (!IsElement()) return false;
  const TXmlInputDocument::TName& entry = FDocument->FNames[FDocument->FNodes[FIndex].Name];
  if (entry.LocalStart != 0) return false;
  name = entry.Qualified;
  return true;
}

bool TXmlInputNode::TryGetAttribute(std::string_view name, std::string_view& value) const noexcept {
  if (!IsElement()) return false;
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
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

bool TXmlInputNode::HasAttribute(std::string_view name) const noexcept {
  std::string_view value;
  return TryGetAttribute(name, value);
}

std::string_view TXmlInputNode::Attribute(std::string_view name) const noexcept {
  std::string_view value;
  TryGetAttribute(name, value);
  return value;
}

std::string_view TXmlInputNode::Text() const noexcept {
  if (!FDocument) return {};
  const TXmlInputDocument::TNode& node = FDocument->FNodes[FIndex];
  if (node.Kind == TXmlInputDocument::TNodeKind::Element) return {};
  const TXmlInputDocument::TValue& content = FDocument->FValues[node.First];
  return std::string_view(content.Text, content.Size);
}

TXmlInputChildren TXmlInputNode::Children() const noexcept {
  if (!FDocument) return TXmlInputChildren(nullptr, 0, 0);
  return TXmlInputChildren(FDocument, FIndex + 1, FDocument->FNodes[FIndex].End);
}

TXmlInputChildren::iterator& TXmlInputChildren::iterator::operator++() noexcept {
  FIndex = FDocument->FNodes[FIndex].End;
  return *this;
}

size_t TXmlInputChildren::Count() const noexcept {
  size_t count = 0;
  for (auto it = begin(); it != end(); ++it) ++count;
  return count;
}

TXmlInputDocument::TXmlInputDocument() = default;

TXmlInputDocument::~TXmlInputDocument() {
  Clear();
}

void TXmlInputDocument::Clear() noexcept {
  // Swapped out, so that the memory goes back and not only the sizes.
  std::vector<TNode>().swap(FNodes);
  std::vector<TValue>().swap(FValues);
  std::vector<TName>().swap(FNames);
  std::vector<std::unique_ptr<char[]>>().swap(FBlocks);
  FRoot = 0;
  FLoaded = false;
}

void TXmlInputDocument::LoadFromMemory(std::string_view content) {
  Clear();
  // Files are refused from 2 GiB on (ReadFileContent); this guards callers
  // that hand over memory, since libxml2 takes the size as an int.
  if (content.size() > static_cast<size_t>(INT_MAX)) throw EDOMParseError(rtl::SFileTooLarge);
  PrepareLibxml();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) throw EOutOfMemory(rtl::SOutOfMemory);
  TBuilder builder(*this, content.size());
  TXmlSaxCallbacks::TParseState state;
  state.Main = context;
  state.Builder = &builder;
  TXmlSaxCallbacks::TContextTag tag{&state, context, 0};
  context->_private = &tag;
  context->userData = context;
  // The document's start, its DTD and its entities keep libxml2's own
  // handlers, which keep the entities where the parser finds them.
  xmlSAXHandlerPtr sax = context->sax;
  sax->startElementNs = TXmlSaxCallbacks::StartElement;
  sax->endElementNs = TXmlSaxCallbacks::EndElement;
  sax->startElement = nullptr;
  sax->endElement = nullptr;
  sax->characters = TXmlSaxCallbacks::Characters;
  sax->cdataBlock = TXmlSaxCallbacks::CData;
  sax->comment = TXmlSaxCallbacks::Comment;
  sax->processingInstruction = TXmlSaxCallbacks::Instruction;
  sax->reference = nullptr;
  sax->serror = TXmlSaxCallbacks::CaptureFirstFatal;
  // What libxml2 returns is only the DTD's holder: the elements are ours.
  xmlDocPtr holder = xmlCtxtReadMemory(context, content.data(), static_cast<int>(content.size()),
                                       nullptr, nullptr, kParseOptions);
  const bool parsed = holder && context->wellFormed && !state.Stopped;
  if (holder) xmlFreeDoc(holder);
  if (state.Failure) {
    xmlFreeParserCtxt(context);
    Clear();
    std::rethrow_exception(state.Failure);
  }
  if (!parsed) {
    const std::string message = ParseErrorMessage(context, state.First);
    xmlFreeParserCtxt(context);
    Clear();
    throw EDOMParseError(message);
  }
  xmlFreeParserCtxt(context);
  if (!builder.Complete()) {
    Clear();
    throw EDOMParseError("The XML document has no root element");
  }
  FLoaded = true;
}

void TXmlInputDocument::LoadFromFile(const std::string& fileName) {
  // The text is only needed while it is parsed: the tree copies what it keeps.
  LoadFromMemory(ReadFileContent(fileName));
}

TXmlInputNode TXmlInputDocument::DocumentElement() const noexcept {
  if (!FLoaded) return TXmlInputNode();
  return TXmlInputNode(this, FRoot);
}

}  // namespace ovr
