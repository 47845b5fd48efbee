#include "vectorimage/reader_svg.h"

#include <algorithm>
#include <cmath>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/svg_numbers.h"

namespace ovr {
namespace {

// Stand-in until the logging facade lands: with no log service registered
// the facade drops every line, which is what this does.
void LogErrorLine(const std::string&) {}

struct TNodeKindName {
  std::string_view Name;
  TsvgNodeKind Kind;
};

constexpr TNodeKindName kNodeKinds[] = {
    {"circle", TsvgNodeKind::Circle},
    {"ellipse", TsvgNodeKind::Ellipse},
    {"line", TsvgNodeKind::Line},
    {"path", TsvgNodeKind::Path},
    {"polygon", TsvgNodeKind::Polygon},
    {"polyline", TsvgNodeKind::Polyline},
    {"rect", TsvgNodeKind::Rect},
    {"g", TsvgNodeKind::Group},
    {"radialgradient", TsvgNodeKind::RadialGradient},
    {"lineargradient", TsvgNodeKind::LinearGradient},
    {"style", TsvgNodeKind::Style},
    {"defs", TsvgNodeKind::Defs},
    {"use", TsvgNodeKind::Use},
    {"title", TsvgNodeKind::Ignored},
    {"metadata", TsvgNodeKind::Ignored},
    {"text", TsvgNodeKind::Ignored},
    {"desc", TsvgNodeKind::Ignored},
};

// A value that the root's size rules count as zero.
bool IsZeroSize(float value) {
  return std::fabs(value) <= 0.0001f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and loading

TovVectorReaderSVG::TovVectorReaderSVG(TovVectorDocument& document)
    : FVectorDocument(document), FInput(Make<TXmlDocument>()) {}

TovVectorReaderSVG::~TovVectorReaderSVG() = default;

void TovVectorReaderSVG::LoadFromFile(const std::string& fileName) {
  Reset();
  {
    // The text is dropped once parsed: the tree keeps what the passes read.
    const std::string content = ReadFileContent(fileName);
    FDataLimit = kBaseDataBytes + kDataBytesPerInputByte * static_cast<int64_t>(content.size());
    FInput->LoadFromMemory(content);
  }
  Parse();
}

void TovVectorReaderSVG::LoadFromMemory(std::string_view content) {
  Reset();
  FDataLimit = kBaseDataBytes + kDataBytesPerInputByte * static_cast<int64_t>(content.size());
  FInput->LoadFromMemory(content);
  Parse();
}

TovResultParsing TovVectorReaderSVG::LoadFromFile(TovVectorDocument& document,
                                                  const std::string& fileName) {
  try {
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(document);
    reader->LoadFromFile(fileName);
    return reader->Result();
  } catch (const std::exception& e) {
    LogErrorLine(e.what());
    return TovResultParsing::Failed;
  }
}

TovResultParsing TovVectorReaderSVG::Check(const std::string& fileName) {
  if (!FileExists(fileName)) return TovResultParsing::Failed;
  try {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromFile(fileName);
    return reader->Result();
  } catch (const std::exception& e) {
    LogErrorLine(e.what());
    return TovResultParsing::Failed;
  }
}

TovResultParsing TovVectorReaderSVG::CheckContent(std::string_view content) {
  std::string hint;
  return CheckContent(content, hint);
}

TovResultParsing TovVectorReaderSVG::CheckContent(std::string_view content, std::string& hint) {
  hint.clear();
  try {
    Owned<TovVectorDocument> document = Make<TovVectorDocument>();
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
    reader->LoadFromMemory(content);
    std::string lines;
    for (const std::string& line : reader->Logs()) {
      lines += line;
      lines += "\r\n";
    }
    if (!lines.empty()) lines.resize(lines.size() - 2);
    hint = std::move(lines);
    return reader->Result();
  } catch (const std::exception& e) {
    LogErrorLine(e.what());
    return TovResultParsing::Failed;
  }
}

void TovVectorReaderSVG::Reset() {
  FGradients.clear();
  FCSSClasses.clear();
  // A load that raised leaves its recorders open; a second load must neither
  // broadcast into them nor see the first file's ids.
  FCreatingSnippets.clear();
  FSnippets.clear();
  FLogs.clear();
  FVectorDocument.Clear();
  FWasFailed = false;
  FIsParsingDefs = false;
  FCommandCount = 0;
  FDataBytes = 0;
}

bool TovVectorReaderSVG::Parse() {
  // The budget and the input's size belong to the load, which set them.
  const int64_t limit = FDataLimit;
  Reset();
  FDataLimit = limit;
  FResult = TovResultParsing::Success;
  const TXmlNode root = FInput->DocumentElement();
  if (!root || !ReadRoot(root)) return false;
  ReadChildren(root);
  return !FWasFailed;
}

bool TovVectorReaderSVG::ReadRoot(TXmlNode root) {
  float width = 0, height = 0;
  std::string_view text;
  if (root.TryGetAttribute("width", text)) TryParseLength(text, width);
  if (root.TryGetAttribute("height", text)) TryParseLength(text, height);
  FViewportRect = {};
  if (root.TryGetAttribute("viewBox", text)) TryParseViewBox(text, FViewportRect);

  const std::string name = root.LocalName();
  if (IsZeroSize(width) && IsZeroSize(FViewportRect.Width())) {
    LogError(Format(SRequiredAttributeMissing, name, "width"));
    LogError(Format(SRequiredAttributeMissing, name, "viewBox"));
    return false;
  }
  if (IsZeroSize(height) && IsZeroSize(FViewportRect.Height())) {
    LogError(Format(SRequiredAttributeMissing, name, "height"));
    LogError(Format(SRequiredAttributeMissing, name, "viewBox"));
    return false;
  }
  if (!IsZeroSize(width) && IsZeroSize(FViewportRect.Width()))
    FViewportRect.Right = FViewportRect.Left + width;
  else if (IsZeroSize(width) && !IsZeroSize(FViewportRect.Width()))
    width = FViewportRect.Width();
  if (!IsZeroSize(height) && IsZeroSize(FViewportRect.Height()))
    FViewportRect.Bottom = FViewportRect.Top + height;
  else if (IsZeroSize(height) && !IsZeroSize(FViewportRect.Height()))
    height = FViewportRect.Height();
  FVectorDocument.Size = {width, height};
  FVectorDocument.ViewportRect = FViewportRect;
  return true;
}

bool TovVectorReaderSVG::ReadNodeKind(TXmlNode node, TsvgNodeKind& kind) {
  // Every name of the table is short and has no prefix: a prefixed or long
  // name is unknown without building its lower-cased copy.
  std::string_view name;
  if (!node.TryGetUnprefixedName(name) || name.size() > 16) return false;
  char lower[16];
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lower, name.size());
  for (const TNodeKindName& entry : kNodeKinds) {
    if (entry.Name == key) {
      kind = entry.Kind;
      return true;
    }
  }
  return false;
}

void TovVectorReaderSVG::ReadDefinitions(TXmlNode parent) {
  for (const TXmlNode child : parent.Children()) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(child, kind)) {
      LogUnknownNode(child);
      continue;
    }
    switch (kind) {
      case TsvgNodeKind::RadialGradient:
        ReadRadialGradient(child);
        break;
      case TsvgNodeKind::LinearGradient:
        ReadLinearGradient(child);
        break;
      case TsvgNodeKind::Style:
        ReadCssClasses(child);
        break;
      case TsvgNodeKind::Defs:
        ReadDefs(child);
        break;
      default:
        break;
    }
  }
}

void TovVectorReaderSVG::ReadChildren(TXmlNode parent) {
  ReadDefinitions(parent);
  for (const TXmlNode child : parent.Children()) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(child, kind)) {
      LogUnknownNode(child);
      continue;
    }
    switch (kind) {
      case TsvgNodeKind::RadialGradient:
      case TsvgNodeKind::LinearGradient:
      case TsvgNodeKind::Style:
      case TsvgNodeKind::Defs:
        continue;
      default:
        break;
    }
    if (kind != TsvgNodeKind::Group && child.HasAttribute("transform")) {
      DoBeginGroup();
      ApplyTransform(child);
      ReadElement(child, kind);
      DoEndGroup();
    } else {
      ReadElement(child, kind);
    }
  }
}

void TovVectorReaderSVG::ReadElement(TXmlNode node, TsvgNodeKind kind) {
  switch (kind) {
    case TsvgNodeKind::Circle:
      return ReadCircle(node);
    case TsvgNodeKind::Ellipse:
      return ReadEllipse(node);
    case TsvgNodeKind::Line:
      return ReadLine(node);
    case TsvgNodeKind::Path:
      return ReadPath(node);
    case TsvgNodeKind::Polygon:
      return ReadPolygon(node);
    case TsvgNodeKind::Polyline:
      return ReadPolyline(node);
    case TsvgNodeKind::Rect:
      return ReadRect(node);
    case TsvgNodeKind::Group:
      return ReadGroup(node);
    case TsvgNodeKind::Use:
      return ReadUse(node);
    default:
      return;
  }
}

void TovVectorReaderSVG::ReadGroup(TXmlNode node) {
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  TovSnippet* snippet = CreateSnippet(node);
  DoBeginGroup();
  ApplyBrush(node, params);
  ApplyTransform(node);
  ReadChildren(node);
  DoEndGroup();
  StopRecording(snippet);
}

void TovVectorReaderSVG::ReadDefs(TXmlNode node) {
  const bool wasParsingDefs = FIsParsingDefs;
  FIsParsingDefs = true;
  TsvgPaintingParams params;
  ReadPaintingParams(node, params);
  TovSnippet* snippet = CreateSnippet(node);
  DoBeginGroup();
  ApplyTransform(node);
  ReadChildren(node);
  DoEndGroup();
  StopRecording(snippet);
  FIsParsingDefs = wasParsingDefs;
}

// ---------------------------------------------------------------------------
// The log

void TovVectorReaderSVG::Log(const std::string& message, TovLogType type) {
  if (type == TovLogType::Warning && !FWasFailed) FResult = TovResultParsing::SuccessWithWarnings;
  if (!FWasFailed) {
    FWasFailed = type == TovLogType::Error;
    if (FWasFailed) FResult = TovResultParsing::Failed;
  }
  FLogs.push_back("- " + message);
  if (FOnLog) {
    const TovLogEvent handler = FOnLog;
    handler(*this, message, type);
  }
}

void TovVectorReaderSVG::LogWarning(const std::string& message) {
  Log(message, TovLogType::Warning);
}

void TovVectorReaderSVG::LogError(const std::string& message) {
  Log(message, TovLogType::Error);
}

void TovVectorReaderSVG::LogUnknownNode(TXmlNode node) {
  LogWarning(Format(SUnknownXmlNode, node.NodeName()));
}

void TovVectorReaderSVG::LogMissingAttribute(TXmlNode node, std::string_view attribute) {
  LogWarning(Format(SRequiredAttributeMissing, node.NodeName(), attribute));
}

void TovVectorReaderSVG::LogBadAttribute(TXmlNode node, std::string_view attribute,
                                         std::string_view value) {
  LogWarning(Format(SCannotParseAttributeValue, node.NodeName(), attribute, value));
}

// ---------------------------------------------------------------------------
// The broadcast

size_t TovVectorReaderSVG::ReceiverCount() const noexcept {
  return (FIsParsingDefs ? 0 : 1) + FCreatingSnippets.size();
}

void TovVectorReaderSVG::Spend(int64_t commands, int64_t dataBytes) {
  if (commands > kMaxCommands - FCommandCount)
    throw Exception(Format(SCommandLimitExceeded, kMaxCommands));
  if (dataBytes > FDataLimit - FDataBytes) throw Exception(Format(SDataLimitExceeded, FDataLimit));
  FCommandCount += commands;
  FDataBytes += dataBytes;
}

void TovVectorReaderSVG::DoBeginGroup() {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.BeginGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->BeginGroup();
}

void TovVectorReaderSVG::DoEndGroup() {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.EndGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->EndGroup();
}

void TovVectorReaderSVG::DoDrawPath(std::string path) {
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto bytes = static_cast<int64_t>(path.size());
  Spend(receivers, receivers * bytes);
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->DrawPath(path);
    snippet->DataBytes += bytes;
  }
  if (!FIsParsingDefs) FVectorDocument.DrawPath(std::move(path));
}

void TovVectorReaderSVG::DoSetBrush(const TovVectorBrush& brush) {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.SetBrush(brush);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetBrush(brush);
}

void TovVectorReaderSVG::DoSetGradient(Owned<TovVectorGradient> gradient, bool isFill) {
  const size_t receivers = ReceiverCount();
  if (receivers == 0) return;  // the gradient is freed here
  const auto bytes = static_cast<int64_t>(gradient->Points.size() * sizeof(TovVectorGradientPoint));
  Spend(static_cast<int64_t>(receivers), static_cast<int64_t>(receivers) * bytes);
  // Every receiver owns its gradient alone: one copy per receiver beyond the
  // first, all made before anything is handed over.
  std::vector<Owned<TovVectorGradient>> copies;
  copies.reserve(receivers - 1);
  for (size_t i = 1; i < receivers; ++i) copies.push_back(gradient->Clone());
  size_t next = 0;
  if (!FIsParsingDefs) {
    FVectorDocument.SetGradient(std::move(gradient), isFill);
  } else {
    copies.push_back(std::move(gradient));
  }
  for (TovSnippet* snippet : FCreatingSnippets) {
    snippet->SetGradient(std::move(copies[next++]), isFill);
    snippet->DataBytes += bytes;
  }
}

void TovVectorReaderSVG::DoSetTransform(const TovVectorTransform& transform) {
  Spend(static_cast<int64_t>(ReceiverCount()), 0);
  if (!FIsParsingDefs) FVectorDocument.SetTransform(transform);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetTransform(transform);
}

// ---------------------------------------------------------------------------
// Snippets and use

TovSnippet* TovVectorReaderSVG::CreateSnippet(TXmlNode node) {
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

void TovVectorReaderSVG::ReadUse(TXmlNode node) {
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

// ---------------------------------------------------------------------------
// Painting parameters (filled in with the handlers)

void TsvgPaintingParams::ResetToDefault() {
  *this = TsvgPaintingParams();
}

void TovVectorReaderSVG::ReadPaintingParams(TXmlNode, TsvgPaintingParams& params) {
  params.ResetToDefault();
}

void TovVectorReaderSVG::ApplyBrush(TXmlNode, const TsvgPaintingParams&) {}
void TovVectorReaderSVG::ReadCssClasses(TXmlNode) {}
void TovVectorReaderSVG::ReadLinearGradient(TXmlNode) {}
void TovVectorReaderSVG::ReadRadialGradient(TXmlNode) {}
void TovVectorReaderSVG::ApplyTransform(TXmlNode) {}
void TovVectorReaderSVG::ReadCircle(TXmlNode) {}
void TovVectorReaderSVG::ReadEllipse(TXmlNode) {}
void TovVectorReaderSVG::ReadLine(TXmlNode) {}
void TovVectorReaderSVG::ReadRect(TXmlNode) {}
void TovVectorReaderSVG::ReadPath(TXmlNode) {}
void TovVectorReaderSVG::ReadPolygon(TXmlNode) {}
void TovVectorReaderSVG::ReadPolyline(TXmlNode) {}

}  // namespace ovr
