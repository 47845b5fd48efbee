#include "vectorimage/xml_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/large_pages.h"

namespace ovr {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
constexpr size_t kChunkSize = 1 << 16;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What stands for byte `c` in an attribute value; empty when it stands for
// itself. Tab, line feed and carriage return go out as character references,
// since a parser would turn them into blanks (attribute-value normalisation).
// Other C0 controls are not allowed in XML 1.0 at all; U+FFFD keeps the file
// well-formed.
std::string_view Replacement(unsigned char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
  }
  return c < 0x20 ? kReplacementCharacter : std::string_view();
}

// The bytes that `Replacement` replaces, as a table: values are scanned a
// byte at a time, and nearly every byte stands for itself.
struct TEscapeTable {
  bool Replaced[256] = {};
  constexpr TEscapeTable() {
    for (int c = 0; c < 0x20; ++c) Replaced[c] = true;
    Replaced[static_cast<unsigned char>('&')] = true;
    Replaced[static_cast<unsigned char>('<')] = true;
    Replaced[static_cast<unsigned char>('>')] = true;
    Replaced[static_cast<unsigned char>('"')] = true;
  }
};
constexpr TEscapeTable kEscapes;

// Whether any of the eight bytes at `p` is one that `Replacement` replaces:
// below 0x20, or one of & < > ". Word-at-a-time tests that never miss such a
// byte (they are exact for "any byte below n" with n <= 0x80).
bool MayNeedEscape(const char* p) noexcept {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  auto anyBelow = [](uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHighs; };
  auto anyEqual = [&](uint64_t c) { return anyBelow(word ^ (kOnes * c), 1); };
  return (anyBelow(word, 0x20) | anyEqual('&') | anyEqual('<') | anyEqual('>') | anyEqual('"')) !=
         0;
}

// Whether any byte of `value` is one that `Replacement` replaces. Values are
// mostly path data: eight bytes at a time, the last eight overlapping the
// ones before, so that no byte is left for a loop of its own.
bool NeedsEscape(std::string_view value) noexcept {
  const char* const data = value.data();
  const size_t size = value.size();
  if (size < 8) {
    for (size_t i = 0; i < size; ++i)
      if (kEscapes.Replaced[static_cast<unsigned char>(data[i])]) return true;
    return false;
  }
  for (size_t i = 0; i + 8 < size; i += 8)
    if (MayNeedEscape(data + i)) return true;
  return MayNeedEscape(data + size - 8);
}

// Out of line, so that raising costs the serializer's inner loops nothing.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseLimit(const std::string& message) {
  throw Exception(message);
}

// Collects the text in a buffer of its own and hands it on in chunks of
// `kChunkSize`, so that a large document is never held twice. Most of what
// is appended is a few bytes, copied straight to where the last bytes ended.
class TChunkBuffer {
 public:
  // Raises Exception with `limitMessage` rather than hand the sink a byte
  // past `maxBytes`.
  TChunkBuffer(const std::function<void(std::string_view)>& sink, size_t maxBytes,
               const std::string& limitMessage)
      : FSink(sink),
        FRemaining(maxBytes),
        FLimitMessage(limitMessage),
        FBuffer(std::make_unique_for_overwrite<char[]>(kChunkSize)),
        FNext(FBuffer.get()),
        FEnd(FBuffer.get() + kChunkSize) {}
  void Append(std::string_view text) {
    if (text.size() > static_cast<size_t>(FEnd - FNext)) return AppendAcrossChunks(text);
    // An empty view may hold no pointer at all, which memcpy must not see.
    if (!text.empty()) std::memcpy(FNext, text.data(), text.size());
    FNext += text.size();
  }
  void AppendIndent(size_t level) {
    static constexpr std::string_view kBlanks =
        "                                                                "
        "                                                                ";
    size_t blanks = level * 2;
    // Most lines are indented a few levels: whole blocks of sixteen blanks,
    // the last one partly overwritten by what follows, where there is room.
    if (blanks + 16 <= static_cast<size_t>(FEnd - FNext)) {
      for (size_t done = 0; done < blanks; done += 16)
        std::memcpy(FNext + done, kBlanks.data(), 16);
      FNext += blanks;
      return;
    }
    for (; blanks > 0;) {
      const size_t count = std::min(blanks, kBlanks.size());
      Append(kBlanks.substr(0, count));
      blanks -= count;
    }
  }
  void AppendEscaped(std::string_view value) {
    if (!NeedsEscape(value)) return Append(value);
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      if (!kEscapes.Replaced[static_cast<unsigned char>(value[i])]) continue;
      Append(value.substr(start, i - start));
      Append(Replacement(static_cast<unsigned char>(value[i])));
      start = i + 1;
    }
    Append(value.substr(start));
  }
  void Flush() {
    if (FNext == FBuffer.get()) return;
    const size_t size = static_cast<size_t>(FNext - FBuffer.get());
    if (size > FRemaining) RaiseLimit(FLimitMessage);
    FRemaining -= size;
    FSink(std::string_view(FBuffer.get(), size));
    FNext = FBuffer.get();
  }

 private:
  void AppendAcrossChunks(std::string_view text) {
    while (!text.empty()) {
      if (FNext == FEnd) Flush();
      const size_t count = std::min(text.size(), static_cast<size_t>(FEnd - FNext));
      std::memcpy(FNext, text.data(), count);
      FNext += count;
      text.remove_prefix(count);
    }
  }

  const std::function<void(std::string_view)>& FSink;
  size_t FRemaining;  // bytes the sink may still take
  const std::string& FLimitMessage;
  std::unique_ptr<char[]> FBuffer;
  char* FNext;  // where the next bytes go
  char* FEnd;
};

// Writes the start tag; an element without children closes itself.
void WriteStartTag(TChunkBuffer& out, const TXmlElement& element, size_t level) {
  out.AppendIndent(level);
  out.Append("<");
  out.Append(element.Name());
  for (const TXmlAttribute& attribute : element.Attributes()) {
    out.Append(" ");
    out.Append(attribute.Name);
    out.Append("=\"");
    out.AppendEscaped(attribute.Value);
    out.Append("\"");
  }
  out.Append(element.Children().empty() ? "/>\n" : ">\n");
}

// Depth-first with an explicit stack of open elements and the next child of
// each, so the depth of the tree never reaches the call stack.
void WriteTree(TChunkBuffer& out, const TXmlElement& root) {
  out.Append(kDeclaration);
  struct TOpen {
    const TXmlElement* Element;
    TXmlItems<TXmlElement>::iterator NextChild;
  };
  std::vector<TOpen> open;
  WriteStartTag(out, root, 0);
  if (!root.Children().empty()) open.push_back({&root, root.Children().begin()});
  while (!open.empty()) {
    TOpen& top = open.back();
    if (top.NextChild != top.Element->Children().end()) {
      const TXmlElement& child = *top.NextChild;
      ++top.NextChild;
      WriteStartTag(out, child, open.size());
      if (!child.Children().empty()) open.push_back({&child, child.Children().begin()});
    } else {
      out.AppendIndent(open.size() - 1);
      out.Append("</");
      out.Append(top.Element->Name());
      out.Append(">\n");
      open.pop_back();
    }
  }
  out.Flush();
}

}  // namespace

void TXmlElement::AddAttribute(std::string_view name, std::string_view value) {
  AddKeptAttribute(FDocument->InternName(name), value);
}

void TXmlElement::AddAttribute(TXmlName name, std::string_view value) {
  AddKeptAttribute(FDocument->KeptName(name), value);
}

void TXmlElement::AddKeptAttribute(std::string_view name, std::string_view value) {
  FDocument->Grow(name.size() + value.size() + 4);  // ` name="value"`
  auto* attribute = FDocument->New<TXmlAttribute>(name, FDocument->CopyText(value));
  (FLastAttribute ? FLastAttribute->FNext : FFirstAttribute) = attribute;
  FLastAttribute = attribute;
}

TXmlElement& TXmlElement::AddChild(std::string_view name) {
  return AddKeptChild(FDocument->InternName(name));
}

TXmlElement& TXmlElement::AddChild(TXmlName name) {
  return AddKeptChild(FDocument->KeptName(name));
}

TXmlElement& TXmlElement::AddKeptChild(std::string_view name) {
  // The first child turns "/>" into ">" and an end tag on its own line.
  const size_t endTag = FFirstChild ? 0 : 2 * FDepth + FName.size() + 3;
  FDocument->Grow(endTag + TXmlDocument::ElementTextSize(name, FDepth + 1));
  TXmlElement* child = FDocument->NewElement(name, FDepth + 1);
  (FLastChild ? FLastChild->FNext : FFirstChild) = child;
  FLastChild = child;
  return *child;
}

TXmlDocument::TXmlDocument(std::string_view rootName) : FArena(LargeBufferResource()) {
  FRoot = NewElement(InternName(rootName), 0);
  FTextSize = kDeclaration.size() + ElementTextSize(rootName, 0);
}

// `name` is kept by the document already; the caller has counted its text.
TXmlElement* TXmlDocument::NewElement(std::string_view name, size_t depth) {
  return New<TXmlElement>(*this, name, depth);
}

void TXmlDocument::LimitTextSize(size_t maxBytes, std::string message) {
  FTextLimit = maxBytes;
  FTextLimitMessage = std::move(message);
  if (FTextSize > FTextLimit) RaiseTextLimit();
}

void TXmlDocument::Grow(size_t bytes) {
  if (bytes > FTextLimit - FTextSize) RaiseTextLimit();
  FTextSize += bytes;
}

void TXmlDocument::RaiseTextLimit() const {
  throw Exception(FTextLimitMessage);
}

size_t TXmlDocument::ElementTextSize(std::string_view name, size_t depth) {
  return 2 * depth + name.size() + 4;  // indentation, "<", name, "/>\n"
}

std::string_view TXmlDocument::InternName(std::string_view name) {
  auto found = FNames.find(name);
  if (found == FNames.end()) found = FNames.emplace(name).first;
  return *found;
}

std::string_view TXmlDocument::CopyText(std::string_view text) {
  if (text.empty()) return {};
  char* copy = static_cast<char*>(FArena.allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

void TXmlDocument::WriteTo(const std::function<void(std::string_view)>& sink) const {
  TChunkBuffer out(sink, FTextLimit, FTextLimitMessage);
  WriteTree(out, Root());
}

std::string TXmlDocument::ToString() const {
  // Values that need escaping grow the text beyond this; most have none.
  std::string text;
  text.reserve(FTextSize);
  AdviseLargePages(text.data(), text.capacity());
  WriteTo([&text](std::string_view chunk) { text.append(chunk); });
  return text;
}

void TXmlDocument::SaveToFile(const std::string& path) const {
  WriteFileContent(path, ToString());
}

}  // namespace ovr
