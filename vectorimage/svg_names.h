// How the SVG reader recognises its elements and their links in the XML
// tree: by namespace and local name, whatever prefix a file chose.
#pragma once

#include <string_view>

#include "vectorimage/xml_input.h"

namespace ovr {

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kXLinkNamespace = "http://www.w3.org/1999/xlink";

/// An element of SVG's namespace, or of none (files that declare no
/// namespace are read as SVG): its local name. False for an element of
/// another namespace, whose drawing names draw nothing.
bool TryGetSvgName(TXmlInputNode node, std::string_view& name) noexcept;

/// What an element links to: `href`, which SVG 2 prefers, else `href` under
/// whatever prefix binds the XLink namespace, else an `xlink:href` whose
/// prefix nothing binds (files that forget the declaration). `attribute`
/// names the one read, for messages.
bool TryGetSvgHref(TXmlInputNode node, std::string_view& reference,
                   const char*& attribute) noexcept;

}  // namespace ovr
