// The SVG reader (unit OVR.VectorImage.Reader.SVG): reads one SVG document
// into a TovVectorDocument.
//
// The road: XML text -> TXmlInputDocument -> root size and viewBox -> for each
// level of children a definitions pass (gradients, CSS classes, defs) and a
// drawing pass (groups, shapes, use) -> document commands. Every command goes
// out through the broadcast operations (`Do...`), which hand it to the
// document and to each snippet being recorded for a later `use`.
//
// Problems in the input are logged (warnings, errors) and the load goes on:
// a presentation value in error is ignored with the unit's warning. Malformed
// XML, duplicate ids, unknown gradient references, unreadable opacity
// attributes, "#" stop colours that are no hex and a drawing beyond the
// command budget raise and end the load.
//
// The unit's sources, one per concern: reader_svg.cpp the frame (loading,
// the passes, the log, the broadcast), reader_svg_shapes.cpp,
// reader_svg_paint.cpp (painting parameters, CSS classes, brushes),
// reader_svg_gradients.cpp and reader_svg_use.cpp (snippets and use);
// reader_svg_snippet.h declares the snippet and the output each receiver
// is charged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/line_bound.h"
#include "foundation/liveness.h"
#include "foundation/object.h"
#include "foundation/seeded_hash.h"
#include "foundation/types.h"
#include "vectorimage/reader_svg_snippet.h"
#include "vectorimage/svg_color_text.h"
#include "vectorimage/svg_css_classes.h"
#include "vectorimage/vector_image.h"
#include "vectorimage/xml_input.h"

namespace ovr {

/// Messages of the unit, formatted with the node name and attribute texts.
inline constexpr const char* SUnknownXmlNode = "Неизвестный узел xml: node=\"%s\"";
inline constexpr const char* SRequiredAttributeMissing =
    "Требуемого атрибута не существует: node=\"%s\", attributeName=%s";
inline constexpr const char* SCannotParseAttributeValue =
    "Не возможно распознать значение атрибута: node=\"%s\", name=\"%s\", attributeValue=\"%s\"";
inline constexpr const char* SStyleNotSingleText =
    "Element \"%s\" does not contain a single text node";
inline constexpr const char* SCommandLimitExceeded =
    "The drawing needs more than %d commands, the limit of one SVG file";
inline constexpr const char* SLogsNotKept = "- Further messages are not kept: the first %d are";
inline constexpr const char* SStyleLimitExceeded =
    "The style sheets need more than %d sets of properties, the limit for this SVG file";
inline constexpr const char* SDataLimitExceeded =
    "The drawing needs more than %d bytes of path and gradient data, the limit for this SVG file";
inline constexpr const char* SReReadLimitExceeded =
    "The uses read more than %d bytes of elements anew, the limit for this SVG file";
/// Raised by a load that a handler of the log starts while one runs, and by
/// the load whose reader a handler frees.
inline constexpr const char* SReaderLoading =
    "The SVG reader is loading: a handler of its log cannot start another load";
inline constexpr const char* SReaderFreed = "The SVG reader was freed by a handler of its log";
/// Raised by the load whose document a handler of the log frees, and by
/// every load of that reader afterwards: it has nowhere left to write.
inline constexpr const char* SReaderDocumentFreed =
    "The document of the SVG reader was freed by a handler of its log";
/// Every message quotes at most this many bytes of a text from the input
/// (a value, a name, a reference), cut where a character starts: a file can
/// log many lines, each as long as the text it quotes.
inline constexpr size_t kQuotedBytes = 64;
std::string_view QuotedStart(std::string_view text) noexcept;

/// Formatted with the id that a paint names.
inline constexpr const char* SMissingPaintReference =
    "A paint names no gradient of this file and paints nothing: id=\"%s\"";
/// Formatted with the node name, the reference's attribute and its text.
inline constexpr const char* SCircularUseSkipped =
    "A use of its own ancestor is skipped: node=\"%s\", %s=\"%s\"";

enum class TovResultParsing : uint8_t { Success = 0, SuccessWithWarnings = 1, Failed = 2 };
enum class TovLogType : uint8_t { Warning = 0, Error = 1 };

class TovVectorReaderSVG;
/// Called for each logged message (without the list's leading "- ").
using TovLogEvent =
    std::function<void(TovVectorReaderSVG& sender, const std::string& message, TovLogType type)>;

enum class TsvgNodeKind : uint8_t {
  Circle,
  Ellipse,
  Line,
  Path,
  Polygon,
  Polyline,
  Rect,
  Group,
  RadialGradient,
  LinearGradient,
  Style,
  Defs,
  Use,
  Ignored,
};

/// The presentation properties the reader knows, in the order of its table.
inline constexpr size_t kSvgPropertyCount = 10;

/// The presentation properties of one element, of one CSS rule, or of an
/// element with its cascade resolved; every field is set only where its
/// property is named.
/// A paint as read, shared: a paint's gradient id can be as long as the file,
/// and every element that a rule or a group gives it holds the one copy.
using TsvgPaintHandle = std::shared_ptr<const TsvgPaint>;

struct TsvgPaintingParams {
  TsvgPaintHandle Fill;  ///< null: not named
  /// The element's own "opacity", 0 to 1: it multiplies into every fill and
  /// stroke opacity of the element and all it holds.
  TovNullable<float> Opacity;
  TovNullable<float> FillOpacity;  ///< 0 to 1
  TsvgPaintHandle Stroke;          ///< null: not named
  TovNullable<float> StrokeWidth;
  TovNullable<float> StrokeOpacity;  ///< 0 to 1
  /// Only where the element names one: SVG inherits the fill rule, so a
  /// default here would override the rule of an enclosing group.
  TovNullable<TovFillRule> FillRule;
  /// The "color" property, resolved; currentColor paints take it.
  TovNullable<std::string> Color;
  /// A stop's colour as written (read against the stop's "color"), shared
  /// as a paint is; null: not named. And its opacity, 0 to 1.
  std::shared_ptr<const std::string> StopColor;
  TovNullable<float> StopOpacity;
  /// "opacity" was "inherit": Opacity holds the enclosing element's own.
  bool OpacityInherited = false;
  /// The properties that a declaration decided, one bit per row of the
  /// reader's table: set, or "inherit" with the field left empty. A source
  /// lower in the cascade cannot change a decided property.
  uint16_t Decided = 0;

  /// Every field empty.
  void ResetToDefault();
};

/// What the rules of the style sheets give one class: their normal and
/// their "!important" declarations, each property with the rank of the rule
/// that gave it (specificity, then order), so that the classes of one
/// element are weighed by rule and not by the order of their names.
struct TsvgCssDeclarations {
  TsvgPaintingParams Normal;
  TsvgPaintingParams Important;
  uint64_t NormalRank[kSvgPropertyCount] = {};
  uint64_t ImportantRank[kSvgPropertyCount] = {};
};

/// A gradient coordinate or radius as written: a number, or a percentage
/// (kept as a fraction, 50% as 0.5).
struct TsvgGradientLength {
  float Value = 0;
  bool Percent = false;
};

/// A gradient as defined: its stops and its geometry before it is laid
/// onto what it paints.
struct TsvgGradientDefinition {
  Owned<TovVectorGradient> Gradient;  ///< its class and stops; geometry unset
  /// gradientUnits="userSpaceOnUse"; else SVG's default, objectBoundingBox:
  /// coordinates are fractions of the bounding box of the painted shape.
  bool UserSpace = false;
  TsvgGradientLength X1, Y1, X2{1, true}, Y2;                        ///< linear
  TsvgGradientLength Cx{0.5f, true}, Cy{0.5f, true}, R{0.5f, true};  ///< radial
  TMatrix Transform;                                                 ///< gradientTransform
  /// The gradient whose stops this one paints with when it has none of its
  /// own and names another by `href`; null: its own. Shared, not copied:
  /// ten thousand gradients naming one of ten thousand stops hold one list.
  const TovVectorGradient* SharedStops = nullptr;
  /// The gradient that its `href` names, read when every gradient is, and
  /// how far its chain is followed (0 not yet, 1 being walked, 2 done).
  std::string Href;
  uint8_t HrefState = 0;
  /// Its chain of `href`s comes back on itself: an error, where SVG paints
  /// the reference's fallback.
  bool HrefLoop = false;
  /// The stops it paints with.
  const std::vector<TovVectorGradientPoint>& Stops() const {
    return SharedStops ? SharedStops->Points : Gradient->Points;
  }
};

// What an element may cost. A small file can name what it has many times
// over (a use copies a snippet, a gradient paints every shape that names
// it, a snippet records what its children emit), so the reader charges
// every piece of work before it is done, against three budgets:
// - commands: each command that goes to a receiver of the broadcast (the
//   document or a snippet being recorded) is one, and each step of a
//   transform list one more (the writer makes a group of each, and a copy
//   copies each); a use charges what the snippet it copies has charged, once
//   per receiver, and a use skipped as circular one per receiver, as any
//   other element;
// - data: every byte of path text and of gradient stops that a receiver
//   holds, copies by uses and the stops laid onto each shape among them;
// - output: the least text the writer makes of each receiver's commands,
//   a group, a path with its data, a transform step that writes a group,
//   and the items of the gradient that each path is painted with (the
//   place a snippet is copied to paints the paths that have no paint of
//   their own); the document and every snippet must fit the output bound.
// What no receiver multiplies (the input's tree, an element's attributes
// read once, a gradient's stops read once and shared by those that name it
// by `href`) is linear in the input and uncharged.
//
// A use reads its element anew where a copy would not draw the same (the
// element comes later, or is copied under another colour or onto other
// bounding boxes). Each such read is charged before it starts to a fourth
// budget, re-reading: the weight of the element's subtree, every node and
// every byte of names, attributes and content that the read may pass over
// (TXmlInputNode::Weight), found for every used element in one walk before
// anything is read. What the read draws is charged as any drawing; a use
// inside it that reads anew is charged again. The element is read, not its
// first result reused, since a copy under another colour or bounding box
// draws otherwise; the read's work is linear in the weight it paid for. A
// read anew keeps nothing that the first read holds: its paints are looked
// up, not kept, and the log keeps a bounded start of every text it quotes. A use's check for its
// own ancestor follows guards whose chains shorten as it walks them. Lists that an attribute holds
// (transform steps) are charged as they are split, before their items are made: entities can make
// one attribute millions of items long.
//
// The XML layer under the reader is charged too (xml_input.cpp): what expat
// expands from entities is held to the tree's own bound (4 MB, or ten times
// the file), every default attribute a DTD gives an element counts towards
// that bound, a DTD declares at most 10000 attributes, and every prefix is
// looked up by key, so that no element costs more than its own text.
class TovVectorReaderSVG : public TObject {
  OVR_CLASS(TovVectorReaderSVG)
 public:
  /// Commands one load may emit into the document and the snippets together:
  /// one per byte of the file, at least kLeastCommands and at most
  /// kMaxCommands. Far above any real drawing (an element is a few commands
  /// and many bytes), while a small file whose `use`s copy each other
  /// exponentially ends after work in proportion to the drawing it may
  /// write, not to what its uses multiply.
  static constexpr int64_t kMaxCommands = 4'000'000;
  static constexpr int64_t kLeastCommands = 500'000;
  /// Bytes of path text and gradient stops one load may emit, for the same
  /// reason (a `use` of a large path copies its text): this base plus a
  /// multiple of the input's size, since recording for `use` repeats data.
  /// The data lives in the document and in every snippet that records it,
  /// beside the text written from it, within the process's memory figure.
  static constexpr int64_t kBaseDataBytes = int64_t{64} << 20;
  static constexpr int64_t kDataBytesPerInputByte = 16;
  /// Bytes of elements that uses may read anew (their weight): this base
  /// plus a multiple of the input's size. Reading anew is a few nanoseconds
  /// a byte; a real drawing reads far less anew than this.
  static constexpr int64_t kBaseReReadBytes = int64_t{32} << 20;
  static constexpr int64_t kReReadBytesPerInputByte = 32;
  /// Stored sets of style rule properties: this many, or one per 64 bytes of
  /// a larger file (some 4 bytes kept per input byte at most).
  static constexpr size_t kLeastCssParams = 16384;
  /// Messages kept in `Logs()`; the handler hears every one.
  static constexpr size_t kMaxKeptLogs = kLinesWrittenPerRun;
  static constexpr size_t kInputBytesPerCssParams = 64;

  /// The reader fills `document`; it never owns or frees it.
  explicit TovVectorReaderSVG(TovVectorDocument& document);
  ~TovVectorReaderSVG() override;

  /// Reads the file into the document. Raises EFOpenError when it cannot be read.
  void LoadFromFile(const std::string& fileName);
  /// Reads an XML text (any encoding that the parser detects) into the document.
  void LoadFromMemory(std::string_view content);

  /// Loads the file into `document`; any exception is logged and gives Failed.
  static TovResultParsing LoadFromFile(TovVectorDocument& document, const std::string& fileName);
  /// Failed when no file is there; else the result of loading it into a
  /// temporary document.
  static TovResultParsing Check(const std::string& fileName);
  /// The result of loading `content` into a temporary document.
  static TovResultParsing CheckContent(std::string_view content);
  /// As above; `hint` receives the log lines joined by CR LF (empty when the
  /// load raised).
  static TovResultParsing CheckContent(std::string_view content, std::string& hint);

  /// The most bytes the written drawing may take: a `use` whose copy would
  /// make the document, or an element recorded for later uses, write more
  /// raises `SOutputLimitExceeded` before it is copied. No bound by default.
  void SetOutputLimit(size_t maxTextBytes) noexcept {
    FOutputLimit = static_cast<int64_t>(std::min<size_t>(maxTextBytes, INT64_MAX));
  }

  /// What the last load charged to its budgets: commands and transform
  /// steps, bytes of path and gradient data, and the least text the
  /// document writes.
  int64_t CommandsCharged() const noexcept { return FCommandCount; }
  int64_t DataBytesCharged() const noexcept { return FDataBytes; }
  int64_t OutputBytesCharged() const noexcept { return FOutput.Bytes; }
  /// The weight of the elements that uses read anew.
  int64_t ReReadBytesCharged() const noexcept { return FReReadBytes; }

  TovResultParsing Result() const noexcept { return FResult; }
  /// The messages, each after "- ": the first `kMaxKeptLogs`, then one
  /// line that says no more are kept.
  const std::vector<std::string>& Logs() const noexcept { return FLogs; }
  const TovLogEvent& OnLog() const noexcept { return FOnLog; }
  /// The handler runs in the middle of a load, which walks the input's tree:
  /// the reader refuses a load that it starts (SReaderLoading), and a load
  /// whose reader it frees ends with SReaderFreed, touching nothing more; one
  /// whose document it frees ends with SReaderDocumentFreed, as every later
  /// load of the reader does.
  void SetOnLog(TovLogEvent handler) { FOnLog = std::move(handler); }

  /// The kind of an element name (lower-cased and compared exactly); false
  /// for a name the reader does not know.
  static bool ReadNodeKind(TXmlInputNode node, TsvgNodeKind& kind);

 private:
  // The frame (reader_svg.cpp): loading, the passes, the log, the broadcast.
  void Reset();
  /// The load's budgets, from the size of its input.
  void SetLimits(size_t inputBytes);
  bool Parse();
  bool ReadRoot(TXmlInputNode root);
  void ReadChildren(TXmlInputNode parent);
  void ReadDefinitions(TXmlInputNode parent);
  void DrawChildren(TXmlInputNode parent);
  void ReadElement(TXmlInputNode node, TsvgNodeKind kind);
  void ReadGroup(TXmlInputNode node);
  void ReadDefs(TXmlInputNode node);

  // The definitions passes (reader_svg_definitions.cpp).
  /// Calls `visit(node, kind)` for each element the reader knows inside the
  /// root, in document order, whatever holds it (a `style` element's content
  /// aside); `enter(element)` before the children of an element that has
  /// any, `leave()` after them.
  template <class TVisit, class TEnter, class TLeave>
  void WalkDefinitions(TXmlInputNode root, TVisit visit, TEnter enter, TLeave leave);
  /// Every `style` element of the document, in document order.
  void ReadSheets(TXmlInputNode root);
  /// Every gradient of the document, each with the colour where it stands.
  void ReadAllGradients(TXmlInputNode root);
  /// The stops of every gradient that takes them from another by `href`.
  void ResolveGradientReferences();

  void Log(const std::string& message, TovLogType type);
  void LogWarning(const std::string& message);
  void LogError(const std::string& message);
  void LogUnknownNode(TXmlInputNode node);
  void LogMissingAttribute(TXmlInputNode node, std::string_view attribute);
  void LogBadAttribute(TXmlInputNode node, std::string_view attribute, std::string_view value);

  void DoBeginGroup();
  void DoEndGroup();
  void DoDrawPath(std::string path);
  void DoSetBrush(const TovVectorBrush& brush);
  void DoSetGradient(Owned<TovVectorGradient> gradient, bool isFill);
  void DoSetTransform(const TovVectorTransform& transform);
  size_t ReceiverCount() const noexcept;
  /// Charges the load's budget; raises past it.
  void Spend(int64_t commands, int64_t dataBytes);
  /// Charges `items` of the command budget to every receiver; raises past it.
  void SpendItems(int64_t items);
  /// Charges the text that each receiver of the broadcast will write,
  /// `bytesOf(its cost)`, to each; raises `SOutputLimitExceeded`, before
  /// anything is added, when one of them would pass the output bound.
  template <class TBytesOf>
  void ChargeOutput(TBytesOf bytesOf);
  [[noreturn]] void RaiseOutputLimit() const;

  /// Fills `transform` from the element's "transform"; false when it has
  /// none, or when the list is in error (logged: SVG ignores it).
  bool ReadTransform(TXmlInputNode node, TovVectorTransform& transform);
  void ApplyTransform(TXmlInputNode node);

  // Shapes (reader_svg_shapes.cpp).
  /// What a shape draws: its path text and, where known without parsing
  /// the text, its exact bounding box.
  struct TShapePath {
    std::string Path;
    TRectF Box;
    bool HasBox = false;
  };
  /// A shape with its own transform and its snippet, which records both.
  void ReadShape(TXmlInputNode node, TsvgNodeKind kind);
  /// False (with at most one warning) when the shape draws nothing.
  bool ReadShapePath(TXmlInputNode node, TsvgNodeKind kind, TShapePath& shape);
  bool ReadCircle(TXmlInputNode node, TShapePath& shape);
  bool ReadEllipse(TXmlInputNode node, TShapePath& shape);
  bool ReadLine(TXmlInputNode node, TShapePath& shape);
  bool ReadRect(TXmlInputNode node, TShapePath& shape);
  bool ReadPath(TXmlInputNode node, TShapePath& shape);
  bool ReadPoints(TXmlInputNode node, bool close, TShapePath& shape);
  struct TShapeLength {
    const char* Name;
    bool Required = false;  ///< else SVG's default, 0
    bool Size = false;      ///< a radius, width or height: negative is an error
  };
  bool ReadShapeLengths(TXmlInputNode node, std::initializer_list<TShapeLength> lengths,
                        float* values);
  bool FitsPathText(TXmlInputNode node, const char* attribute,
                    std::initializer_list<long double> values);
  /// The shape's group: its paint and its path.
  void DrawShape(TXmlInputNode node, TShapePath& shape);

  // Painting parameters, CSS classes and brushes (reader_svg_paint.cpp).
  /// Where a property's value comes from.
  enum class TValueSource : uint8_t { Attribute, Style, Css };
  /// The element's own properties with the cascade resolved: "!important"
  /// in its "style", then in the sheets' rules; its "style"; the rules of
  /// its classes (more specific first, then later); its attributes. What no
  /// source decides is left to the enclosing element. `quiet` reads without
  /// a word and without the error that ends the load, for a pass that reads
  /// the element again later or for an element that is never drawn.
  void ComputeStyle(TXmlInputNode node, TsvgPaintingParams& style, bool quiet = false);
  /// Reads the value of the table's `property` into `params`, or logs (or
  /// raises) its error.
  void ReadProperty(TXmlInputNode node, size_t property, std::string_view text, TValueSource source,
                    TsvgPaintingParams& params);
  /// The element's "color" (the cascade resolved): its own, else inherited.
  std::string ElementColor(const TsvgPaintingParams& params) const;
  void ReadCssClasses(TXmlInputNode node);
  /// Stores the declarations of a rule or a merge of rules; raises past the
  /// load's bound.
  void KeepCssParams(TsvgCssDeclarations params);
  /// What an element paints with: its brush and its gradients laid out.
  struct TResolvedPaint {
    TovVectorBrush Brush;
    Owned<TovVectorGradient> FillGradient;
    Owned<TovVectorGradient> StrokeGradient;
  };
  /// The brush's widths, opacities and fill rule, and the element's fill
  /// and stroke, with a missing gradient replaced by its fallback.
  TResolvedPaint BrushOf(const TsvgPaintingParams& params, TsvgPaintHandle (&paints)[2]);
  /// What an element with `params` passes on to what it holds: its
  /// opacities. The caller keeps FOpacity to restore it.
  void EnterOpacity(const TsvgPaintingParams& params);
  /// What a group or the root paints with, its gradients in user space; one
  /// laid onto bounding boxes is left to each shape, as is currentColor.
  TResolvedPaint ResolveGroupPaint(const TsvgPaintingParams& params);
  /// Runs `body` with the paint `params` resolves for a group or a use,
  /// while its colour, opacities and gradients reach what `body` reads;
  /// they go back to the enclosing element's afterwards.
  template <class TBody>
  void WithGroupProperties(const TsvgPaintingParams& params, TBody body) {
    const TInheritedPaint inheritedFill = FInheritedFill;
    const TInheritedPaint inheritedStroke = FInheritedStroke;
    const TInheritedOpacity inheritedOpacity = FOpacity;
    if (params.Color.HasValue()) ++FColorSets;
    std::string inheritedColor = ElementColor(params);
    FCurrentColor.swap(inheritedColor);
    TResolvedPaint paint = ResolveGroupPaint(params);
    EnterOpacity(params);
    body(paint);
    FInheritedFill = inheritedFill;
    FInheritedStroke = inheritedStroke;
    FOpacity = inheritedOpacity;
    FCurrentColor.swap(inheritedColor);
  }
  /// What a shape paints with; `box` is its exact bounding box, or null to
  /// take it from `path` when a gradient needs it.
  TResolvedPaint ResolveShapePaint(const TsvgPaintingParams& params, const TRectF* box,
                                   std::string_view path);
  void EmitPaint(TResolvedPaint& paint);

  // Gradients (reader_svg_gradients.cpp).
  void ReadLinearGradient(TXmlInputNode node);
  void ReadRadialGradient(TXmlInputNode node);
  void ReadGradientUnits(TXmlInputNode node, TsvgGradientDefinition& definition);
  void ReadGradientLength(TXmlInputNode node, const char* name, TsvgGradientLength& length);
  void ReadGradientTransform(TXmlInputNode node, TMatrix& matrix);
  void ReadGradientStops(TXmlInputNode node, TsvgGradientDefinition& definition);
  void AddGradient(TsvgGradientDefinition definition);
  /// The gradient with `id`, or null.
  const TsvgGradientDefinition* FindGradient(std::string_view id) const;
  /// The gradient that a reference paint names, or null. A paint that a
  /// rule or a group gives many elements is looked up once: hashing a long
  /// id for each of them would cost the id's length each time.
  const TsvgGradientDefinition* GradientOf(const TsvgPaintHandle& paint);
  /// Looks up the paints of every rule, before anything is drawn.
  void KeepRulePaints();
  /// Lays the gradient onto `box` (null: user space) into `paint`, or sets
  /// the paint's colour where SVG paints one colour or nothing. A box without
  /// width or height, where the gradient cannot paint, gets the fallback of
  /// `reference` (the paint that named the gradient), as renderers paint it.
  /// Charges the copy of the stops it makes.
  void LayGradient(const TsvgGradientDefinition& definition, const TRectF* box, bool isFill,
                   const TsvgPaint* reference, TResolvedPaint& paint);

  // Snippets and use (reader_svg_use.cpp).
  /// The id that a use names ("#id" in "xlink:href" or "href"), with the
  /// attribute and its text; false when it names none.
  static bool TryGetUseReference(TXmlInputNode node, std::string_view& id, const char*& attribute,
                                 std::string_view& reference);
  /// Notes the ids that the uses under `root` name, before anything is read.
  void NoteUsedIds(TXmlInputNode root);
  /// The snippet that records the element, or null. A `defs` is never drawn,
  /// not even by a use: its id is only checked (`drawn` false).
  TovSnippet* CreateSnippet(TXmlInputNode node, bool drawn = true);
  void StopRecording(TovSnippet* snippet) noexcept;
  /// A use with its own transform, which wraps the copy in a group.
  void ReadUse(TXmlInputNode node);
  void CopySnippet(TXmlInputNode node, TovSnippet& source);
  /// A use of an element that no snippet holds (it comes later, or inside
  /// an element the reader does not read): the element is read here, as the
  /// use's child. False when none has the id, or when reading it here would
  /// read it inside itself or nest such reads too deep (logged).
  bool ReadUsedElement(TXmlInputNode node, std::string_view id, const char* attribute,
                       std::string_view reference, bool again = false);
  /// A recorded copy of the source would not draw what the use draws.
  bool CopyDiffers(TXmlInputNode node, const TovSnippet& source);
  /// The snippet's commands, charged first, into every receiver.
  void CopyCommands(TovSnippet& source);
  /// What a use passes on to what it draws: its paint, around `draw()`.
  template <class TDraw>
  void WithUseProperties(TXmlInputNode node, TDraw draw);
  /// True when copying `source` here would copy a use of an element that is
  /// being read, the use itself among them: SVG draws nothing for it.
  /// Amortised constant time: it follows guards, shortening their chains.
  bool IsCircular(TovSnippet& source);
  /// The element being read that uses of `snippet` lead to, or null.
  static TovSnippet* LiveGuard(TovSnippet& snippet);
  /// The innermost recorder learns that its content leads to `guard`.
  void NoteGuard(TovSnippet* guard) noexcept;
  /// The translation by the use's "x" and "y"; false when both are 0.
  bool ReadUsePosition(TXmlInputNode node, TovVectorTransform& transform);

  TovVectorDocument& FVectorDocument;
  /// A handler of the log freed the document: no load may write to it.
  bool FDocumentFreed = false;
  Owned<TXmlInputDocument> FInput;
  TRectF FViewportRect;
  std::unordered_map<std::string, TsvgGradientDefinition, TSeededHash, std::equal_to<>> FGradients;
  /// The gradients that paints named, by paint; each paint kept alive so
  /// that its address names it alone. Filled while drawing, when every
  /// gradient is read.
  std::unordered_map<const TsvgPaint*, std::pair<TsvgPaintHandle, const TsvgGradientDefinition*>>
      FPaintGradients;
  /// The classes of `style` elements, and the properties they take: one
  /// entry per rule, shared by every class it names, and one per class that
  /// several rules name (merged in their order).
  TsvgCssClasses FCSSClasses;
  std::deque<TsvgCssDeclarations> FCssParams;
  /// Rules read so far, for the order of their ranks.
  uint32_t FCssRuleCount = 0;
  /// Reads values without logging them (a pass that reads them again).
  bool FQuiet = false;
  size_t FCssParamsLimit = kLeastCssParams;
  std::unordered_map<std::string, Owned<TovSnippet>, TSeededHash, std::equal_to<>> FSnippets;
  /// The ids of the elements read so far, which must differ, and those that
  /// some `use` names: only these record a snippet, so an id that nothing
  /// copies costs a few bytes, not a document. Both view into the input.
  std::unordered_set<std::string_view, TSeededHash, std::equal_to<>> FIds;
  std::unordered_set<std::string_view, TSeededHash, std::equal_to<>> FUsedIds;
  /// The first element of each id that some use names, for uses of elements
  /// that come later, with the weight of its subtree; each read there is
  /// stacked (by its id's text, which names one element) so that one inside
  /// itself is skipped.
  struct TUsedNode {
    TXmlInputNode Node;
    int64_t Weight = 0;
  };
  std::unordered_map<std::string_view, TUsedNode, TSeededHash, std::equal_to<>> FUsedNodes;
  std::vector<const char*> FReadingUsed;
  /// The used ids whose elements were read in their place.
  std::unordered_set<std::string_view, TSeededHash, std::equal_to<>> FReadUsedIds;
  /// Uses of later elements nest at most this deep (each read there may
  /// hold another): the reader's recursion stays bounded.
  static constexpr size_t kMaxUsedNesting = 32;
  /// The snippets being recorded, outermost first; not owning. Elements nest,
  /// so the one that stops is the last one.
  std::vector<TovSnippet*> FCreatingSnippets;
  /// The recorders set aside while a `defs` is read: what it holds is drawn
  /// only where a use names it, so an element around it records none of it.
  /// They count in the depth of the snippets recorded inside it.
  size_t FSetAsideRecorders = 0;
  bool FWasFailed = false;
  TovResultParsing FResult = TovResultParsing::Success;
  std::vector<std::string> FLogs;
  TLineBound FLogBound{kMaxKeptLogs};
  TovLogEvent FOnLog;
  bool FLoading = false;
  bool FIsParsingDefs = false;
  /// What an enclosing group or the root paints with that each shape
  /// inheriting it must work out for itself.
  struct TInheritedPaint {
    /// A gradient laid onto bounding boxes: each shape lays it onto its
    /// own. Held by its definition, not its id: ids can be long, and every
    /// shape inside the group would copy it. Null: none.
    const TsvgGradientDefinition* Gradient = nullptr;
    /// The paint that named `Gradient`, for its fallback.
    TsvgPaintHandle Reference;
    /// The colour a group painting with currentColor wrote for its own
    /// colour; each shape takes its own. Empty: none.
    std::string CurrentColor;
  };
  TInheritedPaint FInheritedFill;
  TInheritedPaint FInheritedStroke;
  /// What the enclosing elements give the opacities: the fill and stroke
  /// opacity properties (inherited as they are) and the product of every
  /// enclosing "opacity", which multiplies into both; and the enclosing
  /// element's own "opacity", which an "inherit" takes.
  struct TInheritedOpacity {
    float Fill = 1;
    float Stroke = 1;
    float Alpha = 1;
    float Own = 1;
  };
  TInheritedOpacity FOpacity;
  /// How many paints took FCurrentColor so far: a snippet that saw it grow
  /// depends on the colour where it is copied.
  uint64_t FColorReads = 0;
  /// How many drawn elements named their own "color" so far.
  uint64_t FColorSets = 0;
  /// The inherited "color" property of the element being read, which
  /// currentColor paints and stop colours take; SVG's initial one is black.
  std::string FCurrentColor = kInitialColor;
  /// What the document's commands write, and the bound of its text.
  TsvgOutputCost FOutput;
  /// The paint of each open group, as the writer keeps it, outermost first
  /// (the first for outside every group): the least text of the gradient
  /// items that each path in it writes for its fill and stroke, and the
  /// level of the group that set them. One stack for all receivers, since
  /// they open and close their groups together.
  struct TPaintScope {
    int64_t FillItems = 0;
    int64_t StrokeItems = 0;
    int64_t FillLevel = 0;
    int64_t StrokeLevel = 0;
  };
  std::vector<TPaintScope> FPaintScopes{TPaintScope{}};
  int64_t FOutputLimit = INT64_MAX;
  int64_t FCommandCount = 0;
  int64_t FCommandLimit = kMaxCommands;
  int64_t FDataBytes = 0;
  int64_t FDataLimit = kBaseDataBytes;
  int64_t FReReadBytes = 0;
  int64_t FReReadLimit = kBaseReReadBytes;
  TLiveness FLiveness;
};

template <class TBytesOf>
void TovVectorReaderSVG::ChargeOutput(TBytesOf bytesOf) {
  // Each sum stays within the bound, INT64_MAX at most: past it nothing is
  // added. `bytesOf` caps its products (CappedProduct).
  auto fits = [&](const TsvgOutputCost& cost) {
    const int64_t bytes = bytesOf(cost);
    return bytes >= 0 && bytes <= FOutputLimit - cost.Bytes;
  };
  bool fit = FIsParsingDefs || fits(FOutput);
  for (const TovSnippet* snippet : FCreatingSnippets) fit = fit && fits(snippet->Output);
  if (!fit) RaiseOutputLimit();
  if (!FIsParsingDefs) FOutput.Bytes += bytesOf(FOutput);
  for (TovSnippet* snippet : FCreatingSnippets) snippet->Output.Bytes += bytesOf(snippet->Output);
}

}  // namespace ovr
