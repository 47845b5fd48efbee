#include "vectorimage/xml_input.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "foundation/exceptions.h"
#include "foundation/files.h"
#include "foundation/format.h"

namespace ovr {
namespace {

// Offline and quiet. NOENT expands internal entities (editor exports write
// xmlns="&ns_svg;"); external ones reach the denying loader below. Without
// DTDLOAD the external subset of a DOCTYPE is never asked for, and without
// HUGE libxml2 keeps its limits on entity amplification and depth. COMPACT
// only stores short texts inside their nodes, which saves memory.
constexpr int kParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOBLANKS |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

xmlParserInputPtr DenyExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

void PrepareLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(DenyExternalEntity);
  });
  // libxml2 keeps these per thread; errors that it raises without a parser
  // context would otherwise go to standard error.
  xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
  xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
}

xmlNodePtr AsNode(void* node) {
  return static_cast<xmlNodePtr>(node);
}

const char* Chars(const xmlChar* text) {
  return reinterpret_cast<const char*>(text);
}

std::string_view View(const xmlChar* text) {
  return text ? std::string_view(Chars(text)) : std::string_view();
}

bool IsXmlWhitespace(const xmlChar* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The nodes that the DOM shows: text made only of whitespace is dropped.
bool IsKept(xmlNodePtr node) {
  return node->type != XML_TEXT_NODE || !IsXmlWhitespace(node->content);
}

xmlNodePtr FirstKept(xmlNodePtr node) {
  while (node && !IsKept(node)) node = node->next;
  return node;
}

bool NameMatches(xmlNodePtr node, xmlNsPtr ns, std::string_view name) {
  const std::string_view local = View(node->name);
  if (!ns || !ns->prefix) return local == name;
  const std::string_view prefix = View(ns->prefix);
  return name.size() == prefix.size() + 1 + local.size() && name.starts_with(prefix) &&
         name[prefix.size()] == ':' && name.ends_with(local);
}

// One line: the parser's message without its line break, and where it stood.
std::string OneLine(const xmlError& error) {
  std::string message = error.message ? error.message : "";
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return Format("XML parse error at line %d: %s", error.line, message);
}

// The parser goes on after its first fatal error and reports what follows
// from it ("Premature end of data" after a tag mismatch); the first one is
// the one that names the fault.
struct TFirstFatalError {
  bool Seen = false;
  std::string Message;
};

void CaptureFirstFatal(void* data, xmlErrorPtr error) {
  auto* context = static_cast<xmlParserCtxtPtr>(data);
  if (!context || !error || error->level != XML_ERR_FATAL) return;
  auto* first = static_cast<TFirstFatalError*>(context->_private);
  if (!first || first->Seen) return;
  first->Seen = true;
  first->Message = OneLine(*error);
}

std::string ParseErrorMessage(xmlParserCtxtPtr context, const TFirstFatalError& first) {
  if (first.Seen) return first.Message;
  const xmlError* error = xmlCtxtGetLastError(context);
  if (!error || !error->message) return "The XML document could not be parsed";
  return OneLine(*error);
}

}  // namespace

bool TXmlInputNode::IsElement() const noexcept {
  return FNode && AsNode(FNode)->type == XML_ELEMENT_NODE;
}

bool TXmlInputNode::IsTextOrCData() const noexcept {
  return FNode &&
         (AsNode(FNode)->type == XML_TEXT_NODE || AsNode(FNode)->type == XML_CDATA_SECTION_NODE);
}

std::string TXmlInputNode::NodeName() const {
  const xmlNodePtr node = AsNode(FNode);
  if (!node) return {};
  switch (node->type) {
    case XML_ELEMENT_NODE:
      if (node->ns && node->ns->prefix)
        return std::string(Chars(node->ns->prefix)) + ':' + Chars(node->name);
      return std::string(View(node->name));
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      return std::string(View(node->name));
  }
}

std::string TXmlInputNode::LocalName() const {
  if (IsElement()) return std::string(View(AsNode(FNode)->name));
  return NodeName();
}

bool TXmlInputNode::TryGetUnprefixedName(std::string_view& name) const noexcept {
  if (!IsElement()) return false;
  const xmlNodePtr node = AsNode(FNode);
  if (node->ns && node->ns->prefix) return false;
  name = View(node->name);
  return true;
}

bool TXmlInputNode::TryGetAttribute(std::string_view name, std::string_view& value) const {
  if (!IsElement()) return false;
  for (xmlAttrPtr attr = AsNode(FNode)->properties; attr; attr = attr->next) {
    if (!NameMatches(reinterpret_cast<xmlNodePtr>(attr), attr->ns, name)) continue;
    const xmlNodePtr child = attr->children;
    if (!child) {
      value = {};
    } else if (!child->next && child->type == XML_TEXT_NODE) {
      // The usual case with expanded entities: one text node, read in place.
      value = View(child->content);
    } else {
      xmlChar* joined = xmlNodeListGetString(attr->doc, child, 1);
      auto* owner = static_cast<TXmlInputDocument*>(attr->doc ? attr->doc->_private : nullptr);
      if (!owner) {
        xmlFree(joined);
        value = {};
        return true;
      }
      owner->FJoinedTexts.emplace_back(joined ? Chars(joined) : "");
      xmlFree(joined);
      value = owner->FJoinedTexts.back();
    }
    return true;
  }
  return false;
}

bool TXmlInputNode::HasAttribute(std::string_view name) const {
  std::string_view value;
  return TryGetAttribute(name, value);
}

std::string_view TXmlInputNode::Attribute(std::string_view name) const {
  std::string_view value;
  TryGetAttribute(name, value);
  return value;
}

std::string_view TXmlInputNode::Text() const {
  const xmlNodePtr node = AsNode(FNode);
  if (!node || node->type == XML_ELEMENT_NODE) return {};
  return View(node->content);
}

TXmlInputChildren TXmlInputNode::Children() const noexcept {
  const xmlNodePtr node = AsNode(FNode);
  return TXmlInputChildren(node ? node->children : nullptr);
}

TXmlInputChildren::iterator::iterator(void* node) noexcept : FNode(FirstKept(AsNode(node))) {}

TXmlInputChildren::iterator& TXmlInputChildren::iterator::operator++() noexcept {
  FNode = FirstKept(AsNode(FNode)->next);
  return *this;
}

size_t TXmlInputChildren::Count() const noexcept {
  size_t count = 0;
  for (auto it = begin(); it != end(); ++it) ++count;
  return count;
}

TXmlInputDocument::~TXmlInputDocument() {
  Clear();
}

void TXmlInputDocument::Clear() noexcept {
  if (FDocument) xmlFreeDoc(static_cast<xmlDocPtr>(FDocument));
  FDocument = nullptr;
  FJoinedTexts.clear();
}

void TXmlInputDocument::LoadFromMemory(std::string_view content) {
  Clear();
  // Files are refused from 2 GiB on (ReadFileContent); this guards callers
  // that hand over memory, since libxml2 takes the size as an int.
  if (content.size() > static_cast<size_t>(INT_MAX)) throw EDOMParseError(rtl::SFileTooLarge);
  PrepareLibxml();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) throw EOutOfMemory(rtl::SOutOfMemory);
  TFirstFatalError first;
  context->_private = &first;
  context->userData = context;
  if (context->sax) context->sax->serror = CaptureFirstFatal;
  xmlDocPtr document = xmlCtxtReadMemory(context, content.data(), static_cast<int>(content.size()),
                                         nullptr, nullptr, kParseOptions);
  if (!document || !context->wellFormed) {
    const std::string message = ParseErrorMessage(context, first);
    if (document) xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    throw EDOMParseError(message);
  }
  xmlFreeParserCtxt(context);
  if (!xmlDocGetRootElement(document)) {
    xmlFreeDoc(document);
    throw EDOMParseError("The XML document has no root element");
  }
  document->_private = this;
  FDocument = document;
}

void TXmlInputDocument::LoadFromFile(const std::string& fileName) {
  // The text is only needed while it is parsed: the tree copies what it keeps.
  LoadFromMemory(ReadFileContent(fileName));
}

TXmlInputNode TXmlInputDocument::DocumentElement() const noexcept {
  if (!FDocument) return TXmlInputNode();
  return TXmlInputNode(xmlDocGetRootElement(static_cast<xmlDocPtr>(FDocument)));
}

}  // namespace ovr
