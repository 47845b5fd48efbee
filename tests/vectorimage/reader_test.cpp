/*
 * Tests for reading the JSON vector document format into a TovVectorDocument, mostly through
 * TovVectorReaderVector::LoadFromText, and also through the document's stream and file loaders.
 * WithCommands wraps a command list in a fixed frame. Read loads text into a fresh document.
 * Failure first seeds the document with a "before" path, so a test can tell whether an error left
 * the document untouched or kept the commands read before the fault. Results are compared through
 * Dump or through the exact exception text. The later tests write documents with
 * TovVectorWriterVector and read them back, checking that the text stays identical.
 */
#include "vectorimage/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "foundation/exceptions.h"
#include "tests/support/temp_folder.h"
#include "tests/vectorimage/reader_dump.h"
#include "vectorimage/writer.h"

namespace ovr {
namespace {

using testing::Dump;

// The viewport is given as origin plus size. Read back, it becomes the rect (-1, 2, 47, 26): right
// = -1 + 48 and bottom = 2 + 24. The command array is left open for WithCommands to close.
constexpr const char* kFrame =
    R"({"width":24.0,"height":12.0,"viewportWidth":48.0,"viewportHeight":24.0,)"
    R"("viewportX":-1.0,"viewportY":2.0,"commands":[)";

// The commands must be comma-separated JSON values with no trailing comma, because the text is
// pasted between the brackets as is.
std::string WithCommands(const std::string& commands) {
  return kFrame + commands + "]}";
}

// Any exception from loading propagates into the calling test.
Owned<TovVectorDocument> Read(const std::string& text) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  TovVectorReaderVector::LoadFromText(*document, text);
  return document;
}

// "ClassName: message" of what reading raised, with the document's commands
// as the load left them.
std::string Failure(const std::string& text, std::string* commands = nullptr) {
  // The seeded path shows in the dump whether loading left the document alone ("P:before") or
  // replaced its commands.
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  document->DrawPath("before");
  try {
    TovVectorReaderVector::LoadFromText(*document, text);
  } catch (const Exception& error) {
    // The dump is taken only when loading raises. After a successful load, *commands keeps
    // whatever it held before.
    if (commands) *commands = Dump(*document);
    return std::string(error.ClassName()) + ": " + error.Message();
  }
  // An empty result means nothing was raised, so any comparison with an error text fails.
  return "";
}

// In the dump, command 1 opens a group "{", command 2 closes it "}", and 3 is a transform "T:".
// Command 5 is a brush "B:". Command 4 is a gradient, shown as GF or GS according to isFill.
// Command 0 is a path "P:". fillRule 1 reads as evenodd. Colours given as integers print as ARGB
// hex, e.g. 4278190080 as FF000000.
TEST(VectorReader, ReadsTheFrameAndEveryCommandKind) {
  const Owned<TovVectorDocument> document = Read(WithCommands(
      R"({"command":1},)"
      R"({"command":3,"m11":2.0,"m12":0.0,"m13":0.0,"m21":0.0,"m22":3.0,"m23":0.0,)"
      R"("m31":4.0,"m32":5.0,"m33":1.0},)"
      R"({"command":5,"strokeOpacity":0.5,"strokeColor":"#F00","strokeThickness":2,)"
      R"("fillOpacity":0.25,"fillColor":"#0F0","fillRule":1},)"
      R"({"command":4,"isFill":true,"style":"linear","start":{"x":1,"y":2},)"
      R"("stop":{"x":3,"y":4},"points":[{"color":4278190080,"offset":0.0},)"
      R"({"color":4294967295,"offset":1.0}]},)"
      R"({"command":4,"isFill":false,"style":"radial","center":{"x":5,"y":6},"radius":7,)"
      R"("points":[{"color":4294901760,"offset":0.5}]},)"
      R"({"command":0,"path":"M0 0L1\/2\u00E9"},)"
      R"({"command":2})"));
  // Size comes straight from width and height. The viewport sizes are added to its origin.
  EXPECT_EQ(document->Size, (TSizeF{24, 12}));
  EXPECT_EQ(document->ViewportRect, (TRectF{-1, 2, 47, 26}));
  EXPECT_EQ(Dump(*document),
            "{ T: B:fill=#0F0,fo=0.25,rule=evenodd,stroke=#F00,sw=2,so=0.5 "
            "GF:linear(1,2,3,4) 0:FF000000 1:FFFFFFFF "
            // One point is completed at both ends, as the document does.
            "GS:radial(5,6,7) 0:FFFF0000 0.5:FFFF0000 1:FFFF0000 P:M0 0L1/2\xC3\xA9 }");
  // Index 1 is the transform, because index 0 is the group that opens first.
  const auto& command =
      static_cast<const TovVectorSetTransformationCommand&>(*document->Commands()[1]);
  // The nine values m11 to m33 fill the matrix in that order.
  EXPECT_EQ(command.Matrix(), (TMatrix{2, 0, 0, 0, 3, 0, 4, 5, 1}));
  // Only the matrix is stored.
  EXPECT_EQ(command.Transform().Order, "");
  EXPECT_TRUE(command.Transform().Steps.empty());
  EXPECT_EQ(command.Transform().Scale, (TPointF{0, 0}));
}

// viewportX and viewportY may be absent and read as 0, so the viewport becomes (0, 0, 3, 4).
TEST(VectorReader, OptionalValuesTakeTheirDefaults) {
  const Owned<TovVectorDocument> document =
      Read(R"({"width":1,"height":2,"viewportWidth":3,"viewportHeight":4,"commands":[)"
           R"({"command":5,"fillColor":"red"},{"command":5}]})");
  EXPECT_EQ(document->ViewportRect, (TRectF{0, 0, 3, 4}));
  // A brush without fields is dropped, as the document drops empty brushes.
  EXPECT_EQ(Dump(*document), "B:fill=red");
}

// An unknown style raises nothing: only the gradient is dropped, and the following path is still
// read.
TEST(VectorReader, AnUnknownGradientStyleDropsOnlyThatCommand) {
  EXPECT_EQ(Dump(*Read(WithCommands(R"({"command":4,"isFill":true,"style":"conic"},)"
                                    R"({"command":0,"path":"M1 1"})"))),
            "P:M1 1");
}

// The three UTF-8 byte-order-mark bytes before the object are skipped rather than taken as a
// syntax error.
TEST(VectorReader, ByteOrderMarkIsSkipped) {
  EXPECT_EQ(Dump(*Read("\xEF\xBB\xBF" + WithCommands(R"({"command":0,"path":"x"})"))), "P:x");
}

// Text that is no vector document raises and leaves the document untouched.
TEST(VectorReader, TextThatIsNoObjectRaisesBeforeTouchingTheDocument) {
  // Each case pairs input text with the exact "ClassName: message" it must raise.
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // "[]" and "12" are valid JSON, but they fail the check that the root is an object. The NUL
  // cases build their strings with an explicit length, so the NUL and any text after it stay in
  // the input. Column 74 is where the NUL sits.
  const Case cases[] = {
      {"",
       "EJSONException: Invalid JSON text: parse error at line 1, column 1: syntax error "
       "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"width\":",
       "EJSONException: Invalid JSON text: parse error at line 1, column 10: "
       "syntax error while parsing value - unexpected end of input; expected "
       "'[', '{', or a literal"},
      {"[]", "EJSONException: A vector document must be a JSON object"},
      {"12", "EJSONException: A vector document must be a JSON object"},
      {"{} {}",
       "EJSONException: Invalid JSON text: parse error at line 1, column 4: syntax "
       "error while parsing value - unexpected '{'; expected end of input"},
      {"{\"a\":\"\xFF\"}",
       "EJSONException: Invalid JSON text: parse error at line 1, column 7: syntax error "
       "while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"<FF>'"},
      // The library's parser takes a NUL byte for the end of the text.
      {std::string("{\"width\":1,\"height\":1,\"viewportWidth\":1,\"viewportHeight\":1,"
                   "\"commands\":[]}\0 not json {{{",
                   87),
       "EJSONException: Invalid JSON text: parse error at line 1, column 74: unexpected NUL "
       "byte"},
      {std::string("{\n\"a\":\0}", 8),
       "EJSONException: Invalid JSON text: parse error at line 2, column 5: unexpected NUL byte"},
      // A literal or a number that fails as a whole is placed at its start, as
      // the JSON layer places it.
      {"{\n \"a\": 1,\n \"b\": tru\n}",
       "EJSONException: Invalid JSON text: parse error at line 3, column 7: syntax error while "
       "parsing value - invalid literal; last read: '\"b\": tru<U+000A>'"},
      {"{\"a\":nul",
       "EJSONException: Invalid JSON text: parse error at line 1, column 6: syntax error while "
       "parsing value - invalid literal; last read: '\"a\":nul'"},
      {"{\"width\":\n  1e400}",
       "EJSONException: Invalid JSON text: parse error at line 2, column 3: number overflow "
       "parsing '1e400'"},
      {"[-1e400]",
       "EJSONException: Invalid JSON text: parse error at line 1, column 2: number overflow "
       "parsing '-1e400'"},
  };
  // "P:before" must survive every case: these faults are found before the document's commands are
  // touched.
  for (const Case& c : cases) {
    std::string commands;
    EXPECT_EQ(Failure(c.Text, &commands), c.Expected) << c.Text;
    EXPECT_EQ(commands, "P:before");
  }
}

// Faults in the values raise one error each; what was read before stays.
TEST(VectorReader, WrongValuesRaiseAndKeepWhatWasReadBefore) {
  // Each case supplies one faulty command that follows a good path.
  struct Case {
    std::string Commands;
    std::string Expected;
  };
  // The good path makes every faulty command the second one, which is why messages name
  // commands[1]. The expected dump is "P:M0 0", not "P:before P:M0 0". So once the text has
  // parsed, the document's old commands are replaced, and what was read up to the fault stays.
  const std::string path = R"({"command":0,"path":"M0 0"},)";
  // Values must have the right JSON type and also fit their target. A command above 5 is unknown,
  // while -1 fails the integer range. 1.0 is refused as an integer. 1e39 passes the single range,
  // and colours must fit in 32 bits without sign.
  const Case cases[] = {
      {R"({"command":6})", "Exception: Unknown svg command kind"},
      {R"({"command":127})", "Exception: Unknown svg command kind"},
      {R"({"command":18446744073709551615})", "Exception: Unknown svg command kind"},
      {R"({"command":-1})", "EConvertError: Value 'command' is out of range: -1"},
      {R"({"command":1.0})", "EConvertError: '1' is not a valid integer value"},
      {R"({"command":"1"})", "EJSONException: Value 'command' is not a number"},
      {R"({})", "EJSONException: Value 'command' not found"},
      {R"([1])", "EJSONException: Value 'commands[1]' is not a object"},
      {R"(null)", "EJSONException: Value 'commands[1]' is not a object"},
      {R"({"command":0})", "EJSONException: Value 'path' not found"},
      {R"({"command":0,"path":5})", "EJSONException: Value 'path' is not a string"},
      {R"({"command":3,"m11":1})", "EJSONException: Value 'm12' not found"},
      {R"({"command":5,"fillRule":2})", "EConvertError: Value 'fillRule' is out of range: 2"},
      {R"({"command":5,"fillRule":0.5})", "EConvertError: '0.5' is not a valid integer value"},
      {R"({"command":5,"fillOpacity":1e39})",
       "EConvertError: Value 'fillOpacity' is out of range: 9.9999999999999994E38"},
      {R"({"command":5,"fillColor":null})", "EJSONException: Value 'fillColor' is not a string"},
      {R"({"command":4,"isFill":1,"style":"linear"})",
       "EJSONException: Value 'isFill' is not a boolean"},
      {R"({"command":4,"isFill":true,"style":"radial","center":{"x":1},"radius":1,"points":[]})",
       "EJSONException: Value 'y' not found"},
      {R"({"command":4,"isFill":true,"style":"radial","center":[1,2],"radius":1,"points":[]})",
       "EJSONException: Value 'center' is not a object"},
      {R"({"command":4,"isFill":true,"style":"linear","start":{"x":1,"y":1},)"
       R"("stop":{"x":1,"y":1},"points":{}})",
       "EJSONException: Value 'points' is not a array"},
      {R"({"command":4,"isFill":true,"style":"linear","start":{"x":1,"y":1},)"
       R"("stop":{"x":1,"y":1},"points":[{"color":4294967296,"offset":0}]})",
       "EConvertError: Value 'color' is out of range: 4294967296"},
      {R"({"command":4,"isFill":true,"style":"linear","start":{"x":1,"y":1},)"
       R"("stop":{"x":1,"y":1},"points":[{"color":-1,"offset":0}]})",
       "EConvertError: Value 'color' is out of range: -1"},
      {R"({"command":4,"isFill":true,"style":"linear","start":{"x":1,"y":1},)"
       R"("stop":{"x":1,"y":1},"points":[{"offset":0}]})",
       "EJSONException: Value 'color' not found"},
  };
  // Every fault must raise its exact text and leave just the good path behind.
  for (const Case& c : cases) {
    std::string commands;
    EXPECT_EQ(Failure(WithCommands(path + c.Commands), &commands), c.Expected) << c.Commands;
    EXPECT_EQ(commands, "P:M0 0") << c.Commands;
  }
}

// The reader keeps no tree of the text: what it skips or meets twice must read
// as a tree would, the last of repeated keys winning.
TEST(VectorReader, RepeatedKeysTakeTheirLastValueAndUnreadValuesAreSkipped) {
  // Each case pairs a text with the dump it must read to.
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // The frame is given without the closing brace or commands, so each case can add repeated or
  // extra keys after it.
  const std::string frame = R"({"width":1,"height":2,"viewportWidth":3,"viewportHeight":4,)";
  const std::string linear = R"({"command":4,"isFill":true,"style":"linear",)";
  // In the first case, the later "commands" replaces the earlier malformed one, so [1,[2]] is
  // never read as commands. In the gradient case, start.x takes its last value, 2, and the unknown
  // "z" is skipped. The bad "points":[5] is replaced by a later list, and that list's one point
  // ends with the colour FF000000, which is then completed at offsets 0 and 1.
  const Case cases[] = {
      {frame + R"("commands":[1,[2]],"width":5,"commands":[{"command":0,"path":"a"}]})", "P:a"},
      {frame + R"("commands":[],"pad":{"commands":[1]},"more":[[{"command":1}]]})", ""},
      {WithCommands(R"({"command":0,"path":"a","path":"b"})"), "P:b"},
      {WithCommands(R"({"command":5,"fillColor":"x","junk":[[{"a":[1]}]],"fillColor":"y"})"),
       "B:fill=y"},
      {WithCommands(linear +
                    R"("start":{"x":1,"y":1,"x":2,"z":[]},"stop":{"x":3,"y":4},)"
                    R"("points":[5],"points":[{"color":1,"offset":0,"color":4278190080}]})"),
       "GF:linear(2,1,3,4) 0:FF000000 1:FF000000"},
      // A style of no known class reads no points, good or bad.
      {WithCommands(R"({"command":4,"isFill":true,"style":"conic","points":[1,{}]},)"
                    R"({"command":0,"path":"z"})"),
       "P:z"},
  };
  // Each of these texts must load without raising.
  for (const Case& c : cases) EXPECT_EQ(Dump(*Read(c.Text)), c.Expected) << c.Text;

  // The first point that fails is the gradient's fault, after good ones.
  std::string commands;
  // The first point reads, the second lacks a colour and raises, and the trailing 5 is never
  // reached. The earlier path stays.
  EXPECT_EQ(Failure(WithCommands(R"({"command":0,"path":"M0 0"},)" + linear +
                                 R"("start":{"x":1,"y":1},"stop":{"x":1,"y":1},"points":)"
                                 R"([{"color":1,"offset":0},{"offset":1},5]})"),
                    &commands),
            "EJSONException: Value 'color' not found");
  EXPECT_EQ(commands, "P:M0 0");
  // A later "commands" is the one counted against the budget, and read.
  EXPECT_EQ(Failure(frame + R"("commands":{},"commands":[{"command":9}]})"),
            "Exception: Unknown svg command kind");
}

// Each case raises one exact error while reading the frame.
TEST(VectorReader, FrameFaultsRaise) {
  struct Case {
    std::string Text;
    std::string Expected;
  };
  // In the viewportX case, 3e38 + 3e38 = 6e38, which passes the single range; the error names
  // viewportWidth and prints the sum. In the far-side cases, -3e38 + 6e38 = 3e38 fits, but the
  // width 6e38 itself does not.
  const Case cases[] = {
      {R"({"height":1,"viewportWidth":1,"viewportHeight":1,"commands":[]})",
       "EJSONException: Value 'width' not found"},
      {R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1})",
       "EJSONException: Value 'commands' not found"},
      {R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1,"commands":{}})",
       "EJSONException: Value 'commands' is not a array"},
      {R"({"width":"1","height":1,"viewportWidth":1,"viewportHeight":1,"commands":[]})",
       "EJSONException: Value 'width' is not a number"},
      {R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":1,"viewportX":true,)"
       R"("commands":[]})",
       "EJSONException: Value 'viewportX' is not a number"},
      // Each side fits a single; their sum does not.
      {R"({"width":1,"height":1,"viewportWidth":3e38,"viewportHeight":1,"viewportX":3e38,)"
       R"("commands":[]})",
       "EConvertError: Value 'viewportWidth' is out of range: 6.0000000000000002E38"},
      {R"({"width":1e300,"height":1,"viewportWidth":1,"viewportHeight":1,"commands":[]})",
       "EConvertError: Value 'width' is out of range: 1.0000000000000001E300"},
      // Each far side fits a single, but the side's length that the writer
      // would write back does not.
      {R"({"width":1,"height":1,"viewportWidth":6e38,"viewportHeight":1,"viewportX":-3e38,)"
       R"("commands":[]})",
       "EConvertError: Value 'viewportWidth' is out of range: 6.0000000000000002E38"},
      {R"({"width":1,"height":1,"viewportWidth":1,"viewportHeight":5e38,"viewportY":-2.5e38,)"
       R"("commands":[]})",
       "EConvertError: Value 'viewportHeight' is out of range: 4.9999999999999997E38"},
  };
  // Failure is used here without collecting the dump, so only the error text is compared.
  for (const Case& c : cases) EXPECT_EQ(Failure(c.Text), c.Expected) << c.Text;
}

// The loop writes kMaxCommands + 1 entries, one past the limit. Each entry is "0", which would
// fail as "not a object" if it were read, so the budget error proves the count comes first.
TEST(VectorReader, TheCommandBudgetIsTheSvgReaders) {
  std::string commands;
  for (int64_t i = 0; i <= TovVectorReaderVector::kMaxCommands; ++i)
    commands += "0,";  // counted before any is read
  // This removes the trailing comma so the array stays valid JSON.
  commands.pop_back();
  std::string left;
  EXPECT_EQ(Failure(WithCommands(commands), &left),
            "Exception: The vector document has more than 4000000 commands, the limit of one "
            "file");
  // Exceeding the budget leaves the seeded path in place.
  EXPECT_EQ(left, "P:before");
}

// The depth counted here is the root object, the "commands" array, and then the nested arrays.
TEST(VectorReader, DeepNestingEndsWhileParsing) {
  // Builds levels opening brackets followed by as many closing ones, e.g. 2 gives "[[]]".
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // The root, "commands" and 30 levels: a wrong type, not yet the limit.
  EXPECT_EQ(Failure(WithCommands(nested(30))),
            "EJSONException: Value 'commands[0]' is not a object");
  std::string left;
  // The depth error is raised while parsing, so the seeded path stays.
  EXPECT_EQ(Failure(WithCommands(nested(31)), &left),
            "Exception: The vector document nests more than 32 levels, the limit of one file");
  EXPECT_EQ(left, "P:before");
  // One million bare arrays, with no frame around them, end with the same depth error rather than
  // the error that the root is not an object.
  EXPECT_EQ(Failure(nested(1'000'000)),
            "Exception: The vector document nests more than 32 levels, the limit of one file");
}

// The text is placed after 7 junk characters.
TEST(VectorReader, ReadsStreamsFromTheirPositionAndFiles) {
  const std::string text = WithCommands(R"({"command":0,"path":"M0 0"})");
  std::istringstream stream("ignored" + text);
  // Seeking to 7 skips exactly "ignored", so reading must start at the stream's current position
  // and not at its beginning.
  stream.seekg(7);
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  document->LoadFromStream(stream);
  EXPECT_EQ(Dump(*document), "P:M0 0");

  test::TTempFolder folder;
  test::WriteWholeFile(folder / "drawing.json", text);
  // Clear empties the document, so the dump after the file load shows only what the file added.
  document->Clear();
  document->LoadFromFile(folder / "drawing.json");
  EXPECT_EQ(Dump(*document), "P:M0 0");
  // A missing file raises EFOpenError.
  EXPECT_THROW(document->LoadFromFile(folder / "missing.json"), EFOpenError);
}

TEST(VectorReader, WrittenDocumentsReadBackToTheSameText) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  // The sizes have no exact single representation, which tests that they survive the write and
  // read.
  document->Size = {10.9f, 0.3f};
  document->ViewportRect = {0.1f, -7.25f, 10.1f, 3.3f};
  TovVectorBrush brush;
  brush.FillColor = std::string("#123");
  // NonZero is set explicitly on the first brush, so the round trip must keep it.
  brush.FillRule = TovFillRule::NonZero;
  document->SetBrush(brush);
  brush = {};
  brush.FillRule = TovFillRule::EvenOdd;
  document->SetBrush(brush);
  // The path holds quotes, a slash, a backslash and a multi-byte character, all of which must
  // survive JSON escaping.
  document->DrawPath("M0 0 \"/\\\" \xE2\x82\xAC");
  const std::string text = TovVectorWriterVector::SaveToText(*document);

  const Owned<TovVectorDocument> copy = Read(text);
  // Writing the copy must give exactly the same text as the original.
  EXPECT_EQ(TovVectorWriterVector::SaveToText(*copy), text);
  EXPECT_EQ(copy->Size, document->Size);
  // The viewport is stored by its sides' lengths, single subtractions: its
  // near sides come back exactly, its far sides within their rounding.
  EXPECT_EQ(copy->ViewportRect.Left, 0.1f);
  EXPECT_EQ(copy->ViewportRect.Top, -7.25f);
  // Bottom comes back only within rounding, so it is compared with EXPECT_FLOAT_EQ.
  EXPECT_FLOAT_EQ(copy->ViewportRect.Bottom, 3.3f);
  // A non-zero rule survives: read back without it, the brush would take the
  // even-odd rule of the brush around it.
  EXPECT_EQ(Dump(*copy), "B:fill=#123,rule=nonzero B:rule=evenodd P:M0 0 \"/\\\" \xE2\x82\xAC");
}

// The writer leaves an empty colour out: read as a colour, a brush with one
// would be written as another brush, or as none, and read back differently.
TEST(VectorReader, EmptyColoursReadAsNoColour) {
  struct Case {
    const char* Commands;
    const char* Dump;
  };
  // A brush whose only fields are empty colours is dropped whole. With another field set, only
  // that field remains, e.g. "B:so=0.5".
  const Case cases[] = {
      {R"({"command":5,"strokeColor":""})", ""},
      {R"({"command":5,"fillColor":""})", ""},
      {R"({"command":5,"strokeColor":"","fillColor":""},{"command":0,"path":"M1 1"})", "P:M1 1"},
      {R"({"command":5,"strokeColor":"","strokeOpacity":0.5})", "B:so=0.5"},
      {R"({"command":5,"fillColor":"","fillRule":1})", "B:rule=evenodd"},
  };
  // Each case checks three things: the first read, a read of the rewritten text, and that a second
  // write produces the same text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Commands);
    const Owned<TovVectorDocument> document = Read(WithCommands(c.Commands));
    EXPECT_EQ(Dump(*document), c.Dump);
    const std::string text = TovVectorWriterVector::SaveToText(*document);
    const Owned<TovVectorDocument> copy = Read(text);
    EXPECT_EQ(Dump(*copy), c.Dump);
    EXPECT_EQ(TovVectorWriterVector::SaveToText(*copy), text);
  }
}

TEST(VectorReader, NegativeZerosReadBackWithTheirSign) {
  Owned<TovVectorDocument> document = Make<TovVectorDocument>();
  // -0.0f must be written with its sign and read back with it; the checks below find "-0.0" in the
  // text and test the sign bit.
  document->Size = {-0.0f, 1};
  document->ViewportRect = {-0.0f, 0, 1, 1};
  const std::string text = TovVectorWriterVector::SaveToText(*document);
  EXPECT_NE(text.find(R"("width":-0.0)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("viewportX":-0.0)"), std::string::npos) << text;
  const Owned<TovVectorDocument> copy = Read(text);
  EXPECT_TRUE(std::signbit(copy->Size.cx));
  EXPECT_TRUE(std::signbit(copy->ViewportRect.Left));
  EXPECT_EQ(TovVectorWriterVector::SaveToText(*copy), text);
}

}  // namespace
}  // namespace ovr
