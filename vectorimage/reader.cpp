#include "vectorimage/reader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/json_input.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

using TJson = nlohmann::json;

constexpr const char* SUnknownCommandKind = "Unknown svg command kind";

// The text of a number for an error message; never raises.
std::string NumberText(const TJson& value) {
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  return FormatGeneral(value.get<double>(), 17);
}

// Reads the values of one object, each with its JSON type checked.
class TObjectReader {
 public:
  explicit TObjectReader(const TJson& object) : FObject(object) {}

  const TJson* Find(std::string_view key) const {
    const auto found = FObject.find(key);
    return found == FObject.end() ? nullptr : &*found;
  }
  const TJson& Required(std::string_view key) const {
    const TJson* value = Find(key);
    if (!value) rtl::RaiseJSONValueNotFound(key);
    return *value;
  }

  static double Number(const TJson& value, std::string_view key) {
    if (!value.is_number()) rtl::RaiseJSONValueWrongType(key, "number");
    return value.get<double>();
  }
  // The parser gives no infinity or NaN, so only a finite value beyond the
  // single range is refused (its conversion would be undefined).
  static float Single(double value, std::string_view key, const TJson& source) {
    float result = 0;
    if (!TryNarrowToSingle(value, result)) rtl::RaiseJSONValueOutOfRange(key, NumberText(source));
    return result;
  }
  float Single(std::string_view key) const {
    const TJson& value = Required(key);
    return Single(Number(value, key), key, value);
  }
  // An integer token within [0, last]; a number with a fraction or an
  // exponent is no integer, whatever its value.
  static uint64_t Integer(const TJson& value, std::string_view key, uint64_t last) {
    if (value.is_number_float()) rtl::RaiseInvalidInteger(NumberText(value));
    if (!value.is_number()) rtl::RaiseJSONValueWrongType(key, "number");
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0)
      rtl::RaiseJSONValueOutOfRange(key, NumberText(value));
    const auto number = value.get<uint64_t>();
    if (number > last) rtl::RaiseJSONValueOutOfRange(key, NumberText(value));
    return number;
  }
  const std::string& String(std::string_view key) const {
    const TJson& value = Required(key);
    if (!value.is_string()) rtl::RaiseJSONValueWrongType(key, "string");
    return value.get_ref<const std::string&>();
  }
  bool Boolean(std::string_view key) const {
    const TJson& value = Required(key);
    if (!value.is_boolean()) rtl::RaiseJSONValueWrongType(key, "boolean");
    return value.get<bool>();
  }
  TObjectReader Object(std::string_view key) const { return AsObject(Required(key), key); }
  static TObjectReader AsObject(const TJson& value, std::string_view name) {
    if (!value.is_object()) rtl::RaiseJSONValueWrongType(name, "object");
    return TObjectReader(value);
  }
  const TJson& Array(std::string_view key) const {
    const TJson& value = Required(key);
    if (!value.is_array()) rtl::RaiseJSONValueWrongType(key, "array");
    return value;
  }
  TPointF Point(std::string_view key) const {
    const TObjectReader point = Object(key);
    return {point.Single("x"), point.Single("y")};
  }

 private:
  const TJson& FObject;
};

class TDocumentReader {
 public:
  explicit TDocumentReader(TovVectorDocument& document) : FDocument(document) {}

  /// Clears the document and reads the size and the viewport of `frame`,
  /// which holds the root's values other than the commands' elements.
  void ReadFrame(const TJson& frame) {
    const TObjectReader json(frame);
    FDocument.Clear();
    FDocument.Size = {json.Single("width"), json.Single("height")};
    // The far sides are sums of doubles, narrowed once.
    const double width = ReadNumber(json, "viewportWidth");
    const double height = ReadNumber(json, "viewportHeight");
    const double x = ReadOptionalNumber(json, "viewportX");
    const double y = ReadOptionalNumber(json, "viewportY");
    FDocument.ViewportRect = {Narrow(x, "viewportX"), Narrow(y, "viewportY"),
                              Narrow(x + width, "viewportWidth"),
                              Narrow(y + height, "viewportHeight")};
    // The writer gives the sides as single subtractions of the far and near
    // sides; a viewport whose side has no single cannot be written back.
    if (!std::isfinite(FDocument.ViewportRect.Width()))
      rtl::RaiseJSONValueOutOfRange("viewportWidth", FormatGeneral(width, 17));
    if (!std::isfinite(FDocument.ViewportRect.Height()))
      rtl::RaiseJSONValueOutOfRange("viewportHeight", FormatGeneral(height, 17));
    (void)json.Array("commands");
  }

  /// Reads one command; a gradient's points come already read, up to the
  /// first that failed, whose fault `pointsError` holds.
  void ReadCommand(const TObjectReader& command, std::vector<TovVectorGradientPoint>& points,
                   const std::exception_ptr& pointsError) {
    // Any number beyond the known kinds is an unknown kind; 255 keeps the
    // value inside the enumeration's type.
    const uint64_t kind = TObjectReader::Integer(command.Required("command"), "command",
                                                 std::numeric_limits<uint64_t>::max());
    switch (static_cast<TovVectorCommandKind>(std::min<uint64_t>(kind, 255))) {
      case TovVectorCommandKind::DrawPath:
        FDocument.DrawPath(command.String("path"));
        break;
      case TovVectorCommandKind::StoreCanvas:
        FDocument.BeginGroup();
        break;
      case TovVectorCommandKind::RestoreCanvas:
        FDocument.EndGroup();
        break;
      case TovVectorCommandKind::SetTransform:
        FDocument.SetTransform(ReadTransform(command));
        break;
      case TovVectorCommandKind::SetGradient:
        ReadGradient(command, points, pointsError);
        break;
      case TovVectorCommandKind::SetBrush:
        FDocument.SetBrush(ReadBrush(command));
        break;
      default:
        throw Exception(SUnknownCommandKind);
    }
  }

  /// One point of a gradient's "points".
  static TovVectorGradientPoint ReadPoint(const TJson& element) {
    const TObjectReader point = TObjectReader::AsObject(element, "points");
    const auto color = static_cast<TAlphaColor>(
        TObjectReader::Integer(point.Required("color"), "color", 0xFFFFFFFF));
    return {point.Single("offset"), color};
  }

 private:
  static double ReadNumber(const TObjectReader& json, std::string_view key) {
    return TObjectReader::Number(json.Required(key), key);
  }
  static double ReadOptionalNumber(const TObjectReader& json, std::string_view key) {
    const TJson* value = json.Find(key);
    return value ? TObjectReader::Number(*value, key) : 0.0;
  }
  static float Narrow(double value, std::string_view key) {
    float result = 0;
    if (!TryNarrowToSingle(value, result))
      rtl::RaiseJSONValueOutOfRange(key, FormatGeneral(value, 17));
    return result;
  }

  static TovVectorTransform ReadTransform(const TObjectReader& command) {
    // Only the matrix is stored: no steps, no order, and the other fields zero.
    TovVectorTransform transform;
    transform.Scale = {0, 0};
    TMatrix& m = transform.Matrix;
    float* const values[] = {&m.m11, &m.m12, &m.m13, &m.m21, &m.m22,
                             &m.m23, &m.m31, &m.m32, &m.m33};
    const char* const keys[] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    for (int i = 0; i < 9; ++i) *values[i] = command.Single(keys[i]);
    return transform;
  }

  void ReadGradient(const TObjectReader& command, std::vector<TovVectorGradientPoint>& points,
                    const std::exception_ptr& pointsError) {
    const bool isFill = command.Boolean("isFill");
    const std::string& style = command.String("style");
    Owned<TovVectorGradient> gradient;
    if (style == "radial") {
      Owned<TovVectorRadialGradient> radial = Make<TovVectorRadialGradient>();
      radial->Center = command.Point("center");
      radial->Radius = command.Single("radius");
      gradient = std::move(radial);
    } else if (style == "linear") {
      Owned<TovVectorLinearGradient> linear = Make<TovVectorLinearGradient>();
      linear->P1 = command.Point("start");
      linear->P2 = command.Point("stop");
      gradient = std::move(linear);
    } else {
      return;  // a style of no known class: the command is dropped
    }
    (void)command.Array("points");
    if (pointsError) std::rethrow_exception(pointsError);
    gradient->Points = std::move(points);
    FDocument.SetGradient(std::move(gradient), isFill);
  }

  static TovVectorBrush ReadBrush(const TObjectReader& command) {
    TovVectorBrush brush;
    const auto single = [&](std::string_view key, TovNullable<float>& field) {
      if (command.Find(key)) field = command.Single(key);
    };
    // An empty colour is no colour: the writer leaves it out, so a brush
    // that kept it would not read back to itself (and one with nothing else
    // would not read back at all).
    const auto text = [&](std::string_view key, TovNullable<std::string>& field) {
      if (!command.Find(key)) return;
      const std::string& value = command.String(key);
      if (!value.empty()) field = value;
    };
    single("strokeOpacity", brush.StrokeOpacity);
    text("strokeColor", brush.StrokeColor);
    single("strokeThickness", brush.StrokeWidth);
    single("fillOpacity", brush.FillOpacity);
    text("fillColor", brush.FillColor);
    if (const TJson* rule = command.Find("fillRule"))
      brush.FillRule = static_cast<TovFillRule>(TObjectReader::Integer(*rule, "fillRule", 1));
    return brush;
  }

  TovVectorDocument& FDocument;
};

// The parser's message without its class prefix: what went wrong and where.
// It quotes the bytes last read, which need not be text: those outside
// printable ASCII are shown as <XX>, so the message stays UTF-8.
std::string ParseErrorReason(const TJson::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with("[json.exception.")) {
    const size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  // The library's position is replaced by the JSON layer's.
  if (text.starts_with("parse error")) {
    const size_t end = text.find(": ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  std::string reason;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
      reason += c;
    else
      reason += Format("<%.2x>", static_cast<unsigned>(byte));
  }
  return reason;
}

// Where the text stops being JSON, as the JSON layer places it: the
// library's parser counts the byte it failed on as read (the end of the text
// too), but a literal or a number that fails as a whole (an invalid literal,
// a number beyond the double range) fails at its first byte.
TJsonTextPosition FaultPosition(std::string_view text, size_t charsRead,
                                const TJson::exception& error) {
  size_t at = charsRead > 0 ? charsRead - 1 : 0;
  const bool wholeToken =
      error.id == 406 ||
      std::string_view(error.what()).find("invalid literal") != std::string_view::npos;
  if (wholeToken) {
    const auto inToken = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
             c == '+' || c == '-' || c == '.';
    };
    size_t end = std::min(at, text.size());
    if (end < text.size() && inToken(text[end])) ++end;
    at = end;
    while (at > 0 && inToken(text[at - 1])) --at;
  }
  return JsonTextPositionAt(text, at);
}

// The reader follows the parser's events twice and builds no tree of the
// text, so that memory stays a small multiple of the document it makes
// whatever the text holds. The first pass holds the limits while the text is
// parsed, checks it and keeps the root's values except the commands'
// elements, which it counts; the second reads the commands one at a time,
// each with only the values a command reads. Nothing is read twice that
// could differ: the text is the same.

/// The events both passes share; the depth counts the open containers.
class TEventPass : public nlohmann::json_sax<TJson> {
 public:
  explicit TEventPass(std::string_view text) : FText(text) {}

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool value) override { return Scalar(value); }
  bool number_integer(number_integer_t value) override { return Scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return Scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return Scalar(value); }
  bool string(string_t& value) override { return Scalar(std::move(value)); }
  bool binary(binary_t& value) override { return Scalar(TJson::binary(std::move(value))); }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t charsRead, const std::string&,
                   const nlohmann::detail::exception& error) override {
    const TJsonTextPosition at = FaultPosition(FText, charsRead, error);
    rtl::RaiseJSONParseError(Format("parse error at line %d, column %d: %s", at.Line, at.Column,
                                    ParseErrorReason(error)));
  }

 protected:
  virtual bool Scalar(TJson value) = 0;
  virtual bool Open(bool isObject) = 0;
  virtual bool Close() = 0;

  /// An empty container standing for one whose content nobody reads.
  static TJson Stub(bool isObject) { return isObject ? TJson::object() : TJson::array(); }

  std::string_view FText;
  int32_t FDepth = 0;
};

// The root's values that the frame reads, kept by the first pass.
bool IsFrameKey(std::string_view key) {
  for (const char* frame :
       {"width", "height", "viewportWidth", "viewportHeight", "viewportX", "viewportY"})
    if (key == frame) return true;
  return false;
}

class TCheckingPass final : public TEventPass {
 public:
  using TEventPass::TEventPass;

  bool key(string_t& name) override {
    if (FDepth == 1) FKey = std::move(name);
    return true;
  }

  bool RootIsObject = false;
  /// The frame's values, and "commands" with no elements.
  TJson Frame = TJson::object();
  /// How many times the root names "commands": the last one counts.
  int64_t CommandsKeys = 0;
  /// The elements of the last "commands", when it is an array.
  int64_t CommandCount = 0;

 private:
  void Count() {
    if (++FValues > TovVectorReaderVector::kMaxValues)
      throw Exception(Format(SVectorValueLimitExceeded, TovVectorReaderVector::kMaxValues));
  }
  bool Scalar(TJson value) override {
    Count();
    Member(std::move(value));
    return true;
  }
  bool Open(bool isObject) override {
    if (FDepth >= TovVectorReaderVector::kMaxDepth)
      throw Exception(Format(SVectorNestingLimitExceeded, TovVectorReaderVector::kMaxDepth));
    Count();
    if (FDepth == 0) RootIsObject = isObject;
    Member(Stub(isObject));
    ++FDepth;
    return true;
  }
  bool Close() override {
    if (--FDepth == 1) FInCommands = false;
    return true;
  }
  void Member(TJson value) {
    if (FDepth == 2 && FInCommands) {
      ++CommandCount;
    } else if (FDepth == 1 && RootIsObject) {
      if (FKey == "commands") {
        ++CommandsKeys;
        FInCommands = value.is_array();
        CommandCount = 0;
        Frame[FKey] = std::move(value);
      } else if (IsFrameKey(FKey)) {
        Frame[FKey] = std::move(value);
      }
    }
  }

  string_t FKey;
  bool FInCommands = false;
  int64_t FValues = 0;
};

class TCommandPass final : public TEventPass {
 public:
  TCommandPass(std::string_view text, TDocumentReader& reader, int64_t commandsKeys)
      : TEventPass(text), FReader(reader), FCommandsKeys(commandsKeys) {}

  bool key(string_t& name) override {
    if (FSkipping == 0) FKey = std::move(name);
    return true;
  }

 private:
  // What each open container is, outside the skipped ones.
  enum class TLevel : uint8_t { Root, Commands, Command, PointObject, Points, GradientPoint };

  bool Scalar(TJson value) override {
    if (FSkipping == 0) Value(std::move(value), false);
    return true;
  }
  bool Open(bool isObject) override {
    if (FSkipping > 0 || !Value(Stub(isObject), true)) ++FSkipping;
    ++FDepth;
    return true;
  }
  bool Close() override {
    --FDepth;
    if (FSkipping > 0) {
      --FSkipping;
      return true;
    }
    const TLevel level = FLevels.back();
    FLevels.pop_back();
    if (level == TLevel::GradientPoint) {
      if (!FPointsError) {
        try {
          FPoints.push_back(TDocumentReader::ReadPoint(FPoint));
        } catch (...) {
          FPointsError = std::current_exception();
        }
      }
    } else if (level == TLevel::Command) {
      FReader.ReadCommand(TObjectReader(FCommand), FPoints, FPointsError);
    }
    return true;
  }

  /// Takes a value in the open container; for a container, true when its
  /// content is to be read, false to skip it.
  bool Value(TJson value, bool isContainer) {
    if (FLevels.empty()) {
      FLevels.push_back(TLevel::Root);
      return true;
    }
    switch (FLevels.back()) {
      case TLevel::Root:
        if (FKey != "commands" || ++FCommandsSeen != FCommandsKeys || !value.is_array())
          return false;
        return Enter(TLevel::Commands);
      case TLevel::Commands: {
        const int64_t index = FCommandIndex++;
        if (!value.is_object())
          rtl::RaiseJSONValueWrongType(Format("commands[%d]", index), "object");
        FCommand = TJson::object();
        FPoints.clear();
        FPointsError = nullptr;
        return Enter(TLevel::Command);
      }
      case TLevel::Command:
        return CommandValue(std::move(value), isContainer);
      case TLevel::PointObject:
        if (FKey != "x" && FKey != "y") return false;
        FCommand[FPointKey][FKey] = std::move(value);
        return false;
      case TLevel::Points:
        if (FPointsError) return false;
        if (!value.is_object()) {
          try {
            (void)TDocumentReader::ReadPoint(value);
          } catch (...) {
            FPointsError = std::current_exception();
          }
          return false;
        }
        FPoint = TJson::object();
        return Enter(TLevel::GradientPoint);
      case TLevel::GradientPoint:
        if (FKey == "color" || FKey == "offset") FPoint[FKey] = std::move(value);
        return false;
    }
    return false;
  }

  bool CommandValue(TJson value, bool isContainer) {
    if (FKey == "points") {
      // A later "points" replaces an earlier one.
      FPoints.clear();
      FPointsError = nullptr;
      const bool isArray = value.is_array();
      FCommand[FKey] = std::move(value);
      return isArray && Enter(TLevel::Points);
    }
    if (FKey == "center" || FKey == "start" || FKey == "stop") {
      const bool isObject = value.is_object();
      FCommand[FKey] = std::move(value);
      if (!isObject) return false;
      FPointKey = FKey;
      return Enter(TLevel::PointObject);
    }
    if (IsCommandKey(FKey)) FCommand[FKey] = std::move(value);
    (void)isContainer;
    return false;
  }

  static bool IsCommandKey(std::string_view key) {
    for (const char* known : {"command",
                              "path",
                              "m11",
                              "m12",
                              "m13",
                              "m21",
                              "m22",
                              "m23",
                              "m31",
                              "m32",
                              "m33",
                              "isFill",
                              "style",
                              "radius",
                              "strokeOpacity",
                              "strokeColor",
                              "strokeThickness",
                              "fillOpacity",
                              "fillColor",
                              "fillRule"})
      if (key == known) return true;
    return false;
  }

  bool Enter(TLevel level) {
    FLevels.push_back(level);
    return true;
  }

  TDocumentReader& FReader;
  const int64_t FCommandsKeys;
  int64_t FCommandsSeen = 0;
  int64_t FCommandIndex = 0;
  int32_t FSkipping = 0;  ///< open containers inside a skipped one, itself included
  std::vector<TLevel> FLevels;
  string_t FKey;
  string_t FPointKey;
  /// The command being read, with only the values a command reads.
  TJson FCommand;
  TJson FPoint;
  std::vector<TovVectorGradientPoint> FPoints;
  std::exception_ptr FPointsError;  ///< the first point that failed; the rest are not kept
};

// The library's parser takes a NUL byte for the end of the text and would
// accept anything after it; JSON has no place for one, so it is refused where
// it stands.
void RefuseNulBytes(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return;
  const TJsonTextPosition at = JsonTextPositionAt(text, nul);
  rtl::RaiseJSONParseError(
      Format("parse error at line %d, column %d: unexpected NUL byte", at.Line, at.Column));
}

}  // namespace

void TovVectorReaderVector::LoadFromText(TovVectorDocument& document, std::string_view text) {
  RefuseNulBytes(text);
  TCheckingPass check(text);
  (void)TJson::sax_parse(text, &check);
  if (!check.RootIsObject) throw EJSONException(SVectorDocumentNotObject);
  // Over the budget: refused before anything is touched.
  if (const auto found = check.Frame.find("commands");
      found != check.Frame.end() && found->is_array() && check.CommandCount > kMaxCommands)
    throw Exception(Format(SVectorCommandLimitExceeded, kMaxCommands));
  TDocumentReader reader(document);
  reader.ReadFrame(check.Frame);
  TCommandPass commands(text, reader, check.CommandsKeys);
  (void)TJson::sax_parse(text, &commands);
}

void TovVectorReaderVector::LoadFromStream(TovVectorDocument& document, std::istream& stream) {
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) rtl::RaiseStreamReadError();
  LoadFromText(document, text);
}

}  // namespace ovr
