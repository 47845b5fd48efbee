/*
 * Recognises SVG elements by namespace and reads their link attribute, trying three spellings in
 * turn.
 */
#include "vectorimage/svg_names.h"

namespace ovr {

bool TryGetSvgName(TXmlInputNode node, std::string_view& name) noexcept {
  return node.TryGetLocalNameIn(kSvgNamespace, name);
}

bool TryGetSvgHref(TXmlInputNode node, std::string_view& reference,
                   const char*& attribute) noexcept {
  attribute = "href";
  if (node.TryGetAttribute(attribute, reference)) return true;
  // Set before both tries below, so a hit by either reports "xlink:href".
  attribute = "xlink:href";
  return node.TryGetAttributeIn(kXLinkNamespace, "href", reference) ||
         node.TryGetAttribute(attribute, reference);
}

}  // namespace ovr
