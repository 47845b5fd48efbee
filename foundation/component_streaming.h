// Component streaming: components with their published properties, events,
// defined values and children written as JSON and read back through the class
// registry, and the resource store of form resources.
//
// One component is one JSON object:
//   {"class": "Unit.TClass", "name": "Name", "inherited": true,
//    "properties": {...}, "defined": {...}, "children": [...]}
// "class" is the qualified class name; "name" is left out for an unnamed
// component; "inherited" marks a child that a class resource of the root, or
// of a component around it in the stream, made already, so that it is read
// into rather than made. A writer marks a component inherited when its
// owner's class resource made it and that owner is written around it, so
// that the text a form with a resource writes reads back into a new form. "properties"
// holds the published properties and events in the class's order, "defined"
// the values of `DefineProperties`, "children" what `GetChildren` gives.
//
// Values by kind: integers, booleans and texts as themselves; singles as
// numbers, or "NaN", "INF" and "-INF"; an enumeration by the name of its
// value, a set as an array of names; a settings object as an object of its
// own properties, a collection as an array of its items; an event as the name
// of a published method of the root (null: none). A property is written when
// it has a setter (settings objects are written through their own
// properties), its stored test passes and it differs from its default: the
// declared default of ordinal properties, 0 for singles, the empty text, and
// nothing at all for an object. Points are records, which streams do not
// write; a reader takes {"X": x, "Y": y} for one.
//
// Streams are outside input: the reader checks every JSON type, range and
// name, bounds the nesting, and on any failure frees what it made and leaves
// the root without its reading state. The writer refuses what nests deeper
// than the reader reads, before any text exists. Main thread only.
//
// Calls out: the setters, getters and stored tests of properties,
// `DefineProperties` and its procedures, `GetChildren`, `SetParentComponent`,
// `Loaded`, the method-name handlers, the notifications of components made
// and of collection items run user code, which may free, add or remove
// anything, the reader or writer, the root and the component being read or
// written included. After each call the stream goes on only over what is
// still there (liveness guards): a component that went is read no further
// (the rest of its object, children included, is skipped) or is left out of
// the text; a settings object or collection that went is left as it is; a
// component made for a parent that went is freed. `GetChildren` is asked
// first and its children written afterwards, each while it lives, and
// `Loaded` skips what went. A root, reader or writer that went ends the read
// with EReadError "Stream read error", or the write with EWriteError "Stream
// write error", and nothing that went is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/class_info.h"
#include "foundation/classes.h"
#include "foundation/delegate.h"

namespace ovr {

class TReader;
class TWriter;

/// How deep components and settings objects may nest in a stream.
inline constexpr int32_t kMaxStreamDepth = 200;

/// What readers and writers share: the root and the defined values.
class TFiler {
 public:
  using TReaderProc = std::function<void(TReader& reader)>;
  using TWriterProc = std::function<void(TWriter& writer)>;

  TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;
  virtual ~TFiler() = default;

  /// Declares the value `name` of the component being read or written: a
  /// reader calls `read` when the stream has the value, a writer calls
  /// `write` when `hasData`. Called from `DefineProperties`.
  virtual void DefineProperty(std::string_view name, const TReaderProc& read,
                              const TWriterProc& write, bool hasData) = 0;
  /// The root of the stream being read or written; null outside.
  TComponent* Root() const noexcept { return FRoot; }

 protected:
  TComponent* FRoot = nullptr;
  /// User code may free the reader or writer itself while it runs.
  TLiveness FLiveness;
};

/// Writes a component and its children as JSON text.
class TWriter : public TFiler {
 public:
  /// Asked for each assigned event with the name the root publishes the
  /// handler under (empty when it publishes none); the answer is written,
  /// and an empty answer leaves the event out.
  using TFindMethodNameEvent =
      std::function<void(TWriter& writer, const TMethod& method, std::string& name)>;

  TWriter();
  ~TWriter() override;

  /// The text of `root` with its properties, defined values and children.
  /// Raises EWriteError for a value no stream can hold (an event handler of
  /// the wrong kind, a component property) and `SWriteTooDeep` for
  /// components or settings objects nested deeper than `kMaxStreamDepth`,
  /// EJSONException for a text that is not UTF-8, and "Stream write error"
  /// when user code frees the root or the writer meanwhile.
  std::string WriteRootComponent(TComponent& root);

  // The value of the defined property being written.
  void WriteInteger(int32_t value);
  void WriteSingle(float value);
  void WriteBoolean(bool value);
  void WriteString(std::string_view value);

  void DefineProperty(std::string_view name, const TReaderProc& read, const TWriterProc& write,
                      bool hasData) override;

  TFindMethodNameEvent OnFindMethodName;

 private:
  friend class TComponentJsonWriter;
  struct TState;
  std::unique_ptr<TState> FState;
};

/// Reads a component and its children from JSON text.
class TReader : public TFiler {
 public:
  /// Asked for each event name of the stream after the root's own lookup,
  /// with that lookup's method and `error` set when it found none; clearing
  /// `error` with another method assigns that method.
  using TFindMethodEvent =
      std::function<void(TReader& reader, const std::string& name, TMethod& method, bool& error)>;

  /// A reader of `text`; nothing is parsed until a read.
  explicit TReader(std::string text);
  ~TReader() override;

  /// Reads the stream into `root`, whose class must be the stream's class or
  /// derive from it. Every component read is loading until its `Loaded`,
  /// which runs at the end of the read, or at `NotifyGlobalLoading` while a
  /// global loading is on. On failure the components the read made are
  /// freed and the exception propagates: EReadError for a malformed stream,
  /// a missing property or a value its property cannot take, EClassNotFound
  /// for a class that is not a registered component class, and whatever the
  /// components' own setters raise. A root that user code frees before the
  /// read returns (its `Loaded` included) raises EReadError "Stream read error".
  void ReadRootComponent(TComponent& root);
  /// Reads a new component of the stream's class, made without owner; the
  /// caller owns it. Fails as above, freeing the new component.
  Owned<TComponent> ReadRootComponent();

  // The value of the defined property being read; EReadError when the
  // stream holds another kind of value.
  int32_t ReadInteger();
  float ReadSingle();
  bool ReadBoolean();
  std::string ReadString();

  void DefineProperty(std::string_view name, const TReaderProc& read, const TWriterProc& write,
                      bool hasData) override;

  /// The owner of the components the read makes: the root.
  TComponent* Owner() const noexcept { return FRoot; }

  TFindMethodEvent OnFindMethod;

 private:
  friend class TComponentJsonReader;
  friend bool InitInheritedComponent(TComponent& instance, const TClassInfo& rootAncestor);
  struct TDefined;
  struct TState;
  std::unique_ptr<TState> FState;
  /// The text is a class resource of the root: what it makes, the root's
  /// class makes again, and a writer marks it inherited.
  bool FClassResource = false;
};

/// From `BeginGlobalLoading` to the matching `EndGlobalLoading`, readers leave
/// the `Loaded` of what they read to `NotifyGlobalLoading`. Loads nest.
void BeginGlobalLoading();
/// Calls `Loaded` on every component the innermost global loading collected,
/// in reading order.
void NotifyGlobalLoading();
/// Ends the innermost global loading; components it still holds get no
/// `Loaded`. Without one it does nothing.
void EndGlobalLoading() noexcept;

/// A global loading for the life of a scope.
class TGlobalLoading {
 public:
  TGlobalLoading() { BeginGlobalLoading(); }
  ~TGlobalLoading() { EndGlobalLoading(); }
  TGlobalLoading(const TGlobalLoading&) = delete;
  TGlobalLoading& operator=(const TGlobalLoading&) = delete;
};

/// The component resources of the process (form resources): JSON texts
/// keyed by class name, compared exactly. Main thread only.
class TResourceStore {
 public:
  TResourceStore() = delete;

  /// Stores the resource of `className`, replacing an earlier one.
  static void Register(std::string_view className, std::string text);
  /// Forgets the resource of `className`; an absent one is ignored.
  static void Unregister(std::string_view className) noexcept;
  /// The resource of `className`, or null.
  static const std::string* Find(std::string_view className) noexcept;
};

/// Reads into `instance` the resource of each class from the one below
/// `rootAncestor` down to the instance's own class, ancestors first, inside
/// one global loading: every component read gets one `Loaded`, after the last
/// resource. Answers whether any of the classes had one. A resource that an
/// outer read on this thread is reading already (a resource that holds its
/// own class, directly or through others) raises EReadError `SInvalidStream`.
bool InitInheritedComponent(TComponent& instance, const TClassInfo& rootAncestor);

}  // namespace ovr
