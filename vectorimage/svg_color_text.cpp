#include "vectorimage/svg_color_text.h"

#include <algorithm>

#include "foundation/numbers.h"
#include "foundation/strings.h"
#include "vectorimage/svg_colors.h"
#include "vectorimage/svg_numbers.h"

namespace ovr {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char UpperHex(char c) {
  return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "#RGB" and "#RRGGBB" as written (VectorDrawable reads them); CSS's
// "#RGBA" and "#RRGGBBAA" reordered to "#AARRGGBB".
bool TryReadHexPaint(std::string_view text, std::string& color) {
  const std::string_view digits = text.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) return false;
  switch (digits.size()) {
    case 3:
    case 6:
      color = std::string(text);
      return true;
    case 4:
      color = "#";
      for (const char c : {digits[3], digits[0], digits[1], digits[2]})
        color.append(2, UpperHex(c));
      return true;
    case 8:
      color = "#";
      for (const size_t i : {6, 0, 2, 4}) {
        color += UpperHex(digits[i]);
        color += UpperHex(digits[i + 1]);
      }
      return true;
    default:
      return false;
  }
}

// One colour channel of rgb(): 0..255 or a percentage.
bool TryReadRgbChannel(std::string_view text, long double& value) {
  const bool percent = text.ends_with('%');
  double number = 0;
  if (ScanNumber(percent ? text.substr(0, text.size() - 1) : text, number) != TNumberScan::Ok)
    return false;
  value = percent ? static_cast<long double>(number) * 255 / 100 : number;
  return true;
}

// rgb() and rgba(): numbers or percentages, an optional alpha as 0..1 or a
// percentage, commas or blanks (and "/" before the alpha) between them.
bool TryReadRgb(std::string_view text, std::string& color) {
  if (!text.ends_with(')')) return false;
  const size_t open = text.find('(');
  const auto parts = SplitNonEmpty(text.substr(open + 1, text.size() - open - 2), " ,/\t\r\n", 5);
  if (parts.size() != 3 && parts.size() != 4) return false;
  long double channels[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < 3; ++i)
    if (!TryReadRgbChannel(parts[i], channels[i])) return false;
  // Written with commas, the channels are all numbers or all percentages:
  // renderers refuse a mix there.
  const bool firstPercent = parts[0].ends_with('%');
  if (text.find(',') != std::string_view::npos &&
      (parts[1].ends_with('%') != firstPercent || parts[2].ends_with('%') != firstPercent))
    return false;
  if (parts.size() == 4) {
    const bool percent = parts[3].ends_with('%');
    double alpha = 0;
    if (ScanNumber(percent ? parts[3].substr(0, parts[3].size() - 1) : parts[3], alpha) !=
        TNumberScan::Ok)
      return false;
    channels[3] = static_cast<long double>(alpha) * (percent ? 255.0L / 100 : 255.0L);
  }
  static const char hex[] = "0123456789ABCDEF";
  color = "#";
  for (const int i : {3, 0, 1, 2}) {
    // RoundToByte clamps into 0..255 and reads NaN as 0.
    const uint8_t byte = RoundToByte(channels[i]);
    color += hex[byte >> 4];
    color += hex[byte & 15];
  }
  return true;
}

// The id inside "url(...)": blanks, quotes and a leading "#" removed.
std::string_view ReferenceId(std::string_view reference) {
  std::string_view id = Trim(reference.substr(0, reference.find(')')));
  if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
    id = Trim(id.substr(1, id.size() - 2));
  if (id.starts_with('#')) id.remove_prefix(1);
  return id;
}

// A paint that is no reference: false for a text that paints nothing known.
bool TryReadPlainPaint(std::string_view text, TsvgPaint& paint) {
  if (SameText(text, "none")) {
    paint = {};
    return true;
  }
  if (SameText(text, "currentColor")) {
    paint = {TsvgPaint::TKind::CurrentColor, {}, {}, {}};
    return true;
  }
  std::string color;
  if (!TryReadColor(text, color)) return false;
  paint = {TsvgPaint::TKind::Color, std::move(color), {}, {}};
  return true;
}

}  // namespace

bool TryReadColor(std::string_view text, std::string& color) {
  text = Trim(text);
  if (text.starts_with('#')) return TryReadHexPaint(text, color);
  if (StartsText("rgb(", text) || StartsText("rgba(", text)) return TryReadRgb(text, color);
  if (SameText(text, "currentColor")) {
    // No colour is inherited into a VectorDrawable; SVG's initial colour is black.
    color = kInitialColor;
    return true;
  }
  if (SameText(text, "transparent")) {
    color = "#00000000";
    return true;
  }
  // "none" paints nothing but is no colour: as `color` or `stop-color` it
  // is an error, and the value is inherited or initial, not transparent.
  if (SameText(text, "none")) return false;
  return TsvgColors::TryGetValue(text, color);
}

std::string ResolveColorName(std::string_view text) {
  std::string color;
  if (!text.starts_with('#') && TryReadColor(text, color)) return color;
  return std::string(text);
}

TAlphaColor ReadStopColor(std::string_view text, const std::string& currentColor) {
  text = Trim(text);
  TAlphaColor color = 0xFF000000;
  std::string resolved;
  if (SameText(text, "currentColor")) {
    TryParseHexColor(currentColor, color);
    return color;
  }
  if (text.starts_with('#')) {
    if ((text.size() == 5 || text.size() == 9) && TryReadHexPaint(text, resolved))
      TryParseHexColor(resolved, color);
    else
      TryParseHexColor(text, color);
    return color;
  }
  if (TryReadColor(text, resolved)) TryParseHexColor(resolved, color);
  return color;
}

TsvgPaintRead ReadPaint(std::string_view text, TsvgPaint& paint) {
  text = Trim(text);
  const size_t url = text.find("url(");
  if (url == std::string_view::npos) {
    if (SameText(text, "inherit")) return TsvgPaintRead::Inherit;
    return TryReadPlainPaint(text, paint) ? TsvgPaintRead::Read : TsvgPaintRead::Invalid;
  }
  const std::string_view reference = text.substr(url + 4);
  const std::string_view id = ReferenceId(reference);
  // A reference to nothing: no gradient can be meant.
  if (id.empty()) return TsvgPaintRead::Invalid;
  TsvgPaint result{TsvgPaint::TKind::Reference, {}, std::string(id), {}};
  const size_t close = reference.find(')');
  std::string_view fallback =
      close == std::string_view::npos ? std::string_view() : reference.substr(close + 1);
  // An ICC colour only refines the colour before it, which is what paints here.
  const size_t icc = LowerCase(fallback).find("icc-color(");
  if (icc != std::string::npos) fallback = fallback.substr(0, icc);
  fallback = Trim(fallback);
  TsvgPaint plain;
  const bool readable = fallback.empty() || TryReadPlainPaint(fallback, plain);
  if (!fallback.empty() && readable) {
    result.Fallback = plain.Kind;
    result.Color = std::move(plain.Color);
  }
  paint = std::move(result);
  return readable ? TsvgPaintRead::Read : TsvgPaintRead::ReadWithoutFallback;
}

}  // namespace ovr
