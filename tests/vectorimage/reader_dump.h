// A compact text of a document's commands, so that reader tests compare one
// line per case: "{" and "}" for groups, "P:<data>", "B:<brush fields>",
// "G:<gradient>", "T:<order><steps>".
#pragma once

#include <string>
#include <vector>

#include "foundation/numbers.h"
#include "vectorimage/reader_svg.h"
#include "vectorimage/vector_image.h"

namespace ovr::testing {

// Every number in a dump goes through this one formatting, so equal values always compare as equal
// text.
inline std::string Num(float value) {
  return FormatGeneral(value, 7);
}

// Always eight upper-case digits, filled from the last one backwards with four bits per step; for
// example, 0x1A gives "0000001A".
inline std::string Hex(TAlphaColor color) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, color >>= 4) text[i] = digits[color & 15];
  return text;
}

// Only fields that hold a value are written, in this fixed order and separated by commas; an empty
// brush gives "", so its entry reads "B:". Colours appear as their stored text, not through Hex.
inline std::string DumpBrush(const TovVectorBrush& brush) {
  std::string text;
  auto add = [&text](const char* name, const std::string& value) {
    if (!text.empty()) text += ',';
    text += name;
    text += '=';
    text += value;
  };
  if (brush.FillColor.HasValue()) add("fill", brush.FillColor.Get());
  if (brush.FillOpacity.HasValue()) add("fo", Num(brush.FillOpacity.Get()));
  if (brush.FillRule.HasValue())
    add("rule", brush.FillRule.Get() == TovFillRule::EvenOdd ? "evenodd" : "nonzero");
  if (brush.StrokeColor.HasValue()) add("stroke", brush.StrokeColor.Get());
  if (brush.StrokeWidth.HasValue()) add("sw", Num(brush.StrokeWidth.Get()));
  if (brush.StrokeOpacity.HasValue()) add("so", Num(brush.StrokeOpacity.Get()));
  return text;
}

// A gradient that is neither linear nor radial gets no head, so its text starts with the space
// before the first stop. Each stop is written as offset:colour in hex.
inline std::string DumpGradient(const TovVectorGradient& gradient) {
  std::string text;
  if (auto* linear = dynamic_cast<const TovVectorLinearGradient*>(&gradient))
    text = "linear(" + Num(linear->P1.X) + "," + Num(linear->P1.Y) + "," + Num(linear->P2.X) + "," +
           Num(linear->P2.Y) + ")";
  if (auto* radial = dynamic_cast<const TovVectorRadialGradient*>(&gradient))
    text = "radial(" + Num(radial->Center.X) + "," + Num(radial->Center.Y) + "," +
           Num(radial->Radius) + ")";
  for (const auto& point : gradient.Points)
    text += " " + Num(point.Offset) + ":" + Hex(point.Color);
  return text;
}

// The order text comes first, followed by one entry per step, such as " t(1,2) r(3)". The switch
// has no default, so any step of another kind is left out.
inline std::string DumpTransform(const TovVectorTransform& transform) {
  std::string text = transform.Order;
  for (const auto& step : transform.Steps) {
    switch (step.Kind) {
      case TovVectorTransformStep::TKind::Translate:
        text += " t(" + Num(step.X) + "," + Num(step.Y) + ")";
        break;
      case TovVectorTransformStep::TKind::Rotate:
        text += " r(" + Num(step.X) + ")";
        break;
      case TovVectorTransformStep::TKind::Scale:
        text += " s(" + Num(step.X) + "," + Num(step.Y) + ")";
        break;
    }
  }
  return text;
}

// One entry per command, as Replay hands them over.
class TDumpVisitor final : public TovVectorCommandVisitor {
 public:
  std::string Text;

 private:
  // Entries are separated by single spaces, with none before the first.
  void Add(const std::string& entry) {
    if (!Text.empty()) Text += ' ';
    Text += entry;
  }
  void DrawPath(const std::string& data) override { Add("P:" + data); }
  void StoreCanvas() override { Add("{"); }
  void RestoreCanvas() override { Add("}"); }
  void SetTransform(const TovVectorTransform& transform) override {
    Add("T:" + DumpTransform(transform));
  }
  // The prefix tells the fill gradient (GF) from the stroke gradient (GS).
  void SetGradient(const TovVectorGradient& gradient, bool isFill) override {
    Add((isFill ? "GF:" : "GS:") + DumpGradient(gradient));
  }
  void SetBrush(const TovVectorBrush& brush) override { Add("B:" + DumpBrush(brush)); }
};

inline std::string DumpCommands(const TovVectorCommandList& commands) {
  TDumpVisitor dump;
  Replay(commands, dump);
  // The text is moved out of the visitor, which is local and is destroyed on return anyway.
  return std::move(dump.Text);
}

inline std::string Dump(const TovVectorDocument& document) {
  return DumpCommands(document.Commands());
}

/// What one load gave: the commands' dump, the log lines and the result.
struct TReadOutcome {
  std::string Commands;
  std::vector<std::string> Logs;
  // The default matches the value a plain load is expected to give.
  TovResultParsing Result = TovResultParsing::Success;
};

/// Loads `body` as the content of a 10 x 10 root that declares xlink.
inline TReadOutcome ReadBody(const std::string& body, const std::string& rootAttributes = "") {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  Owned<TovVectorReaderSVG> reader = Make<TovVectorReaderSVG>(*document);
  // rootAttributes goes after the xlink declaration, which already ends in a space. An exception
  // from the load is not caught here, and ReadBodyFailure depends on that.
  reader->LoadFromMemory("<svg width='10' height='10' xmlns:xlink='http://www.w3.org/1999/xlink' " +
                         rootAttributes + ">" + body + "</svg>");
  return {Dump(*document), reader->Logs(), reader->Result()};
}

/// "ClassName: message" of what loading `body` raised, or "" when it loaded.
inline std::string ReadBodyFailure(const std::string& body) {
  // Returns "" whenever nothing was thrown, including loads whose result is Failed or has
  // warnings.
  try {
    ReadBody(body);
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "";
}

}  // namespace ovr::testing
