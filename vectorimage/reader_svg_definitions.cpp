// The definitions passes: before anything is drawn, the style sheets and the
// gradients of the whole document are read, so that an id or a class names
// what it names wherever the file defines it, earlier or later.
#include <utility>
#include <vector>

#include "vectorimage/reader_svg.h"

namespace ovr {
namespace {

bool HasElementChildren(TXmlInputNode node) {
  for (const TXmlInputNode child : node.Children())
    if (child.IsElement()) return true;
  return false;
}

}  // namespace

template <class TVisit, class TEnter, class TLeave>
void TovVectorReaderSVG::WalkDefinitions(TXmlInputNode root, TVisit visit, TEnter enter,
                                         TLeave leave) {
  // Every element is looked into, drawn or not: SVG renderers find a sheet
  // or a gradient wherever it stands, inside a symbol, a clip path, a mask,
  // a text or an element of another namespace. A sheet holds only text.
  WalkElements(
      root,
      [&visit, &enter](TXmlInputNode node) {
        TsvgNodeKind kind;
        if (ReadNodeKind(node, kind)) {
          visit(node, kind);
          if (kind == TsvgNodeKind::Style) return false;
        }
        if (!HasElementChildren(node)) return false;
        enter(node);
        return true;
      },
      leave);
}

void TovVectorReaderSVG::ReadSheets(TXmlInputNode root) {
  // Rules weigh by their order in the document, whatever group holds them.
  WalkDefinitions(
      root,
      [this](TXmlInputNode node, TsvgNodeKind kind) {
        if (kind == TsvgNodeKind::Style) ReadCssClasses(node);
      },
      [](TXmlInputNode) {}, [] {});
}

void TovVectorReaderSVG::ReadAllGradients(TXmlInputNode root) {
  // A stop of currentColor takes the colour where its gradient stands: the
  // containers' colours are followed, read quietly since the drawing pass
  // reads each container again and warns then.
  std::vector<std::string> colors;
  WalkDefinitions(
      root,
      [this](TXmlInputNode node, TsvgNodeKind kind) {
        if (kind == TsvgNodeKind::LinearGradient)
          ReadLinearGradient(node);
        else if (kind == TsvgNodeKind::RadialGradient)
          ReadRadialGradient(node);
      },
      [this, &colors](TXmlInputNode node) {
        TsvgPaintingParams params;
        ComputeStyle(node, params, true);
        colors.push_back(ElementColor(params));
        FCurrentColor.swap(colors.back());
      },
      [this, &colors] {
        FCurrentColor.swap(colors.back());
        colors.pop_back();
      });
}

void TovVectorReaderSVG::ResolveGradientReferences() {
  // A gradient without stops of its own takes those of the gradient that it
  // names, and that one's in turn: each chain is walked once, every
  // gradient on it then shares the stops found at its end. A chain that
  // comes back to itself has none, and is marked as the error it is.
  enum : uint8_t { kOpen = 0, kWalking = 1, kDone = 2 };
  std::vector<TsvgGradientDefinition*> chain;
  for (auto& entry : FGradients) {
    if (entry.second.HrefState != kOpen) continue;
    chain.clear();
    TsvgGradientDefinition* at = &entry.second;
    const TovVectorGradient* source = nullptr;
    bool loop = false;
    while (true) {
      if (at->HrefState == kDone) {
        source = at->SharedStops ? at->SharedStops : at->Gradient.get();
        loop = at->HrefLoop;
        break;
      }
      if (at->HrefState == kWalking) {
        loop = true;
        break;
      }
      at->HrefState = kWalking;
      chain.push_back(at);
      if (!at->Gradient->Points.empty() || at->Href.empty()) {
        source = at->Gradient.get();
        break;
      }
      const auto found = FGradients.find(std::string_view(at->Href));
      if (found == FGradients.end()) {
        source = at->Gradient.get();
        break;
      }
      at = &found->second;
    }
    for (TsvgGradientDefinition* definition : chain) {
      definition->HrefState = kDone;
      definition->HrefLoop = loop;
      if (definition->Gradient->Points.empty() && source != definition->Gradient.get())
        definition->SharedStops = source;
    }
  }
}

}  // namespace ovr
