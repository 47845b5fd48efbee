// The properties and events of controls as the classes that publish them
// declare them (unit OVR.Controls): controls declare every property public,
// and layouts and forms publish their own subsets for styles and streams.
#pragma once

#include "foundation/class_info.h"
#include "ui/controls.h"

namespace ovr {

/// The control's properties and events as the classes that publish them
/// (layouts, forms) declare them, with the control's stored rules and
/// defaults; a class that publishes one with another default (a layout's
/// `HitTest`) declares its own.
namespace control_published {

// The trailing number is the declared default as an ordinal: 1 for true, 0 for false. Setting this
// property realigns through the margins' own change callback.
inline constexpr TPropInfo AlignWithMargins =
    Published<&TovControl::AlignWithMargins, &TovControl::SetAlignWithMargins>("AlignWithMargins",
                                                                               1);
// Stored only while the alignment object differs from its defaults. The setter assigns into the
// control's existing object instead of replacing it.
inline constexpr TPropInfo Alignment =
    Published<&TovControl::Alignment, &TovControl::SetAlignment, &TovControl::IsAlignmentStored>(
        "Alignment");
inline constexpr TPropInfo Autosize =
    Published<&TovControl::Autosize, &TovControl::SetAutosize>("Autosize");
// Reads as an empty string when the control has no background link. Setting it renames the link,
// and any new background reaches the presentation only when the control is not loading, creating
// or being destroyed.
inline constexpr TPropInfo BackgroundName =
    Published<&TovControl::BackgroundName, &TovControl::SetBackgroundName>("BackgroundName");
// The setter sends message 1071 only outside loading and creation.
inline constexpr TPropInfo ClipChildren =
    Published<&TovControl::ClipChildren, &TovControl::SetClipChildren>("ClipChildren", 1);
inline constexpr TPropInfo Constraints =
    Published<&TovControl::Constraints, &TovControl::SetConstraints,
              &TovControl::IsConstraintsStored>("Constraints");
inline constexpr TPropInfo Enabled =
    Published<&TovControl::Enabled, &TovControl::SetEnabled>("Enabled", 1);
// The default 0 is the empty set. Each change sends message 1061 with the kinds packed into one
// byte, one bit per kind.
inline constexpr TPropInfo GestureKinds =
    Published<&TovControl::GestureKinds, &TovControl::SetGestureKinds>("GestureKinds", 0);
inline constexpr TPropInfo HitTest =
    Published<&TovControl::HitTest, &TovControl::SetHitTest>("HitTest", 1);
inline constexpr TPropInfo Locked =
    Published<&TovControl::Locked, &TovControl::SetLocked>("Locked", 0);
inline constexpr TPropInfo LookupName =
    Published<&TovControl::LookupName, &TovControl::SetLookupName>("LookupName");
inline constexpr TPropInfo Margins =
    Published<&TovControl::Margins, &TovControl::SetMargins, &TovControl::IsMarginsStored>(
        "Margins");
// Stored only when it is not the same single as 1. The setter ignores NaN and clamps to 0..1, so
// setting 1.5 keeps 1, which is then not stored.
inline constexpr TPropInfo Opacity =
    Published<&TovControl::Opacity, &TovControl::SetOpacity, &TovControl::IsOpacityStored>(
        "Opacity");
inline constexpr TPropInfo Position =
    Published<&TovControl::Position, &TovControl::SetPosition, &TovControl::IsPositionStored>(
        "Position");
// The default is the ordinal of Absolute. In that mode each change of position or size also
// rewrites the defined values of the relative position.
inline constexpr TPropInfo PositionMode =
    Published<&TovControl::PositionMode, &TovControl::SetPositionMode>(
        "PositionMode", static_cast<int32_t>(TovPositionMode::Absolute));
// Declared without a stored test. Its changes realign only in Absolute mode.
inline constexpr TPropInfo RelativePosition =
    Published<&TovControl::RelativePosition, &TovControl::SetRelativePosition>("RelativePosition");
// Declared without a stored test or default. The saved size travels separately as SavedSizeWidth
// and SavedSizeHeight.
inline constexpr TPropInfo Size = Published<&TovControl::Size, &TovControl::SetSize>("Size");
inline constexpr TPropInfo StyleName =
    Published<&TovControl::StyleName, &TovControl::SetStyleName>("StyleName");
// Hiding takes the control out of its parent's flex flow, realigns the parent, then sends message
// 1045. Each step stops if the control is freed or shown again meanwhile.
inline constexpr TPropInfo Visible =
    Published<&TovControl::Visible, &TovControl::SetVisible>("Visible", 1);

inline constexpr TEventInfo OnDestroy =
    PublishedEvent<&TovControl::OnDestroy, &TovControl::SetOnDestroy>("OnDestroy");
inline constexpr TEventInfo OnResized =
    PublishedEvent<&TovControl::OnResized, &TovControl::SetOnResized>("OnResized");
inline constexpr TEventInfo OnLongTap =
    PublishedEvent<&TovControl::OnLongTap, &TovControl::SetOnLongTap>("OnLongTap");
inline constexpr TEventInfo OnDoubleTap =
    PublishedEvent<&TovControl::OnDoubleTap, &TovControl::SetOnDoubleTap>("OnDoubleTap");
inline constexpr TEventInfo OnZoom =
    PublishedEvent<&TovControl::OnZoom, &TovControl::SetOnZoom>("OnZoom");
inline constexpr TEventInfo OnRotate =
    PublishedEvent<&TovControl::OnRotate, &TovControl::SetOnRotate>("OnRotate");
inline constexpr TEventInfo OnPositionChanged =
    PublishedEvent<&TovControl::OnPositionChanged, &TovControl::SetOnPositionChanged>(
        "OnPositionChanged");
inline constexpr TEventInfo OnTouch =
    PublishedEvent<&TovControl::OnTouch, &TovControl::SetOnTouch>("OnTouch");
inline constexpr TEventInfo OnTap =
    PublishedEvent<&TovControl::OnTap, &TovControl::SetOnTap>("OnTap");
// The setter sends message 1048 only when the delegate differs from the current one.
inline constexpr TEventInfo OnPaint =
    PublishedEvent<&TovControl::OnPaint, &TovControl::SetOnPaint>("OnPaint");
inline constexpr TEventInfo OnEnter =
    PublishedEvent<&TovControl::OnEnter, &TovControl::SetOnEnter>("OnEnter");
inline constexpr TEventInfo OnExit =
    PublishedEvent<&TovControl::OnExit, &TovControl::SetOnExit>("OnExit");

}  // namespace control_published

}  // namespace ovr
