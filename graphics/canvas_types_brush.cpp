/*
 * Publishes the brush and stroke-brush properties for streaming, builds each brush's gradient and
 * colour link with their change events bound back to the brush, and copies one brush into another.
 * Each setter returns early when nothing differs, and otherwise stores the value and calls
 * Changed; LinkChanged and GradientChanged forward the link's and gradient's edits to that same
 * Changed. Copies run inside the destination's InBatch and check, between steps, that both source
 * and destination are still alive.
 */
#include <functional>

#include "foundation/asserts.h"
#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {

// Color is written only for a Solid brush whose colour differs from its default, and Gradient only
// for a Gradient brush; see IsColorStored and IsGradientStored.
const TPropInfo TovBrush::PublishedProperties[] = {
    Published<&TovBrush::Kind, &TovBrush::SetKind, &TovBrush::IsKindStored>("Kind"),
    Published<&TovBrush::Gradient, &TovBrush::SetGradient, &TovBrush::IsGradientStored>("Gradient"),
    Published<&TovBrush::Color, &TovBrush::SetColor, &TovBrush::IsColorStored>("Color"),
    Published<&TovBrush::ColorName, &TovBrush::SetColorName>("ColorName"),
};
constinit const TClassInfo TovBrush::StaticClassInfo =
    DescribeClass<TovBrush, TovPersistent>("OVR.Canvas.Types", PublishedProperties);

// The 0 given with Join and Cap equals Miter and Flat, the first enumerators and the fields'
// initial values.
const TPropInfo TovStrokeBrush::PublishedProperties[] = {
    Published<&TovStrokeBrush::Join, &TovStrokeBrush::SetJoin>("Join", 0),
    Published<&TovStrokeBrush::Thickness, &TovStrokeBrush::SetThickness,
              &TovStrokeBrush::IsThicknessStored>("Thickness"),
    Published<&TovStrokeBrush::Cap, &TovStrokeBrush::SetCap>("Cap", 0),
    Published<&TovStrokeBrush::Dash, &TovStrokeBrush::SetDash, &TovStrokeBrush::IsDashStored>(
        "Dash"),
};
constinit const TClassInfo TovStrokeBrush::StaticClassInfo =
    DescribeClass<TovStrokeBrush, TovBrush>("OVR.Canvas.Types", PublishedProperties);

namespace {

// A brush built without a default colour starts with this colour while FDefaultColor stays 0, so
// IsColorStored is true for it from the start.
constexpr TAlphaColor kOwnColor = 0xFF808080;

}  // namespace

// Brushes

TovBrush::TovBrush(TPersistent* owner, TNotifyEvent onInternalChanged)
    : TovPersistent(owner, onInternalChanged),
      FGradient(Make<TovGradient>(this, TNotifyEvent::Bind<&TovBrush::GradientChanged>(this))),
      FColorLink(Make<TovAssetColorLink>(
          TovAssetLink::TovAssetLinkChangedEvent::Bind<&TovBrush::LinkChanged>(this))) {
  FColorLink->SetColorWithoutChange(kOwnColor, "");
}

TovBrush::TovBrush(TPersistent* owner, TAlphaColor defaultColor, TNotifyEvent onInternalChanged)
    : TovBrush(owner, onInternalChanged) {
  // Overwrites the kOwnColor set by the delegating constructor, so the own and default colours
  // match and IsColorStored stays false until SetColor changes the colour.
  FColorLink->SetColorWithoutChange(defaultColor, "");
  FDefaultColor = defaultColor;
}

void TovBrush::LinkChanged(TObject*, TovAsset*) {
  Changed();
}

void TovBrush::GradientChanged(TObject*) {
  Changed();
}

void TovBrush::SetKind(TovBrushKind kind) {
  if (kind == FKind) return;
  FKind = kind;
  Changed();
}

void TovBrush::SetColor(TAlphaColor color) {
  // Compared with the link's default colour, which is what Color returns; an equal colour makes no
  // report.
  if (color == FColorLink->DefaultColor()) return;
  // The link's own report reaches LinkChanged and then user code, which may free this brush;
  // Changed runs only if the brush survived.
  TLivenessGuard alive(FLiveness);
  FColorLink->SetDefaultColor(color);
  if (alive.Alive()) Changed();
}

void TovBrush::SetColorName(const std::string& name) {
  FColorLink->SetName(name);
}

// The owned gradient takes the given one's values; the brush keeps its own gradient object.
void TovBrush::SetGradient(TovGradient* gradient) {
  FGradient->Assign(gradient);
}

// The gradient plays no part: a brush whose gradient was edited still counts as default.
bool TovBrush::AreDefaultValues() const {
  return Color() == FDefaultColor && ColorName().empty() && FKind == FDefaultKind;
}

bool TovBrush::IsColorStored() const noexcept {
  return FKind == TovBrushKind::Solid && Color() != FDefaultColor;
}

void TovBrush::AssignTo(TPersistent* dest) const {
  auto* brush = dynamic_cast<TovBrush*>(dest);
  if (!brush) {
    TovPersistent::AssignTo(dest);
    return;
  }
  if (brush == this) return;
  // The link's renames let go of colour assets, whose release event is user
  // code: it may free either brush. Each step reads the source anew, and
  // runs only while both brushes live.
  const TLivenessGuard sourceAlive(const_cast<TLiveness&>(FLiveness));
  brush->InBatch([&](const TLivenessGuard& alive) {
    TovAssetColorLink& link = *brush->FColorLink;
    // Each step is its own function so that the loop can check liveness between them: link names
    // first, then defaults and colour name, colour, kind, and the gradient last.
    const std::function<void()> steps[] = {
        [&] { link.SetDefaultPrefixName(FColorLink->DefaultPrefixName()); },
        [&] { link.SetDefaultName(FColorLink->DefaultName()); },
        [&] { link.SetName(FColorLink->Name()); },
        [&] {
          // Written directly, without a report, before SetColor and SetKind compare against them.
          brush->FDefaultKind = FDefaultKind;
          brush->FDefaultColor = FDefaultColor;
          brush->SetColorName(ColorName());
        },
        [&] { brush->SetColor(Color()); },
        [&] { brush->SetKind(FKind); },
        [&] {
          // A source of another kind leaves the destination's gradient as it was.
          if (FKind == TovBrushKind::Gradient) brush->FGradient->Assign(FGradient.get());
        },
    };
    for (const std::function<void()>& step : steps) {
      // Ending early leaves the steps already run in place.
      if (!alive.Alive() || !sourceAlive.Alive()) return;
      step();
    }
  });
}

// Stroke brushes

void TovStrokeBrush::SetThickness(float thickness) {
  // A NaN fails this comparison and is kept; SameSingle then decides whether it differs.
  if (thickness < 0) thickness = 0;
  if (SameSingle(thickness, FThickness)) return;
  FThickness = thickness;
  Changed();
}

void TovStrokeBrush::SetJoin(TovStrokeJoin join) {
  if (join == FJoin) return;
  FJoin = join;
  Changed();
}

void TovStrokeBrush::SetCap(TovStrokeCap cap) {
  if (cap == FCap) return;
  FCap = cap;
  Changed();
}

void TovStrokeBrush::SetDash(TovStrokeDash dash) {
  if (dash == FDash) return;
  // Built before any field changes, so an unknown style raises in DashPreset and leaves the brush
  // as it was.
  std::vector<float> preset = DashPreset(dash);
  FDash = dash;
  FDashOffset = 0;
  FDashArray = std::move(preset);
  Changed();
}

std::vector<float> TovStrokeBrush::DashPreset(TovStrokeDash dash) {
  switch (dash) {
    case TovStrokeDash::Solid:
      return {};
    case TovStrokeDash::Dash:
      return {3, 1};
    case TovStrokeDash::Dot:
      return {1, 1};
    case TovStrokeDash::DashDot:
      return {3, 1, 1, 1};
    case TovStrokeDash::DashDotDot:
      return {3, 1, 1, 1, 1, 1};
  }
  RaiseUnknownValue("TovStrokeDash");
}

bool TovStrokeBrush::AreDefaultValues() const {
  return TovBrush::AreDefaultValues() && !IsThicknessStored() && FCap == TovStrokeCap::Flat &&
         FDash == FDefaultDash && FJoin == TovStrokeJoin::Miter;
}

bool TovStrokeBrush::IsThicknessStored() const noexcept {
  return !SameSingle(FThickness, 1);
}

void TovStrokeBrush::AssignTo(TPersistent* dest) const {
  auto* stroke = dynamic_cast<TovStrokeBrush*>(dest);
  if (!stroke) {
    // A plain brush takes the paint; anything else fails in the brush's copy.
    TovBrush::AssignTo(dest);
    return;
  }
  if (stroke == this) return;
  const TLivenessGuard sourceAlive(const_cast<TLiveness&>(FLiveness));
  stroke->InBatch([&](const TLivenessGuard& alive) {
    // Runs inside this batch, so its changes and the stroke's make one report.
    TovBrush::AssignTo(stroke);
    if (!alive.Alive() || !sourceAlive.Alive()) return;
    stroke->SetJoin(FJoin);
    stroke->SetThickness(FThickness);
    stroke->SetCap(FCap);
    stroke->SetDash(FDash);
    // Set directly after SetDash, without a report of its own.
    stroke->FDefaultDash = FDefaultDash;
  });
}

}  // namespace ovr
