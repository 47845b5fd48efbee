/*
 * Implements the status bar settings: the published property table, the colour and content style
 * the bar actually shows, the default check, copying between bars and the change broadcast. Each
 * setter that changes a field calls Changed, which reaches DoChanged. DoChanged runs the base
 * change handling, then sends a TovSystemBarChangedMessage from the owner through the default
 * message manager if the bar survived. ResultContentStyle resolves Auto from the bar's own colour
 * first, then from the owner's toolbar.
 */
#include "ui/forms_types.h"

#include "foundation/message_manager.h"
#include "foundation/types_color.h"
#include "ui/controls_types.h"

namespace ovr {

// The defaults given here match the field initializers and AreDefaultValues: colour 0,
// VisibleAndOverlap, false as 0, and Auto.
const TPropInfo TovSystemStatusBar::PublishedProperties[] = {
    Published<&TovSystemStatusBar::BackgroundColor, &TovSystemStatusBar::SetBackgroundColor>(
        "BackgroundColor", 0),
    Published<&TovSystemStatusBar::Visibility, &TovSystemStatusBar::SetVisibility>(
        "Visibility", static_cast<int32_t>(TovSystemStatusBarVisibility::VisibleAndOverlap)),
    Published<&TovSystemStatusBar::IsTransparent, &TovSystemStatusBar::SetIsTransparent>(
        "IsTransparent", 0),
    Published<&TovSystemStatusBar::ContentStyle, &TovSystemStatusBar::SetContentStyle>(
        "ContentStyle", static_cast<int32_t>(TovSystemStatusBarContentStyle::Auto)),
};
constinit const TClassInfo TovSystemStatusBar::StaticClassInfo =
    DescribeClass<TovSystemStatusBar, TovPersistent>("OVR.Forms.Types", PublishedProperties);

namespace {

TovSystemStatusBarContentStyle StyleOver(TAlphaColor color) noexcept {
  return TovAlphaColorHelper::IsDark(color) ? TovSystemStatusBarContentStyle::Light
                                            : TovSystemStatusBarContentStyle::Dark;
}

}  // namespace

TAlphaColor TovSystemStatusBar::ResultBackgroundColor() const noexcept {
  return FIsTransparent ? 0 : FColor;
}

TovSystemStatusBarContentStyle TovSystemStatusBar::ResultContentStyle() const {
  if (FContentStyle != TovSystemStatusBarContentStyle::Auto) return FContentStyle;
  // A transparent bar yields 0 here, so its style comes from the toolbar: with FIsTransparent set
  // and FColor dark, the toolbar's colour decides, not the bar's.
  if (const TAlphaColor color = ResultBackgroundColor(); color != 0) return StyleOver(color);
  if (auto* owner = Supports<IOVRToolbarOwner>(Owner()))
    if (IOVRToolBar* toolbar = owner->GetToolbar())
      if (const TAlphaColor color = toolbar->GetBackgroundColor(); color != 0)
        return StyleOver(color);
  return TovSystemStatusBarContentStyle::Auto;
}

bool TovSystemStatusBar::AreDefaultValues() const {
  return FColor == 0 && FVisibility == TovSystemStatusBarVisibility::VisibleAndOverlap &&
         !FIsTransparent && FContentStyle == TovSystemStatusBarContentStyle::Auto;
}

void TovSystemStatusBar::AssignTo(TPersistent* dest) const {
  auto* bar = dynamic_cast<TovSystemStatusBar*>(dest);
  if (!bar) return TovPersistent::AssignTo(dest);
  // Copies first: the destination may be this object.
  const TAlphaColor color = FColor;
  const bool transparent = FIsTransparent;
  const TovSystemStatusBarContentStyle style = FContentStyle;
  const TovSystemStatusBarVisibility visibility = FVisibility;
  BatchUpdate(*bar, [&] {
    bar->SetBackgroundColor(color);
    bar->SetIsTransparent(transparent);
    bar->SetContentStyle(style);
    bar->SetVisibility(visibility);
  });
}

void TovSystemStatusBar::DoChanged() {
  // The owner is read before the base handlers run, since they may free the bar, after which it
  // could not be asked.
  TObject* const owner = Owner();
  TLivenessGuard alive(FLiveness);
  TovPersistent::DoChanged();
  if (!alive.Alive()) return;
  // A listener may free the bar with its form: the later ones hear nothing of it.
  TMessageManager::DefaultManager().Send(owner, TovSystemBarChangedMessage{this}, alive);
}

}  // namespace ovr
