// Font settings (unit OVR.Canvas.Types): the family, size and style a canvas
// writes text with, which of them still hold their defaults, and the unit's
// start-up that lets style files set fonts and brushes.
#pragma once

#include <cstdint>
#include <string>

#include "assets/assets_style.h"
#include "foundation/class_info.h"
#include "foundation/set.h"
#include "foundation/startup.h"

namespace ovr {

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using TFontName = std::string;

OVR_ENUM_NAMES(TFontStyle, "TFontStyle", "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut");

/// A font: family, size and style flags, each remembered as default or not,
/// so that only changed values are written out and a group can be reset at
/// once. A style asset named by `StyleName` may set its published values.
class TovFont : public TovStyledPersistent {
  OVR_PERSISTENT(TovFont)

 public:
  enum class TovFontParameter : uint8_t { Family, Size, Style };
  /// The parameters whose value is still the default.
  using TovDefaultParams = TSet<TovFontParameter>;

  static constexpr float DefaultSize = 14;
  static constexpr const char* DefaultFamily = "Roboto Medium";
  static constexpr TovDefaultParams AllDefaults{TovFontParameter::Family, TovFontParameter::Size,
                                                TovFontParameter::Style};

  /// "Roboto Medium", 14, no style flags, every parameter default.
  explicit TovFont(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {});

  float Size() const noexcept { return FSize; }
  /// Clamped to 1..512 first (a NaN stays NaN and is a change); a different
  /// size is stored, and counts as default when it is 14.
  void SetSize(float size);
  const TFontName& Family() const noexcept { return FFamily; }
  /// Compared exactly, letter case included; default only when exactly
  /// "Roboto Medium".
  void SetFamily(const TFontName& family);
  TFontStyles Style() const noexcept { return FStyle; }
  /// Default when empty.
  void SetStyle(TFontStyles style);
  TovDefaultParams Default() const noexcept { return FDefaultParams; }
  /// A different set is stored and each parameter in it is reset to its
  /// default value; one report. Parameters left out keep their values.
  void SetDefault(TovDefaultParams params);

  /// Every parameter holds its default.
  bool AreDefaultValues() const override;
  bool IsFamilyStored() const noexcept;
  bool IsSizeStored() const noexcept;
  bool IsStyleStored() const noexcept;
  bool IsDefaultStored() const noexcept { return FDefaultParams != AllDefaults; }

  /// "{Family=Roboto Medium, Size=14.00, Style=[Bold Italic ], Defaults=[Family Size Style]}".
  std::string ToString() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another font: the values through its setters, then the defaults
  /// set as it is here; one report at most.
  void AssignTo(TPersistent* dest) const override;

 private:
  float FSize = DefaultSize;
  TFontName FFamily = DefaultFamily;
  TFontStyles FStyle;
  TovDefaultParams FDefaultParams = AllDefaults;
};

OVR_ENUM_NAMES(TovFont::TovFontParameter, "TovFontParameter", "Family", "Size", "Style");

/// Start-up makes the unit's classes findable by name and registers TovFont,
/// then TovBrush, with the style manager; shut-down makes them unfindable.
extern const TUnitEntry CanvasTypesUnit;

}  // namespace ovr
