// Form types (unit OVR.Forms.Types): how the system status bar looks above a
// form, and the toolbar interfaces forms implement.
//
// Every change of the status bar settings is announced through the default
// message manager, so that the platform layer can repaint the bar. With an
// automatic content style, the style of the icons and text follows the
// darkness of the bar's colour or, for a transparent bar, of the form's toolbar.
#pragma once

#include <cstdint>

#include "foundation/guid.h"
#include "foundation/types.h"

namespace ovr {

enum class TovSystemStatusBarVisibility : uint8_t { Invisible = 0, VisibleAndOverlap = 1 };

/// Light icons and text (for a dark bar), dark ones, or chosen from the colours.
enum class TovSystemStatusBarContentStyle : uint8_t { Auto = 0, Light = 1, Dark = 2 };

/// A form's toolbar.
class IOVRToolBar : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3B5EAED5-89A1-4F9D-A2B1-1F399C2B3972}");
  static constexpr const char* Name = "IOVRToolBar";
  /// The toolbar as the object its form hands to the presentation.
  virtual TObject* GetObject() = 0;
  virtual TAlphaColor GetBackgroundColor() = 0;
};

/// Implemented by forms: the toolbar shown with them.
class IOVRToolbarOwner : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6A4E2A21-B51D-41C7-8DB8-9E8389FCBFC5}");
  static constexpr const char* Name = "IOVRToolbarOwner";
  /// The toolbar (not owned), or null when there is none.
  virtual IOVRToolBar* GetToolbar() = 0;
};

/// The status bar settings of one form (its owner).
class TovSystemStatusBar : public TovPersistent {
  OVR_PERSISTENT(TovSystemStatusBar)

 public:
  using TovPersistent::TovPersistent;

  TAlphaColor BackgroundColor() const noexcept { return FColor; }
  void SetBackgroundColor(TAlphaColor value) { SetField(FColor, value); }
  TovSystemStatusBarVisibility Visibility() const noexcept { return FVisibility; }
  void SetVisibility(TovSystemStatusBarVisibility value) { SetField(FVisibility, value); }
  bool IsTransparent() const noexcept { return FIsTransparent; }
  void SetIsTransparent(bool value) { SetField(FIsTransparent, value); }
  TovSystemStatusBarContentStyle ContentStyle() const noexcept { return FContentStyle; }
  void SetContentStyle(TovSystemStatusBarContentStyle value) { SetField(FContentStyle, value); }

  /// The colour the bar shows: 0 when transparent, else `BackgroundColor`.
  TAlphaColor ResultBackgroundColor() const noexcept;
  /// `ContentStyle`, or for `Auto` the style for the bar's colour, else for
  /// the owner's toolbar colour, else `Auto`: `Light` over a dark colour
  /// (luminance at most 0.5), `Dark` over a light one. A colour of 0 counts as none.
  TovSystemStatusBarContentStyle ResultContentStyle() const;

  /// Colour 0, `VisibleAndOverlap`, not transparent and `Auto`.
  bool AreDefaultValues() const override;

  static const TPropInfo PublishedProperties[];

 protected:
  /// Into another `TovSystemStatusBar`, through its setters in one batch.
  void AssignTo(TPersistent* dest) const override;
  /// Fires `OnChange`, then publishes a `TovSystemBarChangedMessage` with the
  /// owner as sender, unless a handler freed the bar meanwhile.
  void DoChanged() override;

 private:
  template <class T>
  void SetField(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }

  TAlphaColor FColor = 0;
  TovSystemStatusBarVisibility FVisibility = TovSystemStatusBarVisibility::VisibleAndOverlap;
  bool FIsTransparent = false;
  TovSystemStatusBarContentStyle FContentStyle = TovSystemStatusBarContentStyle::Auto;
};

/// Published when a status bar's settings change; the bar is not owned.
struct TovSystemBarChangedMessage {
  TovSystemStatusBar* Value = nullptr;
};

}  // namespace ovr
