// The SVG reader (unit OVR.VectorImage.Reader.SVG): reads one SVG document
// into a TovVectorDocument.
//
// The road: XML text -> TXmlInputDocument -> root size and viewBox -> for each
// level of children a definitions pass (gradients, CSS classes, defs) and a
// drawing pass (groups, shapes, use) -> document commands. Every command goes
// out through the broadcast operations (`Do...`), which hand it to the
// document and to each snippet being recorded for a later `use`.
//
// Problems in the input are logged (warnings, errors) and the load goes on;
// malformed XML, duplicate ids, unknown gradient references, unreadable
// numbers where a number is required and a drawing beyond the command budget
// raise and end the load.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/object.h"
#include "foundation/types.h"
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
inline constexpr const char* SDataLimitExceeded =
    "The drawing needs more than %d bytes of path and gradient data, the limit for this SVG file";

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

/// The painting parameters of one element, from its style and attributes.
struct TsvgPaintingParams {
  TovNullable<std::string> FillColor;  ///< colour text, or the gradient id when IsCustomFillColor
  TovNullable<float> FillOpacity;
  TovNullable<std::string>
      StrokeColor;  ///< colour text, or the gradient id when IsCustomStrokeColor
  TovNullable<float> StrokeWidth;
  TovNullable<float> StrokeOpacity;
  bool IsCustomFillColor = false;    ///< the fill is a url(...) reference
  bool IsCustomStrokeColor = false;  ///< the stroke is a url(...) reference
  /// Only where the element names one: SVG inherits the fill rule, so a
  /// default here would override the rule of an enclosing group.
  TovNullable<TovFillRule> FillRule;
  /// The "color" property, resolved; currentColor paints take it.
  TovNullable<std::string> Color;

  /// Every field empty, both flags false.
  void ResetToDefault();
};

/// One class of a `style` element, merged over all rules that name it.
class TsvgCssClass : public TObject {
  OVR_CLASS(TsvgCssClass)
 public:
  std::string Name;               ///< as written after the "." (trimmed)
  TovNullable<std::string> Fill;  ///< colour text, or the gradient id when IsCustomFill
  bool IsCustomFill = false;
  TovNullable<std::string> Stroke;  ///< colour text, or the gradient id when IsCustomStroke
  bool IsCustomStroke = false;
  TovNullable<float> Opacity;  ///< applies to fill and stroke
  TovNullable<float> FillOpacity;
  TovNullable<float> StrokeOpacity;
  TovNullable<float> StrokeWidth;
  TovNullable<TovFillRule> FillRule;
  TovNullable<std::string> Color;  ///< the "color" property, resolved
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
};

/// The commands that an element with an id emitted, for `use`.
class TovSnippet : public TovVectorDocument {
  OVR_CLASS(TovSnippet)
 public:
  explicit TovSnippet(std::string id) : ID(std::move(id)) {}
  std::string ID;
  /// Path and gradient bytes recorded so far, kept by the reader for its budget.
  int64_t DataBytes = 0;
};

class TovVectorReaderSVG : public TObject {
  OVR_CLASS(TovVectorReaderSVG)
 public:
  /// Commands one load may emit into the document and the snippets together;
  /// far above any real drawing, low enough that a file whose `use`s copy
  /// each other exponentially ends before memory runs out.
  static constexpr int64_t kMaxCommands = 4'000'000;
  /// Bytes of path text and gradient stops one load may emit, for the same
  /// reason (a `use` of a large path copies its text): this base plus a
  /// multiple of the input's size, since recording for `use` repeats data.
  static constexpr int64_t kBaseDataBytes = int64_t{256} << 20;
  static constexpr int64_t kDataBytesPerInputByte = 16;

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

  TovResultParsing Result() const noexcept { return FResult; }
  const std::vector<std::string>& Logs() const noexcept { return FLogs; }
  const TovLogEvent& OnLog() const noexcept { return FOnLog; }
  void SetOnLog(TovLogEvent handler) { FOnLog = std::move(handler); }

  /// The kind of an element name (lower-cased and compared exactly); false
  /// for a name the reader does not know.
  static bool ReadNodeKind(TXmlInputNode node, TsvgNodeKind& kind);
  /// The value of `name` in a style text ("a:b;c:d"), trimmed; empty when absent.
  static std::string_view GetStyleValue(std::string_view style, std::string_view name);
  /// The colour text of a paint or stop colour that VectorDrawable reads:
  /// keywords through the colour table, currentColor (as SVG's initial black:
  /// a load resolves it with the inherited colour before), transparent, rgb()
  /// and rgba() as "#AARRGGBB", "#RGB"/"#RRGGBB" as written,
  /// "#RGBA"/"#RRGGBBAA" reordered to "#AARRGGBB". False for any other text.
  static bool TryReadColor(std::string_view text, std::string& color);
  /// `TryReadColor`'s text for a text without "#", else `text` unchanged.
  static std::string ResolveColorName(std::string_view text);
  /// Reads six matrix numbers (blanks and commas between them) into m11, m12,
  /// m21, m22, m31, m32. Raises EConvertError for a missing or bad number.
  static void ParseMatrix(std::string_view text, TMatrix& matrix);
  /// Fills `transform` from the element's "transform"; false when it has none
  /// or when it is unusable (logged).
  bool ReadTransform(TXmlInputNode node, TovVectorTransform& transform);
  /// Fills `transform` from a transform list; false (logged for `node` and
  /// `attribute`) when a value is not finite.
  bool ReadTransformList(TXmlInputNode node, std::string_view attribute, std::string_view text,
                         TovVectorTransform& transform);

 private:
  // Loading and the frame.
  void Reset();
  bool Parse();
  bool ReadRoot(TXmlInputNode root);
  void ReadChildren(TXmlInputNode parent);
  void ReadDefinitions(TXmlInputNode parent);
  void DrawChildren(TXmlInputNode parent);
  void ReadElement(TXmlInputNode node, TsvgNodeKind kind);
  void ReadGroup(TXmlInputNode node);
  void ReadDefs(TXmlInputNode node);

  // The log.
  void Log(const std::string& message, TovLogType type);
  void LogWarning(const std::string& message);
  void LogError(const std::string& message);
  void LogUnknownNode(TXmlInputNode node);
  void LogMissingAttribute(TXmlInputNode node, std::string_view attribute);
  void LogBadAttribute(TXmlInputNode node, std::string_view attribute, std::string_view value);

  // The broadcast to the document and the recording snippets.
  void DoBeginGroup();
  void DoEndGroup();
  void DoDrawPath(std::string path);
  void DoSetBrush(const TovVectorBrush& brush);
  void DoSetGradient(Owned<TovVectorGradient> gradient, bool isFill);
  void DoSetTransform(const TovVectorTransform& transform);
  size_t ReceiverCount() const noexcept;
  /// Charges the load's budget; raises past it.
  void Spend(int64_t commands, int64_t dataBytes);

  // Painting parameters, CSS classes, brushes.
  void ReadPaintingParams(TXmlInputNode node, TsvgPaintingParams& params);
  void ReadPaintProperty(TXmlInputNode node, int property, std::string_view value,
                         TsvgPaintingParams& params);
  void ReadPaintText(TXmlInputNode node, std::string_view attribute, std::string_view text,
                     TovNullable<std::string>& color, bool& isReference);
  void ReadColorProperty(TXmlInputNode node, std::string_view text,
                         TovNullable<std::string>& color);
  /// The "color" that an element without painting parameters (a gradient,
  /// a stop) names in its style or attribute.
  TovNullable<std::string> OwnColor(TXmlInputNode node);
  /// The element's "color": its own, else its classes', else inherited.
  std::string ElementColor(TXmlInputNode node, const TsvgPaintingParams& params) const;
  bool UsableOpacity(TXmlInputNode node, int property, std::string_view text, float& opacity);
  bool UsableStrokeWidth(TXmlInputNode node, std::string_view text, float& width);
  void ReadCssClasses(TXmlInputNode node);
  void ReadCssRule(TXmlInputNode node, std::string_view selectors, std::string_view body);
  /// The brush of the element's own paint; a gradient reference leaves the
  /// colour unset and gives the gradient's id instead.
  TovVectorBrush BuildBrush(TXmlInputNode node, const TsvgPaintingParams& params,
                            std::string& fillGradient, std::string& strokeGradient);
  /// What an element paints with: its brush and its gradients laid out.
  struct TResolvedPaint {
    TovVectorBrush Brush;
    Owned<TovVectorGradient> FillGradient;
    Owned<TovVectorGradient> StrokeGradient;
  };
  /// What a group or the root paints with, its gradients in user space; one
  /// laid onto bounding boxes is left to each shape, as is currentColor.
  TResolvedPaint ResolveGroupPaint(TXmlInputNode node, const TsvgPaintingParams& params);
  /// What a shape paints with; `box` is its exact bounding box, or null to
  /// take it from `path` when a gradient needs it.
  TResolvedPaint ResolveShapePaint(TXmlInputNode node, const TsvgPaintingParams& params,
                                   const TRectF* box, std::string_view path);
  void EmitPaint(TResolvedPaint& paint);
  const TsvgGradientDefinition& FindGradient(const std::string& id) const;
  /// Lays the gradient onto `box` (null: user space) into `paint`, or sets
  /// the paint's colour where SVG paints one colour or nothing.
  void LayGradient(const TsvgGradientDefinition& definition, const TRectF* box, bool isFill,
                   TResolvedPaint& paint) const;

  // Gradients.
  void ReadLinearGradient(TXmlInputNode node);
  void ReadRadialGradient(TXmlInputNode node);
  void ReadGradientUnits(TXmlInputNode node, TsvgGradientDefinition& definition);
  void ReadGradientLength(TXmlInputNode node, const char* name, TsvgGradientLength& length);
  void ReadGradientTransform(TXmlInputNode node, TMatrix& matrix);
  void ReadGradientStops(TXmlInputNode node, TovVectorGradient& gradient);
  void AddGradient(TsvgGradientDefinition definition);

  // Transforms.
  void ApplyTransform(TXmlInputNode node);

  // Snippets and use.
  TovSnippet* CreateSnippet(TXmlInputNode node);
  void StopRecording(TovSnippet* snippet) noexcept;
  void ReadUse(TXmlInputNode node);

  // Shapes.
  void ReadCircle(TXmlInputNode node);
  void ReadEllipse(TXmlInputNode node);
  void ReadLine(TXmlInputNode node);
  void ReadRect(TXmlInputNode node);
  void ReadPath(TXmlInputNode node);
  void ReadPolygon(TXmlInputNode node);
  void ReadPolyline(TXmlInputNode node);
  void ReadPoints(TXmlInputNode node, bool close);
  struct TShapeLength {
    const char* Name;
    bool Required = false;  ///< else SVG's default, 0
    bool Size = false;      ///< a radius, width or height: negative is an error
  };
  bool ReadShapeLengths(TXmlInputNode node, std::initializer_list<TShapeLength> lengths,
                        float* values);
  bool FitsPathText(TXmlInputNode node, const char* attribute,
                    std::initializer_list<long double> values);
  /// `box`: the shape's exact bounding box, or null to take it from `path`.
  void DrawShape(TXmlInputNode node, std::string path, const TRectF* box);

  TovVectorDocument& FVectorDocument;
  Owned<TXmlInputDocument> FInput;
  TRectF FViewportRect;
  std::unordered_map<std::string, TsvgGradientDefinition> FGradients;
  std::unordered_map<std::string, Owned<TsvgCssClass>> FCSSClasses;
  std::unordered_map<std::string, Owned<TovSnippet>> FSnippets;
  /// The snippets being recorded, outermost first; not owning. Elements nest,
  /// so the one that stops is the last one.
  std::vector<TovSnippet*> FCreatingSnippets;
  bool FWasFailed = false;
  TovResultParsing FResult = TovResultParsing::Success;
  std::vector<std::string> FLogs;
  TovLogEvent FOnLog;
  bool FIsParsingDefs = false;
  /// What an enclosing group or the root paints with that each shape
  /// inheriting it must work out for itself.
  struct TInheritedPaint {
    /// The id of a gradient laid onto bounding boxes: each shape lays it
    /// onto its own. Empty: none.
    std::string Gradient;
    /// The colour a group painting with currentColor wrote for its own
    /// colour; each shape takes its own. Empty: none.
    std::string CurrentColor;
  };
  TInheritedPaint FInheritedFill;
  TInheritedPaint FInheritedStroke;
  /// The inherited "color" property of the element being read, which
  /// currentColor paints and stop colours take; SVG's initial one is black.
  std::string FCurrentColor = "#FF000000";
  int64_t FCommandCount = 0;
  int64_t FDataBytes = 0;
  int64_t FDataLimit = kBaseDataBytes;
};

}  // namespace ovr
