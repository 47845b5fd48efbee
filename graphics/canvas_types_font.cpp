/*
 * Registers the unit's classes and implements fonts. Start-up makes four classes findable by name
 * and registers the font and brush classes with the style manager. Each font setter clamps or
 * compares, stores only a real difference, adds or removes that parameter in FDefaultParams
 * according to whether the new value equals the default, and reports once. SetDefault works the
 * other way: each parameter in the given set has its value reset. AssignTo copies through the
 * setters within one batch, then overwrites the destination's default set.
 */
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {
namespace {

// The classes a style file or a stream may name.
const TClassInfo* const kNamedClasses[] = {
    &TovGradient::StaticClassInfo,
    &TovBrush::StaticClassInfo,
    &TovStrokeBrush::StaticClassInfo,
    &TovFont::StaticClassInfo,
};

void Initialize() {
  for (const TClassInfo* info : kNamedClasses) RegisterClass(*info);
  TovAssetStyleManager::Instance().Register(TovFont::StaticClassInfo);
  TovAssetStyleManager::Instance().Register(TovBrush::StaticClassInfo);
}

// Undoes only the registrations by name; nothing here removes the style manager's entries.
void Finalize() {
  for (const TClassInfo* info : kNamedClasses) UnregisterClass(*info);
}

}  // namespace

const TUnitEntry CanvasTypesUnit = {"OVR.Canvas.Types", Initialize, Finalize};

// Default's value for new fonts is AllDefaults, all three parameters, passed as its bits.
const TPropInfo TovFont::PublishedProperties[] = {
    Published<&TovFont::Size, &TovFont::SetSize, &TovFont::IsSizeStored>("Size"),
    Published<&TovFont::Family, &TovFont::SetFamily, &TovFont::IsFamilyStored>("Family"),
    Published<&TovFont::Style, &TovFont::SetStyle, &TovFont::IsStyleStored>("Style"),
    Published<&TovFont::Default, &TovFont::SetDefault, &TovFont::IsDefaultStored>(
        "Default", static_cast<int32_t>(AllDefaults.Bits())),
};
constinit const TClassInfo TovFont::StaticClassInfo =
    DescribeClass<TovFont, TovStyledPersistent>("OVR.Canvas.Types", PublishedProperties);

TovFont::TovFont(TPersistent* owner, TNotifyEvent onInternalChanged)
    : TovStyledPersistent(owner, onInternalChanged) {}

// For example, 0.5 becomes 1, 600 becomes 512, and a NaN fails both tests and stays NaN.
void TovFont::SetSize(float size) {
  // Comparisons, not std::clamp: a NaN passes through as it is.
  if (size < 1)
    size = 1;
  else if (size > 512)
    size = 512;
  if (SameSingle(size, FSize)) return;
  FSize = size;
  // Only a size equal to 14 marks Size as default; after clamping, 0.5 reaches here as 1 and does
  // not.
  if (SameSingle(size, DefaultSize))
    FDefaultParams.Include(TovFontParameter::Size);
  else
    FDefaultParams.Exclude(TovFontParameter::Size);
  Changed();
}

void TovFont::SetFamily(const TFontName& family) {
  if (family == FFamily) return;
  FFamily = family;
  // An exact comparison: a family spelled in another letter case is not default.
  if (FFamily == DefaultFamily)
    FDefaultParams.Include(TovFontParameter::Family);
  else
    FDefaultParams.Exclude(TovFontParameter::Family);
  Changed();
}

void TovFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  if (FStyle.IsEmpty())
    FDefaultParams.Include(TovFontParameter::Style);
  else
    FDefaultParams.Exclude(TovFontParameter::Style);
  Changed();
}

void TovFont::SetDefault(TovDefaultParams params) {
  if (params == FDefaultParams) return;
  FDefaultParams = params;
  // Direct assignments, so resetting several values makes only the one report below; parameters
  // not in the set keep their values.
  if (params.Contains(TovFontParameter::Family)) FFamily = DefaultFamily;
  if (params.Contains(TovFontParameter::Style)) FStyle = {};
  if (params.Contains(TovFontParameter::Size)) FSize = DefaultSize;
  Changed();
}

bool TovFont::AreDefaultValues() const {
  return FDefaultParams == AllDefaults;
}

bool TovFont::IsFamilyStored() const noexcept {
  return !FDefaultParams.Contains(TovFontParameter::Family);
}

bool TovFont::IsSizeStored() const noexcept {
  return !FDefaultParams.Contains(TovFontParameter::Size);
}

bool TovFont::IsStyleStored() const noexcept {
  return !FDefaultParams.Contains(TovFontParameter::Style);
}

std::string TovFont::ToString() const {
  std::string style;
  static constexpr std::pair<TFontStyle, const char*> kStyles[] = {
      {TFontStyle::fsBold, "Bold "},
      {TFontStyle::fsItalic, "Italic "},
      {TFontStyle::fsUnderline, "Underline "},
      {TFontStyle::fsStrikeOut, "StrikeOut "},
  };
  for (const auto& [flag, text] : kStyles)
    if (FStyle.Contains(flag)) style += text;
  // "Style" is written without a trailing space, so all three defaults read "Family Size Style",
  // while each style flag ends in a space.
  std::string defaults;
  static constexpr std::pair<TovFontParameter, const char*> kParameters[] = {
      {TovFontParameter::Family, "Family "},
      {TovFontParameter::Size, "Size "},
      {TovFontParameter::Style, "Style"},
  };
  for (const auto& [parameter, text] : kParameters)
    if (FDefaultParams.Contains(parameter)) defaults += text;
  return Format("{Family=%s, Size=%f, Style=[%s], Defaults=[%s]}", FFamily, FSize, style, defaults);
}

void TovFont::AssignTo(TPersistent* dest) const {
  auto* font = dynamic_cast<TovFont*>(dest);
  if (!font) {
    TovStyledPersistent::AssignTo(dest);
    return;
  }
  if (font == this) return;
  font->InBatch([&](const TLivenessGuard&) {
    font->SetFamily(FFamily);
    font->SetSize(FSize);
    font->SetStyle(FStyle);
    // Copied after the setters, which each set their parameter's flag from its value; this makes
    // the destination's flags match the source's even where the source's flags and values
    // disagree.
    font->FDefaultParams = FDefaultParams;
  });
}

}  // namespace ovr
