/*
 * Turns a document into the JSON vector format. SaveToText opens the root object, writes the size
 * and viewport pairs, then replays the commands through TJsonCommandWriter, which appends one
 * object per command to the same JSON writer's "commands" array. SaveToStream builds the whole
 * text first and only then writes it.
 */
#include "vectorimage/writer.h"

#include "foundation/exceptions.h"
#include "foundation/json_writer.h"

namespace ovr {
namespace {

// Each method writes one complete object: Begin opens it with "command" first, the method adds its
// pairs, then closes it. It keeps a reference to the JSON writer, so it must not outlive it.
class TJsonCommandWriter final : public TovVectorCommandVisitor {
 public:
  explicit TJsonCommandWriter(TJsonWriter& json) : FJson(json) {}

  void DrawPath(const std::string& data) override {
    Begin(TovVectorCommandKind::DrawPath);
    FJson.Key("path");
    FJson.String(data);
    FJson.EndObject();
  }

  void StoreCanvas() override {
    Begin(TovVectorCommandKind::StoreCanvas);
    FJson.EndObject();
  }

  void RestoreCanvas() override {
    Begin(TovVectorCommandKind::RestoreCanvas);
    FJson.EndObject();
  }

  void SetTransform(const TovVectorTransform& transform) override {
    Begin(TovVectorCommandKind::SetTransform);
    const TMatrix& m = transform.Matrix;
    // The nine matrix entries row by row, so keys and values pair up by index.
    const float values[] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33};
    const char* const keys[] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    for (int i = 0; i < 9; ++i) Number(keys[i], values[i]);
    FJson.EndObject();
  }

  void SetGradient(const TovVectorGradient& gradient, bool isFill) override {
    Begin(TovVectorCommandKind::SetGradient);
    FJson.Key("isFill");
    FJson.Boolean(isFill);
    // Radial is tested first. A gradient of neither class is written with only "command" and
    // "isFill".
    if (const auto* radial = dynamic_cast<const TovVectorRadialGradient*>(&gradient)) {
      Text("style", "radial");
      Point("center", radial->Center);
      Number("radius", radial->Radius);
      Points(gradient);
    } else if (const auto* linear = dynamic_cast<const TovVectorLinearGradient*>(&gradient)) {
      Text("style", "linear");
      Point("start", linear->P1);
      Point("stop", linear->P2);
      Points(gradient);
    }
    FJson.EndObject();
  }

  void SetBrush(const TovVectorBrush& brush) override {
    Begin(TovVectorCommandKind::SetBrush);
    // The key order is fixed (stroke opacity, colour, thickness, then fill opacity, colour, rule).
    // An empty colour text is left out, so it reads back the same as no colour.
    if (brush.StrokeOpacity.HasValue()) Number("strokeOpacity", brush.StrokeOpacity.Get());
    if (brush.StrokeColor.HasValue() && !brush.StrokeColor.Get().empty())
      Text("strokeColor", brush.StrokeColor.Get());
    if (brush.StrokeWidth.HasValue()) Number("strokeThickness", brush.StrokeWidth.Get());
    if (brush.FillOpacity.HasValue()) Number("fillOpacity", brush.FillOpacity.Get());
    if (brush.FillColor.HasValue() && !brush.FillColor.Get().empty())
      Text("fillColor", brush.FillColor.Get());
    // Non-zero is written too: a brush read back without a rule would take
    // the rule of the brush around it.
    if (brush.FillRule.HasValue()) {
      FJson.Key("fillRule");
      // The enum's number: 0 for non-zero, 1 for even-odd.
      FJson.Integer(static_cast<int64_t>(brush.FillRule.Get()));
    }
    FJson.EndObject();
  }

 private:
  void Begin(TovVectorCommandKind kind) {
    FJson.BeginObject();
    FJson.Key("command");
    FJson.Integer(static_cast<int64_t>(kind));
  }
  void Number(const char* key, float value) {
    FJson.Key(key);
    FJson.Number(value);
  }
  void Text(const char* key, const std::string& value) {
    FJson.Key(key);
    FJson.String(value);
  }
  void Point(const char* key, TPointF point) {
    FJson.Key(key);
    FJson.BeginObject();
    Number("x", point.X);
    Number("y", point.Y);
    FJson.EndObject();
  }
  void Points(const TovVectorGradient& gradient) {
    FJson.Key("points");
    FJson.BeginArray();
    for (const TovVectorGradientPoint& point : gradient.Points) {
      FJson.BeginObject();
      FJson.Key("color");
      // The colour as one unsigned decimal. Offsets go out as stored, in the order of Points, with
      // no clamping.
      FJson.Unsigned(point.Color);
      Number("offset", point.Offset);
      FJson.EndObject();
    }
    FJson.EndArray();
  }

  TJsonWriter& FJson;
};

}  // namespace

std::string TovVectorWriterVector::SaveToText(const TovVectorDocument& document) {
  TJsonWriter json(/*escapeSolidus=*/true);
  json.BeginObject();
  const auto number = [&](const char* key, float value) {
    json.Key(key);
    json.Number(value);
  };
  number("width", document.Size.cx);
  number("height", document.Size.cy);
  // The viewport's sides as the single subtractions give them, as every
  // other reader of the document computes them.
  number("viewportWidth", document.ViewportRect.Width());
  number("viewportHeight", document.ViewportRect.Height());
  number("viewportX", document.ViewportRect.Left);
  number("viewportY", document.ViewportRect.Top);
  json.Key("commands");
  json.BeginArray();
  TJsonCommandWriter commands(json);
  // If Replay raises, the exception leaves here with the text unfinished and nothing is returned.
  Replay(document, commands);
  json.EndArray();
  json.EndObject();
  return json.TakeText();
}

void TovVectorWriterVector::SaveToStream(const TovVectorDocument& document, std::ostream& stream) {
  // A raise while building the text leaves the stream untouched.
  const std::string text = SaveToText(document);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  // One check after the single write covers the whole text.
  if (!stream) rtl::RaiseStreamWriteError();
}

}  // namespace ovr
