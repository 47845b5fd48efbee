/*
 * Holds a vector document's command list and how it is built, copied and replayed. Append places
 * each command in the document's monotonic buffer and flags it, so the destroying delete runs its
 * destructor without freeing the memory; Clear empties the list before releasing that buffer. A
 * gradient is sorted by offset and given stops at 0 and 1 before it is appended. AddCopiesFrom
 * copies commands into the same buffer and can scale brush opacity, and Replay sends each command
 * to the visitor method for its kind.
 */
#include "vectorimage/vector_image.h"

#include <algorithm>
#include <cmath>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"

namespace ovr {
namespace {

constexpr const char* SUnknownCommandKind = "Unknown svg command kind";

// A total order on offsets, so that a NaN offset cannot make the sort
// undefined: NaN sorts after every number.
bool OffsetLess(const TovVectorGradientPoint& a, const TovVectorGradientPoint& b) {
  // When both offsets are NaN neither is less, so they count as equal and stable_sort keeps their
  // order.
  if (std::isnan(a.Offset)) return false;
  if (std::isnan(b.Offset)) return true;
  return a.Offset < b.Offset;
}

void SortPoints(std::vector<TovVectorGradientPoint>& points) {
  // Stable: stops with equal offsets keep the order they were given in.
  std::stable_sort(points.begin(), points.end(), OffsetLess);
}

// Copies only the stop list that every gradient has; each Clone then copies its own geometry.
template <class T>
Owned<T> CloneGeometry(const T& source) {
  Owned<T> copy = Make<T>();
  copy->Points = source.Points;
  return copy;
}

}  // namespace

bool TovVectorBrush::IsEmpty() const {
  // True only when all six optional fields are unset; SetBrush drops such a brush.
  return !FillColor.HasValue() && !FillOpacity.HasValue() && !FillRule.HasValue() &&
         !StrokeColor.HasValue() && !StrokeWidth.HasValue() && !StrokeOpacity.HasValue();
}

Owned<TovVectorGradient> TovVectorLinearGradient::Clone() const {
  Owned<TovVectorLinearGradient> copy = CloneGeometry(*this);
  copy->P1 = P1;
  copy->P2 = P2;
  return copy;
}

Owned<TovVectorGradient> TovVectorRadialGradient::Clone() const {
  Owned<TovVectorRadialGradient> copy = CloneGeometry(*this);
  copy->Center = Center;
  copy->Radius = Radius;
  return copy;
}

// Heap memory for commands not made by Append; the destroying delete gives it back unless the
// command is flagged as being in document memory.
void* TovVectorCommand::operator new(std::size_t size) {
  return ::operator new(size);
}

void* TovVectorCommand::operator new(std::size_t size,
                                     std::pmr::monotonic_buffer_resource& memory) {
  // Memory from the document's buffer is never given back one piece at a time, only all at once
  // when Clear releases the buffer.
  return memory.allocate(size, alignof(std::max_align_t));
}

// Destroying first, so that where the memory came from is still known.
void TovVectorCommand::operator delete(TovVectorCommand* command, std::destroying_delete_t) {
  // Read before the destructor runs, since the member is gone afterwards.
  const bool inDocumentMemory = command->FInDocumentMemory;
  command->~TovVectorCommand();
  if (!inDocumentMemory) ::operator delete(static_cast<void*>(command));
}

void TovVectorCommand::operator delete(void* memory) noexcept {
  ::operator delete(memory);
}

// Runs only if a constructor throws during the placement new; a monotonic buffer cannot free a
// single allocation, so it does nothing.
void TovVectorCommand::operator delete(void*, std::pmr::monotonic_buffer_resource&) noexcept {}

Owned<TovVectorCommand> TovVectorCommand::Clone() const {
  // A plain command carries only its kind, which is how StoreCanvas and RestoreCanvas are stored.
  return Make<TovVectorCommand>(FKind);
}

Owned<TovVectorCommand> TovVectorDrawPathCommand::Clone() const {
  return Make<TovVectorDrawPathCommand>(FData);
}

Owned<TovVectorCommand> TovVectorSetTransformationCommand::Clone() const {
  return Make<TovVectorSetTransformationCommand>(FTransform);
}

Owned<TovVectorCommand> TovVectorSetGradientCommand::Clone() const {
  // The gradient is copied through its own Clone, so each copy owns a separate gradient.
  return Make<TovVectorSetGradientCommand>(FGradient->Clone(), FIsFill);
}

Owned<TovVectorCommand> TovVectorSetBrushCommand::Clone() const {
  return Make<TovVectorSetBrushCommand>(FBrush);
}

// As Make makes an object: constructed, then AfterConstruction.
template <class T, class... TArgs>
void TovVectorDocument::Append(TArgs&&... args) {
  // Placement new into the document's buffer; the flag is set before AfterConstruction and before
  // the command joins the list.
  Owned<TovVectorCommand> command(new (FCommandMemory) T(std::forward<TArgs>(args)...));
  command->FInDocumentMemory = true;
  command->AfterConstruction();
  FCommands.push_back(std::move(command));
}

void TovVectorDocument::DrawPath(std::string path) {
  Append<TovVectorDrawPathCommand>(std::move(path));
}

void TovVectorDocument::BeginGroup() {
  Append<TovVectorCommand>(TovVectorCommandKind::StoreCanvas);
}

void TovVectorDocument::EndGroup() {
  Append<TovVectorCommand>(TovVectorCommandKind::RestoreCanvas);
}

void TovVectorDocument::SetTransform(TovVectorTransform transform) {
  Append<TovVectorSetTransformationCommand>(std::move(transform));
}

void TovVectorDocument::CompleteGradientPoints(std::vector<TovVectorGradientPoint>& points) {
  // For stops at 0.2 and 0.7, a stop at 1 with 0.7's colour is appended, then one at 0 with 0.2's
  // colour; front is still 0.2 here. An empty list stays empty.
  if (!points.empty() && !SameValue(points.back().Offset, 1))
    points.push_back({1, points.back().Color});
  if (!points.empty() && !SameValue(points.front().Offset, 0))
    points.push_back({0, points.front().Color});
}

void TovVectorDocument::SetGradient(Owned<TovVectorGradient> gradient, bool isFill) {
  // The first sort makes back and front the highest and lowest offsets; the second moves the 0
  // stop, which was pushed to the end, to the front.
  SortPoints(gradient->Points);
  CompleteGradientPoints(gradient->Points);
  SortPoints(gradient->Points);
  Append<TovVectorSetGradientCommand>(std::move(gradient), isFill);
}

void TovVectorDocument::SetBrush(TovVectorBrush brush) {
  if (brush.IsEmpty()) return;
  Append<TovVectorSetBrushCommand>(std::move(brush));
}

void TovVectorDocument::AddCopiesFrom(const TovVectorCommandList& commands, float opacity) {
  // Index loop up to the count at the start: `commands` may be this document's
  // own list, which grows (and may reallocate) while we append.
  const size_t count = commands.size();
  FCommands.reserve(FCommands.size() + count);
  // The copies live in the document's own memory, as its other commands do:
  // uses of uses copy a command many times, each copy without a heap call.
  for (size_t i = 0; i < count; ++i) {
    const TovVectorCommand& command = *commands[i];
    switch (command.Kind()) {
      case TovVectorCommandKind::DrawPath:
        Append<TovVectorDrawPathCommand>(
            static_cast<const TovVectorDrawPathCommand&>(command).Data());
        break;
      case TovVectorCommandKind::StoreCanvas:
      case TovVectorCommandKind::RestoreCanvas:
        Append<TovVectorCommand>(command.Kind());
        break;
      case TovVectorCommandKind::SetTransform:
        Append<TovVectorSetTransformationCommand>(
            static_cast<const TovVectorSetTransformationCommand&>(command).Transform());
        break;
      case TovVectorCommandKind::SetGradient: {
        const auto& gradient = static_cast<const TovVectorSetGradientCommand&>(command);
        Append<TovVectorSetGradientCommand>(gradient.Gradient().Clone(), gradient.IsFill());
        break;
      }
      case TovVectorCommandKind::SetBrush: {
        const TovVectorBrush& brush = static_cast<const TovVectorSetBrushCommand&>(command).Brush();
        // At full opacity the brush is copied as it stands.
        if (opacity == 1) {
          Append<TovVectorSetBrushCommand>(brush);
          break;
        }
        TovVectorBrush scaled = brush;
        // A fill opacity of 0.8 copied at opacity 0.5 becomes 0.4; an unset opacity stays unset.
        if (scaled.FillOpacity.HasValue()) scaled.FillOpacity = scaled.FillOpacity.Get() * opacity;
        if (scaled.StrokeOpacity.HasValue())
          scaled.StrokeOpacity = scaled.StrokeOpacity.Get() * opacity;
        Append<TovVectorSetBrushCommand>(std::move(scaled));
        break;
      }
      default:
        // Any other kind is copied through its own Clone, onto the heap rather than into the
        // buffer.
        FCommands.push_back(command.Clone());
        break;
    }
  }
}

void TovVectorDocument::Clear() {
  // The list goes first so that every command's destructor runs while the buffer it lives in still
  // exists.
  FCommands.clear();
  // Every command made in this memory is gone with the list.
  FCommandMemory.release();
  // Viewport and size are reset too, leaving an empty document.
  ViewportRect = {};
  Size = {};
}

namespace {

void ReplayOne(const TovVectorCommand* command, TovVectorCommandVisitor& visitor) {
  switch (command->Kind()) {
    case TovVectorCommandKind::DrawPath:
      visitor.DrawPath(static_cast<const TovVectorDrawPathCommand&>(*command).Data());
      break;
    case TovVectorCommandKind::StoreCanvas:
      visitor.StoreCanvas();
      break;
    case TovVectorCommandKind::RestoreCanvas:
      visitor.RestoreCanvas();
      break;
    case TovVectorCommandKind::SetTransform:
      visitor.SetTransform(
          static_cast<const TovVectorSetTransformationCommand&>(*command).Transform());
      break;
    case TovVectorCommandKind::SetGradient: {
      const auto& gradient = static_cast<const TovVectorSetGradientCommand&>(*command);
      visitor.SetGradient(gradient.Gradient(), gradient.IsFill());
      break;
    }
    case TovVectorCommandKind::SetBrush:
      visitor.SetBrush(static_cast<const TovVectorSetBrushCommand&>(*command).Brush());
      break;
    default:
      // An unknown kind throws, and the commands after it are not replayed.
      throw Exception(SUnknownCommandKind);
  }
}

}  // namespace

void Replay(const TovVectorCommandList& commands, TovVectorCommandVisitor& visitor) {
  // The visitor may add commands to the list or clear it: the replay goes
  // over those there when it began that are still there, read afresh at
  // each step.
  const size_t count = commands.size();
  // With 5 commands, if the visitor appends 2 only the first 5 are replayed; if it clears the list
  // at the third, the loop stops there.
  for (size_t i = 0; i < count && i < commands.size(); ++i) ReplayOne(commands[i].get(), visitor);
}

void Replay(const TovVectorDocument& document, TovVectorCommandVisitor& visitor) {
  // The visitor may also free the document: the replay ends with it.
  const TLivenessGuard alive(const_cast<TLiveness&>(document.FLiveness));
  const TovVectorCommandList& commands = document.Commands();
  const size_t count = commands.size();
  for (size_t i = 0; alive.Alive() && i < count && i < commands.size(); ++i)
    ReplayOne(commands[i].get(), visitor);
}

}  // namespace ovr
