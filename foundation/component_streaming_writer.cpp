#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/component_streaming.h"
#include "foundation/component_streaming_json.h"
#include "foundation/format.h"

namespace ovr {

using streaming_detail::TJson;

struct TWriter::TState {
  /// The defined values of the component being written.
  TJson* Defined = nullptr;
  /// The value the current defined property's procedure wrote.
  std::optional<TJson> Value;
};

namespace {

/// The single as the shortest decimal that reads back as the same single,
/// held as a double so that the JSON text shows that decimal.
TJson SingleValue(float value) {
  if (std::isnan(value)) return streaming_detail::kNaNText;
  if (std::isinf(value))
    return value > 0 ? streaming_detail::kInfinityText : streaming_detail::kNegativeInfinityText;
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double shortest = value;
  std::from_chars(text, written.ptr, shortest);
  return shortest;
}

const char* ContextName(const TPersistent& instance) {
  if (const auto* component = dynamic_cast<const TComponent*>(&instance))
    if (!component->Name().empty()) return component->Name().c_str();
  return instance.ClassName();
}

/// Sets a component state flag for the life of a scope, while the component lives.
class TStateFlagScope {
 public:
  TStateFlagScope(TComponent& component, const TLivenessGuard& alive,
                  TComponentStateFlag flag) noexcept
      : FComponent(component),
        FAlive(alive),
        FFlag(flag),
        FWasSet(component.ComponentState().Contains(flag)) {
    FComponent.SetStateFlag(FFlag, true);
  }
  ~TStateFlagScope() {
    if (FAlive.Alive()) FComponent.SetStateFlag(FFlag, FWasSet);
  }
  TStateFlagScope(const TStateFlagScope&) = delete;
  TStateFlagScope& operator=(const TStateFlagScope&) = delete;

 private:
  TComponent& FComponent;
  const TLivenessGuard& FAlive;
  TComponentStateFlag FFlag;
  bool FWasSet;
};

}  // namespace

// The writing of one root, kept out of the header with the JSON types.
//
// Every getter, stored test, defined value, `GetChildren` and handler it
// calls may free anything. After each one the writer goes on only over what
// is still there: a component that went is left out of the text, with its
// children; a settings object, collection or item that went writes what it
// wrote so far; a writer or root that went ends the write with EWriteError
// "Stream write error". Children are asked for first and written afterwards,
// each while it lives, so that no call out runs inside `GetChildren`.
class TComponentJsonWriter {
 public:
  TComponentJsonWriter(TWriter& writer, TComponent& root) noexcept
      : FWriter(writer), FWriterAlive(writer.FLiveness), FRootAlive(root.FLiveness) {}

  bool WriterAlive() const noexcept { return FWriterAlive.Alive(); }

  /// `component` and its children, or nothing when user code freed it;
  /// `depth` counts the components above it, as the reader counts them.
  std::optional<TJson> Component(TComponent& component, int32_t depth) {
    // Deeper than a reader reads: refused before any text exists, and
    // before the recursion could exhaust the stack.
    if (depth > kMaxStreamDepth) TooDeep(component);
    const TLivenessGuard alive(component.FLiveness);
    const TStateFlagScope writing(component, alive, TComponentStateFlag::Writing);
    TJson json = TJson::object();
    json[streaming_detail::kClassKey] = component.ClassInfo()->QualifiedName();
    if (!component.Name().empty()) json[streaming_detail::kNameKey] = component.Name();
    if (depth > 0 && IsInherited(component)) json[streaming_detail::kInheritedKey] = true;
    const TContext context{component, alive};
    TJson properties = Properties(component, context, depth);
    if (Gone(alive)) return std::nullopt;
    if (!properties.empty()) json[streaming_detail::kPropertiesKey] = std::move(properties);
    TJson defined = Defined(component);
    if (Gone(alive)) return std::nullopt;
    if (!defined.empty()) json[streaming_detail::kDefinedKey] = std::move(defined);
    streaming_detail::TGuardedList<TComponent> asked;
    component.GetChildren(
        [&](TComponent* child) {
          if (child) asked.Add(*child, child->FLiveness);
        },
        FWriter.Root());
    if (Gone(alive)) return std::nullopt;
    TJson children = TJson::array();
    for (const auto& child : asked) {
      if (!child.Alive.Alive()) continue;
      if (std::optional<TJson> written = Component(*child.Object, depth + 1))
        children.push_back(std::move(*written));
      if (Gone(alive)) return std::nullopt;
    }
    if (!children.empty()) json[streaming_detail::kChildrenKey] = std::move(children);
    return json;
  }

 private:
  /// Settings objects nested this far below the reader's bound are refused
  /// even when they would write nothing: a settings object that holds
  /// itself, directly or through others, ends there.
  static constexpr int32_t kSettingsSlack = 64;

  /// A class resource of its owner made `component`, and the owner is being
  /// written around it: reading the text makes the owner, which makes the
  /// component again, so the text reads into it instead of making another.
  static bool IsInherited(const TComponent& component) noexcept {
    const TComponent* owner = component.FOwner;
    return component.FMadeByClassResource && owner &&
           owner->ComponentState().Contains(TComponentStateFlag::Writing);
  }

  [[noreturn]] static void TooDeep(const TPersistent& context) {
    rtl::RaiseWriteTooDeep(ContextName(context), kMaxStreamDepth);
  }

  /// The component being written, while it lives.
  struct TContext {
    const TComponent& Component;
    const TLivenessGuard& Alive;
  };

  /// Ends the write when user code freed the writer or the root.
  void CheckWrite() const {
    if (!FWriterAlive.Alive() || !FRootAlive.Alive()) throw EWriteError(rtl::SStreamWriteError);
  }
  /// User code freed what `alive` watches; ends the write as `CheckWrite` does.
  bool Gone(const TLivenessGuard& alive) const {
    CheckWrite();
    return !alive.Alive();
  }

  /// The published properties and events of `instance` that are to be
  /// written; `depth` as the reader counts it.
  TJson Properties(TPersistent& instance, const TContext& context, int32_t depth) {
    if (depth > kMaxStreamDepth + kSettingsSlack) TooDeep(context.Component);
    TJson json = Values(instance, context, depth);
    // Beyond the bound only an object that writes nothing is left out quietly.
    if (depth > kMaxStreamDepth && !json.empty() && context.Alive.Alive())
      TooDeep(context.Component);
    return json;
  }

  /// The values of `instance` until user code frees it or the component.
  TJson Values(TPersistent& instance, const TContext& context, int32_t depth) {
    const TLivenessGuard alive(instance.FLiveness);
    const auto gone = [&] { return Gone(context.Alive) || !alive.Alive(); };
    TJson json = TJson::object();
    for (const TPropInfo* property : PublishedProperties(*instance.ClassInfo())) {
      if (!property->Set && property->Kind != TPropertyKind::Object) continue;
      const bool stored = IsStoredProperty(instance, *property);
      if (gone()) return json;
      if (!stored) continue;
      std::optional<TJson> value = Value(instance, alive, *property, context, depth);
      if (gone()) return json;
      if (value) json[property->Name] = std::move(*value);
    }
    for (const TEventInfo* event : PublishedEvents(*instance.ClassInfo())) {
      const TMethod method = event->Get(instance);
      if (gone()) return json;
      if (!method.IsAssigned()) continue;
      std::string name;
      if (TComponent* root = FWriter.Root())
        if (const char* published = MethodName(*root, method)) name = published;
      if (FWriter.OnFindMethodName) {
        const TWriter::TFindMethodNameEvent handler = FWriter.OnFindMethodName;
        handler(FWriter, method, name);
        if (gone()) return json;
      }
      if (!name.empty()) json[event->Name] = std::move(name);
    }
    return json;
  }

  /// The value of one property, or nothing when it equals its default or
  /// user code freed `instance` or the component.
  std::optional<TJson> Value(TPersistent& instance, const TLivenessGuard& instanceAlive,
                             const TPropInfo& property, const TContext& context, int32_t depth) {
    const TPropertyValue value = GetPropertyValue(instance, property);
    if (Gone(context.Alive) || !instanceAlive.Alive()) return std::nullopt;
    const TPersistent& named = context.Component;
    const auto isDefault = [&](int32_t ordinal) {
      return property.Default != kNoDefault && ordinal == property.Default;
    };
    switch (property.Kind) {
      case TPropertyKind::Integer: {
        const int32_t ordinal = std::get<int32_t>(value);
        if (isDefault(ordinal)) return std::nullopt;
        return TJson(ordinal);
      }
      case TPropertyKind::Boolean: {
        const bool flag = std::get<bool>(value);
        if (isDefault(flag ? 1 : 0)) return std::nullopt;
        return TJson(flag);
      }
      case TPropertyKind::Enumeration: {
        const int32_t ordinal = std::get<int32_t>(value);
        if (isDefault(ordinal)) return std::nullopt;
        const char* name = property.EnumInfo ? property.EnumInfo->NameOf(ordinal) : nullptr;
        if (!name) Fail(named, property, rtl::SInvalidPropertyValue);
        return TJson(name);
      }
      case TPropertyKind::Set: {
        const int32_t bits = std::get<int32_t>(value);
        if (isDefault(bits)) return std::nullopt;
        TJson names = TJson::array();
        const int32_t count = property.EnumInfo ? property.EnumInfo->Count() : 0;
        if (bits < 0 || (count < 31 && (bits >> count) != 0))
          Fail(named, property, rtl::SInvalidPropertyValue);
        for (int32_t ordinal = 0; ordinal < count; ++ordinal)
          if ((bits >> ordinal) & 1) names.push_back(property.EnumInfo->NameOf(ordinal));
        return names;
      }
      case TPropertyKind::Single: {
        const float single = std::get<float>(value);
        // A negative zero is no default: it reads back with its sign.
        if (single == 0 && !std::signbit(single)) return std::nullopt;
        return SingleValue(single);
      }
      case TPropertyKind::String: {
        const std::string& text = std::get<std::string>(value);
        if (text.empty()) return std::nullopt;
        return TJson(text);
      }
      case TPropertyKind::PointF:
        // A point is a record, which streams do not carry: the settings
        // object that publishes one publishes its X and Y as well.
        return std::nullopt;
      case TPropertyKind::Object:
        return Object(std::get<TObject*>(value), property, context, depth);
    }
    return std::nullopt;
  }

  /// A settings object through its own properties, a collection through its
  /// items. Components are never written as values: they are written where
  /// their parent or owner lists them.
  std::optional<TJson> Object(TObject* object, const TPropInfo& property, const TContext& context,
                              int32_t depth) {
    if (!object || dynamic_cast<TComponent*>(object)) return std::nullopt;
    if (auto* collection = dynamic_cast<TCollection*>(object)) {
      if (collection->Count() == 0) return std::nullopt;
      // The reader reads each item one level down and refuses it there
      // beyond the bound, even an item that holds nothing.
      if (depth + 1 > kMaxStreamDepth) TooDeep(context.Component);
      // The items as they are now, each written while it lives.
      streaming_detail::TGuardedList<TCollectionItem> items;
      for (int32_t i = 0; i < collection->Count(); ++i) {
        TCollectionItem* item = collection->Items(i);
        items.Add(*item, item->FLiveness);
      }
      TJson written = TJson::array();
      for (const auto& item : items) {
        if (!item.Alive.Alive()) continue;
        written.push_back(Properties(*item.Object, context, depth + 1));
        if (Gone(context.Alive)) return std::nullopt;
      }
      return written;
    }
    auto* persistent = dynamic_cast<TPersistent*>(object);
    if (!persistent) Fail(context.Component, property, rtl::SInvalidPropertyValue);
    TJson json = Properties(*persistent, context, depth + 1);
    if (json.empty()) return std::nullopt;
    return json;
  }

  TJson Defined(TComponent& component) {
    TJson defined = TJson::object();
    TJson* outer = std::exchange(FWriter.FState->Defined, &defined);
    try {
      component.DefineProperties(FWriter);
    } catch (...) {
      if (FWriterAlive.Alive()) FWriter.FState->Defined = outer;
      throw;
    }
    CheckWrite();
    FWriter.FState->Defined = outer;
    return defined;
  }

  [[noreturn]] static void Fail(const TPersistent& context, const TPropInfo& property,
                                const char* reason) {
    rtl::RaiseWritePropertyError(ContextName(context), property.Name, reason);
  }

  TWriter& FWriter;
  const TLivenessGuard FWriterAlive;
  const TLivenessGuard FRootAlive;
};

TWriter::TWriter() : FState(std::make_unique<TState>()) {}

TWriter::~TWriter() = default;

std::string TWriter::WriteRootComponent(TComponent& root) {
  TComponent* const outer = std::exchange(FRoot, &root);
  std::optional<TJson> json;
  TComponentJsonWriter writing(*this, root);
  try {
    json = writing.Component(root, 0);
  } catch (...) {
    if (writing.WriterAlive()) FRoot = outer;
    throw;
  }
  FRoot = outer;
  try {
    return json->dump(-1, ' ', false, TJson::error_handler_t::strict);
  } catch (const TJson::exception& error) {
    rtl::RaiseJSONInvalidText(error.what());
  }
}

void TWriter::WriteInteger(int32_t value) {
  FState->Value = value;
}

void TWriter::WriteSingle(float value) {
  FState->Value = SingleValue(value);
}

void TWriter::WriteBoolean(bool value) {
  FState->Value = value;
}

void TWriter::WriteString(std::string_view value) {
  FState->Value = std::string(value);
}

void TWriter::DefineProperty(std::string_view name, const TReaderProc& read,
                             const TWriterProc& write, bool hasData) {
  (void)read;
  if (!hasData || !write || !FState->Defined) return;
  // `write` may write another stream with this writer, or free the writer.
  std::optional<TJson> outer = std::exchange(FState->Value, std::nullopt);
  const TLivenessGuard alive(FLiveness);
  try {
    write(*this);
  } catch (...) {
    if (alive.Alive()) FState->Value = std::move(outer);
    throw;
  }
  if (!alive.Alive()) return;
  if (FState->Value) (*FState->Defined)[std::string(name)] = std::move(*FState->Value);
  FState->Value = std::move(outer);
}

}  // namespace ovr
