// Component streaming: the JSON layout, the stored and default rules, events
// named after published methods, defined values, loading, the errors of a
// stream read from outside, and the resource store.
#include "foundation/component_streaming.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types.h"
#include "tests/support/value_item.h"

namespace ovr {
namespace {

// Streamed by the names listed in OVR_ENUM_NAMES below: the writer puts "Circle" for Circle, and a
// read of a name outside the three, such as "Hexagon", fails with "Invalid property value". A
// TTestShapes set is written as an array of those names, and an element that is no name, such as
// 2, fails the same way.
enum class TTestShape : uint8_t { Square, Circle, Triangle };
using TTestShapes = TSet<TTestShape>;

}  // namespace

// Placed in ovr itself, between the two anonymous namespaces. The first string names the type, and
// the others name Square, Circle and Triangle in the order they are declared.
OVR_ENUM_NAMES(TTestShape, "TTestShape", "Square", "Circle", "Triangle");

namespace {

using TTextEvent = TDelegate<void(TObject* sender, const std::string& text)>;

using test::TValueItem;

/// A component in a tree of its own, as controls are: the parent lists its
/// children (not owned) and streams write them under it.
class TTestNode : public TComponent {
  // Declares the StaticClassInfo that DescribeClass fills in below. The registry finds the class
  // through it under the name "Tests.TTestNode", which is the class name prefixed with the "Tests"
  // given to DescribeClass.
  OVR_PERSISTENT(TTestNode)

 public:
  explicit TTestNode(TComponent* owner) noexcept : TComponent(owner) {}

  TTestNode* Parent() const noexcept { return FParent; }
  // Moves the node from its old parent's child list to the new one. The early return keeps a
  // repeated call with the same parent from pushing a second entry, and null only detaches.
  // Children keep the order in which they were attached, and that is the order in which
  // GetChildren hands them to the writer.
  void SetParent(TTestNode* parent) {
    if (parent == FParent) return;
    if (FParent) std::erase(FParent->FChildren, this);
    FParent = parent;
    if (parent) parent->FChildren.push_back(this);
  }
  // The parent does not own these nodes; their owner is whatever component was passed to the
  // constructor.
  const std::vector<TTestNode*>& Children() const noexcept { return FChildren; }

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  int32_t Count() const noexcept { return FCount; }
  void SetCount(int32_t value) { FCount = value; }
  float Scale() const noexcept { return FScale; }
  void SetScale(float value) { FScale = value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  TTestShape Shape() const noexcept { return FShape; }
  void SetShape(TTestShape value) { FShape = value; }
  TTestShapes Shapes() const noexcept { return FShapes; }
  void SetShapes(TTestShapes value) { FShapes = value; }
  TPointF Offset() const noexcept { return FOffset; }
  void SetOffset(TPointF value) { FOffset = value; }
  // No setter: the stream writes it as a nested object, {"Width":10.0,"Height":0.1}, and reads
  // into the owned instance in place. A key it lacks, such as "Depth", fails with the path
  // "TTestForm.Size.Depth".
  TovSingleSize* Size() const noexcept { return FSize.get(); }
  TCollection* Items() const noexcept { return FItems.get(); }
  int32_t Hidden() const noexcept { return FHidden; }
  void SetHidden(int32_t value) { FHidden = value; }
  // Always false, so Hidden is never written, even after SetHidden(5). A read can still set it,
  // because the stored test is only consulted on write.
  bool IsHiddenStored() const noexcept { return false; }
  // Getter only, with no setter: it never appears in the written texts, and a text that sets it
  // fails with "Property ReadOnly is read-only".
  int32_t ReadOnly() const noexcept { return 7; }

  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(TNotifyEvent value) { FOnClick = value; }
  const TTextEvent& OnText() const noexcept { return FOnText; }
  void SetOnText(TTextEvent value) { FOnText = value; }

  /// A defined value; reading it notes the scale it finds already read.
  float Extra() const noexcept { return FExtra; }
  void SetExtra(float value) { FExtra = value; }
  // -1 marks "not read yet". The reader lambda in DefineProperties overwrites it with the scale
  // current at that moment, which shows whether published values were applied before defined ones.
  float ScaleWhenExtraWasRead = -1;

  /// Where every node logs its `Loaded`, by name.
  static inline std::vector<std::string>* LoadedLog = nullptr;

  // Iterates a copy of FChildren, so a callback that reparents or frees a child changes the list
  // without invalidating this loop's iterators.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    (void)root;
    for (TTestNode* child : std::vector<TTestNode*>(FChildren)) proc(child);
  }
  // The writer uses this link to nest the node under its parent rather than under its owner;
  // HasParent is true exactly when such a link exists.
  TComponent* GetParentComponent() const noexcept override { return FParent; }
  bool HasParent() const noexcept override { return FParent != nullptr; }
  // Called by the reader to relink a read node under the component it was nested in. The
  // dynamic_cast yields null for a parent that is no TTestNode, and SetParent then just detaches.
  void SetParentComponent(TComponent* parent) override {
    SetParent(dynamic_cast<TTestNode*>(parent));
  }
  // Extra is written under "defined" only when it is not 0, as the last argument says. On read,
  // the current FScale is noted before the value is taken with ReadSingle, so a non-number or
  // out-of-range value throws from there.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineProperty(
        "Extra",
        [this](TReader& reader) {
          ScaleWhenExtraWasRead = FScale;
          FExtra = reader.ReadSingle();
        },
        [this](TWriter& writer) { writer.WriteSingle(FExtra); }, FExtra != 0);
  }
  // Logs after the base Loaded has run. With no log set, nothing is recorded, so tests that do not
  // watch Loaded leave LoadedLog null.
  void Loaded() override {
    TComponent::Loaded();
    if (LoadedLog) LoadedLog->push_back(Name());
  }

  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];

 protected:
  // Unlinks this node from its parent and from each child before the base teardown. That way no
  // surviving node keeps a pointer to it, and the children stay alive because the form, not the
  // parent, owns them.
  void Teardown() noexcept override {
    SetParent(nullptr);
    for (TTestNode* child : std::vector<TTestNode*>(FChildren)) child->SetParent(nullptr);
    TComponent::Teardown();
  }

 private:
  TTestNode* FParent = nullptr;
  std::vector<TTestNode*> FChildren;
  std::string FCaption;
  int32_t FCount = 0;
  float FScale = 0;
  bool FVisible = true;
  TTestShape FShape = TTestShape::Square;
  TTestShapes FShapes;
  TPointF FOffset;
  // Owned by the node and created with it, so Size() never returns null.
  Owned<TovSingleSize> FSize = Make<TovSingleSize>();
  // Every item is a TValueItem, so an item holding a Value that is not 0 is written as
  // {"Value":4}, and one left at the default is written as {}.
  Owned<TCollection> FItems = Make<TCollection>(TValueItem::StaticClassInfo);
  int32_t FHidden = 0;
  float FExtra = 0;
  TNotifyEvent FOnClick;
  TTextEvent FOnText;
};

// A number after the name is the default that is not written: Visible's 1 leaves true out and
// writes false. Without one, the expected texts show 0 and empty values left out, yet a Scale of
// -0.0 is written with its sign. Offset, a record, is never written, although a read does set it.
constinit const TPropInfo TTestNode::PublishedProperties[] = {
    Published<&TTestNode::Caption, &TTestNode::SetCaption>("Caption"),
    Published<&TTestNode::Count, &TTestNode::SetCount>("Count", 0),
    Published<&TTestNode::Scale, &TTestNode::SetScale>("Scale"),
    Published<&TTestNode::Visible, &TTestNode::SetVisible>("Visible", 1),
    Published<&TTestNode::Shape, &TTestNode::SetShape>("Shape", 0),
    Published<&TTestNode::Shapes, &TTestNode::SetShapes>("Shapes", 0),
    Published<&TTestNode::Offset, &TTestNode::SetOffset>("Offset"),
    Published<&TTestNode::Size>("Size"),
    Published<&TTestNode::Items>("Items"),
    Published<&TTestNode::Hidden, &TTestNode::SetHidden, &TTestNode::IsHiddenStored>("Hidden"),
    Published<&TTestNode::ReadOnly>("ReadOnly"),
};
// An event is written as the name of the root's published method it is bound to, or omitted when
// the root has no such method and the writer's OnFindMethodName leaves the name empty.
constinit const TEventInfo TTestNode::PublishedEvents[] = {
    PublishedEvent<&TTestNode::OnClick, &TTestNode::SetOnClick>("OnClick"),
    PublishedEvent<&TTestNode::OnText, &TTestNode::SetOnText>("OnText"),
};
// "Tests" is the prefix that class names take in the text, as in "Tests.TTestNode".
constinit const TClassInfo TTestNode::StaticClassInfo = DescribeClass<TTestNode, TComponent>(
    "Tests", TTestNode::PublishedProperties, TTestNode::PublishedEvents);

/// A root that publishes handlers.
class TTestForm : public TTestNode {
  OVR_PERSISTENT(TTestForm)

 public:
  using TTestNode::TTestNode;
  // Published below; the click count shows which root an event read from a stream was rebound to.
  void HandleClick(TObject* sender) {
    (void)sender;
    ++Clicks;
  }
  void HandleText(TObject* sender, const std::string& text) {
    (void)sender;
    Texts.push_back(text);
  }
  // Not in PublishedMethods, so an event bound to it has no name to be written under.
  void Unpublished(TObject* sender) { (void)sender; }
  int Clicks = 0;
  std::vector<std::string> Texts;

  static const TMethodInfo PublishedMethods[];
};

constinit const TMethodInfo TTestForm::PublishedMethods[] = {
    PublishedMethod<&TTestForm::HandleClick>("HandleClick"),
    PublishedMethod<&TTestForm::HandleText>("HandleText"),
};
// Adds no properties or events of its own, only methods, and inherits those of TTestNode through
// the parent class info.
constinit const TClassInfo TTestForm::StaticClassInfo =
    DescribeClass<TTestForm, TTestNode>("Tests", {}, {}, TTestForm::PublishedMethods);

/// A class of the registry that is no component.
class TTestSettings : public TovPersistent {
  // Registered, but not a component: "Tests.TTestSettings" as the root of a text fails as "Invalid
  // stream format", and as a child it fails as "Class Tests.TTestSettings not found".
  OVR_PERSISTENT(TTestSettings)

 public:
  using TovPersistent::TovPersistent;
};

constinit const TClassInfo TTestSettings::StaticClassInfo =
    DescribeClass<TTestSettings, TovPersistent>("Tests");

/// A root whose class resource makes its components, as a form's does.
class TResourceRoot : public TTestForm {
  OVR_PERSISTENT(TResourceRoot)

 public:
  using TTestForm::TTestForm;
  // Reads, ancestors first, the resources of the classes below TTestForm down to this one. Here
  // that is only "TResourceRoot", so the components it lists exist as soon as the object is made.
  void Construct() override {
    TTestForm::Construct();
    InitInheritedComponent(*this, TTestForm::StaticClassInfo);
  }
};

constinit const TClassInfo TResourceRoot::StaticClassInfo =
    DescribeClass<TResourceRoot, TTestForm>("Tests");

/// A part of that resource whose class has a resource too, as a nested form.
class TResourcePart : public TTestNode {
  OVR_PERSISTENT(TResourcePart)

 public:
  using TTestNode::TTestNode;
  // Runs again for each TResourcePart made while the root's resource is read, so the part's own
  // "Own" and "Deep" children come from the nested resource.
  void Construct() override {
    TTestNode::Construct();
    InitInheritedComponent(*this, TTestNode::StaticClassInfo);
  }
};

constinit const TClassInfo TResourcePart::StaticClassInfo =
    DescribeClass<TResourcePart, TTestNode>("Tests");

class ComponentStreaming : public ::testing::Test {
 protected:
  // Registered in SetUp and unregistered in TearDown, so each test sees exactly these classes.
  // THeapSampler registers itself separately.
  static constexpr const TClassInfo* kClasses[] = {
      &TTestNode::StaticClassInfo, &TTestForm::StaticClassInfo, &TTestSettings::StaticClassInfo,
      &TResourceRoot::StaticClassInfo, &TResourcePart::StaticClassInfo};
  void SetUp() override {
    for (const TClassInfo* info : kClasses) RegisterClass(*info);
  }
  void TearDown() override {
    for (const TClassInfo* info : kClasses) UnregisterClass(*info);
  }

  // The form owns the node while `parent` only places it, so Panel and Label are both owned by the
  // form even though Label sits under Panel.
  static TTestNode* AddNode(TTestForm& form, TTestNode& parent, const std::string& name) {
    auto* node = Make<TTestNode>(&form).release();
    node->SetName(name);
    node->SetParent(&parent);
    return node;
  }

  /// A form with a panel holding a label: the values a stream must keep.
  static Owned<TTestForm> MakeForm() {
    // Every value is set away from its default so that it must appear in the text. Offset is set
    // even though, as a record, it is never written.
    Owned<TTestForm> form = Make<TTestForm>(nullptr);
    form->SetName("Form1");
    form->SetCaption("Main");
    form->SetScale(1.5f);
    TTestNode* panel = AddNode(*form, *form, "Panel");
    panel->SetCount(-3);
    panel->SetVisible(false);
    panel->SetShape(TTestShape::Circle);
    panel->SetShapes({TTestShape::Circle, TTestShape::Triangle});
    panel->SetOffset({1, 2.25f});
    // A Height of 0.1f is written as 0.1, the shortest text that reads back as the same single.
    panel->Size()->SetSizeF(10, 0.1f);
    // The first item carries Value 4, and the second is left at the default so that it is written
    // as {}.
    static_cast<TValueItem*>(panel->Items()->Add())->SetValue(4);
    panel->Items()->Add();
    panel->SetExtra(0.25f);
    // Bound to the form, which publishes HandleClick, so the writer can name it; see the
    // "OnClick":"HandleClick" in the text below.
    panel->SetOnClick(TNotifyEvent::Bind<&TTestForm::HandleClick>(form.get()));
    // A non-ASCII caption, expected in the text as the same characters rather than as escapes.
    AddNode(*form, *panel, "Label")->SetCaption("Привет");
    return form;
  }

  static std::string Write(TComponent& root) { return TWriter().WriteRootComponent(root); }
};

TEST_F(ComponentStreaming, WritesTheTreeWithWhatDiffersFromTheDefaults) {
  Owned<TTestForm> form = MakeForm();
  // Published properties come first, then "defined", then "children". Offset, Hidden and ReadOnly
  // are absent, and Label is nested under Panel because of its parent link, not its owner.
  EXPECT_EQ(
      Write(*form),
      R"({"class":"Tests.TTestForm","name":"Form1","properties":{"Caption":"Main","Scale":1.5},)"
      R"("children":[{"class":"Tests.TTestNode","name":"Panel","properties":{"Count":-3,)"
      R"("Visible":false,"Shape":"Circle","Shapes":["Circle","Triangle"],)"
      R"("Size":{"Width":10.0,"Height":0.1},"Items":[{"Value":4},{}],)"
      R"("OnClick":"HandleClick"},"defined":{"Extra":0.25},"children":[{"class":"Tests.TTestNode",)"
      R"("name":"Label","properties":{"Caption":"Привет"}}]}]})");
  // Writing leaves no state behind.
  EXPECT_TRUE(form->ComponentState().IsEmpty());
}

TEST_F(ComponentStreaming, ReadsBackANewRootThatOwnsItsTreeAndCallsItsHandlers) {
  Owned<TTestForm> source = MakeForm();
  TReader reader(Write(*source));
  // With no root passed in, the reader makes one of the class named by the text and hands back its
  // ownership.
  Owned<TComponent> read = reader.ReadRootComponent();
  auto* form = dynamic_cast<TTestForm*>(read.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Main");
  EXPECT_EQ(form->Scale(), 1.5f);
  ASSERT_EQ(form->Children().size(), 1u);
  TTestNode* panel = form->Children()[0];
  EXPECT_EQ(panel->Owner(), form);
  EXPECT_EQ(panel->Name(), "Panel");
  EXPECT_EQ(panel->Count(), -3);
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(panel->Shape(), TTestShape::Circle);
  EXPECT_EQ(panel->Shapes(), (TTestShapes{TTestShape::Circle, TTestShape::Triangle}));
  EXPECT_EQ(panel->Offset(), (TPointF{0, 0}));  // a record: not streamed
  EXPECT_EQ(panel->Size()->ToSizeF(), (TSizeF{10, 0.1f}));
  ASSERT_EQ(panel->Items()->Count(), 2);
  EXPECT_EQ(static_cast<TValueItem*>(panel->Items()->Items(0))->Value(), 4);
  EXPECT_EQ(panel->Extra(), 0.25f);
  // The handler is re-bound by name to the new root, not to the source.
  panel->OnClick()(panel);
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(source->Clicks, 0);
  ASSERT_EQ(panel->Children().size(), 1u);
  EXPECT_EQ(panel->Children()[0]->Caption(), "Привет");
  // Panel and Label, both owned by the root being read.
  EXPECT_EQ(form->ComponentCount(), 2);
  for (TComponent* component : {static_cast<TComponent*>(form), static_cast<TComponent*>(panel)})
    EXPECT_TRUE(component->ComponentState().IsEmpty());
}

TEST_F(ComponentStreaming, StoredTestsAndDefaultsDecideWhatIsWritten) {
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  // An empty form is written with only its class: no name, and no "properties" object when nothing
  // differs from the defaults.
  EXPECT_EQ(Write(*form), R"({"class":"Tests.TTestForm"})");
  // Values that equal their defaults, and one whose stored test fails.
  form->SetHidden(5);
  form->SetVisible(true);
  form->SetShape(TTestShape::Square);
  form->Size()->SetSizeF(0, 0);
  // Tag is a TComponent property whose default of 0 leaves it out; 9 below is then written before
  // Scale.
  form->SetTag(0);
  EXPECT_EQ(Write(*form), R"({"class":"Tests.TTestForm"})");
  form->SetTag(9);
  // A negative zero is no default: it is stored with its sign.
  form->SetScale(-0.0f);
  EXPECT_EQ(Write(*form), R"({"class":"Tests.TTestForm","properties":{"Tag":9,"Scale":-0.0}})");
}

TEST_F(ComponentStreaming, SinglesReadBackAsWritten) {
  // The largest single's shortest text is, as a double, just above it; a
  // negative zero keeps its sign.
  const float cases[] = {std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(),
                         -0.0f,
                         std::numeric_limits<float>::denorm_min(),
                         0.1f,
                         -3.4028233e38f};
  for (const float value : cases) {
    Owned<TTestForm> form = Make<TTestForm>(nullptr);
    form->SetScale(value);
    const std::string text = Write(*form);
    Owned<TTestForm> read = Make<TTestForm>(nullptr);
    ASSERT_NO_THROW(TReader(text).ReadRootComponent(*read)) << text;
    // Compared bit for bit, because == would treat -0.0f and 0.0f as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(read->Scale()), std::bit_cast<uint32_t>(value)) << text;
  }
}

TEST_F(ComponentStreaming, SinglesWithoutANumberInJsonRoundTrip) {
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  form->SetScale(std::numeric_limits<float>::quiet_NaN());
  form->Size()->SetSizeF(std::numeric_limits<float>::infinity(), 1);
  const std::string text = Write(*form);
  // JSON has no literal for these, so they are written as the strings "NaN" and "INF"; Height
  // stays a number, 1.0.
  EXPECT_EQ(text, R"({"class":"Tests.TTestForm","properties":{"Scale":"NaN","Size":{"Width":"INF",)"
                  R"("Height":1.0}}})");
  Owned<TTestForm> read = Make<TTestForm>(nullptr);
  TReader(text).ReadRootComponent(*read);
  EXPECT_TRUE(std::isnan(read->Scale()));
  EXPECT_EQ(read->Size()->Width(), std::numeric_limits<float>::infinity());
  // A point is read, although never written.
  TReader(R"({"class":"Tests.TTestForm","properties":{"Offset":{"X":"-INF","Y":2.5}}})")
      .ReadRootComponent(*read);
  EXPECT_EQ(read->Offset(), (TPointF{-std::numeric_limits<float>::infinity(), 2.5f}));
}

// Writes the events a root cannot name through its own published methods. By default they are left
// out, but the writer's and reader's handlers can carry them as private names, here indexes into a
// table.
TEST_F(ComponentStreaming, EventsAreNamedByTheRootOrByTheHandlersOfTheStream) {
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  Owned<TTestForm> other = Make<TTestForm>(nullptr);
  // A handler the root does not publish, and one of another object, are left out.
  form->SetOnClick(TNotifyEvent::Bind<&TTestForm::Unpublished>(form.get()));
  form->SetOnText(TTextEvent::Bind<&TTestForm::HandleText>(other.get()));
  EXPECT_EQ(Write(*form), R"({"class":"Tests.TTestForm"})");

  // The writer's handler may name them; the reader's resolves such names.
  std::vector<TMethod> table;
  TWriter writer;
  // Called only for a handler the root cannot name, which is why `name` arrives empty. Each one
  // gets "#n", where n is its index in `table`: OnClick becomes "#0" and OnText "#1".
  writer.OnFindMethodName = [&](TWriter&, const TMethod& method, std::string& name) {
    EXPECT_EQ(name, "");
    table.push_back(method);
    name = "#" + std::to_string(table.size() - 1);
  };
  const std::string text = writer.WriteRootComponent(*form);
  EXPECT_EQ(text, R"({"class":"Tests.TTestForm","properties":{"OnClick":"#0","OnText":"#1"}})");
  Owned<TTestForm> copy = Make<TTestForm>(nullptr);
  TReader reader(text);
  // `error` arrives true because the root publishes no "#0" or "#1". Filling in `method` and
  // clearing `error` makes the read accept the name.
  reader.OnFindMethod = [&](TReader&, const std::string& name, TMethod& method, bool& error) {
    EXPECT_TRUE(error);
    method = table.at(std::stoul(name.substr(1)));
    error = false;
  };
  reader.ReadRootComponent(*copy);
  copy->OnText()(copy.get(), "hello");
  EXPECT_EQ(other->Texts, std::vector<std::string>{"hello"});
  // The same method and object as the source, because the table handed back the very TMethod that
  // was written.
  EXPECT_EQ(copy->OnClick(), form->OnClick());

  // A name that resolves to a handler of another kind is no value of the event.
  TReader mismatched(R"({"class":"Tests.TTestForm","properties":{"OnText":"HandleClick"}})");
  EXPECT_THROW(mismatched.ReadRootComponent(*copy), EReadError);
  // null clears an event.
  TReader(R"({"class":"Tests.TTestForm","properties":{"OnText":null}})").ReadRootComponent(*copy);
  EXPECT_FALSE(copy->OnText());
}

// The text lists "defined" before "properties", yet Scale is already 3 when Extra's reader runs.
// The lower-case key "extra" still finds the value defined as "Extra".
TEST_F(ComponentStreaming, DefinedValuesAreReadAfterThePublishedOnes) {
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  TReader(R"({"class":"Tests.TTestForm","defined":{"extra":2.5},"properties":{"Scale":3}})")
      .ReadRootComponent(*form);
  EXPECT_EQ(form->Extra(), 2.5f);
  EXPECT_EQ(form->ScaleWhenExtraWasRead, 3.0f);
}

TEST_F(ComponentStreaming, LoadedRunsOnEveryReadComponentAtTheEndOrAtTheGlobalNotification) {
  const std::string text =
      R"({"class":"Tests.TTestForm","name":"Form1","children":[{"class":"Tests.TTestNode",)"
      R"("name":"A","children":[{"class":"Tests.TTestNode","name":"B"}]}]})";
  std::vector<std::string> log;
  TTestNode::LoadedLog = &log;
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  TReader(text).ReadRootComponent(*form);
  // The root first, then the others in reading order.
  EXPECT_EQ(log, (std::vector<std::string>{"Form1", "A", "B"}));
  EXPECT_EQ(form->ComponentCount(), 2);

  log.clear();
  Owned<TTestForm> second = Make<TTestForm>(nullptr);
  {
    // While this object lives, reads leave their components in the Loading state and call no
    // Loaded; NotifyGlobalLoading then runs them all in the same order.
    TGlobalLoading loading;
    TReader(text).ReadRootComponent(*second);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(second->ComponentState().Contains(TComponentStateFlag::Loading));
    EXPECT_FALSE(second->ComponentState().Contains(TComponentStateFlag::Reading));
    NotifyGlobalLoading();
    EXPECT_EQ(log, (std::vector<std::string>{"Form1", "A", "B"}));
  }
  TTestNode::LoadedLog = nullptr;
  // Once the scope has ended, no component is left in Loading or Reading.
  for (int32_t i = 0; i < second->ComponentCount(); ++i)
    EXPECT_TRUE(second->Components(i)->ComponentState().IsEmpty());
}

TEST_F(ComponentStreaming, AMalformedStreamRaisesAndLeavesTheRootAsItWas) {
  struct TCase {
    const char* Text;
    const char* Class;  ///< of the exception
    const char* Message;
  };
  const TCase cases[] = {
      // A text that is no JSON says where it fails.
      {"", "EReadError", "Invalid stream format (line 1, column 1)"},
      {"{\n \"a\": 1,\n \"b\": tru\n}", "EReadError", "Invalid stream format (line 3, column 7)"},
      {"[1]", "EReadError", "Invalid stream format"},
      {R"({"class":1})", "EReadError", "Invalid stream format"},
      {R"({"class":"Tests.TTestSettings"})", "EReadError", "Invalid stream format"},
      {R"({"class":"Tests.TTestForm","propertys":{}})", "EReadError", "Invalid stream format"},
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TNone"}]})", "EClassNotFound",
       "Class Tests.TNone not found"},
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TTestSettings"}]})",
       "EClassNotFound", "Class Tests.TTestSettings not found"},
      {R"({"class":"Tests.TTestForm","properties":{"Width":1}})", "EReadError",
       "Error reading TTestForm.Width: Property Width does not exist"},
      {R"({"class":"Tests.TTestForm","properties":{"ReadOnly":1}})", "EReadError",
       "Error reading TTestForm.ReadOnly: Property ReadOnly is read-only"},
      {R"({"class":"Tests.TTestForm","properties":{"Count":2147483648}})", "EReadError",
       "Error reading TTestForm.Count: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Count":1.5}})", "EReadError",
       "Error reading TTestForm.Count: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Scale":1e300}})", "EReadError",
       "Error reading TTestForm.Scale: Invalid property value"},
      // Beyond the double range: the value that holds it fails, not the text.
      {R"({"class":"Tests.TTestForm","properties":{"Scale":1e400}})", "EReadError",
       "Error reading TTestForm.Scale: Invalid property value"},
      {R"({"class":"Tests.TTestForm","defined":{"Extra":-1e400}})", "EReadError",
       "Error reading TTestForm.Extra: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Scale":"inf"}})", "EReadError",
       "Error reading TTestForm.Scale: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Visible":1}})", "EReadError",
       "Error reading TTestForm.Visible: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Shape":"Hexagon"}})", "EReadError",
       "Error reading TTestForm.Shape: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Shapes":["Circle",2]}})", "EReadError",
       "Error reading TTestForm.Shapes: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Offset":{"X":1}}})", "EReadError",
       "Error reading TTestForm.Offset: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"Size":{"Depth":1}}})", "EReadError",
       "Error reading TTestForm.Size.Depth: Property Depth does not exist"},
      {R"({"class":"Tests.TTestForm","properties":{"Items":[{"Value":"4"}]}})", "EReadError",
       "Error reading TTestForm.Items.Value: Invalid property value"},
      {R"({"class":"Tests.TTestForm","properties":{"OnClick":"Nowhere"}})", "EReadError",
       "Error reading TTestForm.OnClick: Invalid property value"},
      {R"({"class":"Tests.TTestForm","defined":{"Other":1}})", "EReadError",
       "Error reading TTestForm.Other: Property Other does not exist"},
      {R"({"class":"Tests.TTestForm","defined":{"Extra":true}})", "EReadError",
       "Error reading TTestForm.Extra: Invalid property value"},
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TTestNode","name":"9"}]})",
       "EComponentError", "'9' is not a valid component name"},
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TTestNode","name":"A"},)"
       R"({"class":"Tests.TTestNode","name":"a"}]})",
       "EComponentError", "A component named a already exists"},
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TTestNode","inherited":true,)"
       R"("name":"Panel"}]})",
       "EReadError", "Invalid stream format"},
      // A failure deep in the tree, after siblings and their children were made.
      {R"({"class":"Tests.TTestForm","children":[{"class":"Tests.TTestNode","name":"A","children":)"
       R"([{"class":"Tests.TTestNode","name":"B"}]},{"class":"Tests.TTestNode","name":"C",)"
       R"("children":[{"class":"Tests.TTestNode","properties":{"Count":"x"}}]}]})",
       "EReadError", "Error reading TTestNode.Count: Invalid property value"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Owned<TTestForm> form = Make<TTestForm>(nullptr);
    // A component owned before the read, which the failed read must neither free nor count as one
    // of its own.
    Make<TComponent>(form.get()).release();  // owned before the read: must stay
    try {
      TReader(c.Text).ReadRootComponent(*form);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.ClassName(), c.Class);
      EXPECT_EQ(error.Message(), c.Message);
    }
    // Only the component made before the read is left, so everything the read made was freed,
    // including siblings such as A and B that were read completely before C's child failed.
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_TRUE(form->Children().empty());
    EXPECT_TRUE(form->ComponentState().IsEmpty());
    // A new root is freed, without leaks.
    EXPECT_THROW(TReader(c.Text).ReadRootComponent(), Exception);
  }
}

TEST_F(ComponentStreaming, NestingIsBounded) {
  // Makes `levels` nodes, each the only child of the one before, so the deepest node sits levels -
  // 1 below the root.
  const auto nested = [](int32_t levels) {
    std::string text;
    for (int32_t i = 0; i < levels; ++i) text += R"({"class":"Tests.TTestNode","children":[)";
    for (int32_t i = 0; i < levels; ++i) text += "]}";
    return text;
  };
  // kMaxStreamDepth + 1 nodes put the deepest one at kMaxStreamDepth and are accepted; one node
  // more is refused with EReadError.
  EXPECT_NO_THROW(TReader(nested(kMaxStreamDepth + 1)).ReadRootComponent());
  EXPECT_THROW(TReader(nested(kMaxStreamDepth + 2)).ReadRootComponent(), EReadError);
}

TEST_F(ComponentStreaming, InheritedResourcesAreReadIntoTheInstanceAncestorsFirst) {
  // The form's class has a resource of its own, after its ancestor's.
  TResourceStore::Register(
      "TTestNode",
      R"({"class":"Tests.TTestNode","properties":{"Caption":"Base","Count":1},"children":[)"
      R"({"class":"Tests.TTestNode","name":"Panel","properties":{"Count":2}}]})");
  // The form's own resource overrides Caption and, through "inherited", changes the Panel that the
  // ancestor's resource made instead of making a second one.
  TResourceStore::Register(
      "TTestForm",
      R"({"class":"Tests.TTestForm","name":"Form1","properties":{"Caption":"Derived"},)"
      R"("children":[{"class":"Tests.TTestNode","name":"Panel","inherited":true,)"
      R"("properties":{"Caption":"Moved"}}]})");
  Owned<TTestForm> form = Make<TTestForm>(nullptr);
  // True because at least one resource was found and read for the classes between TComponent and
  // TTestForm.
  EXPECT_TRUE(InitInheritedComponent(*form, TComponent::StaticClassInfo));
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Derived");
  // Count 1 comes from the ancestor's resource, which the derived resource does not touch.
  EXPECT_EQ(form->Count(), 1);
  ASSERT_EQ(form->ComponentCount(), 1);
  auto* panel = static_cast<TTestNode*>(form->Components(0));
  EXPECT_EQ(panel->Caption(), "Moved");
  EXPECT_EQ(panel->Count(), 2);
  EXPECT_EQ(panel->Parent(), form.get());
  // Below the ancestor given only the form's own resource counts.
  Owned<TTestForm> second = Make<TTestForm>(nullptr);
  // Starting below TTestNode, only the form's resource is read; its inherited Panel then names a
  // component that does not exist.
  EXPECT_THROW(InitInheritedComponent(*second, TTestNode::StaticClassInfo), EReadError);
  TResourceStore::Unregister("TTestNode");
  TResourceStore::Unregister("TTestForm");
  EXPECT_EQ(TResourceStore::Find("TTestForm"), nullptr);
  Owned<TTestForm> bare = Make<TTestForm>(nullptr);
  // False when no class in the range has a resource, in which case nothing is read.
  EXPECT_FALSE(InitInheritedComponent(*bare, TComponent::StaticClassInfo));
}

TEST_F(ComponentStreaming, WhatAClassResourceMadeIsWrittenInheritedAndReadsBack) {
  TResourceStore::Register(
      "TResourceRoot",
      R"({"class":"Tests.TResourceRoot","children":[{"class":"Tests.TTestNode","name":"Panel",)"
      R"("children":[{"class":"Tests.TTestNode","name":"Label"}]},)"
      R"({"class":"Tests.TResourcePart","name":"Part"}]})");
  TResourceStore::Register(
      "TResourcePart",
      R"({"class":"Tests.TResourcePart","children":[{"class":"Tests.TTestNode","name":"Own",)"
      R"("children":[{"class":"Tests.TTestNode","name":"Deep"}]}]})");
  // Constructing reads "TResourceRoot", which makes Panel, Label and Part, and each TResourcePart
  // in turn reads "TResourcePart" for Own and Deep.
  Owned<TResourceRoot> form = Make<TResourceRoot>(nullptr);
  auto* panel = static_cast<TTestNode*>(form->FindComponent("Panel"));
  ASSERT_NE(panel, nullptr);
  panel->SetCaption("Changed");
  // Added after the resource: written as new, under a component it made.
  auto* label = static_cast<TTestNode*>(form->FindComponent("Label"));
  ASSERT_NE(label, nullptr);
  // Owned by the form, but absent from any resource, so it is written without "inherited", nested
  // under the inherited Label.
  auto* extra = Make<TTestNode>(form.get()).release();
  extra->SetName("Extra");
  extra->SetParent(label);
  const std::string written = Write(*form);
  // Everything a class resource made carries "inherited":true, and Own and Deep carry it too
  // because Part's own resource made them. Only what differs from the resource, Panel's caption
  // here, appears under "properties".
  EXPECT_EQ(
      written,
      R"({"class":"Tests.TResourceRoot","children":[{"class":"Tests.TTestNode","name":"Panel",)"
      R"("inherited":true,"properties":{"Caption":"Changed"},"children":[{"class":"Tests.TTestNode",)"
      R"("name":"Label","inherited":true,"children":[{"class":"Tests.TTestNode","name":"Extra"}]}]},)"
      R"({"class":"Tests.TResourcePart","name":"Part","inherited":true,"children":[)"
      R"({"class":"Tests.TTestNode","name":"Own","inherited":true,"children":[)"
      R"({"class":"Tests.TTestNode","name":"Deep","inherited":true}]}]}]})");
  // As a new root, and into a root made from the resources.
  Owned<TComponent> again = TReader(written).ReadRootComponent();
  EXPECT_EQ(Write(*again), written);
  // The text, read as a new root, holds the same four components owned by the root that it had
  // when written.
  EXPECT_EQ(again->ComponentCount(), 4);
  Owned<TResourceRoot> into = Make<TResourceRoot>(nullptr);
  TReader(written).ReadRootComponent(*into);
  EXPECT_EQ(Write(*into), written);
  // A part written on its own: the form that made its children is not
  // written around them, so they are new in the text.
  const std::string part = Write(*panel);
  EXPECT_EQ(part.find("inherited"), std::string::npos);
  EXPECT_EQ(Write(*TReader(part).ReadRootComponent()), part);
  // An inherited component that the text places under another parent.
  EXPECT_THROW(TReader(R"({"class":"Tests.TResourceRoot","children":[)"
                       R"({"class":"Tests.TTestNode","name":"Label","inherited":true}]})")
                   .ReadRootComponent(),
               EReadError);
  TResourceStore::Unregister("TResourceRoot");
  TResourceStore::Unregister("TResourcePart");
}

// A tree deeper than a reader accepts is refused with EWriteError before any text is produced.
// Items in a collection count as one level below their node.
TEST_F(ComponentStreaming, TheWriterRefusesWhatTheReaderWouldRefuseBeforeWritingAnything) {
  // A chain of nodes, the deepest `depth` levels below the root; `items`
  // puts an item in the deepest node's collection, read one level further.
  const auto chain = [](int32_t depth, bool items) {
    Owned<TTestNode> root = Make<TTestNode>(nullptr);
    TTestNode* last = root.get();
    for (int32_t i = 0; i < depth; ++i) {
      auto* node = Make<TTestNode>(root.get()).release();
      node->SetParent(last);
      last = node;
    }
    if (items) last->Items()->Add();
    return root;
  };
  struct TCase {
    int32_t Depth;
    bool Items;
    bool Refused;
  };
  // The boundary is kMaxStreamDepth: a chain that deep passes, and so does one level less with an
  // item. The same depth with an item passes the limit and is refused, as is one level more.
  const TCase cases[] = {
      {kMaxStreamDepth, false, false}, {kMaxStreamDepth - 1, true, false},
      {kMaxStreamDepth, true, true},   {kMaxStreamDepth + 1, false, true},
      {30'000, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Depth << (c.Items ? " with an item" : ""));
    Owned<TTestNode> root = chain(c.Depth, c.Items);
    if (!c.Refused) {
      const std::string written = Write(*root);
      // Accepted chains must also read back and write the same text again, which shows that the
      // reader accepts exactly what the writer allowed.
      EXPECT_EQ(Write(*TReader(written).ReadRootComponent()), written);
      continue;
    }
    try {
      Write(*root);
      ADD_FAILURE() << "no exception";
    } catch (const EWriteError& error) {
      EXPECT_EQ(error.Message(),
                "Error writing TTestNode: it is nested more than 200 levels deep, beyond what a "
                "stream can be read at");
    }
    // A refused write leaves no Writing state on the root.
    EXPECT_TRUE(root->ComponentState().IsEmpty());
  }
}

/// Samples the heap in use whenever a stream sets its caption.
class THeapSampler : public TComponent {
  OVR_PERSISTENT(THeapSampler)

 public:
  using TComponent::TComponent;
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& value) {
    FCaption = value;
    // The heap's statistics take a while: every 16th component tells enough.
    if (++Sampled % 16 == 0) Peak = std::max(Peak, InUse());
  }
  // Uses glibc's mallinfo2: uordblks is what malloc has handed out from its arenas, and hblkhd is
  // what it holds in separately mapped blocks.
  static size_t InUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  }
  static inline size_t Peak = 0;
  static inline size_t Sampled = 0;
  static const TPropInfo PublishedProperties[];

 private:
  std::string FCaption;
};

constinit const TPropInfo THeapSampler::PublishedProperties[] = {
    Published<&THeapSampler::Caption, &THeapSampler::SetCaption>("Caption")};
constinit const TClassInfo THeapSampler::StaticClassInfo =
    DescribeClass<THeapSampler, TComponent>("Tests", THeapSampler::PublishedProperties);

// Bounds the heap that reading 20,000 flat siblings adds, sampled during the read, at eight bytes
// for each byte of text.
TEST_F(ComponentStreaming, ReadingHoldsAtMostEightTimesTheText) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Freed blocks that a sanitizer holds back, and a heap of its own, would make mallinfo2 report
  // something other than what the read holds.
  GTEST_SKIP() << "the sanitizers keep freed blocks and their own heap";
#endif
  RegisterClass(THeapSampler::StaticClassInfo);
  std::string text = R"({"class":"Tests.THeapSampler","children":[)";
  for (int i = 0; i < 20'000; ++i)
    text += std::string(i ? "," : "") +
            R"({"class":"Tests.THeapSampler","properties":{"Caption":"Node )" + std::to_string(i) +
            R"("}})";
  text += "]}";
  // The baseline is taken after the text is built, so the text itself is not counted against the
  // read.
  const size_t before = THeapSampler::InUse();
  THeapSampler::Peak = before;
  {
    Owned<TComponent> root = TReader(text).ReadRootComponent();
    EXPECT_EQ(root->ComponentCount(), 20'000);
  }
  // Done only after the root has been freed at the end of the block, since that root's components
  // are of this class.
  UnregisterClass(THeapSampler::StaticClassInfo);
  // Sampled as each component is read: the text's tree, the copy of the
  // text and the components made so far.
  EXPECT_LE(THeapSampler::Peak - before, 8 * text.size())
      << static_cast<double>(THeapSampler::Peak - before) / static_cast<double>(text.size());
}

}  // namespace
}  // namespace ovr
