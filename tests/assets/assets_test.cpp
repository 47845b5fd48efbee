/*
 * Tests the asset basics: how platforms and device classes convert to and from text, how names
 * split into ids and paths, the display name of each target, and how names are normalized. It also
 * checks client counting with Acquire and Release, autorelease as the owning manager's options and
 * event decide it, and Clone and Assign. The counting tests share a fixture that makes a fresh
 * manager for each test and reads its warnings back from the fixture's log.
 */
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/asserts.h"
#include "tests/assets/assets_fixture.h"
#include "tests/assets/test_asset.h"

namespace ovr {
namespace {

using test::AddTestAsset;
using test::TLinkRecorder;
using test::TPlainAsset;
using test::TTestAsset;
using P = TovPlatform;
using D = TovDeviceClass;

// Runs the action and returns the thrown Exception as "ClassName: Message", or "no exception" when
// the action returns normally, so a test can compare the exact text. Exceptions not derived from
// Exception are not caught.
template <class Action>
std::string MessageOf(Action&& action) {
  try {
    action();
  } catch (const Exception& error) {
    return std::string(error.ClassName()) + ": " + error.Message();
  }
  return "no exception";
}

// Each pair is checked both ways. ToText always gives lower case, and FromText must turn that text
// back into the same value.
TEST(AssetTextsTest, PlatformsAndDeviceClassesHaveTextsBothWays) {
  const std::pair<P, const char*> platforms[] = {
      {P::Universal, "universal"}, {P::Android, "android"}, {P::iOS, "ios"}};
  for (const auto& [platform, text] : platforms) {
    EXPECT_EQ(PlatformToText(platform), text);
    EXPECT_EQ(PlatformFromText(text), platform);
  }
  const std::pair<D, const char*> classes[] = {{D::Universal, "universal"},
                                               {D::Phone, "phone"},
                                               {D::NormalTablet, "normal-tablet"},
                                               {D::LargeTablet, "large-tablet"},
                                               {D::ExtraLargeTablet, "extra-large-tablet"},
                                               {D::Watch, "watch"}};
  for (const auto& [deviceClass, text] : classes) {
    EXPECT_EQ(DeviceClassToText(deviceClass), text);
    EXPECT_EQ(DeviceClassFromText(text), deviceClass);
  }
  // Parsing ignores case, so "Android" and "LARGE-Tablet" are accepted although ToText never
  // produces them.
  EXPECT_EQ(PlatformFromText("Android"), P::Android);
  EXPECT_EQ(DeviceClassFromText("LARGE-Tablet"), D::LargeTablet);
  EXPECT_EQ(MessageOf([] { PlatformFromText("Windows"); }),
            "EovAssetException: Не известное название платформы: name=[Windows]");
  EXPECT_EQ(MessageOf([] { DeviceClassFromText("tv"); }),
            "EovAssetException: Не известное название класса устройства: name=[tv]");
  // The values 3 and 6 are one past the last listed platform and device class. They fail an
  // assertion instead of raising an asset exception.
  EXPECT_THROW(PlatformToText(static_cast<P>(3)), EovAssertError);
  EXPECT_THROW(DeviceClassToText(static_cast<D>(6)), EovAssertError);
}

TEST(AssetTest, IdsAndNamesSplitAtBackslashes) {
  EXPECT_EQ(TovAsset::GenerateId("Theme\\Background", P::Universal, D::Universal),
            "Theme\\Background-universal-universal");
  struct TCase {
    const char* Name;
    const char* ShortName;
    const char* RelativePath;
  };
  // Names split at the last backslash: "Theme\\Icons\\Back" gives "Back" and "Theme\\Icons". A
  // name without a backslash has an empty path, and a trailing backslash leaves the short name
  // empty.
  const TCase cases[] = {{"Theme\\Icons\\Back", "Back", "Theme\\Icons"},
                         {"Logo", "Logo", ""},
                         {"Theme\\", "", "Theme"},
                         {"", "", ""}};
  for (const TCase& c : cases) {
    TTestAsset asset(c.Name);
    EXPECT_EQ(asset.ShortName(), c.ShortName) << c.Name;
    EXPECT_EQ(asset.RelativePath(), c.RelativePath) << c.Name;
  }
  // UniqueId is name-platform-class in their text forms, and TargetDeviceId is the same without
  // the name. A freshly constructed asset has no owner and no clients.
  const TTestAsset phone("Logo", P::Android, D::Phone);
  EXPECT_EQ(phone.UniqueId(), "Logo-android-phone");
  EXPECT_EQ(phone.TargetDeviceId(), "android-phone");
  EXPECT_EQ(phone.Type(), "test");
  EXPECT_EQ(phone.Owner(), nullptr);
  EXPECT_EQ(phone.ClientsCount(), 0);
}

TEST(AssetTest, DisplayNamesOfEveryTarget) {
  const char* expected[3][6] = {
      {"Universal", "Universal Phone", "Universal Tablet", "Universal L-Tablet",
       "Universal XL-Tablet", "Universal Watch"},
      {"Android", "Android Phone", "Android Normal Tablet", "Android Large Tablet",
       "Android Extra-Large Tablet", "Android Watch"},
      {"iOS", "iPhone", "iPad", "iPad", "iPad", "iWatch"},
  };
  // P(p) and D(d) step through the enumerators by index, 0..2 and 0..5, in the order of the
  // table's rows and columns. Note that iOS shows all three tablet classes as "iPad".
  for (int p = 0; p < 3; ++p)
    for (int d = 0; d < 6; ++d)
      EXPECT_EQ(TTestAsset("a", P(p), D(d)).TargetDeviceDisplayName(), expected[p][d]);
}

TEST(AssetTest, NamesKeepUnicodeLettersAndDigits) {
  struct TCase {
    std::string Name;
    std::string Asset;
    std::string Theme;
  };
  // NormalizeAssetName keeps letters, decimal digits, backslash, space, underscore, dot, comma and
  // hyphen, while NormalizeThemeName also drops the backslash. In "图标/Ω!@#...", for example, both
  // drop the slash and every punctuation mark.
  const TCase cases[] = {
      {"Theme\\Back Button_2.v1,-", "Theme\\Back Button_2.v1,-", "ThemeBack Button_2.v1,-"},
      {"Тема\\Фон", "Тема\\Фон", "ТемаФон"},
      {"图标/Ω!@#$%^&*()", "图标Ω", "图标Ω"},
      // Arabic-Indic digits are decimal digits; superscripts and symbols are not.
      {"x\u0663\u00B2\u2603", "x\u0663", "x\u0663"},
      {"a\tb\nc", "abc", "abc"},
      // Ill-formed UTF-8 is dropped byte by byte.
      {"ok\xFF\xC3(end", "okend", "okend"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NormalizeAssetName(c.Name), c.Asset) << c.Name;
    EXPECT_EQ(NormalizeThemeName(c.Name), c.Theme) << c.Name;
  }
}

class AssetCountsTest : public test::AssetsTest {
 protected:
  // Each test gets its own manager, made when the fixture is constructed.
  Owned<TovAssetsManager> FManager = Make<TovAssetsManager>();
};

TEST_F(AssetCountsTest, AcquireAndReleaseCountClients) {
  TTestAsset* asset = AddTestAsset(*FManager, "a");
  asset->Acquire();
  asset->Acquire();
  EXPECT_EQ(asset->ClientsCount(), 2);
  EXPECT_TRUE(asset->IsUsed());
  // Release returns true only when the count ends at zero. After two Acquires, the first Release
  // returns false and the second returns true.
  EXPECT_FALSE(asset->Release());
  EXPECT_TRUE(asset->Release());
  EXPECT_FALSE(asset->IsUsed());
  EXPECT_EQ(asset->ReleasedFromMemory, 0);  // autorelease is off by default
  EXPECT_TRUE(Lines(TovLogLevel::Warning).empty());

  // A release nobody asked for warns and keeps the count at 0.
  EXPECT_TRUE(asset->Release());
  EXPECT_EQ(asset->ClientsCount(), 0);
  // The extra Release logs exactly one warning naming the asset.
  EXPECT_EQ(Lines(TovLogLevel::Warning),
            std::vector<std::string>{
                "[Assets]: Невозможно вернуть ресурс, никто больше его не запрашивал: name=\"a\""});
}

// With autorelease enabled, each Release that leaves the asset unused calls its
// release-from-memory hook once, and ReleasedFromMemory counts those calls.
TEST_F(AssetCountsTest, AutoreleaseDropsDataAfterTheLastRelease) {
  FManager->AutoreleaseOptions().SetEnabled(true);
  TTestAsset* asset = AddTestAsset(*FManager, "a");
  asset->Acquire();
  asset->Acquire();
  asset->Release();
  EXPECT_EQ(asset->ReleasedFromMemory, 0);
  asset->Release();
  EXPECT_EQ(asset->ReleasedFromMemory, 1);
  // The unrequested release also ends unused, so it releases again.
  asset->Release();
  EXPECT_EQ(asset->ReleasedFromMemory, 2);
}

// Records the needRelease value proposed to it, then overrides it by name, so only the asset named
// "yes" is released.
class TReleaseVeto : public TObject {
 public:
  void Decide(const TovAsset* asset, bool& needRelease) {
    Seen.push_back(needRelease);
    needRelease = asset->Name() == "yes";
  }
  std::vector<bool> Seen;
};

TEST_F(AssetCountsTest, ReleaseEventDecidesOverTheOption) {
  TReleaseVeto veto;
  FManager->SetOnShouldReleaseFromMemoryEvent(
      TovAssetsManager::TovShouldReleaseFromMemoryEvent::Bind<&TReleaseVeto::Decide>(&veto));
  TTestAsset* yes = AddTestAsset(*FManager, "yes");
  TTestAsset* no = AddTestAsset(*FManager, "no");
  FManager->AutoreleaseOptions().SetEnabled(true);
  yes->Acquire();
  yes->Release();
  no->Acquire();
  no->Release();
  EXPECT_EQ(yes->ReleasedFromMemory, 1);
  EXPECT_EQ(no->ReleasedFromMemory, 0);
  // Both calls were proposed true because the option was already enabled, yet "no" kept its data:
  // the event's answer wins.
  EXPECT_EQ(veto.Seen, (std::vector<bool>{true, true}));
}

TEST_F(AssetCountsTest, AnUnownedAssetReleasesNothing) {
  // Without an owner there is nobody to ask; the count still works.
  TTestAsset asset("loose");
  asset.Acquire();
  EXPECT_TRUE(asset.Release());
  EXPECT_TRUE(asset.Release());
  EXPECT_EQ(asset.ReleasedFromMemory, 0);
  EXPECT_EQ(asset.ClientsCount(), 0);
}

// SetAutoreleaseOptions copies the values into the manager's own options object, so the one passed
// in stays separate and may be freed.
TEST_F(AssetCountsTest, OptionsAreCopiedIntoTheManagersOwn) {
  Owned<TovAssetAutoreleaseOptions> options = Make<TovAssetAutoreleaseOptions>();
  options->SetEnabled(true);
  options->SetDumpTarget(TovDumpTarget::None);
  FManager->SetAutoreleaseOptions(*options);
  EXPECT_NE(&FManager->AutoreleaseOptions(), options.get());
  EXPECT_TRUE(FManager->AutoreleaseOptions().Enabled());
  EXPECT_EQ(FManager->AutoreleaseOptions().DumpTarget(), TovDumpTarget::None);
}

TEST_F(AssetCountsTest, CloneCopiesDataUnderANewName) {
  TTestAsset* asset = AddTestAsset(*FManager, "Theme\\A", P::Android, D::Watch);
  asset->SetData(7);
  asset->Acquire();
  // The clone keeps platform, device class and data, but has no owner and no clients. The source
  // still holds its client until it is released below.
  Owned<TovAsset> clone = asset->Clone("Theme\\B");
  auto* copy = dynamic_cast<TTestAsset*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Theme\\B");
  EXPECT_EQ(copy->Platform(), P::Android);
  EXPECT_EQ(copy->DeviceClass(), D::Watch);
  EXPECT_EQ(copy->Data(), 7);
  EXPECT_EQ(copy->Owner(), nullptr);
  EXPECT_EQ(copy->ClientsCount(), 0);
  asset->Release();

  TPlainAsset plain("p");
  // TPlainAsset has no DoAssign, so Clone throws with the exact message checked here.
  EXPECT_EQ(MessageOf([&] { plain.Clone("q"); }),
            "EovAssetException: Не могу скопировать ресурс. Метод копирования \"DoAssign\" не "
            "реализован.");
  // A kind that cannot copy changes nothing, not even the name.
  TPlainAsset other("other", P::iOS);
  EXPECT_THROW(plain.Assign(other), EovAssetException);
  EXPECT_EQ(plain.Name(), "p");
  EXPECT_EQ(plain.Platform(), P::Universal);
}

TEST_F(AssetCountsTest, AssignNeverReKeysAnOwnedAsset) {
  TTestAsset* owned = AddTestAsset(*FManager, "A");
  TTestAsset source("B", P::Android);
  source.SetData(5);
  // The source's id differs from that of a manager-owned asset, so Assign throws. Name, platform,
  // data and the manager's lookup all stay as they were.
  EXPECT_EQ(MessageOf([&] { owned->Assign(source); }),
            "EovAssetException: Cannot assign an asset to an asset of a manager: the copy would "
            "change its id. id=\"A-universal-universal\"");
  EXPECT_EQ(owned->Name(), "A");
  EXPECT_EQ(owned->Platform(), P::Universal);
  EXPECT_EQ(owned->Data(), 0);
  EXPECT_TRUE(FManager->Contains(owned));
  TovAsset* found = nullptr;
  EXPECT_TRUE(FManager->Find("A", found));
  EXPECT_EQ(found, owned);

  // The same identity copies the data.
  TTestAsset same("A");
  same.SetData(9);
  owned->Assign(same);
  EXPECT_EQ(owned->Data(), 9);

  // An unowned asset takes the identity too.
  TTestAsset loose("L");
  loose.Assign(source);
  EXPECT_EQ(loose.UniqueId(), "B-android-universal");
  EXPECT_EQ(loose.Data(), 5);
}

// The kind's setter tells the links of the name, so a link's handler runs
// inside Assign; when it frees the asset being copied into, or the one being
// copied from, Assign touches neither afterwards.
TEST_F(AssetCountsTest, AssignStopsWhenALinkHandlerFreesEitherAsset) {
  Owned<TovAssetsManager> other = Make<TovAssetsManager>();
  // The test runs twice. The first pass frees the target through FManager, and the second frees
  // the source through the other manager.
  for (const bool freeTarget : {true, false}) {
    TTestAsset* target = AddTestAsset(*FManager, "A");
    TTestAsset* source = AddTestAsset(*other, "A");
    source->SetData(5);
    TLinkRecorder recorder;
    // The handler acts only once the asset it is handed already carries the source's data 5, so it
    // ignores calls that come before the data has been copied.
    recorder.Action = [&](TovAsset* asset) {
      if (!asset || static_cast<TTestAsset*>(asset)->Data() != 5) return;
      if (freeTarget)
        FManager->Remove(TovAssetName("A"));
      else
        other->Remove(TovAssetName("A"));
    };
    Owned<TovAssetLink> link = Make<TovAssetLink>(FManager.get(), recorder.Event());
    link->SetName("A");
    target->Assign(*source);
    // Only the manager that freed its "A" loses it. The surviving target is checked to have
    // received the data and kept its id.
    EXPECT_EQ(FManager->Contains("A"), !freeTarget);
    EXPECT_EQ(other->Contains("A"), freeTarget);
    if (!freeTarget) {
      EXPECT_EQ(target->Data(), 5);
      EXPECT_EQ(target->UniqueId(), "A-universal-universal");
    }
    // Before the next pass, the link is dropped and both managers are emptied, so that pass adds
    // fresh assets named "A" to each.
    link.reset();
    FManager->Clear();
    other->Clear();
  }
}

}  // namespace
}  // namespace ovr
