// Colour and paint texts of SVG input, turned into the colour texts that a
// VectorDrawable reads ("#RGB", "#RRGGBB", "#AARRGGBB") and into typed
// paints.
#pragma once

#include <string>
#include <string_view>

#include "foundation/types.h"

namespace ovr {

/// SVG's initial colour, which currentColor takes where no element names one.
inline constexpr const char* kInitialColor = "#FF000000";

/// The colour text of a colour that VectorDrawable reads: keywords through
/// the colour table, currentColor as SVG's initial black (a paint takes the
/// inherited colour before it comes here), transparent, rgb() and rgba() as
/// "#AARRGGBB", "#RGB"/"#RRGGBB" as written, "#RGBA"/"#RRGGBBAA" reordered to
/// "#AARRGGBB". False for any other text, `none` included: it is no colour,
/// so a `color` or `stop-color` of `none` leaves the inherited value.
bool TryReadColor(std::string_view text, std::string& color);

/// `TryReadColor`'s text for a text without "#", else `text` unchanged: a "#"
/// text is final, since reading "#AARRGGBB" again as "#RRGGBBAA" would turn
/// it around.
std::string ResolveColorName(std::string_view text);

/// A stop colour as a 32-bit colour: currentColor is `currentColor` (a "#"
/// text); "#" texts keep their raising reading (`TryParseHexColor`); other
/// texts go through `TryReadColor`; a missing or unreadable one is SVG's
/// initial stop colour, black.
TAlphaColor ReadStopColor(std::string_view text, const std::string& currentColor);

/// A fill or stroke as written.
struct TsvgPaint {
  enum class TKind : uint8_t {
    None,          ///< paints nothing
    Color,         ///< paints `Color`
    CurrentColor,  ///< paints the element's "color" property
    Reference,     ///< paints the gradient `Id`, else its fallback
  };
  TKind Kind = TKind::None;
  std::string Color;  ///< a Color's colour text, or a Reference's Color fallback
  std::string Id;     ///< a Reference's gradient id
  /// What a Reference paints when no gradient has its id: None, Color or
  /// CurrentColor. Without one such a reference is an error that ends the load.
  TovNullable<TKind> Fallback;
  friend bool operator==(const TsvgPaint&, const TsvgPaint&) = default;
};

/// How reading a paint text went.
enum class TsvgPaintRead : uint8_t {
  Read,                 ///< `paint` holds it
  ReadWithoutFallback,  ///< a reference whose fallback is no colour: kept without it
  Inherit,              ///< "inherit": nothing set, the enclosing paint stays
  Invalid,              ///< no paint: `paint` is left as it was
};

/// Reads a fill or stroke text: "none", a colour, currentColor, or
/// "url(#id)" with an optional fallback after it ("url(#g) red"; an ICC
/// colour after the fallback is passed over). Blanks around the text, and
/// quotes and blanks inside the "url()", are dropped.
TsvgPaintRead ReadPaint(std::string_view text, TsvgPaint& paint);

}  // namespace ovr
