#include "vectorimage/reader.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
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

  void Read(const TJson& root) {
    const TObjectReader json(root);
    // Over the budget: refused before anything is touched.
    if (const TJson* commands = json.Find("commands");
        commands && commands->is_array() &&
        commands->size() > static_cast<size_t>(TovVectorReaderVector::kMaxCommands))
      throw Exception(Format(SVectorCommandLimitExceeded, TovVectorReaderVector::kMaxCommands));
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
    const TJson& commands = json.Array("commands");
    for (size_t i = 0; i < commands.size(); ++i)
      ReadCommand(TObjectReader::AsObject(commands[i], Format("commands[%d]", int64_t(i))));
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

  void ReadCommand(const TObjectReader& command) {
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
        ReadGradient(command);
        break;
      case TovVectorCommandKind::SetBrush:
        FDocument.SetBrush(ReadBrush(command));
        break;
      default:
        throw Exception(SUnknownCommandKind);
    }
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

  void ReadGradient(const TObjectReader& command) {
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
    const TJson& points = command.Array("points");
    gradient->Points.reserve(points.size());
    for (const TJson& element : points) {
      const TObjectReader point = TObjectReader::AsObject(element, "points");
      const auto color = static_cast<TAlphaColor>(
          TObjectReader::Integer(point.Required("color"), "color", 0xFFFFFFFF));
      gradient->Points.push_back({point.Single("offset"), color});
    }
    FDocument.SetGradient(std::move(gradient), isFill);
  }

  static TovVectorBrush ReadBrush(const TObjectReader& command) {
    TovVectorBrush brush;
    const auto single = [&](std::string_view key, TovNullable<float>& field) {
      if (command.Find(key)) field = command.Single(key);
    };
    const auto text = [&](std::string_view key, TovNullable<std::string>& field) {
      if (command.Find(key)) field = command.String(key);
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

// Builds the parsed tree, holding the limits while the text is parsed: the
// parser itself is not recursive, but the tree takes memory for every value.
// (The parser's own callback form would re-scan a container at the end of
// each of its members, which makes a long array quadratic.)
class TLimitedTreeBuilder final : public nlohmann::json_sax<TJson> {
 public:
  explicit TLimitedTreeBuilder(TJson& root) : FRoot(root) {}

  bool null() override { return Insert(nullptr); }
  bool boolean(bool value) override { return Insert(value); }
  bool number_integer(number_integer_t value) override { return Insert(value); }
  bool number_unsigned(number_unsigned_t value) override { return Insert(value); }
  bool number_float(number_float_t value, const string_t&) override { return Insert(value); }
  bool string(string_t& value) override { return Insert(std::move(value)); }
  bool binary(binary_t& value) override { return Insert(TJson::binary(std::move(value))); }
  bool key(string_t& name) override {
    FKey = std::move(name);
    return true;
  }
  bool start_object(std::size_t) override { return Open(TJson::object()); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(TJson::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    rtl::RaiseJSONParseError(ParseErrorReason(error));
  }

 private:
  // Where the value goes: the root, the open array's end, or the open
  // object's last key (a repeated key keeps its last value).
  TJson& Place(TJson value) {
    if (++FValues > TovVectorReaderVector::kMaxValues)
      throw Exception(Format(SVectorValueLimitExceeded, TovVectorReaderVector::kMaxValues));
    if (FOpen.empty()) return FRoot = std::move(value);
    TJson& parent = *FOpen.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return parent.back();
    }
    return parent[FKey] = std::move(value);
  }
  bool Insert(TJson value) {
    Place(std::move(value));
    return true;
  }
  // An open container is never moved: its parent takes no other value
  // until it is closed.
  bool Open(TJson container) {
    if (FOpen.size() >= static_cast<size_t>(TovVectorReaderVector::kMaxDepth))
      throw Exception(Format(SVectorNestingLimitExceeded, TovVectorReaderVector::kMaxDepth));
    FOpen.push_back(&Place(std::move(container)));
    return true;
  }
  bool Close() {
    FOpen.pop_back();
    return true;
  }

  TJson& FRoot;
  std::vector<TJson*> FOpen;
  string_t FKey;
  int64_t FValues = 0;
};

}  // namespace

void TovVectorReaderVector::LoadFromText(TovVectorDocument& document, std::string_view text) {
  TJson root;
  TLimitedTreeBuilder builder(root);
  (void)TJson::sax_parse(text, &builder);
  if (!root.is_object()) throw EJSONException(SVectorDocumentNotObject);
  TDocumentReader(document).Read(root);
}

void TovVectorReaderVector::LoadFromStream(TovVectorDocument& document, std::istream& stream) {
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) rtl::RaiseStreamReadError();
  LoadFromText(document, text);
}

}  // namespace ovr
