// Component streams under user code that frees what is being read or written:
// a setter, getter, defined value, parent link, collection notification,
// `Loaded` or method-name handler that frees its own component, its parent,
// a sibling or the root. The read or write skips what went and goes on, or,
// when the root (or the stream's own reader or writer) went, ends with one
// clear error; nothing freed is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/classes.h"
#include "foundation/component_streaming.h"
#include "foundation/exceptions.h"
#include "tests/support/value_item.h"

namespace ovr {
namespace {

/// Where a node calls out to the hook.
enum class TCallOut : uint8_t {
  SetCaption,
  GetCaption,
  SetOnClick,
  ReadExtra,
  WriteExtra,
  SetParent,
  ItemAdded,
  Loaded,
  FindMethod,
  FindMethodName,
};

class TStreamNode;

/// The test's hook: runs at every call out of every node.
using THook = std::function<void(TStreamNode& node, TCallOut where)>;

using test::TValueItem;

/// A collection that tells its node of every item added.
class TStreamItems : public TCollection {
  OVR_CLASS(TStreamItems)

 public:
  explicit TStreamItems(TStreamNode& node) noexcept
      : TCollection(TValueItem::StaticClassInfo), FNode(node) {}

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  TStreamNode& FNode;
};

/// A node of a tree that streams write under its parent, as controls are;
/// each of its call outs runs the hook after doing its own work.
class TStreamNode : public TComponent {
  OVR_PERSISTENT(TStreamNode)

 public:
  explicit TStreamNode(TComponent* owner) : TComponent(owner) { Live().push_back(this); }
  ~TStreamNode() override { std::erase(Live(), this); }

  /// Every node not yet deleted.
  static std::vector<TStreamNode*>& Live() {
    static std::vector<TStreamNode*> live;
    return live;
  }
  static TStreamNode* Find(std::string_view name) {
    for (TStreamNode* node : Live())
      if (node->Name() == name) return node;
    return nullptr;
  }
  static inline THook Hook;

  // Getters call out too, as user code may.
  void CallOut(TCallOut where) const {
    if (const THook hook = Hook) hook(const_cast<TStreamNode&>(*this), where);
  }

  TStreamNode* Parent() const noexcept { return FParent; }
  void SetParent(TStreamNode* parent) {
    if (parent == FParent) return;
    if (FParent) std::erase(FParent->FChildren, this);
    FParent = parent;
    if (parent) parent->FChildren.push_back(this);
  }

  std::string Caption() const {
    std::string caption = FCaption;
    CallOut(TCallOut::GetCaption);
    return caption;
  }
  void SetCaption(const std::string& value) {
    FCaption = value;
    CallOut(TCallOut::SetCaption);
  }
  TCollection* Items() const noexcept { return FItems.get(); }
  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  void SetOnClick(TNotifyEvent value) {
    FOnClick = value;
    CallOut(TCallOut::SetOnClick);
  }
  int32_t Extra = 0;

  void HandleClick(TObject* sender) { (void)sender; }

  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    (void)root;
    for (TStreamNode* child : std::vector<TStreamNode*>(FChildren)) proc(child);
  }
  TComponent* GetParentComponent() const noexcept override { return FParent; }
  bool HasParent() const noexcept override { return FParent != nullptr; }
  void SetParentComponent(TComponent* parent) override {
    SetParent(dynamic_cast<TStreamNode*>(parent));
    CallOut(TCallOut::SetParent);
  }
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineProperty(
        "Extra",
        [this](TReader& reader) {
          Extra = reader.ReadInteger();
          CallOut(TCallOut::ReadExtra);
        },
        [this](TWriter& writer) {
          writer.WriteInteger(Extra);
          CallOut(TCallOut::WriteExtra);
        },
        Extra != 0);
  }
  void Loaded() override {
    TComponent::Loaded();
    CallOut(TCallOut::Loaded);
  }

  static const TPropInfo PublishedProperties[];
  static const TEventInfo PublishedEvents[];
  static const TMethodInfo PublishedMethods[];

 protected:
  void Teardown() noexcept override {
    SetParent(nullptr);
    for (TStreamNode* child : std::vector<TStreamNode*>(FChildren)) child->SetParent(nullptr);
    TComponent::Teardown();
  }

 private:
  TStreamNode* FParent = nullptr;
  std::vector<TStreamNode*> FChildren;
  std::string FCaption;
  Owned<TStreamItems> FItems = Make<TStreamItems>(*this);
  TNotifyEvent FOnClick;
};

void TStreamItems::Notify(TCollectionItem* item, TCollectionNotification action) {
  TCollection::Notify(item, action);
  if (action == TCollectionNotification::Added) FNode.CallOut(TCallOut::ItemAdded);
}

constinit const TPropInfo TStreamNode::PublishedProperties[] = {
    Published<&TStreamNode::Caption, &TStreamNode::SetCaption>("Caption"),
    Published<&TStreamNode::Items>("Items"),
};
constinit const TEventInfo TStreamNode::PublishedEvents[] = {
    PublishedEvent<&TStreamNode::OnClick, &TStreamNode::SetOnClick>("OnClick"),
};
constinit const TMethodInfo TStreamNode::PublishedMethods[] = {
    PublishedMethod<&TStreamNode::HandleClick>("HandleClick"),
};
constinit const TClassInfo TStreamNode::StaticClassInfo = DescribeClass<TStreamNode, TComponent>(
    "HostileStreams", TStreamNode::PublishedProperties, TStreamNode::PublishedEvents,
    TStreamNode::PublishedMethods);

/// What the hook frees.
enum class TVictim : uint8_t { Self, Parent, NextSibling, Root };

/// One hostile call out: at `where` of the node named `on`, the first time,
/// free `victim`; the stream then reads into, or writes, the named nodes that
/// are left, or fails with `error`.
struct THostileCase {
  const char* Name;
  TCallOut Where;
  const char* On;
  TVictim Victim;
  const char* Error;  ///< null: no error
  const char* Left;   ///< the nodes read (or written), in order, joined by ","
};

class ComponentStreamingHostile : public ::testing::TestWithParam<THostileCase> {
 protected:
  void SetUp() override {
    RegisterClass(TValueItem::StaticClassInfo);
    RegisterClass(TStreamNode::StaticClassInfo);
  }
  void TearDown() override {
    TStreamNode::Hook = nullptr;
    // Roots, and whatever the hooks left without an owner.
    while (!TStreamNode::Live().empty()) {
      TComponent* top = TStreamNode::Live().front();
      while (top->Owner()) top = top->Owner();
      Free(top);
    }
    UnregisterClass(TStreamNode::StaticClassInfo);
    UnregisterClass(TValueItem::StaticClassInfo);
  }

  static TStreamNode* Add(TStreamNode& root, TStreamNode& parent, const char* name) {
    auto* node = Make<TStreamNode>(&root).release();
    node->SetName(name);
    node->SetParent(&parent);
    node->SetCaption(name);
    return node;
  }

  /// Root > A > A1, Root > B, Root > C; A has items, a defined value and an
  /// event handled by the root.
  static TStreamNode* MakeTree() {
    TStreamNode* root = Make<TStreamNode>(nullptr).release();
    root->SetName("Root");
    root->Extra = 1;
    TStreamNode* a = Add(*root, *root, "A");
    a->Extra = 2;
    a->Items()->Add();
    a->Items()->Add();
    a->SetOnClick(TNotifyEvent::Bind<&TStreamNode::HandleClick>(root));
    Add(*root, *a, "A1");
    Add(*root, *root, "B");
    Add(*root, *root, "C");
    return root;
  }

  /// Arms the hook for the case, with `root` as the root of the stream.
  static void Arm(const THostileCase& c, TStreamNode* root) {
    auto fired = std::make_shared<bool>(false);
    TStreamNode::Hook = [c, root, fired](TStreamNode& node, TCallOut where) {
      if (*fired || where != c.Where || node.Name() != c.On) return;
      *fired = true;
      TStreamNode* victim = nullptr;
      switch (c.Victim) {
        case TVictim::Self:
          victim = &node;
          break;
        case TVictim::Parent:
          victim = node.Parent();
          break;
        case TVictim::NextSibling: {
          const char* next = node.Name() == "A" ? "B" : "C";
          victim = TStreamNode::Find(next);
          break;
        }
        case TVictim::Root:
          victim = root;
          break;
      }
      ASSERT_NE(victim, nullptr);
      Free(victim);
    };
  }

  /// The names of the live nodes, in the order they were made.
  static std::string LiveNames() {
    std::string names;
    for (const TStreamNode* node : TStreamNode::Live())
      if (!node->Name().empty()) names += (names.empty() ? "" : ",") + node->Name();
    return names;
  }

  /// The names a text holds, in order.
  static std::string NamesIn(const std::string& text) {
    static constexpr std::string_view kKey = R"("name":")";
    std::string names;
    for (size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at)) {
      at += kKey.size();
      names += (names.empty() ? "" : ",") + text.substr(at, text.find('"', at) - at);
    }
    return names;
  }

  static std::string Text() {
    TStreamNode* original = MakeTree();
    std::string text = TWriter().WriteRootComponent(*original);
    Free(original);
    return text;
  }
};

/// A method-name handler that acts as the hook does, on the node being read
/// or written: the root, which publishes the handler.
void FindMethodCallsOut(TStreamNode* root, TCallOut where) {
  for (TStreamNode* node : TStreamNode::Live())
    if (node == root) node->CallOut(where);
}

using ReadingHostile = ComponentStreamingHostile;

TEST_P(ReadingHostile, SkipsWhatWentOrEndsWhenTheRootWent) {
  const THostileCase& c = GetParam();
  const std::string text = Text();
  auto* root = Make<TStreamNode>(nullptr).release();
  Arm(c, root);
  TReader reader(text);
  reader.OnFindMethod = [root](TReader&, const std::string&, TMethod&, bool&) {
    FindMethodCallsOut(root, TCallOut::FindMethod);
  };
  std::string error;
  try {
    reader.ReadRootComponent(*root);
  } catch (const EReadError& raised) {
    error = raised.Message();
  }
  EXPECT_EQ(error, c.Error ? c.Error : "");
  EXPECT_EQ(LiveNames(), c.Left);
  // What is left is read through, with nothing still reading.
  for (const TStreamNode* node : TStreamNode::Live())
    EXPECT_TRUE(node->ComponentState().IsEmpty()) << node->Name();
}

constexpr const char* kStreamReadError = "Stream read error";

const THostileCase kReadingCases[] = {
    {"SetterFreesItsNode", TCallOut::SetCaption, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"SetterFreesAChildsParent", TCallOut::SetCaption, "A1", TVictim::Parent, nullptr,
     "Root,A1,B,C"},
    {"SetterFreesTheRoot", TCallOut::SetCaption, "A", TVictim::Root, kStreamReadError, ""},
    {"EventSetterFreesItsNode", TCallOut::SetOnClick, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"DefinedValueFreesItsNode", TCallOut::ReadExtra, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"DefinedValueFreesTheRoot", TCallOut::ReadExtra, "Root", TVictim::Root, kStreamReadError, ""},
    {"ParentLinkFreesItsNode", TCallOut::SetParent, "A1", TVictim::Self, nullptr, "Root,A,B,C"},
    {"ParentLinkFreesTheParent", TCallOut::SetParent, "A1", TVictim::Parent, nullptr,
     "Root,A1,B,C"},
    {"ParentLinkFreesTheRoot", TCallOut::SetParent, "B", TVictim::Root, kStreamReadError, ""},
    {"ItemAddedFreesItsNode", TCallOut::ItemAdded, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"MethodHandlerFreesTheRoot", TCallOut::FindMethod, "Root", TVictim::Root, kStreamReadError,
     ""},
    {"LoadedFreesASibling", TCallOut::Loaded, "A", TVictim::NextSibling, nullptr, "Root,A,A1,C"},
    {"LoadedFreesTheRoot", TCallOut::Loaded, "A", TVictim::Root, kStreamReadError, ""},
};

INSTANTIATE_TEST_SUITE_P(ComponentStreaming, ReadingHostile, ::testing::ValuesIn(kReadingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using WritingHostile = ComponentStreamingHostile;

TEST_P(WritingHostile, LeavesOutWhatWentOrEndsWhenTheRootWent) {
  const THostileCase& c = GetParam();
  TStreamNode* root = MakeTree();
  Arm(c, root);
  TWriter writer;
  writer.OnFindMethodName = [root](TWriter&, const TMethod&, std::string&) {
    FindMethodCallsOut(root, TCallOut::FindMethodName);
  };
  std::string error;
  std::string text;
  try {
    text = writer.WriteRootComponent(*root);
  } catch (const EWriteError& raised) {
    error = raised.Message();
  }
  EXPECT_EQ(error, c.Error ? c.Error : "");
  EXPECT_EQ(NamesIn(text), c.Left);
  for (const TStreamNode* node : TStreamNode::Live())
    EXPECT_TRUE(node->ComponentState().IsEmpty()) << node->Name();
}

constexpr const char* kStreamWriteError = "Stream write error";

const THostileCase kWritingCases[] = {
    {"GetterFreesItsNode", TCallOut::GetCaption, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"GetterFreesALaterSibling", TCallOut::GetCaption, "A", TVictim::NextSibling, nullptr,
     "Root,A,A1,C"},
    {"GetterFreesTheParent", TCallOut::GetCaption, "A1", TVictim::Parent, nullptr, "Root,B,C"},
    {"GetterFreesTheRoot", TCallOut::GetCaption, "B", TVictim::Root, kStreamWriteError, ""},
    {"DefinedValueFreesItsNode", TCallOut::WriteExtra, "A", TVictim::Self, nullptr, "Root,B,C"},
    {"DefinedValueFreesTheRoot", TCallOut::WriteExtra, "Root", TVictim::Root, kStreamWriteError,
     ""},
    {"MethodHandlerFreesTheRoot", TCallOut::FindMethodName, "Root", TVictim::Root,
     kStreamWriteError, ""},
};

INSTANTIATE_TEST_SUITE_P(ComponentStreaming, WritingHostile, ::testing::ValuesIn(kWritingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComponentStreamingHostile, ANewRootFreedWhileReadIsNotHandedOut) {
  const std::string text = Text();
  TStreamNode::Hook = [](TStreamNode& node, TCallOut where) {
    if (where == TCallOut::SetCaption && node.Name() == "B") Free(node.Owner());
  };
  TReader reader(text);
  try {
    Owned<TComponent> root = reader.ReadRootComponent();
    ADD_FAILURE() << "a root freed while read was handed out";
  } catch (const EReadError& raised) {
    EXPECT_STREQ(raised.Message().c_str(), kStreamReadError);
  }
  EXPECT_EQ(LiveNames(), "");
}

TEST_F(ComponentStreamingHostile, ADefinedValueAskedForOutsideItsReadIsRefused) {
  const std::string text = Text();
  auto* root = Make<TStreamNode>(nullptr).release();
  TReader reader(text);
  reader.ReadRootComponent(*root);
  // The last component that defined values goes before the reader is asked.
  Free(TStreamNode::Find("A"));
  EXPECT_THROW(reader.ReadInteger(), EReadError);
}

TEST_F(ComponentStreamingHostile, ADefinedValueMayReadAnotherStreamWithTheSameReader) {
  const std::string text = Text();
  auto* root = Make<TStreamNode>(nullptr).release();
  auto* other = Make<TStreamNode>(nullptr).release();
  TReader reader(text);
  bool nested = false;
  TStreamNode::Hook = [&](TStreamNode& node, TCallOut where) {
    if (where != TCallOut::ReadExtra || node.Owner() != root || nested) return;
    nested = true;
    // A read of its own: it leaves this read's values as they were.
    TReader(text).ReadRootComponent(*other);
    reader.ReadRootComponent(*Make<TStreamNode>(nullptr).release());
  };
  reader.ReadRootComponent(*root);
  EXPECT_TRUE(nested);
  EXPECT_EQ(root->Extra, 1);
  EXPECT_EQ(TStreamNode::Find("A")->Extra, 2);
}

}  // namespace
}  // namespace ovr
