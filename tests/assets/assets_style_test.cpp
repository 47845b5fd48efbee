// Style assets: style files applied through the class registry, hostile
// style files, the packaged file's local copy, values declared in code, the
// style manager, styled settings objects that follow their style link, and
// the configuration item.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/assets_custom_file.h"
#include "assets/assets_factory.h"
#include "assets/assets_style.h"
#include "foundation/format.h"
#include "foundation/set.h"
#include "tests/assets/assets_fixture.h"
#include "tests/support/reports.h"
#include "tests/support/temp_folder.h"

namespace ovr {
namespace {

enum class TTone : uint8_t { Light, Dark };

}  // namespace

OVR_ENUM_NAMES(TTone, "TTone", "Light", "Dark");

namespace {

/// A sub-object reached by paths of two names.
class TStylePart : public TovPersistent {
  OVR_PERSISTENT(TStylePart)

 public:
  using TovPersistent::TovPersistent;
  float Width() const { return FWidth; }
  void SetWidth(float width) {
    FWidth = width;
    Changed();
  }
  TTone Tone() const { return FTone; }
  void SetTone(TTone tone) {
    FTone = tone;
    Changed();
  }
  static const TPropInfo PublishedProperties[];

 private:
  float FWidth = 0;
  TTone FTone = TTone::Light;
};

/// A styled object with a property of every kind a style meets.
class TStyled : public TovStyledPersistent {
  OVR_PERSISTENT(TStyled)

 public:
  explicit TStyled(TPersistent* owner = nullptr, TNotifyEvent onInternalChanged = {})
      : TovStyledPersistent(owner, onInternalChanged), FPart(Make<TStylePart>(this)) {}

#define STYLED_VALUE(Type, Name, Initial) \
  Type Name() const {                     \
    return F##Name;                       \
  }                                       \
  void Set##Name(Type value) {            \
    F##Name = value;                      \
    Changed();                            \
  }                                       \
                                          \
 private:                                 \
  Type F##Name = Initial;                 \
                                          \
 public:
  STYLED_VALUE(float, Scale, 1)
  STYLED_VALUE(bool, Visible, true)
  STYLED_VALUE(int32_t, Count, 0)
  STYLED_VALUE(std::string, Caption, "")
  STYLED_VALUE(TTone, Tone, TTone::Light)
  STYLED_VALUE(TSet<TTone>, Tones, {})
  STYLED_VALUE(TPointF, Origin, {})
  STYLED_VALUE(TStylePart*, Spare, nullptr)
#undef STYLED_VALUE
  int32_t Fixed() const {
    return 42;
  }
  TStylePart* Part() const {
    return FPart.get();
  }
  void SetPart(TStylePart* part) {
    FPart->Assign(part);
  }
  /// Every value as one text, to see that nothing else changed.
  std::string State() const {
    return std::to_string(FScale) + "|" + std::to_string(FVisible) + "|" + std::to_string(FCount) +
           "|" + FCaption + "|" + std::to_string(int(FTone)) + "|" + std::to_string(FTones.Bits()) +
           "|" + std::to_string(FOrigin.X) + "|" + std::to_string(FPart->Width()) + "|" +
           std::to_string(int(FPart->Tone()));
  }
  static const TPropInfo PublishedProperties[];

 private:
  Owned<TStylePart> FPart;
};

class TStyledChild : public TStyled {
  OVR_PERSISTENT(TStyledChild)

 public:
  using TStyled::TStyled;
};

/// A class of its own, with a property named as one of the styled class's.
class TUnrelated : public TovPersistent {
  OVR_PERSISTENT(TUnrelated)

 public:
  using TovPersistent::TovPersistent;
  float Scale() const { return FScale; }
  void SetScale(float scale) { FScale = scale; }
  static const TPropInfo PublishedProperties[];

 private:
  float FScale = 1;
};

const TPropInfo TStylePart::PublishedProperties[] = {
    Published<&TStylePart::Width, &TStylePart::SetWidth>("Width"),
    Published<&TStylePart::Tone, &TStylePart::SetTone>("Tone"),
};
constinit const TClassInfo TStylePart::StaticClassInfo =
    DescribeClass<TStylePart, TovPersistent>("Tests", TStylePart::PublishedProperties);

const TPropInfo TStyled::PublishedProperties[] = {
    Published<&TStyled::Scale, &TStyled::SetScale>("Scale"),
    Published<&TStyled::Visible, &TStyled::SetVisible>("Visible"),
    Published<&TStyled::Count, &TStyled::SetCount>("Count"),
    Published<&TStyled::Caption, &TStyled::SetCaption>("Caption"),
    Published<&TStyled::Tone, &TStyled::SetTone>("Tone"),
    Published<&TStyled::Tones, &TStyled::SetTones>("Tones"),
    Published<&TStyled::Origin, &TStyled::SetOrigin>("Origin"),
    Published<&TStyled::Part, &TStyled::SetPart>("Part"),
    Published<&TStyled::Spare, &TStyled::SetSpare>("Spare"),
    Published<&TStyled::Fixed>("Fixed"),
};
constinit const TClassInfo TStyled::StaticClassInfo =
    DescribeClass<TStyled, TovStyledPersistent>("Tests", TStyled::PublishedProperties);
constinit const TClassInfo TStyledChild::StaticClassInfo =
    DescribeClass<TStyledChild, TStyled>("Tests");

const TPropInfo TUnrelated::PublishedProperties[] = {
    Published<&TUnrelated::Scale, &TUnrelated::SetScale>("Scale"),
};
constinit const TClassInfo TUnrelated::StaticClassInfo =
    DescribeClass<TUnrelated, TovPersistent>("Tests", TUnrelated::PublishedProperties);

/// A styled object whose setters run a hook first, as a control's setters
/// run its resize and move handlers.
class TFragile : public TovStyledPersistent {
  OVR_PERSISTENT(TFragile)

 public:
  using TovStyledPersistent::TovStyledPersistent;
  float Width() const { return FWidth; }
  void SetWidth(float width) {
    FWidth = width;
    if (const std::function<void(TFragile*)> hook = OnSet) hook(this);
  }
  float Opacity() const { return FOpacity; }
  void SetOpacity(float opacity) {
    FOpacity = opacity;
    if (const std::function<void(TFragile*)> hook = OnSet) hook(this);
  }
  TStylePart* Part() const { return FPart.get(); }
  static const TPropInfo PublishedProperties[];

  std::function<void(TFragile*)> OnSet;

 private:
  float FWidth = 0;
  float FOpacity = 1;
  Owned<TStylePart> FPart = Make<TStylePart>(this);
};

const TPropInfo TFragile::PublishedProperties[] = {
    Published<&TFragile::Width, &TFragile::SetWidth>("Width"),
    Published<&TFragile::Opacity, &TFragile::SetOpacity>("Opacity"),
    Published<&TFragile::Part>("Part"),
};
constinit const TClassInfo TFragile::StaticClassInfo =
    DescribeClass<TFragile, TovStyledPersistent>("Tests", TFragile::PublishedProperties);

struct TCounter {
  int Reports = 0;
  void Change(TObject*) { ++Reports; }
};

class AssetStyleTest : public test::AssetsTest {
 protected:
  AssetStyleTest() {
    RegisterClass(TStyled::StaticClassInfo);
    RegisterClass(TStyledChild::StaticClassInfo);
    RegisterClass(TFragile::StaticClassInfo);
  }
  ~AssetStyleTest() override {
    UnregisterClass(TStyled::StaticClassInfo);
    UnregisterClass(TStyledChild::StaticClassInfo);
    UnregisterClass(TFragile::StaticClassInfo);
  }

  /// A style read from the text of a style file.
  static Owned<TovAssetStyle> StyleOf(const std::string& text) {
    Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
    style->ReadStyleText(text);
    return style;
  }
  static std::string FileWith(const std::string& properties) {
    return R"({"className": "Tests.TStyled", "properties": )" + properties + "}";
  }

  TovAssetsManager& FManager = *TovAssetsManager::GetCurrent();
  TCounter FCounter;
  Owned<TStyled> FStyled = Make<TStyled>(nullptr, TNotifyEvent::Bind<&TCounter::Change>(&FCounter));
};

TEST_F(AssetStyleTest, AppliesEachKindOfValueToTheClassAndItsDescendants) {
  Owned<TovAssetStyle> style = StyleOf(FileWith(R"({
      "Scale": 2.5, "Visible": "false", "Count": -7, "Caption": "Привет", "Tone": "dark",
      "Part.Width": 3, "part.TONE": "Dark"})"));
  ASSERT_EQ(style->StyleClass(), &TStyled::StaticClassInfo);
  ASSERT_EQ(style->PropertiesCount(), 7);
  EXPECT_EQ(style->Properties(5).FullQualifiedName, "Part.Width");

  style->Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 2.5f);
  EXPECT_FALSE(FStyled->Visible());
  EXPECT_EQ(FStyled->Count(), -7);
  EXPECT_EQ(FStyled->Caption(), "Привет");
  EXPECT_EQ(FStyled->Tone(), TTone::Dark);
  EXPECT_EQ(FStyled->Part()->Width(), 3.0f);
  EXPECT_EQ(FStyled->Part()->Tone(), TTone::Dark);
  EXPECT_EQ(FCounter.Reports, 1);  // one batch

  Owned<TStyledChild> child = Make<TStyledChild>();
  style->Apply(child.get());
  EXPECT_EQ(child->State(), FStyled->State());

  Owned<TUnrelated> unrelated = Make<TUnrelated>();
  style->Apply(unrelated.get());
  EXPECT_EQ(unrelated->Scale(), 1.0f);
  style->Apply(nullptr);
}

TEST_F(AssetStyleTest, HostilePairsAreLeftOutAndNeverWrittenThroughTheWrongType) {
  const std::string untouched = FStyled->State();
  struct TCase {
    const char* Properties;
    int Declared;
  };
  const TCase cases[] = {
      {R"({"Scale": "2"})", 0},          // text for a number
      {R"({"Scale": 1e39})", 0},         // beyond the single range
      {R"({"Scale": 1e400})", 0},        // beyond the double range
      {R"({"Visible": true})", 0},       // JSON Boolean for a Boolean
      {R"({"Visible": "yes"})", 0},      // no Boolean name
      {R"({"Count": 1.5})", 0},          // a fraction
      {R"({"Count": 1e3})", 0},          // not an integer's text
      {R"({"Count": 4294967296})", 0},   // beyond 32 bits
      {R"({"Count": 2147483648})", 0},   // just beyond
      {R"({"Count": "7"})", 0},          // text for an integer
      {R"({"Caption": 5})", 0},          // number for a text
      {R"({"Tone": "Medium"})", 0},      // no value of the enumeration
      {R"({"Tone": 1})", 0},             // ordinal for a name
      {R"({"Tones": "Dark"})", 0},       // a set
      {R"({"Tones": ["Dark"]})", 0},     // a set again
      {R"({"Origin": {"X": 1}})", 0},    // a point
      {R"({"Part": {"Width": 1}})", 0},  // an object
      {R"({"Fixed": 1})", 0},            // read-only
      {R"({"Unknown": 1})", 0},          // no such property
      {R"({"Scale.Width": 1})", 0},      // a name before the last is no object
      {R"({"Part.Unknown": 1})", 0},     // no such property below
      {R"({"Part..Width": 1})", 0},      // an empty name
      {R"({"": 1, ".": 1, "Part.": 1})", 0},
      {R"({"Part.Width.X": 1})", 0},  // beyond a value
      {R"({"Spare.Width": 1})", 1},   // resolves; nothing there to set
  };
  for (const TCase& c : cases) {
    Owned<TovAssetStyle> style = StyleOf(FileWith(c.Properties));
    EXPECT_EQ(style->PropertiesCount(), c.Declared) << c.Properties;
    style->Apply(FStyled.get());
    EXPECT_EQ(FStyled->State(), untouched) << c.Properties;
  }

  // The pairs that fit are taken around those that do not.
  Owned<TovAssetStyle> style = StyleOf(
      FileWith(R"({"Unknown": 1, "Scale": 2, "Tone": "Medium", "Caption": -1e400, "Count": 3})"));
  style->Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 2.0f);
  EXPECT_EQ(FStyled->Count(), 3);
  EXPECT_EQ(FStyled->Tone(), TTone::Light);
}

TEST_F(AssetStyleTest, AFileWithoutAKnownClassLoadsNothingAndLogsNothing) {
  const char* files[] = {
      R"({"className": "Tests.TNothing", "properties": {"Scale": 2}})",
      R"({"className": "tests.tstyled", "properties": {"Scale": 2}})",  // names are exact
      R"({"className": 5, "properties": {"Scale": 2}})",
      R"({"properties": {"Scale": 2}})",
      R"([1, 2])",
  };
  for (const char* file : files) {
    Owned<TovAssetStyle> style = StyleOf(file);
    EXPECT_EQ(style->PropertiesCount(), 0) << file;
    style->Apply(FStyled.get());
  }
  EXPECT_EQ(FStyled->Scale(), 1.0f);
  EXPECT_TRUE(FLog->Lines.empty());

  // A class and no properties, or properties of another form, give a class alone.
  Owned<TovAssetStyle> style = StyleOf(R"({"className": "Tests.TStyled", "properties": [1]})");
  EXPECT_EQ(style->StyleClass(), &TStyled::StaticClassInfo);
  EXPECT_EQ(style->PropertiesCount(), 0);
}

TEST_F(AssetStyleTest, AFileThatIsNoJsonLoadsNothingAndLogsWhereItFails) {
  const struct {
    const char* File;
    const char* Line;
  } cases[] = {
      {"{\n \"a\": 1,\n \"b\": tru\n}",
       "[Style]: Style file contains invalid json data (line 3, column 7)"},
      {R"({"className": "Tests.TStyled", "properties": )",
       "[Style]: Style file contains invalid json data (line 1, column 46)"},
      {"", "[Style]: Style file contains invalid json data (line 1, column 1)"},
      {"\xFF\xFE", "[Style]: Style file contains invalid json data (line 1, column 1)"},
  };
  for (const auto& c : cases) {
    FLog->Lines.clear();
    Owned<TovAssetStyle> style = StyleOf(c.File);
    EXPECT_EQ(style->PropertiesCount(), 0) << c.File;
    style->Apply(FStyled.get());
    ASSERT_EQ(FLog->Lines.size(), 1u) << c.File;
    EXPECT_EQ(FLog->Lines[0].Level, TovLogLevel::Error);
    EXPECT_EQ(FLog->Lines[0].Text, c.Line);
  }
  EXPECT_EQ(FStyled->Scale(), 1.0f);
}

TEST_F(AssetStyleTest, ByteOrderMarksChooseTheEncoding) {
  const std::string text = FileWith(R"({"Caption": "Ё"})");
  auto utf16 = [&](bool bigEndian) {
    // The text is ASCII but for one Cyrillic letter, U+0401.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t unit = static_cast<unsigned char>(text[i]);
      if (text.compare(i, 2, "Ё") == 0) {
        unit = 0x0401;
        ++i;
      }
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  for (const std::string& bytes : {"\xEF\xBB\xBF" + text, utf16(false), utf16(true)}) {
    Owned<TovAssetStyle> style = StyleOf(bytes);
    ASSERT_EQ(style->PropertiesCount(), 1);
    EXPECT_EQ(std::get<std::string>(style->Properties(0).Value), "Ё");
  }
}

TEST_F(AssetStyleTest, ThePackagedFileIsCopiedOnceAndReadUntilItNamesAClass) {
  Files().Packaged["styles/thing.json"] = R"({"properties": {"Scale": 2}})";
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
  style->SetUri("styles/thing.json");
  style->Apply(FStyled.get());
  EXPECT_EQ(style->StyleClass(), nullptr);
  const std::string local = Documents() + "/styles/thing.json";
  EXPECT_EQ(style->FileName(), local);
  ASSERT_EQ(Files().Extractions.size(), 1u);
  EXPECT_EQ(Files().Extractions[0].Rule, TovExtractionRule::Overwrite);

  // Without a class the file is read again, from the same copy.
  test::WriteWholeFile(local, FileWith(R"({"Scale": 3})"));
  style->Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 3.0f);
  test::WriteWholeFile(local, FileWith(R"({"Scale": 4})"));
  style->Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 3.0f);
  EXPECT_EQ(Files().Extractions.size(), 1u);

  // Another uri forgets the class, the values and the copy.
  style->SetUri("styles/other.json");
  EXPECT_EQ(style->PropertiesCount(), 0);
  Files().Packaged["styles/other.json"] = FileWith(R"({"Count": 5})");
  EXPECT_EQ(style->StyleClass(), &TStyled::StaticClassInfo);
  EXPECT_EQ(style->PropertiesCount(), 1);
  EXPECT_EQ(Files().Extractions.size(), 2u);
}

TEST_F(AssetStyleTest, FailuresToReachTheFileRaiseToTheCaller) {
  Owned<TovAssetStyle> outside = Make<TovAssetStyle>("S");
  outside->SetUri("../../thing.json");
  EXPECT_THROW(outside->Apply(FStyled.get()), EovAssetException);
  EXPECT_TRUE(Files().Extractions.empty());

  Owned<TovAssetStyle> missing = Make<TovAssetStyle>("S");
  missing->SetUri("styles/missing.json");
  EXPECT_THROW(missing->Apply(FStyled.get()), EFOpenError);

  WithoutFileReader();
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
  style->SetUri("styles/thing.json");
  EXPECT_THROW(style->Apply(FStyled.get()), EovPlatformService);
  // A style without a uri has nothing to read and asks nobody.
  Owned<TovAssetStyle> empty = Make<TovAssetStyle>("S");
  empty->Apply(FStyled.get());
  EXPECT_EQ(empty->StyleClass(), nullptr);
}

TEST_F(AssetStyleTest, ValuesDeclaredInCodeNeedAClassAndAPathThatResolves) {
  Owned<TovAssetStyle> style = Make<TovAssetStyle>("S");
  style->SetUri("styles/in-code.json");
  EXPECT_EQ(test::MessageOf<EovAssetException>([&] { style->AddPropertyValue("Scale", 2.0f); }),
            "Cannot add overridden property. The specified property is not existed or style "
            "class is not specified: propertyName=\"Scale\"");

  style->SetStyleClass(&TStyled::StaticClassInfo);
  style->AddPropertyValue("Scale", 2.0f);
  style->AddPropertyValue("Part.Width", 5.0f);
  EXPECT_THROW(style->AddPropertyValue("Part.Unknown", 1), EovAssetException);
  EXPECT_EQ(style->PropertiesCount(), 2);
  EXPECT_EQ(test::MessageOf<EListError>([&] { (void)style->Properties(2); }),
            "List index out of bounds (2)");
  style->Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 2.0f);
  EXPECT_EQ(FStyled->Part()->Width(), 5.0f);
  EXPECT_TRUE(Files().Extractions.empty());  // a class set in code keeps the file unread

  // A value the property cannot take raises and is not written.
  style->AddPropertyValue("Count", std::string("many"));
  EXPECT_THROW(style->Apply(FStyled.get()), EPropertyConvertError);
  EXPECT_EQ(FStyled->Count(), 0);

  // A new class forgets the values; an unregistered one is refused.
  style->SetStyleClass(&TStyledChild::StaticClassInfo);
  EXPECT_EQ(style->PropertiesCount(), 0);
  EXPECT_EQ(test::MessageOf<EovAssetException>(
                [&] { style->SetStyleClass(&TUnrelated::StaticClassInfo); }),
            "Cannot find specified class: typeName=\"Tests.TUnrelated\"");
  // Without a class the file is read again.
  style->SetStyleClass(nullptr);
  Files().Packaged["styles/in-code.json"] = FileWith(R"({"Count": 9})");
  EXPECT_EQ(style->StyleClass(), &TStyled::StaticClassInfo);
  EXPECT_EQ(style->PropertiesCount(), 1);
}

// A copy is the same packaged file and nothing else: neither the class nor
// the values declared in code, nor the local copy of the file.
TEST_F(AssetStyleTest, CopiesTakeTheUriOnly) {
  Files().Files["conf/assets.json"] =
      R"({"assets": [{"type": "style", "name": "S", "uri": "styles/s.json"}]})";
  Files().Packaged["conf/styles/s.json"] = FileWith(R"({"Scale": 2})");
  TovAssetsFactory::LoadFromFile(FManager, "conf/assets.json");
  TovAsset* found = nullptr;
  ASSERT_TRUE(FManager.Find("S", found));
  auto& source = dynamic_cast<TovAssetStyle&>(*found);
  ASSERT_EQ(source.StyleClass(), &TStyled::StaticClassInfo);
  ASSERT_EQ(Files().Extractions.size(), 1u);
  source.SetStyleClass(&TStyledChild::StaticClassInfo);
  source.AddPropertyValue("Count", 5);

  Owned<TovAsset> clone = source.Clone("Copy");
  auto& copy = dynamic_cast<TovAssetStyle&>(*clone);
  EXPECT_EQ(copy.Name(), "Copy");
  EXPECT_EQ(copy.Owner(), nullptr);
  EXPECT_EQ(copy.UriSource(), source.UriSource());
  EXPECT_EQ(copy.PropertiesCount(), 0);
  // The copy reads the file for itself, into a local copy of its own.
  EXPECT_EQ(copy.StyleClass(), &TStyled::StaticClassInfo);
  EXPECT_EQ(Files().Extractions.size(), 2u);
  copy.Apply(FStyled.get());
  EXPECT_EQ(FStyled->Scale(), 2.0f);
  EXPECT_EQ(FStyled->Count(), 0);

  // Copied into a style that links follow: another file, so what the old
  // one declared goes, and the links take the new file.
  auto* target = static_cast<TovAssetStyle*>(FManager.Add(Make<TovAssetStyle>("T")));
  target->SetUri("styles/a.json");
  target->SetStyleClass(&TStyled::StaticClassInfo);
  target->AddPropertyValue("Scale", 3.0f);
  FStyled->SetStyleName("T");
  ASSERT_EQ(FStyled->Scale(), 3.0f);
  const int reports = FCounter.Reports;
  Files().Packaged["styles/b.json"] = FileWith(R"({"Count": 7})");
  Owned<TovAssetStyle> other = Make<TovAssetStyle>("T");
  other->SetUri("styles/b.json");
  other->SetStyleClass(&TStyled::StaticClassInfo);
  other->AddPropertyValue("Caption", std::string("from code"));
  target->Assign(*other);
  EXPECT_EQ(target->Uri(), "styles/b.json");
  EXPECT_EQ(FCounter.Reports, reports + 1);
  EXPECT_EQ(FStyled->Count(), 7);
  EXPECT_EQ(FStyled->Caption(), "");
  EXPECT_EQ(target->PropertiesCount(), 1);

  // Another kind is no style.
  Owned<TovAssetStyle> plain = Make<TovAssetStyle>("P");
  plain->SetUri("p.json");
  Owned<TovAsset> file = Make<TovAssetFile>("P");
  EXPECT_THROW(plain->Assign(*file), EInvalidCast);
  EXPECT_EQ(plain->Uri(), "p.json");
}

// Empty means no packaged file, whatever was declared in code.
TEST_F(AssetStyleTest, AStyleWithoutAUriIsEmpty) {
  auto* style = static_cast<TovAssetStyle*>(FManager.Add(Make<TovAssetStyle>("S")));
  EXPECT_TRUE(style->IsEmpty());
  style->SetStyleClass(&TStyled::StaticClassInfo);
  style->AddPropertyValue("Scale", 2.0f);
  EXPECT_TRUE(style->IsEmpty());
  EXPECT_TRUE(FManager.IsEmpty("S"));
  style->SetUri("styles/s.json");
  EXPECT_FALSE(style->IsEmpty());
  EXPECT_FALSE(FManager.IsEmpty("S"));
  style->SetUri("");
  EXPECT_TRUE(style->IsEmpty());
}

TEST_F(AssetStyleTest, TheStyleManagerListsEachClassOnce) {
  TovAssetStyleManager& manager = TovAssetStyleManager::Instance();
  const int32_t before = manager.StyleClassCount();
  manager.Register(TStyled::StaticClassInfo);
  manager.Register(TStyled::StaticClassInfo);
  ASSERT_EQ(manager.StyleClassCount(), before + 1);
  EXPECT_EQ(&manager.GetStyleClass(before), &TStyled::StaticClassInfo);
  EXPECT_THROW(manager.GetStyleClass(before + 1), EListError);
}

TEST_F(AssetStyleTest, AStyledObjectFollowsItsStyleByNameAndTheme) {
  auto addStyle = [&](const TovAssetName& name, float scale) {
    Owned<TovAssetStyle> style = Make<TovAssetStyle>(name);
    style->SetStyleClass(&TStyled::StaticClassInfo);
    style->AddPropertyValue("Scale", scale);
    return static_cast<TovAssetStyle*>(FManager.Add(std::move(style)));
  };
  addStyle("Theme\\Thing", 2);
  addStyle("Dark\\Thing", 3);
  FStyled->SetStyleName("Theme\\Thing");
  EXPECT_EQ(FStyled->Scale(), 2.0f);
  EXPECT_EQ(FCounter.Reports, 1);

  FStyled->StyleLink()->SetDefaultPrefixName("Dark");
  EXPECT_EQ(FStyled->StyleName(), "Dark\\Thing");
  EXPECT_EQ(FStyled->Scale(), 3.0f);
  EXPECT_EQ(FCounter.Reports, 2);

  // A name that resolves nothing still reports.
  FStyled->SetStyleName("Nothing");
  EXPECT_EQ(FCounter.Reports, 3);
  EXPECT_EQ(FStyled->Scale(), 3.0f);
}

// A setter's handler that frees the styled object ends the application: the
// values after it, the sub-object's and the end of the batch have nowhere to go.
TEST_F(AssetStyleTest, ApplyingStopsWhenASetterFreedTheObject) {
  auto* style = static_cast<TovAssetStyle*>(FManager.Add(Make<TovAssetStyle>("Fragile")));
  style->SetStyleClass(&TFragile::StaticClassInfo);
  style->AddPropertyValue("Width", 80.0f);
  style->AddPropertyValue("Opacity", 0.5f);
  style->AddPropertyValue("Part.Width", 3.0f);
  for (const bool throughTheLink : {false, true}) {
    for (const int freeAt : {1, 2}) {
      SCOPED_TRACE(Format("%s, freed by set number %d", throughTheLink ? "link" : "Apply", freeAt));
      TFragile* fragile = Make<TFragile>(nullptr, TNotifyEvent()).release();
      int sets = 0;
      fragile->OnSet = [&](TFragile* self) {
        if (++sets == freeAt) Free(self);
      };
      if (throughTheLink)
        fragile->SetStyleName("Fragile");
      else
        style->Apply(fragile);
      EXPECT_EQ(sets, freeAt);
    }
  }
  // A style with no handler in the way sets every value.
  Owned<TFragile> calm = Make<TFragile>(nullptr, TNotifyEvent());
  calm->SetStyleName("Fragile");
  EXPECT_EQ(calm->Width(), 80.0f);
  EXPECT_EQ(calm->Opacity(), 0.5f);
  EXPECT_EQ(calm->Part()->Width(), 3.0f);
}

TEST_F(AssetStyleTest, TheConfigurationItemKeepsTheUriAndWritesTheClass) {
  Files().Files["conf/assets.json"] =
      R"({"assets": [{"type": "style", "name": "S", "uri": "styles/s.json"},
                     {"type": "style", "name": "Empty"}]})";
  Files().Packaged["conf/styles/s.json"] = FileWith("{}");
  TovAssetsFactory::LoadFromFile(FManager, "conf/assets.json");
  TovAsset* asset = nullptr;
  ASSERT_TRUE(FManager.Find("S", asset));
  EXPECT_EQ(dynamic_cast<TovAssetStyle&>(*asset).Uri(), "conf/styles/s.json");
  EXPECT_EQ(TovAssetsFactory::ConfigText(FManager, {}, {}),
            R"({"version":"1.0","assets":[{"type":"style","name":"S","uri":"styles/s.json",)"
            R"("style-class":"Tests.TStyled"},{"type":"style","name":"Empty"}]})"
            "\n");
  EXPECT_EQ(Files().Extractions[0].Target, Documents() + "/conf/styles/s.json");
}

}  // namespace
}  // namespace ovr
