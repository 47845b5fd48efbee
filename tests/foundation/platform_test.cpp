/*
 * Tests the platform services registry, which keeps one shared service object for each interface
 * GUID, along with RequireService and TovSystemAppearance, which are built on top of it. Each
 * fixture test starts PlatformUnit through a TUnitsScope, so the registry lives only for that
 * test. The shutdown test opens its own scope so it can check what happens once the scope ends.
 * Services are registered either by GUID, where the object must answer the GUID query, or by type.
 * They are looked up either typed or into an IInterface pointer. Failures are EovPlatformService
 * errors whose Message text is compared exactly.
 */
#include "foundation/platform.h"

#include <gtest/gtest.h>

#include "tests/support/fake_services.h"

namespace ovr {
namespace {

using fakes::TFakeLogService;
using fakes::TFakeSystemAppearanceService;
using fakes::TRegisteredService;
using M = TovPlatformServicesManager;

// Every test ends with the registry freed, as at the end of the process.
class TovPlatformServicesManagerTest : public ::testing::Test {
 protected:
  // FUnits is declared before FScope, so the array is filled before the scope reads it and still
  // exists while the scope tears down.
  const TUnitEntry FUnits[1] = {PlatformUnit};
  TUnitsScope FScope{FUnits};
};

// Implements the log interface without answering the GUID query.
class TPlainLog : public IOVRLogService {
 public:
  void Log(TovLogLevel, std::string_view) override {}
};

// Returns the Message of a thrown EovPlatformService, or a marker string, so that a missing throw
// shows up as a string mismatch. Any other exception type passes through to gtest.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EovPlatformService& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// With nothing registered, both request forms return false and also reset the passed pointer to
// null, even though it held an object before the call.
TEST_F(TovPlatformServicesManagerTest, EmptyRegistryAnswersNo) {
  EXPECT_FALSE(M::IsSupported(IOVRLogService::IID));
  std::shared_ptr<IOVRLogService> typed = std::make_shared<TFakeLogService>();
  EXPECT_FALSE(M::RequestService(typed));
  EXPECT_EQ(typed, nullptr);
  std::shared_ptr<IInterface> untyped = std::make_shared<TFakeLogService>();
  EXPECT_FALSE(M::RequestService(IOVRLogService::IID, untyped));
  EXPECT_EQ(untyped, nullptr);
  M::UnregisterService(IOVRLogService::IID);  // no registry yet: ignored
}

// One registration by GUID serves both typed and untyped lookups, and both return the registered
// object. Other interface GUIDs stay unsupported.
TEST_F(TovPlatformServicesManagerTest, RegisteredServiceIsFoundByGuidAndByType) {
  auto log = std::make_shared<TFakeLogService>();
  M::RegisterService(IOVRLogService::IID, log);
  EXPECT_TRUE(M::IsSupported<IOVRLogService>());
  EXPECT_FALSE(M::IsSupported<IOVRScreenService>());
  // The static_cast moves the fake's pointer to its interface subobject, so .get() is compared
  // against the same address the registry hands back.
  EXPECT_EQ(M::RequestService<IOVRLogService>().get(), static_cast<IOVRLogService*>(log.get()));
  std::shared_ptr<IInterface> untyped;
  EXPECT_TRUE(M::RequestService(IOVRLogService::IID, untyped));
  EXPECT_EQ(untyped.get(), static_cast<IInterface*>(log.get()));
  EXPECT_EQ(M::RequestService<IOVRSystemAppearanceService>(), nullptr);
}

// A second registration under a taken GUID throws and leaves the first object registered, whether
// the newcomer is a fresh service or null.
TEST_F(TovPlatformServicesManagerTest, SecondRegistrationIsRefusedAndTheFirstStays) {
  auto first = std::make_shared<TFakeLogService>();
  M::RegisterService<IOVRLogService>(first);
  EXPECT_EQ(
      MessageOf([] { M::RegisterService<IOVRLogService>(std::make_shared<TFakeLogService>()); }),
      "Не могу зарегистрировать сервис. Сервис уже зарегистрирован. "
      "id\"{D6D1A486-3967-4F87-8DAD-29F5F1AE6B7D}\"");
  // A taken GUID is reported before the object is looked at.
  EXPECT_EQ(MessageOf([] { M::RegisterService(IOVRLogService::IID, nullptr); }),
            "Не могу зарегистрировать сервис. Сервис уже зарегистрирован. "
            "id\"{D6D1A486-3967-4F87-8DAD-29F5F1AE6B7D}\"");
  EXPECT_EQ(M::RequestService<IOVRLogService>().get(), static_cast<IOVRLogService*>(first.get()));
}

// TFakeLogService lacks the system appearance interface, so all four forms give the same refusal:
// by GUID or by type, with an object or with null. Afterwards the GUID stays unsupported.
TEST_F(TovPlatformServicesManagerTest, ObjectWithoutTheInterfaceIsRefused) {
  const std::string refused =
      "Не могу зарегистрировать сервис. Указанный сервис не поддерживает заявленный интерфейс. "
      "id\"{451A0856-3149-4C56-B5B6-B80B12056DE4}\"";
  EXPECT_EQ(MessageOf([] {
              M::RegisterService(IOVRSystemAppearanceService::IID,
                                 std::make_shared<TFakeLogService>());
            }),
            refused);
  EXPECT_EQ(MessageOf([] {
              M::RegisterService<IOVRSystemAppearanceService>(std::make_shared<TFakeLogService>());
            }),
            refused);
  EXPECT_EQ(MessageOf([] { M::RegisterService(IOVRSystemAppearanceService::IID, nullptr); }),
            refused);
  EXPECT_EQ(MessageOf([] { M::RegisterService<IOVRSystemAppearanceService>(nullptr); }), refused);
  EXPECT_FALSE(M::IsSupported<IOVRSystemAppearanceService>());
}

// The GUID form checks the object through the GUID query, which TPlainLog does not answer, so it
// throws. The typed form converts the pointer at compile time and accepts the same kind of object.
TEST_F(TovPlatformServicesManagerTest, GuidFormNeedsTheQueryTypedFormDoesNot) {
  EXPECT_THROW(M::RegisterService(IOVRLogService::IID, std::make_shared<TPlainLog>()),
               EovPlatformService);
  auto plain = std::make_shared<TPlainLog>();
  M::RegisterService<IOVRLogService>(plain);
  EXPECT_EQ(M::RequestService<IOVRLogService>(), plain);
}

// Unregistering twice, or unregistering a GUID never registered, is silent. A use_count of 1 shows
// the registry has dropped its reference, and the GUID then accepts a new service.
TEST_F(TovPlatformServicesManagerTest, UnregisteredGuidCanBeRegisteredAgain) {
  auto first = std::make_shared<TFakeLogService>();
  M::RegisterService<IOVRLogService>(first);
  M::UnregisterService<IOVRLogService>();
  M::UnregisterService<IOVRLogService>();
  M::UnregisterService<IOVRScreenService>();
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_FALSE(M::IsSupported<IOVRLogService>());
  auto second = std::make_shared<TFakeLogService>();
  M::RegisterService<IOVRLogService>(second);
  EXPECT_EQ(M::RequestService<IOVRLogService>().get(), static_cast<IOVRLogService*>(second.get()));
}

// Unregisters itself when released, as a platform layer's service might.
class TSelfRemovingLog : public TInterfacedObject<IOVRLogService> {
 public:
  // The destructor calls back into the registry, and it runs while the registry is releasing its
  // services at shutdown.
  ~TSelfRemovingLog() override { M::UnregisterService<IOVRLogService>(); }
  void Log(TovLogLevel, std::string_view) override {}
};

// This is a plain TEST so that checks can run after the unit is finalized. Leaving the block
// releases every service, which the expired weak_ptr shows. Later queries then answer false or
// null instead of throwing.
TEST(TovPlatformServicesManager, ShutdownReleasesEveryServiceAndLaterRequestsFail) {
  std::weak_ptr<TFakeSystemAppearanceService> appearance;
  {
    const TUnitEntry units[] = {PlatformUnit};
    TUnitsScope scope(units);
    auto service = std::make_shared<TFakeSystemAppearanceService>();
    appearance = service;
    M::RegisterService<IOVRSystemAppearanceService>(std::move(service));
    M::RegisterService<IOVRLogService>(std::make_shared<TSelfRemovingLog>());
  }
  EXPECT_TRUE(appearance.expired());
  EXPECT_FALSE(M::IsSupported<IOVRSystemAppearanceService>());
  EXPECT_EQ(M::RequestService<IOVRLogService>(), nullptr);
}

// RequireService raises the same text that RaiseServiceNotSupported builds from the interface's
// name. When the service is registered, RequireService returns that service.
TEST_F(TovPlatformServicesManagerTest, MissingRequiredServiceRaisesWithTheInterfaceName) {
  EXPECT_EQ(MessageOf([] { RequireService<IOVRScreenService>(); }),
            "Сервис не поддерживается. id=\"IOVRScreenService\"");
  EXPECT_EQ(MessageOf([] { RaiseServiceNotSupported("IOVRBitmapService"); }),
            "Сервис не поддерживается. id=\"IOVRBitmapService\"");
  TRegisteredService<TFakeLogService> log;
  EXPECT_EQ(RequireService<IOVRLogService>().get(), static_cast<IOVRLogService*>(log.Get().get()));
}

TEST(PlatformInterfaces, CarryTheirIdentifiersAndNames) {
  const struct {
    TGUID iid;
    const char* name;
    const char* text;
    const char* expectedName;
  } cases[] = {
#define OVR_INTERFACE_CASE(I, text) {I::IID, I::Name, text, #I}
      OVR_INTERFACE_CASE(IOVRScreenService, "{E7880EBF-D0FE-4D05-8727-B3F901398B7B}"),
      OVR_INTERFACE_CASE(IOVRLogService, "{D6D1A486-3967-4F87-8DAD-29F5F1AE6B7D}"),
      OVR_INTERFACE_CASE(IOVRSystemAppearanceService, "{451A0856-3149-4C56-B5B6-B80B12056DE4}"),
      OVR_INTERFACE_CASE(IOVRFileReaderService, "{00F52CF9-5914-45C9-AE42-7707595B68C4}"),
      OVR_INTERFACE_CASE(IOVRLayoutDirectionService, "{CE4C4C6F-ED02-4E06-9196-9CC22C765F30}"),
#undef OVR_INTERFACE_CASE
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.iid.ToString(), c.text);
    EXPECT_STREQ(c.name, c.expectedName);
  }
}

// Reuses the registry fixture, so each appearance test starts and ends with an empty registry.
class TovSystemAppearanceTest : public TovPlatformServicesManagerTest {};

// With no service, reads fall back to Unknown and an accent color of 0 rather than throwing.
TEST_F(TovSystemAppearanceTest, FallsBackWithoutAService) {
  const Owned<TovSystemAppearance> appearance = Make<TovSystemAppearance>();
  EXPECT_EQ(appearance->ThemeKind(), TovSystemThemeKind::Unknown);
  EXPECT_EQ(appearance->AccentColor(), 0u);
}

// Nothing is cached: edits to the fake show at the next read, and once the service's scope ends,
// reads fall back to Unknown. AccentIndexes of {0} records a single accent query, made with index
// 0.
TEST_F(TovSystemAppearanceTest, ReadsTheServiceAtEveryRead) {
  const Owned<TovSystemAppearance> appearance = Make<TovSystemAppearance>();
  {
    TRegisteredService<TFakeSystemAppearanceService> service;
    service->ThemeKind = TovSystemThemeKind::Light;
    service->AccentColor = 0xFF00FF00;
    EXPECT_EQ(appearance->ThemeKind(), TovSystemThemeKind::Light);
    EXPECT_EQ(appearance->AccentColor(), 0xFF00FF00u);
    service->ThemeKind = TovSystemThemeKind::Dark;
    EXPECT_EQ(appearance->ThemeKind(), TovSystemThemeKind::Dark);
    EXPECT_EQ(service->AccentIndexes, std::vector<int32_t>{0});
  }
  EXPECT_EQ(appearance->ThemeKind(), TovSystemThemeKind::Unknown);
}

}  // namespace
}  // namespace ovr
