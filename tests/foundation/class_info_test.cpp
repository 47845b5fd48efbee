// Class information, published properties and the class registry, with the
// pairs of single values as their first users.
#include "foundation/class_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/types.h"

namespace ovr {
namespace {

// A component class of the tests, to be made by its factory.
class TTestComponent : public TComponent {
  OVR_PERSISTENT(TTestComponent)

 public:
  using TComponent::TComponent;
};

constinit const TClassInfo TTestComponent::StaticClassInfo =
    DescribeClass<TTestComponent, TComponent>("Tests");

TEST(TClassInfo, DescribesTheChainOfAPublishedClass) {
  const TClassInfo& size = TovSingleSize::StaticClassInfo;
  EXPECT_EQ(size.QualifiedName(), "OVR.Types.TovSingleSize");
  std::vector<std::string> chain;
  // Walks the Parent links until a class has none, so the chain ends at TPersistent and includes
  // the templated pair in between.
  for (const TClassInfo* c = &size; c; c = c->Parent) chain.push_back(c->QualifiedName());
  EXPECT_EQ(chain,
            (std::vector<std::string>{"OVR.Types.TovSingleSize", "OVR.Types.TovSinglePair",
                                      "OVR.Types.TovPair<System.Single>", "OVR.Types.TovPersistent",
                                      "System.Classes.TPersistent"}));
  EXPECT_TRUE(size.InheritsFrom(TovPersistent::StaticClassInfo));
  // A sibling class in the same family is not an ancestor.
  EXPECT_FALSE(size.InheritsFrom(TovSinglePoint::StaticClassInfo));
  Owned<TovSingleSize> object = Make<TovSingleSize>();
  EXPECT_EQ(object->ClassInfo(), &size);
}

TEST(TClassInfo, FactoryMakesTheClassWithAnOwnerOfTheRightClass) {
  Owned<TovPersistent> owner = Make<TovPersistent>();
  // The factory takes the owner as a plain persistent object and hands it to the new object, which
  // reports it back through GetOwner.
  Owned<TPersistent> made = TovSinglePoint::StaticClassInfo.Create(owner.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassName(), std::string("TovSinglePoint"));
  EXPECT_EQ(made->GetOwner(), owner.get());

  Owned<TComponent> component = Make<TComponent>(nullptr);
  // A component made through the factory registers with its owner at once, so the owner's count
  // rises to one.
  Owned<TPersistent> child = TTestComponent::StaticClassInfo.Create(component.get());
  EXPECT_EQ(component->ComponentCount(), 1);
  // The component owner already frees the child, so the Owned handle must let go of it to avoid a
  // second free.
  child.release();  // its owner frees it
  // A component factory requires a TComponent owner; a plain TovPersistent owner is refused with
  // EInvalidCast instead of being cast blindly.
  EXPECT_THROW(TTestComponent::StaticClassInfo.Create(owner.get()), EInvalidCast);
  // Classes made otherwise have no factory.
  EXPECT_EQ(TCollection::StaticClassInfo.Create, nullptr);
  EXPECT_EQ(TPersistent::StaticClassInfo.Create, nullptr);
}

// Collects the names in the order PublishedProperties yields them; the tests compare against
// ordered lists, so the order matters.
std::vector<std::string> PropertyNames(const TClassInfo& info) {
  std::vector<std::string> names;
  for (const TPropInfo* property : PublishedProperties(info)) names.push_back(property->Name);
  return names;
}

TEST(TPropInfo, PairsPublishTheirValuesWithStoredTests) {
  EXPECT_EQ(PropertyNames(TovSingleSize::StaticClassInfo),
            (std::vector<std::string>{"Width", "Height"}));
  EXPECT_EQ(PropertyNames(TovSinglePoint::StaticClassInfo),
            (std::vector<std::string>{"X", "Y", "Point"}));
  // The base pair class publishes nothing itself; only its subclasses add properties.
  EXPECT_TRUE(PropertyNames(TovSinglePair::StaticClassInfo).empty());

  Owned<TovSinglePoint> point = Make<TovSinglePoint>();
  const TPropInfo& x = GetPropInfo(*point, "X");
  const TPropInfo& y = GetPropInfo(*point, "y");  // either letter case
  const TPropInfo& both = GetPropInfo(*point, "POINT");
  EXPECT_EQ(x.Kind, TPropertyKind::Single);
  EXPECT_EQ(both.Kind, TPropertyKind::PointF);
  EXPECT_EQ(x.Default, kNoDefault);
  // X and Y are not stored while they hold their initial value, whereas Point is always stored.
  EXPECT_FALSE(IsStoredProperty(*point, x));
  EXPECT_FALSE(IsStoredProperty(*point, y));
  EXPECT_TRUE(IsStoredProperty(*point, both));  // always

  // Once X moves off its initial value it becomes stored, while Y stays unstored.
  SetPropertyValue(*point, x, 1.5f);
  EXPECT_EQ(point->X(), 1.5f);
  EXPECT_TRUE(IsStoredProperty(*point, x));
  EXPECT_FALSE(IsStoredProperty(*point, y));
  SetPropertyValue(*point, both, TPointF{3, 4});
  // Setting the whole Point reaches Y as well, so both values read back from the same state.
  EXPECT_EQ(std::get<float>(GetPropertyValue(*point, y)), 4.0f);
  EXPECT_EQ(std::get<TPointF>(GetPropertyValue(*point, both)), (TPointF{3, 4}));
}

TEST(TPropInfo, SettingThroughTheTableReportsLikeTheSetter) {
  int reports = 0;
  struct TCounter {
    int* Count;
    void Change(TObject*) { ++*Count; }
  } counter{&reports};
  Owned<TovSingleSize> size = Make<TovSingleSize>();
  size->SetOnChange(TNotifyEvent::Bind<&TCounter::Change>(&counter));
  const TPropInfo& width = GetPropInfo(*size, "Width");
  // The first set compares -2 with the stored 0, finds a difference and reports once, but 0 is
  // what gets kept. The second set of 0 then matches the stored value and reports nothing.
  SetPropertyValue(*size, width, -2.0f);
  SetPropertyValue(*size, width, 0.0f);
  EXPECT_EQ(size->Width(), 0.0f);
  EXPECT_EQ(reports, 1);  // the comparison sees -2, the filter stores 0
}

// Runs the action and returns the message of an E that it raises, or a marker text if nothing is
// raised. Exceptions of other types pass straight through and fail the calling test.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// A class with a read-only text property and an object property.
class TLabelled : public TovPersistent {
  OVR_PERSISTENT(TLabelled)

 public:
  using TovPersistent::TovPersistent;
  std::string Label() const { return "fixed"; }
  TovSingleSize* Size() const { return FSize.get(); }
  // Hands the given size to Assign on the object it owns instead of replacing FSize, so the Size
  // property keeps returning the same object.
  void SetSize(TovSingleSize* size) { FSize->Assign(size); }
  static const TPropInfo PublishedProperties[];

 private:
  // The owned size is created with this object as its owner.
  Owned<TovSingleSize> FSize = Make<TovSingleSize>(this);
};

// Label is given only a getter, so it is read-only, while Size gets both a getter and a setter.
const TPropInfo TLabelled::PublishedProperties[] = {
    Published<&TLabelled::Label>("Label"),
    Published<&TLabelled::Size, &TLabelled::SetSize>("Size"),
};
constinit const TClassInfo TLabelled::StaticClassInfo =
    DescribeClass<TLabelled, TovPersistent>("Tests", PublishedProperties);

TEST(TPropInfo, WrongNamesKindsAndReadOnlyPropertiesRaise) {
  Owned<TLabelled> object = Make<TLabelled>();
  // An unknown name raises an error that names the property instead of returning nothing.
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetPropInfo(*object, "Colour"); }),
            "Property Colour does not exist");
  const TPropInfo& label = GetPropInfo(*object, "Label");
  EXPECT_EQ(std::get<std::string>(GetPropertyValue(*object, label)), "fixed");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetPropertyValue(*object, label, std::string("x")); }),
            "Property Label is read-only");

  const TPropInfo& size = GetPropInfo(*object, "Size");
  EXPECT_EQ(size.Kind, TPropertyKind::Object);
  EXPECT_EQ(size.PropertyClass, &TovSingleSize::StaticClassInfo);
  Owned<TovSingleSize> given = Make<TovSingleSize>(nullptr, 5.0f, 6.0f);
  SetPropertyValue(*object, size, given.get());
  // An object property comes back as a TObject pointer, so the test must cast it to reach the
  // size.
  auto* stored = dynamic_cast<TovSingleSize*>(std::get<TObject*>(GetPropertyValue(*object, size)));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ToSizeF(), (TSizeF{5, 6}));

  Owned<TovSinglePoint> point = Make<TovSinglePoint>();
  // The object's class is checked against the property's PropertyClass, and the error names the
  // expected class.
  EXPECT_EQ(MessageOf<EPropertyConvertError>(
                [&] { SetPropertyValue(*object, size, static_cast<TObject*>(point.get())); }),
            "Invalid property type: TovSingleSize");
  // No conversion is made between kinds: an int32_t is refused for a Single, and a float is
  // refused for a TPointF.
  EXPECT_EQ(MessageOf<EPropertyConvertError>(
                [&] { SetPropertyValue(*point, GetPropInfo(*point, "X"), int32_t{1}); }),
            "Invalid property type: Single");
  EXPECT_EQ(MessageOf<EPropertyConvertError>(
                [&] { SetPropertyValue(*point, GetPropInfo(*point, "Point"), 1.0f); }),
            "Invalid property type: TPointF");
  // None of the refused sets changed the point.
  EXPECT_EQ(point->X(), 0.0f);
}

// Enumerations and colours are published as integers.
enum class TShade : uint8_t { Light = 0, Dark = 1 };

class TPainted : public TovPersistent {
  OVR_PERSISTENT(TPainted)

 public:
  using TovPersistent::TovPersistent;
  TShade Shade() const { return FShade; }
  void SetShade(TShade shade) { FShade = shade; }
  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t color) { FColor = color; }
  static const TPropInfo PublishedProperties[];

 private:
  TShade FShade = TShade::Light;
  uint32_t FColor = 0;
};

const TPropInfo TPainted::PublishedProperties[] = {
    Published<&TPainted::Shade, &TPainted::SetShade>("Shade", 0),
    Published<&TPainted::Color, &TPainted::SetColor>("Color", 0),
};
constinit const TClassInfo TPainted::StaticClassInfo =
    DescribeClass<TPainted, TovPersistent>("Tests", PublishedProperties);

TEST(TPropInfo, EnumerationsAndColoursAreIntegers) {
  Owned<TPainted> object = Make<TPainted>();
  const TPropInfo& shade = GetPropInfo(*object, "Shade");
  const TPropInfo& color = GetPropInfo(*object, "Color");
  EXPECT_EQ(shade.Kind, TPropertyKind::Integer);
  EXPECT_EQ(color.Kind, TPropertyKind::Integer);

  // The integer 1 becomes the ordinal of TShade::Dark, and reading the property turns it back into
  // an int32_t.
  SetPropertyValue(*object, shade, int32_t{1});
  EXPECT_EQ(object->Shade(), TShade::Dark);
  EXPECT_EQ(std::get<int32_t>(GetPropertyValue(*object, shade)), 1);
  // The bits of an opaque colour survive the trip through a signed integer.
  SetPropertyValue(*object, color, static_cast<int32_t>(0xFF102030u));
  EXPECT_EQ(object->Color(), 0xFF102030u);
  EXPECT_EQ(std::get<int32_t>(GetPropertyValue(*object, color)), static_cast<int32_t>(0xFF102030u));

  // An ordinal that a one-byte enumeration cannot hold is refused, not wrapped.
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetPropertyValue(*object, shade, 257); }),
            "Invalid property type: Integer");
  // A float is refused even when its value is a whole number.
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetPropertyValue(*object, shade, 1.0f); }),
            "Invalid property type: Integer");
  EXPECT_EQ(object->Shade(), TShade::Dark);
}

// A named enumeration and a set of it are published by their value names.
enum class TCorner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

}  // namespace

// Registers the type name and the value names in ordinal order, giving TopLeft 0 through
// BottomRight 3.
OVR_ENUM_NAMES(TCorner, "TCorner", "TopLeft", "TopRight", "BottomLeft", "BottomRight");

namespace {

class TRounded : public TovPersistent {
  OVR_PERSISTENT(TRounded)

 public:
  using TovPersistent::TovPersistent;
  TCorner Corner() const { return FCorner; }
  void SetCorner(TCorner corner) { FCorner = corner; }
  TSet<TCorner> Corners() const { return FCorners; }
  void SetCorners(TSet<TCorner> corners) { FCorners = corners; }
  static const TPropInfo PublishedProperties[];

 private:
  TCorner FCorner = TCorner::TopLeft;
  TSet<TCorner> FCorners;
};

const TPropInfo TRounded::PublishedProperties[] = {
    Published<&TRounded::Corner, &TRounded::SetCorner>("Corner", 0),
    Published<&TRounded::Corners, &TRounded::SetCorners>("Corners"),
};
constinit const TClassInfo TRounded::StaticClassInfo =
    DescribeClass<TRounded, TovPersistent>("Tests", PublishedProperties);

TEST(TPropInfo, NamedEnumerationsAndSetsCarryTheirValueNames) {
  Owned<TRounded> object = Make<TRounded>();
  const TPropInfo& corner = GetPropInfo(*object, "Corner");
  const TPropInfo& corners = GetPropInfo(*object, "Corners");
  ASSERT_EQ(corner.Kind, TPropertyKind::Enumeration);
  ASSERT_EQ(corners.Kind, TPropertyKind::Set);
  // The enumeration property and the set property share a single name table.
  ASSERT_EQ(corner.EnumInfo, corners.EnumInfo);
  const TEnumInfo& info = *corner.EnumInfo;
  EXPECT_STREQ(info.TypeName, "TCorner");
  // OrdinalOf ignores letter case and returns -1 for an unknown name; NameOf returns null for any
  // ordinal outside 0 to 3.
  EXPECT_EQ(info.OrdinalOf("bottomleft"), 2);
  EXPECT_EQ(info.OrdinalOf("Middle"), -1);
  EXPECT_STREQ(info.NameOf(3), "BottomRight");
  EXPECT_EQ(info.NameOf(4), nullptr);
  EXPECT_EQ(info.NameOf(-1), nullptr);

  SetPropertyValue(*object, corner, int32_t{3});
  EXPECT_EQ(object->Corner(), TCorner::BottomRight);
  // Bit n stands for ordinal n, so 0b0101 sets bits 0 and 2, which are TopLeft and BottomLeft.
  SetPropertyValue(*object, corners, int32_t{0b0101});
  EXPECT_EQ(object->Corners(), (TSet<TCorner>{TCorner::TopLeft, TCorner::BottomLeft}));
  EXPECT_EQ(std::get<int32_t>(GetPropertyValue(*object, corners)), 0b0101);

  // Ordinals and bits outside the enumeration never reach the object, even
  // when its storage could hold them.
  for (int32_t bad : {4, -1, 200})
    EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetPropertyValue(*object, corner, bad); }),
              "Invalid property type: TCorner")
        << bad;
  // 0b10000 is bit 4, one past BottomRight, and -1 has every bit set, so each value names a member
  // that does not exist.
  for (int32_t bad : {0b10000, -1})
    EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetPropertyValue(*object, corners, bad); }),
              "Invalid property type: set")
        << bad;
  // Both properties keep the values set before the refused attempts.
  EXPECT_EQ(object->Corner(), TCorner::BottomRight);
  EXPECT_EQ(object->Corners(), (TSet<TCorner>{TCorner::TopLeft, TCorner::BottomLeft}));
}

// Every test leaves the registry as it found it.
class TClassRegistryTest : public ::testing::Test {
 protected:
  // Unregisters both classes after every test; unregistering a class that is not registered is
  // ignored, so tests that never registered them still pass.
  ~TClassRegistryTest() override {
    UnregisterClass(TovSingleSize::StaticClassInfo);
    UnregisterClass(TLabelled::StaticClassInfo);
  }
};

// Lookup needs the full qualified name with its exact letter case; the short class name alone is
// not found.
TEST_F(TClassRegistryTest, FindsRegisteredClassesByTheirExactQualifiedName) {
  EXPECT_EQ(GetClass("OVR.Types.TovSingleSize"), nullptr);
  RegisterClass(TovSingleSize::StaticClassInfo);
  RegisterClass(TovSingleSize::StaticClassInfo);  // again: nothing happens
  EXPECT_EQ(GetClass("OVR.Types.TovSingleSize"), &TovSingleSize::StaticClassInfo);
  EXPECT_EQ(&FindClass("OVR.Types.TovSingleSize"), &TovSingleSize::StaticClassInfo);
  EXPECT_EQ(GetClass("ovr.types.tovsinglesize"), nullptr);
  EXPECT_EQ(GetClass("TovSingleSize"), nullptr);
  EXPECT_EQ(MessageOf<EClassNotFound>([] { FindClass("OVR.Types.TovSinglePoint"); }),
            "Class OVR.Types.TovSinglePoint not found");
  UnregisterClass(TovSingleSize::StaticClassInfo);
  EXPECT_EQ(GetClass("OVR.Types.TovSingleSize"), nullptr);
  UnregisterClass(TovSingleSize::StaticClassInfo);  // not registered: ignored
}

TEST_F(TClassRegistryTest, AnotherClassUnderATakenNameIsRefused) {
  // The impostor has the same namespace and class name but is a different TClassInfo object, so
  // the name clashes with the one already registered.
  static constexpr TClassInfo impostor{"OVR.Types", "TovSingleSize", nullptr, nullptr, {}};
  RegisterClass(TovSingleSize::StaticClassInfo);
  EXPECT_EQ(MessageOf<EFilerError>([] { RegisterClass(impostor); }),
            "A class named OVR.Types.TovSingleSize already exists");
  // The refused registration leaves the first class in place under the name.
  EXPECT_EQ(GetClass("OVR.Types.TovSingleSize"), &TovSingleSize::StaticClassInfo);
}

}  // namespace
}  // namespace ovr
