// The reader's frame: loading, the root, the two passes over each level, the
// log and the broadcast of document calls to the document and the recording
// snippets. The element handlers live beside it, one source per concern.
#include "vectorimage/reader_svg.h"
#include "vectorimage/svg_names.h"
#include "vectorimage/xml_encoding.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/svg_numbers.h"
#include "vectorimage/svg_transform.h"
#include "vectorimage/writer_vector_drawable.h"

namespace ovr {
namespace {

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

// The shapes come first among the kinds.
bool IsShape(TsvgNodeKind kind) {
  return kind <= TsvgNodeKind::Rect;
}

// A value that the root's size rules count as zero.
bool IsZeroSize(float value) {
  return std::fabs(value) <= 0.0001f;
}

bool IsUsableSize(float value) {
  return std::isfinite(value) && value > 0;
}

// Its edges and its size finite, its size not negative: a viewBox of zero
// size is absent anyway by the root's rules.
bool IsUsableViewBox(const TRectF& box) {
  return std::isfinite(box.Left) && std::isfinite(box.Top) && std::isfinite(box.Right) &&
         std::isfinite(box.Bottom) && std::isfinite(box.Width()) && std::isfinite(box.Height()) &&
         box.Width() >= 0 && box.Height() >= 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and loading

TovVectorReaderSVG::TovVectorReaderSVG(TovVectorDocument& document)
    : FVectorDocument(document), FInput(Make<TXmlInputDocument>()) {}

TovVectorReaderSVG::~TovVectorReaderSVG() = default;

namespace {

// Marks the reader as loading for the length of one load, unless a handler
// has freed it on the way; refuses a load that would write to a document a
// handler freed.
class TLoadScope {
 public:
  TLoadScope(bool& loading, bool documentFreed, TLiveness& liveness)
      : FLoading(loading), FGuard(liveness) {
    if (loading) throw Exception(SReaderLoading);
    if (documentFreed) throw Exception(SReaderDocumentFreed);
    loading = true;
  }
  ~TLoadScope() {
    if (FGuard.Alive()) FLoading = false;
  }
  TLoadScope(const TLoadScope&) = delete;
  TLoadScope& operator=(const TLoadScope&) = delete;

 private:
  bool& FLoading;
  const TLivenessGuard FGuard;
};

}  // namespace

void TovVectorReaderSVG::LoadFromFile(const std::string& fileName) {
  const TLoadScope scope(FLoading, FDocumentFreed, FLiveness);
  Reset();
  {
    // The text is dropped once parsed: the tree keeps what the passes read.
    const std::string content = ReadFileContent(fileName, XmlFirstBytes);
    SetLimits(content.size());
    FInput->LoadFromMemory(content);
  }
  Parse();
}

void TovVectorReaderSVG::LoadFromMemory(std::string_view content) {
  const TLoadScope scope(FLoading, FDocumentFreed, FLiveness);
  Reset();
  SetLimits(content.size());
  FInput->LoadFromMemory(content);
  Parse();
}

void TovVectorReaderSVG::SetLimits(size_t inputBytes) {
  // A file's size fits in 63 bits on every system we build for; the clamp
  // keeps the products defined even so.
  const auto bytes = static_cast<int64_t>(std::min<size_t>(inputBytes, size_t{1} << 40));
  FDataLimit = kBaseDataBytes + kDataBytesPerInputByte * bytes;
  FReReadLimit = kBaseReReadBytes + kReReadBytesPerInputByte * bytes;
  FCommandLimit = std::clamp(bytes, kLeastCommands, kMaxCommands);
  FCssParamsLimit = std::max(kLeastCssParams, static_cast<size_t>(bytes) / kInputBytesPerCssParams);
}

TovResultParsing TovVectorReaderSVG::LoadFromFile(TovVectorDocument& document,
                                                  const std::string& fileName) {
  try {
    Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(document);
    reader->LoadFromFile(fileName);
    return reader->Result();
  } catch (const std::exception& e) {
    TovLog::Error(std::string_view(e.what()));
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
    TovLog::Error(std::string_view(e.what()));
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
    TovLog::Error(std::string_view(e.what()));
    return TovResultParsing::Failed;
  }
}

void TovVectorReaderSVG::Reset() {
  FGradients.clear();
  FPaintGradients.clear();
  FCSSClasses.Clear();
  std::deque<TsvgCssDeclarations>().swap(FCssParams);
  // A load that raised leaves its recorders open; a second load must neither
  // broadcast into them nor see the first file's ids.
  FCreatingSnippets.clear();
  FSetAsideRecorders = 0;
  FSnippets.clear();
  FIds.clear();
  FUsedIds.clear();
  FUsedNodes.clear();
  FReadUsedIds.clear();
  FReadingUsed.clear();
  FLogs.clear();
  FLogBound.Reset();
  FVectorDocument.Clear();
  FWasFailed = false;
  FIsParsingDefs = false;
  FInheritedFill = {};
  FInheritedStroke = {};
  FOpacity = {};
  FCssRuleCount = 0;
  FQuiet = false;
  FCurrentColor = kInitialColor;
  FCommandCount = 0;
  FDataBytes = 0;
  FReReadBytes = 0;
  FOutput = {};
  FPaintScopes.assign(1, TPaintScope{});
}

bool TovVectorReaderSVG::Parse() {
  // The budgets belong to the load, which set them from the input's size.
  const int64_t dataLimit = FDataLimit;
  const int64_t commandLimit = FCommandLimit;
  const size_t cssParamsLimit = FCssParamsLimit;
  Reset();
  FDataLimit = dataLimit;
  FCommandLimit = commandLimit;
  FCssParamsLimit = cssParamsLimit;
  FResult = TovResultParsing::Success;
  const TXmlInputNode root = FInput->DocumentElement();
  if (!root || !ReadRoot(root)) return false;
  NoteUsedIds(root);
  // The root's paint applies to everything, as a group's does (icon sets put
  // fill="none" stroke="currentColor" there). Its gradients may lie among
  // its children, so the definitions pass comes before the paint. Its
  // colour comes before both, for the stops of those gradients; only what
  // its classes give, read with the definitions, comes after.
  ReadSheets(root);
  TsvgPaintingParams params;
  ComputeStyle(root, params);
  FCurrentColor = ElementColor(params);
  ReadAllGradients(root);
  ResolveGradientReferences();
  KeepRulePaints();
  ReadDefinitions(root);
  TResolvedPaint paint = ResolveGroupPaint(params);
  EnterOpacity(params);
  const bool painted = paint.FillGradient || paint.StrokeGradient || !paint.Brush.IsEmpty();
  if (painted) {
    DoBeginGroup();
    EmitPaint(paint);
  }
  DrawChildren(root);
  if (painted) DoEndGroup();
  return !FWasFailed;
}

bool TovVectorReaderSVG::ReadRoot(TXmlInputNode root) {
  // A size that cannot size a drawing (negative, NaN, infinite) counts as
  // absent, so that the viewBox may still supply it.
  float width = 0, height = 0;
  std::string_view text;
  if (root.TryGetAttribute("width", text) && (!TryParseLength(text, width) || !IsUsableSize(width)))
    width = 0;
  if (root.TryGetAttribute("height", text) &&
      (!TryParseLength(text, height) || !IsUsableSize(height)))
    height = 0;
  FViewportRect = {};
  if (root.TryGetAttribute("viewBox", text) && TryParseViewBox(text, FViewportRect) &&
      !IsUsableViewBox(FViewportRect))
    FViewportRect = {};

  const std::string local = root.LocalName();
  const std::string_view name = QuotedStart(local);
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

bool TovVectorReaderSVG::ReadNodeKind(TXmlInputNode node, TsvgNodeKind& kind) {
  // Every name of the table is short: a long name, or one of another
  // namespace, is unknown without building its lower-cased copy.
  std::string_view name;
  if (!TryGetSvgName(node, name) || name.size() > 16) return false;
  char lower[16];
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(lower, name.size());
  for (const TNodeKindName& entry : kNodeKinds) {
    // The first letter tells most names apart without a call to compare.
    if (entry.Name.size() == key.size() && entry.Name[0] == key[0] && entry.Name == key) {
      kind = entry.Kind;
      return true;
    }
  }
  return false;
}

void TovVectorReaderSVG::ReadDefinitions(TXmlInputNode parent) {
  // Sheets and gradients were read for the whole document before.
  for (const TXmlInputNode child : parent.Children()) {
    TsvgNodeKind kind;
    if (!ReadNodeKind(child, kind)) {
      LogUnknownNode(child);
      continue;
    }
    if (kind == TsvgNodeKind::Defs) ReadDefs(child);
  }
}

void TovVectorReaderSVG::ReadChildren(TXmlInputNode parent) {
  ReadDefinitions(parent);
  DrawChildren(parent);
}

void TovVectorReaderSVG::DrawChildren(TXmlInputNode parent) {
  for (const TXmlInputNode child : parent.Children()) {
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
    // A used element read in its place is not read again for a later use.
    std::string_view id;
    if (FReadingUsed.empty() && !FUsedNodes.empty() && child.TryGetAttribute("id", id))
      FReadUsedIds.insert(id);
    // A group holds its transform itself, a shape wraps itself so that its
    // snippet records the wrapper, and a use wraps its copy, which it may skip.
    if (kind != TsvgNodeKind::Group && kind != TsvgNodeKind::Use && !IsShape(kind) &&
        child.HasAttribute("transform")) {
      DoBeginGroup();
      ApplyTransform(child);
      ReadElement(child, kind);
      DoEndGroup();
    } else {
      ReadElement(child, kind);
    }
  }
}

void TovVectorReaderSVG::ReadElement(TXmlInputNode node, TsvgNodeKind kind) {
  switch (kind) {
    case TsvgNodeKind::Circle:
    case TsvgNodeKind::Ellipse:
    case TsvgNodeKind::Line:
    case TsvgNodeKind::Path:
    case TsvgNodeKind::Polygon:
    case TsvgNodeKind::Polyline:
    case TsvgNodeKind::Rect:
      return ReadShape(node, kind);
    case TsvgNodeKind::Group:
      return ReadGroup(node);
    case TsvgNodeKind::Use:
      return ReadUse(node);
    default:
      return;
  }
}

void TovVectorReaderSVG::ReadGroup(TXmlInputNode node) {
  TsvgPaintingParams params;
  ComputeStyle(node, params);
  TovSnippet* snippet = CreateSnippet(node);
  DoBeginGroup();
  WithGroupProperties(params, [&](TResolvedPaint& paint) {
    EmitPaint(paint);
    ApplyTransform(node);
    ReadChildren(node);
  });
  DoEndGroup();
  StopRecording(snippet);
}

void TovVectorReaderSVG::ReadDefs(TXmlInputNode node) {
  // What a defs holds is drawn only by the uses of it: neither the document
  // nor an element around it that records for its uses gets any of it. The
  // elements inside record their own snippets.
  const bool wasParsingDefs = FIsParsingDefs;
  FIsParsingDefs = true;
  std::vector<TovSnippet*> recorders;
  recorders.swap(FCreatingSnippets);
  FSetAsideRecorders += recorders.size();
  TsvgPaintingParams params;
  ComputeStyle(node, params);
  std::string inheritedColor = ElementColor(params);
  FCurrentColor.swap(inheritedColor);
  CreateSnippet(node, false);
  DoBeginGroup();
  ApplyTransform(node);
  ReadChildren(node);
  DoEndGroup();
  FCurrentColor.swap(inheritedColor);
  FSetAsideRecorders -= recorders.size();
  FCreatingSnippets.swap(recorders);
  FIsParsingDefs = wasParsingDefs;
}

// ---------------------------------------------------------------------------
// The log

std::string_view QuotedStart(std::string_view text) noexcept {
  if (text.size() <= kQuotedBytes) return text;
  // A UTF-8 continuation byte (10xxxxxx) is no place to cut.
  size_t end = kQuotedBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void TovVectorReaderSVG::Log(const std::string& message, TovLogType type) {
  if (type == TovLogType::Warning && !FWasFailed) FResult = TovResultParsing::SuccessWithWarnings;
  if (!FWasFailed) {
    FWasFailed = type == TovLogType::Error;
    if (FWasFailed) FResult = TovResultParsing::Failed;
  }
  // Every element can log a line longer than itself: the list keeps the
  // first lines and says once that it keeps no more; the handler hears all.
  switch (FLogBound.Next()) {
    case TLineFate::Write:
      FLogs.push_back("- " + message);
      break;
    case TLineFate::WriteLast:
      FLogs.push_back(Format(SLogsNotKept, FLogBound.LimitForText()));
      break;
    case TLineFate::Drop:
      break;
  }
  if (FOnLog) {
    const TovLogEvent handler = FOnLog;
    const TLivenessGuard guard(FLiveness);
    const TLivenessGuard documentAlive(FVectorDocument.FLiveness);
    handler(*this, message, type);
    if (!guard.Alive()) throw Exception(SReaderFreed);
    if (!documentAlive.Alive()) {
      FDocumentFreed = true;
      throw Exception(SReaderDocumentFreed);
    }
  }
}

void TovVectorReaderSVG::LogWarning(const std::string& message) {
  Log(message, TovLogType::Warning);
}

void TovVectorReaderSVG::LogError(const std::string& message) {
  Log(message, TovLogType::Error);
}

void TovVectorReaderSVG::LogUnknownNode(TXmlInputNode node) {
  LogWarning(Format(SUnknownXmlNode, QuotedStart(node.NodeName())));
}

void TovVectorReaderSVG::LogMissingAttribute(TXmlInputNode node, std::string_view attribute) {
  LogWarning(Format(SRequiredAttributeMissing, QuotedStart(node.NodeName()), attribute));
}

void TovVectorReaderSVG::LogBadAttribute(TXmlInputNode node, std::string_view attribute,
                                         std::string_view value) {
  LogWarning(Format(SCannotParseAttributeValue, QuotedStart(node.NodeName()),
                    QuotedStart(attribute), QuotedStart(value)));
}

// ---------------------------------------------------------------------------
// The broadcast

size_t TovVectorReaderSVG::ReceiverCount() const noexcept {
  return (FIsParsingDefs ? 0 : 1) + FCreatingSnippets.size();
}

void TovVectorReaderSVG::Spend(int64_t commands, int64_t dataBytes) {
  if (commands > FCommandLimit - FCommandCount)
    throw Exception(Format(SCommandLimitExceeded, FCommandLimit));
  if (dataBytes > FDataLimit - FDataBytes) throw Exception(Format(SDataLimitExceeded, FDataLimit));
  FCommandCount += commands;
  FDataBytes += dataBytes;
}

void TovVectorReaderSVG::SpendItems(int64_t items) {
  Spend(CappedProduct(static_cast<int64_t>(ReceiverCount()), items), 0);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->Items += items;
}

void TovVectorReaderSVG::RaiseOutputLimit() const {
  throw Exception(Format(SOutputLimitExceeded, FOutputLimit));
}

namespace {

// The least text the writer makes of a group ("<group/>" and a line feed), of
// a path, its data aside ("<path android:pathData=\"\"/>" and a line feed), of
// a gradient without its items (an "aapt:attr" around a "gradient" with its
// type and geometry, well over a hundred bytes in either kind) and of one
// gradient item ("<item android:offset=\"0\" android:color=\"#AARRGGBB\"/>").
constexpr int64_t kGroupTextBytes = 9;
constexpr int64_t kPathTextBytes = 28;
constexpr int64_t kGradientTextBytes = 100;
constexpr int64_t kGradientItemTextBytes = 53;

}  // namespace

void TovVectorReaderSVG::DoBeginGroup() {
  SpendItems(1);
  ChargeOutput([](const TsvgOutputCost&) { return kGroupTextBytes; });
  // The paint of the group starts as that around it. The depth of groups is
  // bounded by the input's nesting and by the commands' budget.
  FPaintScopes.push_back(FPaintScopes.back());
  if (!FIsParsingDefs) FVectorDocument.BeginGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->BeginGroup();
}

void TovVectorReaderSVG::DoEndGroup() {
  SpendItems(1);
  if (FPaintScopes.size() > 1) FPaintScopes.pop_back();
  if (!FIsParsingDefs) FVectorDocument.EndGroup();
  for (TovSnippet* snippet : FCreatingSnippets) snippet->EndGroup();
}

void TovVectorReaderSVG::DoDrawPath(std::string path) {
  const auto receivers = static_cast<int64_t>(ReceiverCount());
  const auto bytes = static_cast<int64_t>(path.size());
  Spend(receivers, CappedProduct(receivers, bytes));
  // A path writes the items of the gradients it is painted with, where the
  // receiver's own commands set them.
  const TPaintScope& paint = FPaintScopes.back();
  ChargeOutput([&](const TsvgOutputCost& cost) {
    return CappedSum(
        CappedSum(kPathTextBytes + bytes, paint.FillLevel > cost.Level ? paint.FillItems : 0),
        paint.StrokeLevel > cost.Level ? paint.StrokeItems : 0);
  });
  for (TovSnippet* snippet : FCreatingSnippets) {
    TsvgOutputCost& cost = snippet->Output;
    if (paint.FillLevel <= cost.Level) ++cost.InheritedFillPaths;
    if (paint.StrokeLevel <= cost.Level) ++cost.InheritedStrokePaths;
    ++snippet->Items;
    snippet->DrawPath(path);
    snippet->DataBytes += bytes;
  }
  if (!FIsParsingDefs) FVectorDocument.DrawPath(std::move(path));
}

void TovVectorReaderSVG::DoSetBrush(const TovVectorBrush& brush) {
  SpendItems(1);
  // A colour ends the gradient of its paint, in the writer as here.
  TPaintScope& paint = FPaintScopes.back();
  const auto level = static_cast<int64_t>(FPaintScopes.size()) - 1;
  if (brush.FillColor.HasValue()) {
    paint.FillItems = 0;
    paint.FillLevel = level;
  }
  if (brush.StrokeColor.HasValue()) {
    paint.StrokeItems = 0;
    paint.StrokeLevel = level;
  }
  if (!FIsParsingDefs) FVectorDocument.SetBrush(brush);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetBrush(brush);
}

void TovVectorReaderSVG::DoSetGradient(Owned<TovVectorGradient> gradient, bool isFill) {
  const auto stops = static_cast<int64_t>(gradient->Points.size());
  const int64_t items = CappedSum(kGradientTextBytes, CappedProduct(stops, kGradientItemTextBytes));
  TPaintScope& paint = FPaintScopes.back();
  const auto level = static_cast<int64_t>(FPaintScopes.size()) - 1;
  (isFill ? paint.FillItems : paint.StrokeItems) = items;
  (isFill ? paint.FillLevel : paint.StrokeLevel) = level;
  const size_t receivers = ReceiverCount();
  if (receivers == 0) return;  // the gradient is freed here
  const int64_t bytes = CappedProduct(stops, sizeof(TovVectorGradientPoint));
  // The gradient came as one copy, charged when it was laid out; the others
  // are charged here.
  Spend(static_cast<int64_t>(receivers), CappedProduct(static_cast<int64_t>(receivers) - 1, bytes));
  for (TovSnippet* snippet : FCreatingSnippets) ++snippet->Items;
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
  // Each step is an item of its own: the writer makes a group of each, and
  // every copy of the command copies them all.
  SpendItems(CappedSum(1, static_cast<int64_t>(transform.Steps.size())));
  const int64_t written =
      CappedProduct(static_cast<int64_t>(TransformGroupCount(transform)), kGroupTextBytes);
  ChargeOutput([written](const TsvgOutputCost&) { return written; });
  if (!FIsParsingDefs) FVectorDocument.SetTransform(transform);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->SetTransform(transform);
}

// ---------------------------------------------------------------------------
// Transforms

bool TovVectorReaderSVG::ReadTransform(TXmlInputNode node, TovVectorTransform& transform) {
  std::string_view text;
  if (!node.TryGetAttribute("transform", text)) return false;
  // Each step costs a command once emitted: a list with more steps than the
  // budget has left is refused as it is split, before its steps are made.
  bool tooManySteps = false;
  if (TryReadTransformList(text, transform, static_cast<size_t>(FCommandLimit - FCommandCount),
                           tooManySteps))
    return true;
  if (tooManySteps) throw Exception(Format(SCommandLimitExceeded, FCommandLimit));
  LogBadAttribute(node, "transform", text);
  return false;
}

void TovVectorReaderSVG::ApplyTransform(TXmlInputNode node) {
  TovVectorTransform transform;
  if (ReadTransform(node, transform)) DoSetTransform(transform);
}

}  // namespace ovr
