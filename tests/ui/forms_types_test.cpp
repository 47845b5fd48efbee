// The status bar settings: the resulting colour and content style, and the
// change messages published for the platform layer.
#include "ui/forms_types.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/message_manager.h"

namespace ovr {
namespace {

using S = TovSystemStatusBarContentStyle;

// Fake toolbar whose background colour is fixed when it is built; the bar reads this colour
// through the owning form.
class TFakeToolbar : public TInterfacedObject<IOVRToolBar> {
 public:
  explicit TFakeToolbar(TAlphaColor color) : FColor(color) {}
  TObject* GetObject() override { return nullptr; }
  TAlphaColor GetBackgroundColor() override { return FColor; }

 private:
  TAlphaColor FColor;
};

// A form stand-in: the owner of the bar, with or without a toolbar.
class TFakeForm : public TPersistent, public TInterfacedObject<IOVRToolbarOwner> {
 public:
  // Returns whatever the test assigned, so a null Toolbar stands for a form that has no toolbar to
  // consult.
  IOVRToolBar* GetToolbar() override { return Toolbar; }
  IOVRToolBar* Toolbar = nullptr;
};

TEST(TovSystemStatusBar, ANewBarIsAtItsDefaultsAndAutomatic) {
  TFakeForm form;
  Owned<TovSystemStatusBar> bar = Make<TovSystemStatusBar>(&form);
  EXPECT_TRUE(bar->AreDefaultValues());
  EXPECT_EQ(bar->Visibility(), TovSystemStatusBarVisibility::VisibleAndOverlap);
  EXPECT_EQ(bar->ResultContentStyle(), S::Auto);
  // A bar made without an owner has no form to ask for a toolbar, and its resulting style is still
  // expected to be Auto.
  Owned<TovSystemStatusBar> orphan = Make<TovSystemStatusBar>();
  EXPECT_EQ(orphan->ResultContentStyle(), S::Auto);
}

// Each row sets the bar's colour, transparency and style, and optionally attaches a toolbar, then
// expects a resulting colour and style. In "transparent over dark blue toolbar", the white bar is
// transparent, so the expected colour is 0 and the style is taken from the toolbar's 0xFF00008B,
// which gives Light. An explicit Dark or Light is expected back unchanged whatever the colours
// are.
TEST(TovSystemStatusBar, ResultingColourAndStyle) {
  // The rows use 0 both for "no colour set" and for the colour a transparent bar is expected to
  // report.
  constexpr TAlphaColor kNone = 0;
  const struct {
    const char* name;
    TAlphaColor color;
    bool transparent;
    S style;
    bool hasToolbar;
    TAlphaColor toolbarColor;
    TAlphaColor resultColor;
    S resultStyle;
  } cases[] = {
      {"opaque black", 0xFF000000, false, S::Auto, false, kNone, 0xFF000000, S::Light},
      {"opaque white", 0xFFFFFFFF, false, S::Auto, false, kNone, 0xFFFFFFFF, S::Dark},
      {"bar colour before toolbar", 0xFFFFFFFF, false, S::Auto, true, 0xFF000000, 0xFFFFFFFF,
       S::Dark},
      {"transparent over dark blue toolbar", 0xFFFFFFFF, true, S::Auto, true, 0xFF00008B, kNone,
       S::Light},
      {"transparent over white toolbar", 0xFF000000, true, S::Auto, true, 0xFFFFFFFF, kNone,
       S::Dark},
      {"transparent without toolbar", 0xFF000000, true, S::Auto, false, kNone, kNone, S::Auto},
      {"transparent toolbar colour", kNone, false, S::Auto, true, kNone, kNone, S::Auto},
      {"no colour, dark toolbar", kNone, false, S::Auto, true, 0xFF000000, kNone, S::Light},
      {"explicit dark over black", 0xFF000000, false, S::Dark, false, kNone, 0xFF000000, S::Dark},
      {"explicit light over white", 0xFFFFFFFF, true, S::Light, true, 0xFFFFFFFF, kNone, S::Light},
      // Mid grey 0x80 has a luminance just above 0.5: light.
      {"mid grey", 0xFF808080, false, S::Auto, false, kNone, 0xFF808080, S::Dark},
      {"dark grey", 0xFF7F7F7F, false, S::Auto, false, kNone, 0xFF7F7F7F, S::Light},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeForm form;
    // The toolbar is declared before the bar, so it is destroyed after it and outlives the pointer
    // the form hands out, even when the row does not attach it.
    TFakeToolbar toolbar(c.toolbarColor);
    if (c.hasToolbar) form.Toolbar = &toolbar;
    Owned<TovSystemStatusBar> bar = Make<TovSystemStatusBar>(&form);
    bar->SetBackgroundColor(c.color);
    bar->SetIsTransparent(c.transparent);
    bar->SetContentStyle(c.style);
    EXPECT_EQ(bar->ResultBackgroundColor(), c.resultColor);
    EXPECT_EQ(bar->ResultContentStyle(), c.resultStyle);
  }
}

// Each published change message appends its sender and its bar, so a test can count the messages
// and check where they came from.
class TovSystemStatusBarMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSubscription = TMessageManager::DefaultManager().Subscribe<TovSystemBarChangedMessage>(
        [this](TObject* sender, const TovSystemBarChangedMessage& message) {
          Senders.push_back(sender);
          Bars.push_back(message.Value);
        });
  }

  // Declared before FSubscription, so the message manager unit is set up before the subscription
  // is made and torn down only after the subscription is gone.
  const TUnitEntry FUnits[1] = {MessageManagerUnit};
  TUnitsScope FScope{FUnits};
  TMessageSubscription FSubscription;
  TFakeForm FForm;
  std::vector<TObject*> Senders;
  std::vector<TovSystemStatusBar*> Bars;
};

// Values equal to a new bar's defaults are expected to publish nothing. The two changes inside the
// update bracket are expected to give one message, sent from the owning form, and the later change
// outside a bracket adds a second.
TEST_F(TovSystemStatusBarMessagesTest, OneMessagePerReportedChange) {
  Owned<TovSystemStatusBar> bar = Make<TovSystemStatusBar>(&FForm);
  bar->SetContentStyle(S::Auto);
  bar->SetBackgroundColor(0);
  EXPECT_TRUE(Bars.empty());

  bar->BeginUpdate();
  bar->SetBackgroundColor(0xFF112233);
  bar->SetIsTransparent(true);
  bar->EndUpdate();
  EXPECT_EQ(Bars, std::vector<TovSystemStatusBar*>{bar.get()});
  EXPECT_EQ(Senders, std::vector<TObject*>{&FForm});

  bar->SetVisibility(TovSystemStatusBarVisibility::Invisible);
  EXPECT_EQ(Bars.size(), 2u);
}

// Clearing drops anything the unowned source published, so only the messages caused by Assign are
// counted. Three properties differ, yet one message is expected.
TEST_F(TovSystemStatusBarMessagesTest, ACopyPublishesOnce) {
  Owned<TovSystemStatusBar> source = Make<TovSystemStatusBar>();
  source->SetBackgroundColor(0xFF0000FF);
  source->SetContentStyle(S::Light);
  source->SetVisibility(TovSystemStatusBarVisibility::Invisible);
  Bars.clear();
  Owned<TovSystemStatusBar> dest = Make<TovSystemStatusBar>(&FForm);
  dest->Assign(source.get());
  EXPECT_EQ(Bars, std::vector<TovSystemStatusBar*>{dest.get()});
  EXPECT_EQ(dest->BackgroundColor(), 0xFF0000FFu);
  EXPECT_EQ(dest->ContentStyle(), S::Light);
  EXPECT_EQ(dest->Visibility(), TovSystemStatusBarVisibility::Invisible);
}

// Frees the bar from its change event.
class TBarFreer {
 public:
  // Resetting the owner pointer destroys the bar from inside its own change handler.
  void Free(TObject*) { Bar.reset(); }
  Owned<TovSystemStatusBar> Bar;
};

// The change handler frees the bar before anything is published, so the test expects the bar to be
// gone and no message to be recorded.
TEST_F(TovSystemStatusBarMessagesTest, ABarFreedByItsChangeEventPublishesNothing) {
  TBarFreer freer;
  freer.Bar = Make<TovSystemStatusBar>(&FForm);
  freer.Bar->SetOnChange(TNotifyEvent::Bind<&TBarFreer::Free>(&freer));
  freer.Bar->SetIsTransparent(true);
  EXPECT_EQ(freer.Bar, nullptr);
  EXPECT_TRUE(Bars.empty());
}

}  // namespace
}  // namespace ovr
