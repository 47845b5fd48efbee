// SVG files of the shapes that make a converter's work or output grow faster
// than its input, generated at any size: the table test of the converter's
// budgets, its benchmark and the converter fuzzer's seeds use the same ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrin::test {

/// One shape: its name (a file name too) and its maker, which writes a file
/// of about `bytes` (never less than a few hundred).
struct TAmplifyingShape {
  const char* Name;
  std::string (*Make)(size_t bytes);
};

namespace amplifying {

inline constexpr const char* kHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"24\" height=\"24\">";
inline constexpr const char* kTail = "</svg>";

inline std::string Repeat(const std::string& text, size_t count) {
  std::string result;
  result.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

// How many pieces of `each` bytes fill `bytes` beside `fixed` bytes.
inline size_t Count(size_t bytes, size_t fixed, size_t each) {
  return std::max<size_t>(1, bytes > fixed ? (bytes - fixed) / each : 1);
}

// `leaf` (id "a0") under `levels` groups that each use the one before twice.
inline std::string Doubling(const std::string& leaf, int levels) {
  std::string svg = kHead + leaf;
  for (int k = 1; k <= levels; ++k) {
    const std::string previous = "#a" + std::to_string(k - 1);
    svg += "<g id=\"a" + std::to_string(k) + "\"><use href=\"" + previous + "\"/><use href=\"" +
           previous + "\"/></g>";
  }
  return svg + kTail;
}

inline std::string Stops(size_t count) {
  return "<linearGradient id=\"g\">" + Repeat("<stop/>", count) + "</linearGradient>";
}

inline std::string UseTimesTransforms(size_t bytes) {
  const size_t steps = Count(bytes, 700, 8);
  return Doubling(
      "<rect id=\"a0\" width=\"1\" height=\"1\" transform=\"" + Repeat("scale(1)", steps) + "\"/>",
      11);
}

inline std::string UseTimesStops(size_t bytes) {
  return Doubling(
      Stops(Count(bytes, 1000, 7)) + "<rect id=\"a0\" width=\"1\" height=\"1\" fill=\"url(#g)\"/>",
      17);
}

inline std::string StopsTimesShapes(size_t bytes) {
  // A third stops, the rest shapes that each paint with all of them.
  const std::string rect = "<rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>";
  return kHead + Stops(Count(bytes / 3, 0, 7)) +
         Repeat(rect, Count(bytes * 2 / 3, 0, rect.size())) + kTail;
}

inline std::string HrefFanOut(size_t bytes) {
  const size_t count = Count(bytes / 2, 0, 40);
  std::string svg = kHead + Stops(Count(bytes / 2, 0, 7));
  for (size_t i = 0; i < count; ++i)
    svg += "<linearGradient id=\"h" + std::to_string(i) + "\" href=\"#g\"/>";
  return svg + "<rect width=\"1\" height=\"1\" fill=\"url(#h0)\"/>" + kTail;
}

inline std::string HrefChain(size_t bytes) {
  const size_t count = Count(bytes / 2, 0, 45);
  std::string svg = kHead + Stops(Count(bytes / 2, 0, 7));
  std::string previous = "g";
  for (size_t i = 0; i < count; ++i) {
    const std::string id = "h" + std::to_string(i);
    svg += "<linearGradient id=\"" + id + "\" href=\"#" + previous + "\"/>";
    previous = id;
  }
  return svg + "<rect width=\"1\" height=\"1\" fill=\"url(#" + previous + ")\"/>" + kTail;
}

inline std::string CircularInDepth(size_t bytes) {
  // Uses of every ancestor of a nest as deep as the input allows.
  constexpr size_t kDepth = 250;
  std::string svg = kHead;
  for (size_t i = 0; i < kDepth; ++i) svg += "<g id=\"d" + std::to_string(i) + "\">";
  for (size_t i = 0; svg.size() < bytes; ++i)
    svg += "<use href=\"#d" + std::to_string(i % kDepth) + "\"/>";
  return svg + Repeat("</g>", kDepth) + kTail;
}

inline std::string CircularInBreadth(size_t bytes) {
  // Groups inside r that each use r, then a use of each of them.
  const size_t count = Count(bytes, 200, 50);
  std::string svg = kHead + std::string("<g id=\"r\">");
  for (size_t i = 0; i < count; ++i)
    svg += "<g id=\"c" + std::to_string(i) + "\"><use href=\"#r\"/></g>";
  for (size_t i = 0; i < count; ++i) svg += "<use href=\"#c" + std::to_string(i) + "\"/>";
  return svg + "</g>" + kTail;
}

inline std::string LongSelectorList(size_t bytes) {
  const size_t count = Count(bytes, 200, 9);
  std::string svg = kHead + std::string("<style>");
  for (size_t i = 0; i < count; ++i) svg += (i ? ",.s" : ".s") + std::to_string(i);
  return svg + "{fill:red}</style><rect class=\"s0\" width=\"1\" height=\"1\"/>" + kTail;
}

inline std::string LongAttribute(size_t bytes) {
  return kHead + std::string("<rect width=\"1\" height=\"1\" data-x=\"") +
         std::string(Count(bytes, 200, 1), 'x') + "\"/>" + kTail;
}

inline std::string PathData(size_t bytes) {
  return kHead + std::string("<path d=\"M0 0") + Repeat("l1 1", Count(bytes, 200, 4)) + "\"/>" +
         kTail;
}

inline std::string Comment(size_t bytes) {
  return kHead + std::string("<!--") + std::string(Count(bytes, 200, 1), 'x') +
         "--><rect width=\"1\" height=\"1\"/>" + kTail;
}

// A DTD that gives elements of one name as many default attributes as half
// the file declares, and as many such elements as the other half holds.
inline std::string DtdDefaults(size_t bytes) {
  const size_t count = Count(bytes / 2, 0, 16);
  std::string svg = "<!DOCTYPE svg [<!ATTLIST x";
  for (size_t i = 0; i < count; ++i) svg += " a" + std::to_string(i) + " CDATA ''";
  svg += ">]>";
  svg += kHead + Repeat("<x/>", Count(bytes / 2, 0, 4)) + kTail;
  return svg;
}

// One attribute made by entities from `item`, some 3 MB long (near what the
// tree accepts from a small file), on one element; the rest of the file a
// comment, so that the sizes differ by ten and nothing else adds work.
inline std::string EntityMade(size_t bytes, const std::string& item, const std::string& element) {
  std::string svg = "<!DOCTYPE svg [<!ENTITY e0 \"" + Repeat(item, 10) + "\">";
  for (int level = 1; level <= 4; ++level)
    svg += "<!ENTITY e" + std::to_string(level) + " \"" +
           Repeat("&e" + std::to_string(level - 1) + ";", 10) + "\">";
  const size_t references = std::max<size_t>(1, 3'000'000 / (item.size() * 100'000));
  svg += "]>" + std::string(kHead);
  const size_t at = element.find('@');
  svg += element.substr(0, at) + Repeat("&e4;", references) + element.substr(at + 1);
  return svg + "<!--" + std::string(Count(bytes, svg.size() + 20, 1), 'x') + "-->" + kTail;
}

inline std::string EntityClassList(size_t bytes) {
  return EntityMade(bytes, "c ",
                    "<style>.c{fill:red}</style><rect class=\"@\" width=\"1\" height=\"1\"/>");
}

inline std::string EntityTransformList(size_t bytes) {
  return EntityMade(bytes, "skewX(1)", "<rect transform=\"@\" width=\"1\" height=\"1\"/>");
}

inline std::string EntityPathData(size_t bytes) {
  return EntityMade(bytes, "l1 1", "<path d=\"M0 0@\"/>");
}

inline std::string EntityPoints(size_t bytes) {
  return EntityMade(bytes, "1,1 ", "<polyline points=\"0,0 @\"/>");
}

inline std::string EntityStyle(size_t bytes) {
  return EntityMade(bytes, "fill:red;", "<rect style=\"@\" width=\"1\" height=\"1\"/>");
}

// A transform function's and rgb()'s operands: the readers look at the first
// few of them.
inline std::string EntityTransformOperands(size_t bytes) {
  return EntityMade(bytes, "1 ", "<rect transform=\"translate(@)\" width=\"1\" height=\"1\"/>");
}

inline std::string EntityRgbChannels(size_t bytes) {
  return EntityMade(bytes, "1 ", "<rect fill=\"rgb(@)\" width=\"1\" height=\"1\"/>");
}

// Half the file binds prefixes on the root, the other half names elements or
// attributes by the prefix bound first.
inline std::string Prefixed(size_t bytes, const std::string& named) {
  const size_t count = Count(bytes / 2, 0, 24);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"";
  for (size_t i = 0; i < count; ++i) svg += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
  return svg + ">" + Repeat(named, Count(bytes / 2, 0, named.size())) + kTail;
}

inline std::string PrefixedElements(size_t bytes) {
  return Prefixed(bytes, "<p0:g/>");
}

inline std::string PrefixedAttributes(size_t bytes) {
  return Prefixed(bytes, "<g p0:a=\"1\"/>");
}

// A gradient whose id is half the file, named once by a group around many
// shapes that each inherit it.
inline std::string LongIdThroughGroup(size_t bytes) {
  const std::string id(Count(bytes / 4, 0, 1), 'i');
  const std::string rect = "<rect width=\"1\" height=\"1\"/>";
  return kHead + std::string("<linearGradient id=\"") + id +
         "\"><stop/><stop offset=\"1\"/></linearGradient><g fill=\"url(#" + id + ")\">" +
         Repeat(rect, Count(bytes / 2, 0, rect.size())) + "</g>" + kTail;
}

// The same id named once by a class rule that many shapes take.
inline std::string LongIdThroughClass(size_t bytes) {
  const std::string id(Count(bytes / 4, 0, 1), 'i');
  const std::string rect = "<rect class=\"c\" width=\"1\" height=\"1\"/>";
  return kHead + std::string("<linearGradient id=\"") + id +
         "\"><stop/><stop offset=\"1\"/></linearGradient><style>.c{fill:url(#" + id + ")}</style>" +
         Repeat(rect, Count(bytes / 2, 0, rect.size())) + kTail;
}

// A missing gradient with a long id, named by a class rule that many shapes
// take: each warns.
inline std::string LongMissingIdThroughClass(size_t bytes) {
  const std::string id(Count(bytes / 4, 0, 1), 'i');
  const std::string rect = "<rect class=\"c\" width=\"1\" height=\"1\"/>";
  return kHead + std::string("<style>.c{fill:url(#") + id + ")}</style>" +
         Repeat(rect, Count(bytes / 2, 0, rect.size())) + kTail;
}

// A long class name with a rule, named by many shapes.
inline std::string LongClassName(size_t bytes) {
  const std::string name(Count(bytes / 4, 0, 1), 'c');
  const std::string rect = "<rect class=\"a\" width=\"1\" height=\"1\"/>";
  return kHead + std::string("<style>.") + name +
         ",.a{fill:red;stroke:blue}</style><rect class=\"" + name +
         "\" width=\"1\" height=\"1\"/>" + Repeat(rect, Count(bytes / 2, 0, rect.size())) + kTail;
}

// One element naming one class a great many times, made by an entity so
// that the file stays small.
inline std::string ClassNamedManyTimes(size_t bytes) {
  const size_t count = Count(bytes, 400, 2);
  return std::string("<!DOCTYPE svg [<!ENTITY n \"") + Repeat("a ", count) + "\">]>" + kHead +
         "<style>.a{fill:url(#g)}</style><linearGradient id=\"g\"><stop/><stop "
         "offset=\"1\"/></linearGradient><rect class=\"&n;&n;&n;&n;\" width=\"1\" "
         "height=\"1\"/>" +
         kTail;
}

// Shapes that make a use read its element anew, each read paying for what
// it passes over.

// `count` uses of a group that comes after them, which holds `count`
// comments.
inline std::string ReReadLater(size_t bytes) {
  const size_t count = Count(bytes, 300, 23);
  return kHead + Repeat("<use href=\"#t\"/>", count) + "<g id=\"t\">" + Repeat("<!---->", count) +
         "<rect width=\"1\" height=\"1\"/></g>" + kTail;
}

// A group in defs painted with currentColor, and uses under another colour.
inline std::string ReReadUnderColor(size_t bytes) {
  const size_t count = Count(bytes, 300, 36);
  return kHead + std::string("<defs><g id=\"t\">") + Repeat("<!---->", count) +
         "<rect fill=\"currentColor\" width=\"1\" height=\"1\"/></g></defs>" +
         Repeat("<use href=\"#t\" color=\"red\"/>", count) + kTail;
}

// A group recorded first, then uses that pass on a gradient laid onto
// bounding boxes, which its paths take each on its own.
inline std::string ReReadOntoBoxes(size_t bytes) {
  const size_t count = Count(bytes, 400, 37);
  return kHead +
         std::string("<linearGradient id=\"b\"><stop/><stop offset=\"1\"/></linearGradient>") +
         "<defs><g id=\"t\">" + Repeat("<!---->", count) +
         "<rect width=\"1\" height=\"1\"/></g></defs>" +
         Repeat("<use href=\"#t\" fill=\"url(#b)\"/>", count) + kTail;
}

// Four levels of ten uses each, inside elements never drawn where they
// stand, read the last group ten thousand times; `last` fills the file.
inline std::string ReReadChain(const std::string& head, const std::string& last) {
  std::string svg = kHead + head + "<symbol>";
  for (int level = 0; level < 4; ++level)
    svg += "<g id=\"l" + std::to_string(level) + "\">" +
           Repeat("<use href=\"#l" + std::to_string(level + 1) + "\"/>", 10) + "</g>";
  return svg + "<g id=\"l4\">" + last + "<rect width=\"1\" height=\"1\"/></g></symbol>" +
         "<use href=\"#l0\"/>" + kTail;
}

inline std::string ReReadClassList(size_t bytes) {
  return ReReadChain("<style>.c{fill:red}</style>",
                     "<g class=\"" + Repeat("c ", Count(bytes, 900, 2)) + "\"/>");
}

inline std::string ReReadStyle(size_t bytes) {
  return ReReadChain("", "<g style=\"" + Repeat("fill:red;", Count(bytes, 900, 9)) + "\"/>");
}

inline std::string ReReadDescs(size_t bytes) {
  return ReReadChain("", Repeat("<desc/>", Count(bytes, 900, 7)));
}

// A bad value that every read quotes in its warning.
inline std::string ReReadBadValue(size_t bytes) {
  return ReReadChain("", "<g fill=\"" + std::string(Count(bytes, 900, 1), 'q') + "\"/>");
}

// A long reference to no gradient, whose paint every read makes anew.
inline std::string ReReadLongReference(size_t bytes) {
  return ReReadChain("", "<g fill=\"url(#" + std::string(Count(bytes, 900, 1), 'q') + ")\"/>");
}

// Nested groups with ids in defs around one long path, each named by a use
// inside `holder`: every group that a use may copy records its own copy of
// the path.
inline std::string NestedIdsAroundPath(size_t bytes, const std::string& holder) {
  constexpr size_t kDepth = 250;
  std::string svg = kHead + std::string("<defs>");
  for (size_t i = 0; i < kDepth; ++i) svg += "<g id=\"n" + std::to_string(i) + "\">";
  svg += "<path d=\"M0 0" + Repeat("h1", Count(bytes, 9000, 2)) + "\"/>" + Repeat("</g>", kDepth) +
         "</defs><" + holder + ">";
  for (size_t i = 0; i < kDepth; ++i) svg += "<use href=\"#n" + std::to_string(i) + "\"/>";
  return svg + "</" + holder + ">" + kTail;
}

// A symbol is never read: its uses never run, and nothing is recorded.
inline std::string NestedIdsUsedInSymbol(size_t bytes) {
  return NestedIdsAroundPath(bytes, "symbol");
}

// Uses in defs run, their copies going nowhere: the records are the cost.
inline std::string NestedIdsUsedInDefs(size_t bytes) {
  return NestedIdsAroundPath(bytes, "defs");
}

}  // namespace amplifying

/// Every shape, in the order the table test and the benchmark report them.
inline const std::vector<TAmplifyingShape>& AmplifyingShapes() {
  using namespace amplifying;
  static const std::vector<TAmplifyingShape> shapes = {
      {"use_x_transforms", UseTimesTransforms},
      {"use_x_stops", UseTimesStops},
      {"stops_x_shapes", StopsTimesShapes},
      {"href_fan_out", HrefFanOut},
      {"href_chain", HrefChain},
      {"circular_in_depth", CircularInDepth},
      {"circular_in_breadth", CircularInBreadth},
      {"long_selector_list", LongSelectorList},
      {"long_attribute", LongAttribute},
      {"path_data", PathData},
      {"comment", Comment},
      {"dtd_defaults", DtdDefaults},
      {"entity_class_list", EntityClassList},
      {"entity_transform_list", EntityTransformList},
      {"entity_path_data", EntityPathData},
      {"entity_points", EntityPoints},
      {"entity_style", EntityStyle},
      {"entity_transform_operands", EntityTransformOperands},
      {"entity_rgb_channels", EntityRgbChannels},
      {"prefixed_elements", PrefixedElements},
      {"prefixed_attributes", PrefixedAttributes},
      {"long_id_through_group", LongIdThroughGroup},
      {"long_id_through_class", LongIdThroughClass},
      {"long_missing_id_through_class", LongMissingIdThroughClass},
      {"long_class_name", LongClassName},
      {"class_named_many_times", ClassNamedManyTimes},
      {"reread_later", ReReadLater},
      {"reread_under_color", ReReadUnderColor},
      {"reread_onto_boxes", ReReadOntoBoxes},
      {"reread_class_list", ReReadClassList},
      {"reread_style", ReReadStyle},
      {"reread_descs", ReReadDescs},
      {"reread_bad_value", ReReadBadValue},
      {"reread_long_reference", ReReadLongReference},
      {"nested_ids_used_in_symbol", NestedIdsUsedInSymbol},
      {"nested_ids_used_in_defs", NestedIdsUsedInDefs},
  };
  return shapes;
}

}  // namespace kestrin::test
