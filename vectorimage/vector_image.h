// The vector image model (unit OVR.VectorImage): a document with a size, a
// viewport and an ordered list of drawing commands, in the manner of a recorded
// canvas. Readers append commands; writers replay them in order. The document
// never parses anything: path data and colours stay text.
#pragma once

#include <cstddef>
#include <istream>
#include <memory_resource>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/large_pages.h"
#include "foundation/object.h"
#include "foundation/types.h"

namespace ovr {

enum class TovFillRule : uint8_t { NonZero = 0, EvenOdd = 1 };

/// The kind of every command; the numbers are those of the JSON vector format.
enum class TovVectorCommandKind : uint8_t {
  DrawPath = 0,
  StoreCanvas = 1,
  RestoreCanvas = 2,
  SetTransform = 3,
  SetGradient = 4,
  SetBrush = 5,
};

/// The painting settings of one set-brush command; every field is optional.
struct TovVectorBrush {
  TovNullable<std::string> FillColor;  ///< SVG colour text as read or resolved
  TovNullable<float> FillOpacity;      ///< 0 to 1
  TovNullable<TovFillRule> FillRule;
  TovNullable<std::string> StrokeColor;
  TovNullable<float> StrokeWidth;  ///< in viewport units
  TovNullable<float> StrokeOpacity;

  /// No field holds a value. A fill rule alone counts: SVG inherits it, so a
  /// brush that only names one still changes what its group's shapes look like.
  bool IsEmpty() const;
  friend bool operator==(const TovVectorBrush&, const TovVectorBrush&) = default;
};

/// One step of a transform list, with its own values, in source order.
struct TovVectorTransformStep {
  enum class TKind : uint8_t { Translate, Rotate, Scale };
  TKind Kind = TKind::Translate;
  float X = 0;  ///< translation x, scale x, or the rotation angle in degrees
  float Y = 0;  ///< translation y or scale y; 0 for a rotation
  friend bool operator==(const TovVectorTransformStep&, const TovVectorTransformStep&) = default;
};

/// One parsed transform list.
struct TovVectorTransform {
  TPointF Translate;    ///< the last translation
  float Rotate = 0;     ///< the last rotation angle, degrees
  TPointF Scale{1, 1};  ///< the last scale factors
  TMatrix Matrix;       ///< the whole list as one matrix
  std::string Order;    ///< one letter per step: "T", "R", "S"
  /// The steps with their own values. A list that repeats a kind (rotation
  /// about a point: translate, rotate, translate back) needs each step's own
  /// values; the "last value" fields above cannot express it.
  std::vector<TovVectorTransformStep> Steps;
  friend bool operator==(const TovVectorTransform&, const TovVectorTransform&) = default;
};

/// One colour stop.
struct TovVectorGradientPoint {
  float Offset = 0;  ///< 0 to 1 along the gradient
  TAlphaColor Color = 0;
  friend bool operator==(const TovVectorGradientPoint&, const TovVectorGradientPoint&) = default;
};

class TovVectorGradient : public TObject {
  OVR_CLASS(TovVectorGradient)
 public:
  std::string Id;
  std::vector<TovVectorGradientPoint> Points;
  TMatrix Matrix;
  /// A new gradient of the same class with the same points and geometry; its
  /// `Id` is empty and its `Matrix` the identity.
  virtual Owned<TovVectorGradient> Clone() const = 0;
};

class TovVectorLinearGradient : public TovVectorGradient {
  OVR_CLASS(TovVectorLinearGradient)
 public:
  TPointF P1;  ///< start, in viewport units
  TPointF P2;  ///< end
  Owned<TovVectorGradient> Clone() const override;
};

class TovVectorRadialGradient : public TovVectorGradient {
  OVR_CLASS(TovVectorRadialGradient)
 public:
  TPointF Center;
  float Radius = 0;
  Owned<TovVectorGradient> Clone() const override;
};

/// A command without data (StoreCanvas, RestoreCanvas) and the base of all others.
class TovVectorCommand : public TObject {
  OVR_CLASS(TovVectorCommand)
 public:
  explicit TovVectorCommand(TovVectorCommandKind kind) : FKind(kind) {}
  TovVectorCommandKind Kind() const noexcept { return FKind; }
  /// A new command of the same class and data; owned data is copied, never shared.
  virtual Owned<TovVectorCommand> Clone() const;

  /// A command comes from the heap, or from a document's own memory, which
  /// frees nothing on its own (`new (memory)`: only a document makes such
  /// commands). Freeing a command gives the heap's memory back, and leaves
  /// a document's to the document.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::pmr::monotonic_buffer_resource& memory);
  static void operator delete(TovVectorCommand* command, std::destroying_delete_t);
  /// For a constructor that raises.
  static void operator delete(void* memory) noexcept;
  static void operator delete(void* command, std::pmr::monotonic_buffer_resource& memory) noexcept;

 private:
  friend class TovVectorDocument;
  TovVectorCommandKind FKind;
  bool FInDocumentMemory = false;  ///< made by a document in its own memory
};

class TovVectorDrawPathCommand : public TovVectorCommand {
  OVR_CLASS(TovVectorDrawPathCommand)
 public:
  explicit TovVectorDrawPathCommand(std::string path)
      : TovVectorCommand(TovVectorCommandKind::DrawPath), FData(std::move(path)) {}
  const std::string& Data() const noexcept { return FData; }
  Owned<TovVectorCommand> Clone() const override;

 private:
  std::string FData;
};

class TovVectorSetTransformationCommand : public TovVectorCommand {
  OVR_CLASS(TovVectorSetTransformationCommand)
 public:
  explicit TovVectorSetTransformationCommand(TovVectorTransform transform)
      : TovVectorCommand(TovVectorCommandKind::SetTransform),
        FMatrix(transform.Matrix),
        FTransform(std::move(transform)) {}
  const TMatrix& Matrix() const noexcept { return FMatrix; }
  const TovVectorTransform& Transform() const noexcept { return FTransform; }
  Owned<TovVectorCommand> Clone() const override;

 private:
  TMatrix FMatrix;
  TovVectorTransform FTransform;
};

class TovVectorSetGradientCommand : public TovVectorCommand {
  OVR_CLASS(TovVectorSetGradientCommand)
 public:
  /// Takes over the gradient: a command owns its gradient alone.
  TovVectorSetGradientCommand(Owned<TovVectorGradient> gradient, bool isFill)
      : TovVectorCommand(TovVectorCommandKind::SetGradient),
        FGradient(std::move(gradient)),
        FIsFill(isFill) {}
  const TovVectorGradient& Gradient() const noexcept { return *FGradient; }
  bool IsFill() const noexcept { return FIsFill; }
  Owned<TovVectorCommand> Clone() const override;

 private:
  Owned<TovVectorGradient> FGradient;
  bool FIsFill;
};

class TovVectorSetBrushCommand : public TovVectorCommand {
  OVR_CLASS(TovVectorSetBrushCommand)
 public:
  explicit TovVectorSetBrushCommand(TovVectorBrush brush)
      : TovVectorCommand(TovVectorCommandKind::SetBrush), FBrush(std::move(brush)) {}
  const TovVectorBrush& Brush() const noexcept { return FBrush; }
  Owned<TovVectorCommand> Clone() const override;

 private:
  TovVectorBrush FBrush;
};

using TovVectorCommandList = std::vector<Owned<TovVectorCommand>>;

/// What a replay of commands calls: one method per command kind, in the
/// commands' order. Every consumer of a document (the writers, test dumps)
/// reads the commands through it and never switches over their kinds.
class TovVectorCommandVisitor {
 public:
  virtual ~TovVectorCommandVisitor() = default;
  /// A path with the command's text unchanged.
  virtual void DrawPath(const std::string& data) = 0;
  /// Opens a group that saves the paint until its RestoreCanvas.
  virtual void StoreCanvas() = 0;
  /// Closes the innermost group opened by StoreCanvas.
  virtual void RestoreCanvas() = 0;
  virtual void SetTransform(const TovVectorTransform& transform) = 0;
  /// `gradient` lives as long as the commands do, so a visitor may keep it.
  virtual void SetGradient(const TovVectorGradient& gradient, bool isFill) = 0;
  virtual void SetBrush(const TovVectorBrush& brush) = 0;
};

class TovVectorDocument : public TObject {
  OVR_CLASS(TovVectorDocument)
 public:
  TSizeF Size;
  TRectF ViewportRect;
  const TovVectorCommandList& Commands() const noexcept { return FCommands; }

  void DrawPath(std::string path);
  void BeginGroup();
  void EndGroup();
  void SetTransform(TovVectorTransform transform);
  /// Sorts the gradient's points, completes their ends and appends a command
  /// that owns the gradient.
  void SetGradient(Owned<TovVectorGradient> gradient, bool isFill);
  /// Appends a brush command unless the brush is empty.
  void SetBrush(TovVectorBrush brush);
  /// Appends a copy of each command that `commands` holds when the call
  /// begins; copying the document's own list doubles it once. Every fill and
  /// stroke opacity that a copied brush sets is multiplied by `opacity`.
  void AddCopiesFrom(const TovVectorCommandList& commands, float opacity = 1);
  /// Frees every command and resets the size and the viewport to zero.
  void Clear();

  // Storage in the JSON vector format (reader.h, writer.h).

  /// Reads the file; EFOpenError when it cannot be read, else as
  /// `TovVectorReaderVector::LoadFromText`.
  void LoadFromFile(const std::string& fileName);
  /// Reads from the stream's position to its end.
  void LoadFromStream(std::istream& stream);
  /// Writes the whole text, then replaces the file with it (see
  /// `WriteFileContent`); EFCreateError when it cannot be written.
  void SaveToFile(const std::string& fileName) const;
  /// Writes the text at the stream's position.
  void SaveToStream(std::ostream& stream) const;

  /// Adds the missing ends of sorted points: an offset-1 point with the last
  /// colour, then an offset-0 point with the first colour.
  static void CompleteGradientPoints(std::vector<TovVectorGradientPoint>& points);

 private:
  /// Appends a command made in the document's own memory.
  template <class T, class... TArgs>
  void Append(TArgs&&... args);

  // The document makes its commands in memory of its own and frees them all
  // together, when it is cleared or freed: a drawing of a million commands
  // takes neither a million allocations nor a million frees of the heap.
  // It starts with room for the commands of one shape (group, brush, path,
  // end), since a reader records a document of its own for each element
  // with an id, and grows by half each time; its large buffers take large
  // pages.
  // Declared first, freed last.
  std::pmr::monotonic_buffer_resource FCommandMemory{240, LargeBufferResource()};
  TovVectorCommandList FCommands;
  /// A reader's log handler, or a replay's visitor, may free the document
  /// it reads into or replays.
  friend class TovVectorReaderSVG;
  friend void Replay(const TovVectorDocument& document, TovVectorCommandVisitor& visitor);
  TLiveness FLiveness;
};

/// Calls `visitor` once for each of `commands`, in order. Raises Exception
/// "Unknown svg command kind" for a command of another kind.
void Replay(const TovVectorCommandList& commands, TovVectorCommandVisitor& visitor);
/// The same over the document's commands.
void Replay(const TovVectorDocument& document, TovVectorCommandVisitor& visitor);

}  // namespace ovr
