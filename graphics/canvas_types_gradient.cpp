/*
 * Describes the published properties of gradient stops and gradients, and keeps each gradient's
 * stops in offset order. A stop's setters report a change only when the value really differs. The
 * stops collection re-sorts itself whenever one item reports a change, and silences its own move
 * notifications while it sorts, so listeners only see the stops in order. A gradient owns one
 * stops collection and turns every notification from it into its own Changed, but only after
 * construction has added the default stops. Bulk edits on a gradient run inside InBatch.
 */
#include "foundation/numbers.h"
#include "graphics/canvas_types.h"

namespace ovr {

const TPropInfo TovGradientPoint::PublishedProperties[] = {
    Published<&TovGradientPoint::Color, &TovGradientPoint::SetColor>("Color"),
    Published<&TovGradientPoint::Offset, &TovGradientPoint::SetOffset>("Offset"),
};
constinit const TClassInfo TovGradientPoint::StaticClassInfo =
    DescribeClass<TovGradientPoint, TovCollectionItem>("OVR.Canvas.Types", PublishedProperties);
constinit const TClassInfo TovGradientPoints::StaticClassInfo =
    DescribeClass<TovGradientPoints, TovCollection>("OVR.Canvas.Types");

const TPropInfo TovGradient::PublishedProperties[] = {
    Published<&TovGradient::Style, &TovGradient::SetStyle>("Style", 0),
    Published<&TovGradient::StartPoint, &TovGradient::SetStartPoint>("StartPoint"),
    Published<&TovGradient::StopPoint, &TovGradient::SetStopPoint>("StopPoint"),
    Published<&TovGradient::Points, &TovGradient::SetPoints>("Points"),
};
constinit const TClassInfo TovGradient::StaticClassInfo =
    DescribeClass<TovGradient, TovPersistent>("OVR.Canvas.Types", PublishedProperties);

namespace {

// The run time's default tolerance decides which offsets are equal. It is no
// strict weak order (and a NaN compares with nothing), so only a sort that is
// defined for any comparison may use it: an insertion sort, which also keeps
// equal offsets in their order.
bool OffsetBefore(float offset, float other) noexcept {
  return !SameValue(offset, other) && offset < other;
}

bool SamePoint(TPointF a, TPointF b) noexcept {
  // Each coordinate is compared with SameSingle's tolerance, so a point that differs only within
  // it counts as unchanged and the setters below report nothing.
  return SameSingle(a.X, b.X) && SameSingle(a.Y, b.Y);
}

}  // namespace

// Points

void TovGradientPoint::SetColor(TAlphaColor color) {
  // Setting the colour already held returns before Changed, so no notification is raised.
  if (color == FColor) return;
  FColor = color;
  Changed(false);
}

void TovGradientPoint::SetOffset(float offset) {
  // Offsets within SameSingle's tolerance count as equal: the old offset is kept and nothing is
  // reported.
  if (SameSingle(offset, FOffset)) return;
  FOffset = offset;
  Changed(false);
}

void TovGradientPoint::Assign(const TPersistent* source) {
  if (const auto* point = dynamic_cast<const TovGradientPoint*>(source)) {
    // Both fields are written directly rather than through the setters, so neither the equality
    // checks nor Changed run for the copied values.
    FColor = point->FColor;
    FOffset = point->FOffset;
    return;
  }
  TovCollectionItem::Assign(source);
}

TovGradientPoint* TovGradientPoints::Add() {
  // The cast assumes the collection creates TovGradientPoint items; Points below relies on the
  // same.
  return static_cast<TovGradientPoint*>(TovCollection::Add());
}

TovGradientPoint* TovGradientPoints::Points(int32_t index) const {
  return static_cast<TovGradientPoint*>(Items(index));
}

bool TovGradientPoints::SortSilently() {
  bool moved = false;
  FSorting = true;
  for (int32_t i = 1; i < Count(); ++i) {
    TovGradientPoint* point = Points(i);
    int32_t place = i;
    while (place > 0 && OffsetBefore(point->Offset(), Points(place - 1)->Offset())) --place;
    if (place == i) continue;
    // Moving reports nothing while sorting, so no handler runs here.
    point->SetIndex(place);
    moved = true;
  }
  FSorting = false;
  return moved;
}

void TovGradientPoints::Sort() {
  // One OrderChanged notification stands for all the silenced moves, and it is sent only when the
  // sort moved something.
  if (SortSilently()) InternalChanged(nullptr, TovCollectionNotification::OrderChanged);
}

void TovGradientPoints::Update(TCollectionItem* item) {
  // Whoever hears of the change must see the points in order already.
  if (item) SortSilently();
  // The base update runs after the sort in every case; an update without an item is passed on
  // unsorted.
  TovCollection::Update(item);
}

void TovGradientPoints::DoInternalChanged(TCollectionItem* item, TovCollectionNotification action) {
  // While SortSilently moves stops, their notifications stop here and never reach the base class
  // or the gradient.
  if (FSorting) return;
  TovCollection::DoInternalChanged(item, action);
}

// Gradients

TovGradient::TovGradient(TPersistent* owner, TNotifyEvent onInternalChanged)
    : TovPersistent(owner, onInternalChanged),
      FPoints(Make<TovGradientPoints>(
          this, TovCollectionChanged::Bind<&TovGradient::PointsChanged>(this))) {
  // The default stops are added while FReporting is still false, so PointsChanged ignores their
  // notifications and constructing reports no change.
  AddDefaultPoints();
  FReporting = true;
}

void TovGradient::PointsChanged(TovCollection*, TCollectionItem*, TovCollectionNotification) {
  // Every collection notification becomes one Changed of the gradient, whatever item or action it
  // carries.
  if (FReporting) Changed();
}

// Two stops: the first keeps the offset a new stop starts with, and the second is moved to offset
// 1.
void TovGradient::AddDefaultPoints() {
  TovGradientPoint* start = FPoints->Add();
  start->SetColor(0xFFFFFFFF);
  TovGradientPoint* stop = FPoints->Add();
  stop->SetColor(0xFF000000);
  stop->SetOffset(1);
}

void TovGradient::SetStyle(TovGradientStyle style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

void TovGradient::SetStartPoint(TPointF point) {
  if (SamePoint(point, FStartPoint)) return;
  FStartPoint = point;
  Changed();
}

void TovGradient::SetStopPoint(TPointF point) {
  if (SamePoint(point, FStopPoint)) return;
  FStopPoint = point;
  Changed();
}

void TovGradient::SetPoints(TovGradientPoints* points) {
  // Same count and, pair by pair, equal colours and offsets within tolerance means there is
  // nothing to do, so no change is reported. A null source skips the comparison and goes to
  // Assign.
  if (points && points->Count() == FPoints->Count()) {
    bool same = true;
    for (int32_t i = 0; same && i < points->Count(); ++i) {
      const TovGradientPoint* mine = FPoints->Points(i);
      const TovGradientPoint* theirs = points->Points(i);
      same = mine->Color() == theirs->Color() && SameSingle(mine->Offset(), theirs->Offset());
    }
    if (same) return;
  }
  InBatch([&](const TLivenessGuard&) { FPoints->Assign(points); });
}

void TovGradient::AddPoint(float offset, TAlphaColor color) {
  InBatch([&](const TLivenessGuard&) {
    // The new stop takes its colour and offset before it is sorted once: a
    // sort on the way, while its offset is still 0, would put it before the
    // stops that share its final offset and swap the colours of a hard edge.
    // A stop whose colour and offset are both 0 is sorted all the same.
    const bool sorting = FPoints->UpdateCount() == 0;
    FPoints->BeginUpdate();
    try {
      TovGradientPoint* point = FPoints->Add();
      point->SetColor(color);
      point->SetOffset(offset);
    } catch (...) {
      FPoints->EndUpdate();
      throw;
    }
    FPoints->EndUpdate();
    // The single sort runs after the update is closed, and can raise one OrderChanged.
    if (sorting) FPoints->Sort();
  });
}

void TovGradient::SetPoint(int32_t index, float offset, TAlphaColor color) {
  // The stop is looked up before the batch starts; its colour and offset are then set inside one
  // batch.
  TovGradientPoint* point = FPoints->Points(index);
  InBatch([&](const TLivenessGuard&) {
    point->SetColor(color);
    point->SetOffset(offset);
  });
}

void TovGradient::RemovePoint(int32_t index) {
  InBatch([&](const TLivenessGuard&) { FPoints->Delete(index); });
}

void TovGradient::Clear() {
  InBatch([&](const TLivenessGuard&) { FPoints->Clear(); });
}

void TovGradient::ResetToDefault() {
  // The stops are emptied and the two defaults are added back within one batch.
  InBatch([&](const TLivenessGuard&) {
    FPoints->Clear();
    AddDefaultPoints();
  });
}

float TovGradient::Offsets(int32_t index) const {
  return FPoints->Points(index)->Offset();
}

void TovGradient::SetOffsets(int32_t index, float offset) {
  // The indexed accessors go straight to the stop, outside any batch of the gradient.
  FPoints->Points(index)->SetOffset(offset);
}

TAlphaColor TovGradient::Colors(int32_t index) const {
  return FPoints->Points(index)->Color();
}

void TovGradient::SetColors(int32_t index, TAlphaColor color) {
  FPoints->Points(index)->SetColor(color);
}

TAlphaColor TovGradient::StartColor() const {
  // Start and stop colours are the first and last stops; both need at least one stop, since with
  // none Count() - 1 is -1.
  return Colors(0);
}

void TovGradient::SetStartColor(TAlphaColor color) {
  SetColors(0, color);
}

TAlphaColor TovGradient::StopColor() const {
  return Colors(Count() - 1);
}

void TovGradient::SetStopColor(TAlphaColor color) {
  SetColors(Count() - 1, color);
}

void TovGradient::AssignTo(TPersistent* dest) const {
  // Copies into another gradient through its setters, so only values that differ are reported, all
  // within one batch of the destination; other targets go to the base class.
  auto* gradient = dynamic_cast<TovGradient*>(dest);
  if (!gradient) {
    TovPersistent::AssignTo(dest);
    return;
  }
  // Assigning a gradient to itself does nothing.
  if (gradient == this) return;
  gradient->InBatch([&](const TLivenessGuard&) {
    gradient->SetStyle(FStyle);
    gradient->SetStartPoint(FStartPoint);
    gradient->SetStopPoint(FStopPoint);
    gradient->SetPoints(FPoints.get());
  });
}

}  // namespace ovr
