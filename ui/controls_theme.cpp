// Controls: themes, the background and style links, the text form, the
// snapshot and the copy through component streaming.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/screen.h"
#include "graphics/canvas.h"
#include "ui/controls.h"

namespace ovr {

/// The theme a control follows when its form names none.
constexpr const char* kDefaultThemeName = "Theme";

std::string TovZoomInfo::ToString() const {
  return Format("Focus=(%f, %f), Distance=%f, Phase=%d, Scale=%f", Focus.X, Focus.Y, Distance,
                static_cast<int>(Phase), Scale);
}

std::string TovControl::ToString() const {
  const void* const self = this;
  if (Name().empty()) return Format("%s{Self=\"0x%p\"}", ClassName(), self);
  return Format("%s{Self=\"0x%p\", Name=\"%s\"}", ClassName(), self, Name());
}

// Themes

void TovControl::UpdateTheme(const TovThemeName& themeName) {
  ApplyTheme(themeName.empty() ? TovThemeName(kDefaultThemeName) : themeName);
}

void TovControl::ApplyTheme(const TovThemeName& themeName) {
  // The link re-resolves and may tell the presentation of a new background.
  // A theme applied meanwhile by that code told the presentation itself,
  // after this one began: the older name must not follow it.
  const uint32_t request = ++FThemeRequests;
  TLivenessGuard alive(FLiveness);
  if (FBackgroundLink) FBackgroundLink->SetDefaultPrefixName(themeName);
  if (alive.Alive() && request == FThemeRequests) SendMessage(TovControlMessage::Theme, themeName);
}

void TovControl::DoFormChanged() {
  TLivenessGuard alive(FLiveness);
  if (auto* themed = Supports<IOVRThemeSupported>(FForm)) UpdateTheme(themed->GetThemeName());
  if (alive.Alive()) SendMessage(TovControlMessage::FormChanged);
}

void TovControl::ThemeChanged(const TovThemeChangedMessage& message) {
  if (!message.Value || message.Value != static_cast<TObject*>(FForm)) return;
  // The broadcast reaches the subscribers one by one, and an earlier one may
  // have set the form's theme anew: a newer broadcast then reached this
  // control already, and the form's current theme is the one to follow.
  const auto current = [&] {
    auto* themed = Supports<IOVRThemeSupported>(FForm);
    if (!themed) return message.ThemeName;
    const TovThemeName name = themed->GetThemeName();
    return name.empty() ? TovThemeName(kDefaultThemeName) : name;
  };
  TLivenessGuard alive(FLiveness);
  UpdateTheme(current());
  if (!alive.Alive() || static_cast<TObject*>(FForm) != message.Value) return;
  // A nested form passes the theme on to its own controls.
  if (auto* themed = Supports<IOVRThemeSupported>(this)) themed->SetThemeName(current());
}

void TovControl::BackgroundChanged(TObject* sender, TovAsset* asset) {
  (void)sender;
  if (IsLoading() || FIsCreating || IsDestroying()) return;
  SendMessage(TovControlMessage::Background, asset);
}

void TovControl::StyleChanged(TObject* sender, TovAsset* asset) {
  (void)sender;
  if (auto* style = dynamic_cast<TovAssetStyle*>(asset)) style->Apply(this);
}

// Snapshot

Owned<TovBitmap> TovControl::CreateSnapshot() {
  // The screen is asked anew for each use of its scale. The sides come from
  // the presentation, whose answer may free the control.
  const TLivenessGuard alive(FLiveness);
  const float sideX = Width();
  if (!alive.Alive()) return nullptr;
  const float sideY = Height();
  if (!alive.Alive()) return nullptr;
  const double width = static_cast<double>(sideX) * TovScreenManager::Main().Scale;
  const double height = static_cast<double>(sideY) * TovScreenManager::Main().Scale;
  // Truncation is defined only for finite values inside the bitmap's range.
  const auto fits = [](double side) {
    return std::isfinite(side) && side >= 0 && side < 2147483648.0;
  };
  if (!fits(width) || !fits(height)) throw EovBitmap(Format(SSnapshotSizeInvalid, width, height));
  Owned<TovBitmap> bitmap =
      Make<TovBitmap>(static_cast<int32_t>(Trunc(width)), static_cast<int32_t>(Trunc(height)));
  bitmap->SetScale(TovScreenManager::Main().Scale);
  PaintTo(&bitmap->Canvas());
  return bitmap;
}

// Copy

std::string TovCloneEvents::Reference(const TMethod& method) {
  FMethods.push_back(method);
  return "#" + std::to_string(FMethods.size() - 1);
}

bool TovCloneEvents::Find(const std::string& reference, TMethod& method) const {
  if (reference.empty() || reference[0] != '#') return false;
  int32_t index = 0;
  if (!ScanInteger32(std::string_view(reference).substr(1), index))
    rtl::RaiseInvalidInteger(reference);
  if (index < 0 || static_cast<size_t>(index) >= FMethods.size())
    rtl::RaiseUnknownMethodReference(reference);
  method = FMethods[static_cast<size_t>(index)];
  return true;
}

Owned<TovControl> TovControl::Clone(bool storeEvents) {
  // The copy is written without a name, and so gets none.
  const std::string name = Name();
  ChangeName({});
  // Writing runs user code, which may free this control, rename it, or give
  // the name to another component of the owner while this one has none:
  // that newer name stands, and two components never share one.
  const auto restoreName = [this, &name] {
    if (!Name().empty()) return;
    if (TComponent* const owner = Owner())
      if (TComponent* const other = owner->FindComponent(name); other && other != this) return;
    ChangeName(name);
  };
  TovCloneEvents events;
  std::string text;
  const TLivenessGuard alive(FLiveness);
  try {
    TWriter writer;
    if (storeEvents)
      writer.OnFindMethodName = [&](TWriter&, const TMethod& method, std::string& found) {
        found = events.Reference(method);
      };
    text = writer.WriteRootComponent(*this);
  } catch (...) {
    if (alive.Alive()) restoreName();
    throw;
  }
  restoreName();

  TReader reader(std::move(text));
  if (storeEvents)
    reader.OnFindMethod = [&](TReader&, const std::string& reference, TMethod& method,
                              bool& error) {
      if (events.Find(reference, method)) error = false;
    };
  Owned<TComponent> copy;
  TovControl* control = nullptr;
  {
    TGlobalLoading loading;
    copy = reader.ReadRootComponent();
    control = dynamic_cast<TovControl*>(copy.get());
    if (!control) rtl::RaiseInvalidCast();
    // A `Loaded` may free the copy: nothing is left to hand back.
    const TLivenessGuard copyAlive(control->FLiveness);
    NotifyGlobalLoading();
    if (!copyAlive.Alive()) {
      (void)copy.release();
      throw EReadError(rtl::SStreamReadError);
    }
  }
  copy.release();
  return Owned<TovControl>(control);
}

}  // namespace ovr
