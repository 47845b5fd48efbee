#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "foundation/component_streaming_json.h"
#include "foundation/format.h"
#include "foundation/json_input.h"
#include "foundation/numbers.h"

namespace ovr {

using streaming_detail::TJson;

/// The defined values of the component being read, those its
/// `DefineProperties` claimed, and the component while it lives.
struct TReader::TDefined {
  const TJson* Values = nullptr;
  std::vector<std::string> Claimed;
  const TPersistent* Owner = nullptr;
  const TLivenessGuard* OwnerAlive = nullptr;
};

struct TReader::TState {
  std::string Text;
  TDefined Defined;
  /// The defined value being read and its name.
  const TJson* Value = nullptr;
  std::string ValueName;

  /// The component whose defined value is being read; null outside its
  /// `DefineProperties` and once user code freed it.
  const TPersistent* ValueOwner() const noexcept {
    return Defined.OwnerAlive && Defined.OwnerAlive->Alive() ? Defined.Owner : nullptr;
  }
};

namespace {

// The loads begun by `BeginGlobalLoading`, innermost last.
std::vector<std::unique_ptr<TLoadedComponents>>& GlobalLoads() {
  static std::vector<std::unique_ptr<TLoadedComponents>> loads;
  return loads;
}

bool SameKey(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string ContextName(const TPersistent& instance) {
  if (const auto* component = dynamic_cast<const TComponent*>(&instance))
    if (!component->Name().empty()) return component->Name();
  return instance.ClassName();
}

[[noreturn]] void Invalid(const TPersistent& context, std::string_view path) {
  rtl::RaiseReadPropertyError(ContextName(context), path, rtl::SInvalidPropertyValue);
}

/// The class text of a component object, or the invalid stream error.
const std::string& ClassText(const TJson& json) {
  if (!json.is_object()) rtl::RaiseInvalidStream();
  const auto found = json.find(streaming_detail::kClassKey);
  if (found == json.end() || !found->is_string()) rtl::RaiseInvalidStream();
  return found->get_ref<const std::string&>();
}

/// The optional text of `key`; the invalid stream error for another type.
std::string OptionalText(const TJson& json, const char* key) {
  const auto found = json.find(key);
  if (found == json.end()) return {};
  if (!found->is_string()) rtl::RaiseInvalidStream();
  return found->get<std::string>();
}

/// The class registered under `qualifiedName` that streams can make.
const TClassInfo& ComponentClass(std::string_view qualifiedName) {
  const TClassInfo* info = GetClass(qualifiedName);
  if (!info || !info->Create || !info->InheritsFrom(TComponent::StaticClassInfo))
    rtl::RaiseClassNotFound(qualifiedName);
  return *info;
}

/// The class of `component` is the one named, or derives from it.
bool IsOfClass(const TComponent& component, std::string_view qualifiedName) {
  for (const TClassInfo* c = component.ClassInfo(); c; c = c->Parent)
    if (c->QualifiedName() == qualifiedName) return true;
  return false;
}

std::optional<float> SingleOf(const TJson& json) {
  if (json.is_number()) {
    float single = 0;
    if (!TryNarrowToSingle(json.get<double>(), single)) return std::nullopt;
    return single;
  }
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    if (text == streaming_detail::kNaNText) return std::numeric_limits<float>::quiet_NaN();
    if (text == streaming_detail::kInfinityText) return std::numeric_limits<float>::infinity();
    if (text == streaming_detail::kNegativeInfinityText)
      return -std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

std::optional<int32_t> IntegerOf(const TJson& json) {
  if (json.is_number_unsigned()) {
    const auto value = json.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  if (json.is_number_integer()) {
    const auto value = json.get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return static_cast<int32_t>(value);
  }
  return std::nullopt;
}

/// Every key of a component object is known, so that a misspelt one fails.
void CheckComponentKeys(const TJson& json) {
  for (const auto& item : json.items()) {
    const std::string& key = item.key();
    if (key != streaming_detail::kClassKey && key != streaming_detail::kNameKey &&
        key != streaming_detail::kInheritedKey && key != streaming_detail::kPropertiesKey &&
        key != streaming_detail::kDefinedKey && key != streaming_detail::kChildrenKey)
      rtl::RaiseInvalidStream();
  }
}

}  // namespace

// The reading of one root, kept out of the header with the JSON types.
//
// Every setter, getter, defined value, parent link, handler and notification
// it calls may free anything. After each one the read goes on only over what
// is still there: a component that went is not read further (the rest of its
// object, children included, is skipped), a settings object or collection
// that went is left, and a reader or root that went ends the read with
// EReadError "Stream read error".
class TComponentJsonReader {
 public:
  TComponentJsonReader(TReader& reader, TComponent& root) noexcept
      : FReader(reader), FReaderAlive(reader.FLiveness), FRootAlive(root.FLiveness) {}

  bool ReaderAlive() const noexcept { return FReaderAlive.Alive(); }
  bool RootAlive() const noexcept { return FRootAlive.Alive(); }

  /// Reads `json` into `root`; on failure frees what it made and takes the
  /// reading state off the survivors.
  void Root(TComponent& root, TJson& json) {
    if (!IsOfClass(root, ClassText(json))) rtl::RaiseInvalidStream();
    CheckComponentKeys(json);
    const TComponentState before = root.ComponentState();
    root.SetStateFlag(TComponentStateFlag::Loading, true);
    root.SetStateFlag(TComponentStateFlag::Reading, true);
    FLoaded.Add(&root);
    try {
      const std::string name = OptionalText(json, streaming_detail::kNameKey);
      if (!name.empty() && name != root.Name()) {
        root.SetName(name);
        CheckRead();
      }
      Into(root, json, 0);
    } catch (...) {
      Undo(root, before);
      throw;
    }
    // Reading is over for all of them before the first `Loaded` runs.
    EndReading();
    auto& loads = GlobalLoads();
    if (!loads.empty())
      loads.back()->TakeFrom(FLoaded);
    else
      FLoaded.NotifyLoaded();
    // A root that a `Loaded` freed is not handed back as read.
    CheckRead();
  }

 private:
  /// The component whose values are being read, while it lives.
  struct TContext {
    const TComponent& Component;
    const TLivenessGuard& Alive;
  };

  /// Ends the read when user code freed the reader or the root.
  void CheckRead() const {
    if (!FReaderAlive.Alive() || !FRootAlive.Alive()) throw EReadError(rtl::SStreamReadError);
  }
  /// User code freed what `alive` watches; ends the read as `CheckRead` does.
  bool Gone(const TLivenessGuard& alive) const {
    CheckRead();
    return !alive.Alive();
  }

  [[noreturn]] static void Invalid(const TContext& context, std::string_view path) {
    ovr::Invalid(context.Component, path);
  }

  void Into(TComponent& component, TJson& json, int32_t depth) {
    if (depth > kMaxStreamDepth) rtl::RaiseInvalidStream();
    const TLivenessGuard alive(component.FLiveness);
    const TContext context{component, alive};
    if (const auto found = json.find(streaming_detail::kPropertiesKey); found != json.end()) {
      if (!found->is_object()) rtl::RaiseInvalidStream();
      Properties(component, *found, context, "", depth);
      if (Gone(alive)) return;
    }
    Defined(component, context, json);
    if (Gone(alive)) return;
    if (const auto found = json.find(streaming_detail::kChildrenKey); found != json.end()) {
      if (!found->is_array()) rtl::RaiseInvalidStream();
      FPath.push_back({&component, &alive});
      for (TJson& child : *found) {
        Child(component, alive, child, depth + 1);
        // Its components hold what it said now: the tree of a child read
        // goes, so that the text's tree and the components it made are
        // not held both at once.
        child = nullptr;
        if (Gone(alive)) break;
      }
      FPath.pop_back();
    }
  }

  /// The component named `name` that a class resource made already: owned
  /// by a component around it in the stream, the innermost first, as a
  /// writer marks it.
  TComponent* Existing(const std::string& name) const noexcept {
    for (auto it = FPath.rbegin(); it != FPath.rend(); ++it)
      if (it->Alive->Alive())
        if (TComponent* existing = it->Component->FindComponent(name)) return existing;
    return nullptr;
  }

  void Child(TComponent& parent, const TLivenessGuard& parentAlive, TJson& json, int32_t depth) {
    const std::string& className = ClassText(json);
    CheckComponentKeys(json);
    const std::string name = OptionalText(json, streaming_detail::kNameKey);
    bool inherited = false;
    if (const auto found = json.find(streaming_detail::kInheritedKey); found != json.end()) {
      if (!found->is_boolean()) rtl::RaiseInvalidStream();
      inherited = found->get<bool>();
    }
    TComponent* const owner = FReader.Owner();
    if (inherited) {
      // Made by a class resource already: read into it where it stands. One
      // the stream places under another parent would not write back there.
      TComponent* existing = Existing(name);
      if (!existing || !IsOfClass(*existing, className)) rtl::RaiseInvalidStream();
      if (TComponent* const standsUnder = existing->GetParentComponent();
          standsUnder && standsUnder != &parent)
        rtl::RaiseInvalidStream();
      Begin(*existing);
      Into(*existing, json, depth);
      return;
    }
    const TClassInfo& info = ComponentClass(className);
    Owned<TPersistent> made = info.Create(owner);
    CheckRead();
    // Freed on hearing of its own insertion: nothing is left to read into.
    if (!made) return;
    auto* component = dynamic_cast<TComponent*>(made.get());
    if (!component) rtl::RaiseClassNotFound(className);
    // The owner frees it from now on.
    made.release();
    FCreated.Add(*component, component->FLiveness);
    const TLivenessGuard& alive = FCreated.Back().Alive;
    component->FMadeByClassResource = FReader.FClassResource;
    Begin(*component);
    try {
      if (!name.empty()) {
        component->SetName(name);
        if (Gone(alive)) return;
      }
      if (Gone(parentAlive)) {
        // The rest of the parent's object is skipped, and so is this part of it.
        if (owner->IndexOfComponent(component) >= 0) Free(component);
        return;
      }
      component->SetParentComponent(&parent);
      if (Gone(alive)) return;
      Into(*component, json, depth);
    } catch (...) {
      if (FRootAlive.Alive() && alive.Alive() && owner->IndexOfComponent(component) >= 0)
        Free(component);
      throw;
    }
  }

  void Begin(TComponent& component) {
    component.SetStateFlag(TComponentStateFlag::Loading, true);
    component.SetStateFlag(TComponentStateFlag::Reading, true);
    FLoaded.Add(&component);
  }

  /// The published properties and events in `json`, in its order, until user
  /// code frees `instance` or the component.
  void Properties(TPersistent& instance, const TJson& json, const TContext& context,
                  const std::string& prefix, int32_t depth) {
    if (depth > kMaxStreamDepth) rtl::RaiseInvalidStream();
    const TLivenessGuard alive(instance.FLiveness);
    for (const auto& item : json.items()) {
      const std::string path = prefix + item.key();
      if (const TPropInfo* property = FindProperty(*instance.ClassInfo(), item.key()))
        Property(instance, alive, *property, item.value(), context, path, depth);
      else if (const TEventInfo* event = FindEvent(*instance.ClassInfo(), item.key()))
        Event(instance, alive, *event, item.value(), context, path);
      else
        rtl::RaiseReadPropertyError(ContextName(context.Component), path,
                                    Format(rtl::SUnknownProperty, item.key()));
      if (Gone(context.Alive) || !alive.Alive()) return;
    }
  }

  void Property(TPersistent& instance, const TLivenessGuard& instanceAlive,
                const TPropInfo& property, const TJson& json, const TContext& context,
                const std::string& path, int32_t depth) {
    if (property.Kind == TPropertyKind::Object) {
      const TPropertyValue object = GetPropertyValue(instance, property);
      if (Gone(context.Alive) || !instanceAlive.Alive()) return;
      Object(object, json, context, path, depth);
      return;
    }
    if (!property.Set)
      rtl::RaiseReadPropertyError(ContextName(context.Component), path,
                                  Format(rtl::SReadOnlyProperty, property.Name));
    std::optional<TPropertyValue> value;
    switch (property.Kind) {
      case TPropertyKind::Integer:
        if (const auto integer = IntegerOf(json)) value = *integer;
        break;
      case TPropertyKind::Single:
        if (const auto single = SingleOf(json)) value = *single;
        break;
      case TPropertyKind::Boolean:
        if (json.is_boolean()) value = json.get<bool>();
        break;
      case TPropertyKind::String:
        if (json.is_string()) value = json.get<std::string>();
        break;
      case TPropertyKind::PointF:
        value = Point(json);
        break;
      case TPropertyKind::Enumeration:
        if (json.is_string() && property.EnumInfo)
          if (const int32_t ordinal =
                  property.EnumInfo->OrdinalOf(json.get_ref<const std::string&>());
              ordinal >= 0)
            value = ordinal;
        break;
      case TPropertyKind::Set:
        value = SetBits(property, json);
        break;
      case TPropertyKind::Object:
        break;
    }
    if (!value) Invalid(context, path);
    SetPropertyValue(instance, property, *value);
  }

  static std::optional<TPropertyValue> Point(const TJson& json) {
    if (!json.is_object() || json.size() != 2) return std::nullopt;
    const auto x = json.find("X");
    const auto y = json.find("Y");
    if (x == json.end() || y == json.end()) return std::nullopt;
    const auto px = SingleOf(*x);
    const auto py = SingleOf(*y);
    if (!px || !py) return std::nullopt;
    return TPointF{*px, *py};
  }

  static std::optional<TPropertyValue> SetBits(const TPropInfo& property, const TJson& json) {
    if (!json.is_array() || !property.EnumInfo) return std::nullopt;
    int32_t bits = 0;
    for (const TJson& member : json) {
      if (!member.is_string()) return std::nullopt;
      const int32_t ordinal = property.EnumInfo->OrdinalOf(member.get_ref<const std::string&>());
      if (ordinal < 0 || ordinal > 30) return std::nullopt;
      bits |= int32_t{1} << ordinal;
    }
    return bits;
  }

  /// A settings object read through its own properties, or a collection
  /// whose items are replaced by the stream's.
  void Object(const TPropertyValue& value, const TJson& json, const TContext& context,
              const std::string& path, int32_t depth) {
    TObject* object = std::get<TObject*>(value);
    if (!object || dynamic_cast<TComponent*>(object)) Invalid(context, path);
    if (auto* collection = dynamic_cast<TCollection*>(object)) {
      if (!json.is_array()) Invalid(context, path);
      const TLivenessGuard alive(collection->FLiveness);
      collection->BeginUpdate();
      try {
        collection->Clear();
        for (const TJson& item : json) {
          if (Gone(context.Alive) || !alive.Alive()) break;
          if (!item.is_object()) Invalid(context, path);
          TCollectionItem* added = collection->Add();
          if (Gone(context.Alive) || !alive.Alive()) break;
          // The handler of its insertion freed it.
          if (!added) continue;
          Properties(*added, item, context, path + ".", depth + 1);
        }
      } catch (...) {
        if (alive.Alive()) collection->EndUpdate();
        throw;
      }
      if (alive.Alive()) collection->EndUpdate();
      return;
    }
    auto* persistent = dynamic_cast<TPersistent*>(object);
    if (!persistent || !json.is_object()) Invalid(context, path);
    Properties(*persistent, json, context, path + ".", depth + 1);
  }

  void Event(TPersistent& instance, const TLivenessGuard& instanceAlive, const TEventInfo& event,
             const TJson& json, const TContext& context, const std::string& path) {
    if (json.is_null()) {
      event.Set(instance, {});
      return;
    }
    if (!json.is_string()) Invalid(context, path);
    const std::string& name = json.get_ref<const std::string&>();
    TMethod method;
    bool error = true;
    if (TComponent* root = FReader.Root())
      if (const TMethodInfo* published = FindMethod(*root->ClassInfo(), name, *event.Signature)) {
        method = published->Bind(*root);
        error = false;
      }
    if (FReader.OnFindMethod) {
      const TReader::TFindMethodEvent handler = FReader.OnFindMethod;
      handler(FReader, name, method, error);
      if (Gone(context.Alive) || !instanceAlive.Alive()) return;
    }
    if (error || !method.IsAssigned() || !method.Signature || *method.Signature != *event.Signature)
      Invalid(context, path);
    event.Set(instance, method);
  }

  /// The defined values, in the order the component defines them.
  void Defined(TComponent& component, const TContext& context, const TJson& json) {
    const auto found = json.find(streaming_detail::kDefinedKey);
    if (found == json.end()) return;
    if (!found->is_object()) rtl::RaiseInvalidStream();
    TReader::TState& state = *FReader.FState;
    // A defined value may read another stream with this reader, whose own
    // defined values come and go meanwhile.
    TReader::TDefined outer =
        std::exchange(state.Defined, TReader::TDefined{&*found, {}, &component, &context.Alive});
    try {
      component.DefineProperties(FReader);
    } catch (...) {
      if (FReaderAlive.Alive()) state.Defined = std::move(outer);
      throw;
    }
    CheckRead();
    const TReader::TDefined read = std::exchange(state.Defined, std::move(outer));
    if (!context.Alive.Alive()) return;
    for (const auto& item : found->items()) {
      bool claimed = false;
      for (const std::string& name : read.Claimed) claimed = claimed || name == item.key();
      if (!claimed)
        rtl::RaiseReadPropertyError(ContextName(component), item.key(),
                                    Format(rtl::SUnknownProperty, item.key()));
    }
  }

  /// Reading is over: the flag goes from every component still listed.
  void EndReading() {
    FLoaded.ForEach([](TComponent* component) {
      component->SetStateFlag(TComponentStateFlag::Reading, false);
    });
  }

  /// Frees the components the read made (those still owned by the root; a
  /// freed parent has taken its children along, a freed root all of them)
  /// and takes the reading state off the others.
  void Undo(TComponent& root, TComponentState before) noexcept {
    for (auto it = FCreated.rbegin(); it != FCreated.rend() && FRootAlive.Alive(); ++it)
      if (it->Alive.Alive() && root.IndexOfComponent(it->Object) >= 0) Free(it->Object);
    const bool rootAlive = FRootAlive.Alive();
    FLoaded.ForEach([&](TComponent* component) {
      if (rootAlive && component == &root) return;
      component->SetStateFlag(TComponentStateFlag::Reading, false);
      component->SetStateFlag(TComponentStateFlag::Loading, false);
    });
    if (!rootAlive) return;
    root.SetStateFlag(TComponentStateFlag::Reading, before.Contains(TComponentStateFlag::Reading));
    root.SetStateFlag(TComponentStateFlag::Loading, before.Contains(TComponentStateFlag::Loading));
  }

  /// A component being read into, with the guard of its reading.
  struct TPathStep {
    TComponent* Component;
    const TLivenessGuard* Alive;
  };

  TReader& FReader;
  const TLivenessGuard FReaderAlive;
  const TLivenessGuard FRootAlive;
  /// The components being read into, the root first.
  std::vector<TPathStep> FPath;
  TLoadedComponents FLoaded;
  /// In the order they were made; owned by the root.
  streaming_detail::TGuardedList<TComponent> FCreated;
};

TReader::TReader(std::string text) : FState(std::make_unique<TState>()) {
  FState->Text = std::move(text);
}

TReader::~TReader() = default;

namespace {

TJson Parse(const std::string& text) {
  TJson json;
  TJsonTextPosition faultAt;
  try {
    json = ParseOrderedJson(text, faultAt);
  } catch (const EJSONException&) {
    rtl::RaiseInvalidStream(JsonTextPositionText(faultAt));
  }
  if (!json.is_object()) rtl::RaiseInvalidStream();
  return json;
}

}  // namespace

void TReader::ReadRootComponent(TComponent& root) {
  TJson json = Parse(FState->Text);
  TComponent* const outer = std::exchange(FRoot, &root);
  TComponentJsonReader reading(*this, root);
  try {
    reading.Root(root, json);
  } catch (...) {
    if (reading.ReaderAlive()) FRoot = outer;
    throw;
  }
  FRoot = outer;
}

Owned<TComponent> TReader::ReadRootComponent() {
  TJson json = Parse(FState->Text);
  const TClassInfo& info = ComponentClass(ClassText(json));
  const TLivenessGuard alive(FLiveness);
  Owned<TPersistent> made = info.Create(nullptr);
  // Its construction may run user code that frees either.
  if (!alive.Alive() || !made) throw EReadError(rtl::SStreamReadError);
  auto* component = dynamic_cast<TComponent*>(made.get());
  if (!component) rtl::RaiseClassNotFound(info.QualifiedName());
  Owned<TComponent> root(component);
  made.release();
  TComponent* const outer = std::exchange(FRoot, root.get());
  TComponentJsonReader reading(*this, *root);
  try {
    reading.Root(*root, json);
  } catch (...) {
    if (!reading.RootAlive()) (void)root.release();
    if (reading.ReaderAlive()) FRoot = outer;
    throw;
  }
  FRoot = outer;
  return root;
}

int32_t TReader::ReadInteger() {
  const TPersistent* const owner = FState->ValueOwner();
  if (!owner) rtl::RaiseInvalidStream();
  if (FState->Value)
    if (const auto value = IntegerOf(*FState->Value)) return *value;
  Invalid(*owner, FState->ValueName);
}

float TReader::ReadSingle() {
  const TPersistent* const owner = FState->ValueOwner();
  if (!owner) rtl::RaiseInvalidStream();
  if (FState->Value)
    if (const auto value = SingleOf(*FState->Value)) return *value;
  Invalid(*owner, FState->ValueName);
}

bool TReader::ReadBoolean() {
  const TPersistent* const owner = FState->ValueOwner();
  if (!owner) rtl::RaiseInvalidStream();
  if (FState->Value && FState->Value->is_boolean()) return FState->Value->get<bool>();
  Invalid(*owner, FState->ValueName);
}

std::string TReader::ReadString() {
  const TPersistent* const owner = FState->ValueOwner();
  if (!owner) rtl::RaiseInvalidStream();
  if (FState->Value && FState->Value->is_string()) return FState->Value->get<std::string>();
  Invalid(*owner, FState->ValueName);
}

void TReader::DefineProperty(std::string_view name, const TReaderProc& read,
                             const TWriterProc& write, bool hasData) {
  (void)write;
  (void)hasData;
  if (!FState->Defined.Values || !read) return;
  for (const auto& item : FState->Defined.Values->items()) {
    if (!SameKey(item.key(), name)) continue;
    FState->Defined.Claimed.push_back(item.key());
    // `read` may read another stream with this reader, or free the reader.
    const TJson* const outerValue = std::exchange(FState->Value, &item.value());
    std::string outerName = std::exchange(FState->ValueName, item.key());
    const TLivenessGuard alive(FLiveness);
    try {
      read(*this);
    } catch (...) {
      if (alive.Alive()) {
        FState->Value = outerValue;
        FState->ValueName = std::move(outerName);
      }
      throw;
    }
    if (!alive.Alive()) return;
    FState->Value = outerValue;
    FState->ValueName = std::move(outerName);
    return;
  }
}

void BeginGlobalLoading() {
  GlobalLoads().push_back(std::make_unique<TLoadedComponents>());
}

void NotifyGlobalLoading() {
  auto& loads = GlobalLoads();
  if (!loads.empty()) loads.back()->NotifyLoaded();
}

void EndGlobalLoading() noexcept {
  auto& loads = GlobalLoads();
  if (!loads.empty()) loads.pop_back();
}

}  // namespace ovr
