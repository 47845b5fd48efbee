/*
 * Maps SVG colour keywords to "#AARRGGBB" texts. A name is lower-cased in ASCII into a stack
 * buffer and found by binary search in a constant table sorted by name. A compile-time check keeps
 * that order, and the table's longest name sets the buffer's size, so a lookup allocates only when
 * it writes its result into `color`. Count reports the table's size, which includes the "none"
 * entry.
 */
#include "vectorimage/svg_colors.h"

#include <algorithm>
#include <array>

namespace ovr {
namespace {

// One table row; both views point at string literals, so the table lives in constant storage and
// rows are compared by Name alone.
struct TColorEntry {
  std::string_view Name;
  std::string_view Color;
};

// The SVG 1.1 colour keywords (the CSS3 extended colour keywords) and the one
// that CSS Color 4 adds, rebeccapurple, sorted by name for the binary search. The values are the
// standard's, not X11's, which differ for gray, green, maroon and purple. A constant table needs no
// singleton: nothing is made at start-up or on first use.
constexpr std::array kColors = std::to_array<TColorEntry>({
    {"aliceblue", "#FFF0F8FF"},
    {"antiquewhite", "#FFFAEBD7"},
    {"aqua", "#FF00FFFF"},
    {"aquamarine", "#FF7FFFD4"},
    {"azure", "#FFF0FFFF"},
    {"beige", "#FFF5F5DC"},
    {"bisque", "#FFFFE4C4"},
    {"black", "#FF000000"},
    {"blanchedalmond", "#FFFFEBCD"},
    {"blue", "#FF0000FF"},
    {"blueviolet", "#FF8A2BE2"},
    {"brown", "#FFA52A2A"},
    {"burlywood", "#FFDEB887"},
    {"cadetblue", "#FF5F9EA0"},
    {"chartreuse", "#FF7FFF00"},
    {"chocolate", "#FFD2691E"},
    {"coral", "#FFFF7F50"},
    {"cornflowerblue", "#FF6495ED"},
    {"cornsilk", "#FFFFF8DC"},
    {"crimson", "#FFDC143C"},
    {"cyan", "#FF00FFFF"},
    {"darkblue", "#FF00008B"},
    {"darkcyan", "#FF008B8B"},
    {"darkgoldenrod", "#FFB8860B"},
    {"darkgray", "#FFA9A9A9"},
    {"darkgreen", "#FF006400"},
    {"darkgrey", "#FFA9A9A9"},
    {"darkkhaki", "#FFBDB76B"},
    {"darkmagenta", "#FF8B008B"},
    {"darkolivegreen", "#FF556B2F"},
    {"darkorange", "#FFFF8C00"},
    {"darkorchid", "#FF9932CC"},
    {"darkred", "#FF8B0000"},
    {"darksalmon", "#FFE9967A"},
    {"darkseagreen", "#FF8FBC8F"},
    {"darkslateblue", "#FF483D8B"},
    {"darkslategray", "#FF2F4F4F"},
    {"darkslategrey", "#FF2F4F4F"},
    {"darkturquoise", "#FF00CED1"},
    {"darkviolet", "#FF9400D3"},
    {"deeppink", "#FFFF1493"},
    {"deepskyblue", "#FF00BFFF"},
    {"dimgray", "#FF696969"},
    {"dimgrey", "#FF696969"},
    {"dodgerblue", "#FF1E90FF"},
    {"firebrick", "#FFB22222"},
    {"floralwhite", "#FFFFFAF0"},
    {"forestgreen", "#FF228B22"},
    {"fuchsia", "#FFFF00FF"},
    {"gainsboro", "#FFDCDCDC"},
    {"ghostwhite", "#FFF8F8FF"},
    {"gold", "#FFFFD700"},
    {"goldenrod", "#FFDAA520"},
    {"gray", "#FF808080"},
    {"green", "#FF008000"},
    {"greenyellow", "#FFADFF2F"},
    {"grey", "#FF808080"},
    {"honeydew", "#FFF0FFF0"},
    {"hotpink", "#FFFF69B4"},
    {"indianred", "#FFCD5C5C"},
    {"indigo", "#FF4B0082"},
    {"ivory", "#FFFFFFF0"},
    {"khaki", "#FFF0E68C"},
    {"lavender", "#FFE6E6FA"},
    {"lavenderblush", "#FFFFF0F5"},
    {"lawngreen", "#FF7CFC00"},
    {"lemonchiffon", "#FFFFFACD"},
    {"lightblue", "#FFADD8E6"},
    {"lightcoral", "#FFF08080"},
    {"lightcyan", "#FFE0FFFF"},
    {"lightgoldenrodyellow", "#FFFAFAD2"},
    {"lightgray", "#FFD3D3D3"},
    {"lightgreen", "#FF90EE90"},
    {"lightgrey", "#FFD3D3D3"},
    {"lightpink", "#FFFFB6C1"},
    {"lightsalmon", "#FFFFA07A"},
    {"lightseagreen", "#FF20B2AA"},
    {"lightskyblue", "#FF87CEFA"},
    {"lightslategray", "#FF778899"},
    {"lightslategrey", "#FF778899"},
    {"lightsteelblue", "#FFB0C4DE"},
    {"lightyellow", "#FFFFFFE0"},
    {"lime", "#FF00FF00"},
    {"limegreen", "#FF32CD32"},
    {"linen", "#FFFAF0E6"},
    {"magenta", "#FFFF00FF"},
    {"maroon", "#FF800000"},
    {"mediumaquamarine", "#FF66CDAA"},
    {"mediumblue", "#FF0000CD"},
    {"mediumorchid", "#FFBA55D3"},
    {"mediumpurple", "#FF9370DB"},
    {"mediumseagreen", "#FF3CB371"},
    {"mediumslateblue", "#FF7B68EE"},
    {"mediumspringgreen", "#FF00FA9A"},
    {"mediumturquoise", "#FF48D1CC"},
    {"mediumvioletred", "#FFC71585"},
    {"midnightblue", "#FF191970"},
    {"mintcream", "#FFF5FFFA"},
    {"mistyrose", "#FFFFE4E1"},
    {"moccasin", "#FFFFE4B5"},
    {"navajowhite", "#FFFFDEAD"},
    {"navy", "#FF000080"},
    {"none", "#00000000"},
    {"oldlace", "#FFFDF5E6"},
    {"olive", "#FF808000"},
    {"olivedrab", "#FF6B8E23"},
    {"orange", "#FFFFA500"},
    {"orangered", "#FFFF4500"},
    {"orchid", "#FFDA70D6"},
    {"palegoldenrod", "#FFEEE8AA"},
    {"palegreen", "#FF98FB98"},
    {"paleturquoise", "#FFAFEEEE"},
    {"palevioletred", "#FFDB7093"},
    {"papayawhip", "#FFFFEFD5"},
    {"peachpuff", "#FFFFDAB9"},
    {"peru", "#FFCD853F"},
    {"pink", "#FFFFC0CB"},
    {"plum", "#FFDDA0DD"},
    {"powderblue", "#FFB0E0E6"},
    {"purple", "#FF800080"},
    {"rebeccapurple", "#FF663399"},
    {"red", "#FFFF0000"},
    {"rosybrown", "#FFBC8F8F"},
    {"royalblue", "#FF4169E1"},
    {"saddlebrown", "#FF8B4513"},
    {"salmon", "#FFFA8072"},
    {"sandybrown", "#FFF4A460"},
    {"seagreen", "#FF2E8B57"},
    {"seashell", "#FFFFF5EE"},
    {"sienna", "#FFA0522D"},
    {"silver", "#FFC0C0C0"},
    {"skyblue", "#FF87CEEB"},
    {"slateblue", "#FF6A5ACD"},
    {"slategray", "#FF708090"},
    {"slategrey", "#FF708090"},
    {"snow", "#FFFFFAFA"},
    {"springgreen", "#FF00FF7F"},
    {"steelblue", "#FF4682B4"},
    {"tan", "#FFD2B48C"},
    {"teal", "#FF008080"},
    {"thistle", "#FFD8BFD8"},
    {"tomato", "#FFFF6347"},
    {"turquoise", "#FF40E0D0"},
    {"violet", "#FFEE82EE"},
    {"wheat", "#FFF5DEB3"},
    {"white", "#FFFFFFFF"},
    {"whitesmoke", "#FFF5F5F5"},
    {"yellow", "#FFFFFF00"},
    {"yellowgreen", "#FF9ACD32"},
});

// Strict less-than between neighbours fails a duplicate name just as it fails a misplaced one.
constexpr bool IsSortedByName() {
  for (size_t i = 1; i < kColors.size(); ++i)
    if (!(kColors[i - 1].Name < kColors[i].Name)) return false;
  return true;
}
// Evaluated while compiling: a keyword added out of order stops the build rather than becoming
// unreachable by the search.
static_assert(IsSortedByName(), "the binary search needs the names sorted and unique");

// The longest keyword; a longer text cannot be one, so the lower-cased copy
// fits a fixed buffer and the lookup never allocates.
constexpr size_t kLongestName =
    std::max_element(kColors.begin(), kColors.end(),
                     [](auto& a, auto& b) { return a.Name.size() < b.Name.size(); }) -> Name.size();

}  // namespace

bool TsvgColors::TryGetValue(std::string_view name, std::string& color) {
  // Cleared first, so every miss, including the early length refusal, leaves `color` empty.
  color.clear();
  // A name longer than the buffer is refused before anything is copied; the empty name passes and
  // simply matches no row.
  if (name.size() > kLongestName) return false;
  // Exactly kLongestName bytes, enough for any name past the size check; transform writes
  // name.size() lower-cased bytes into it.
  char buffer[kLongestName];
  // ASCII only: a non-ASCII byte never belongs to a keyword, and locale-aware
  // lower-casing would make the result depend on the process locale.
  std::transform(name.begin(), name.end(), buffer,
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  // The key views only the copied bytes, since the buffer is not terminated and may hold fewer
  // than kLongestName letters.
  const std::string_view key(buffer, name.size());
  // lower_bound yields the first row whose name is not less than the key, so a hit is that row and
  // a miss lands on a neighbour or the end.
  const auto* found = std::lower_bound(
      kColors.begin(), kColors.end(), key,
      [](const TColorEntry& entry, std::string_view text) { return entry.Name < text; });
  // Equality is checked because the search also stops on mere prefixes: "Blu" becomes "blu", lands
  // on "blue" and fails here, while "Blue" matches and yields "#FF0000FF".
  if (found == kColors.end() || found->Name != key) return false;
  // Copies the table's text into the caller's string; the "none" row gives "#00000000", though
  // TryReadColor refuses "none" before it calls here.
  color.assign(found->Color);
  return true;
}

// The size of the constant table, "none" row included.
size_t TsvgColors::Count() noexcept {
  return kColors.size();
}

}  // namespace ovr
