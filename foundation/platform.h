// Platform services (unit OVR.Platform): the registry through which the
// framework reaches everything that depends on the operating system, the
// service interfaces, and the platform-wide types and messages of screen
// orientation, safe area and system appearance.
//
// A platform layer registers one object per service at start-up; features
// request their service at every use (only the log keeps it). On a platform
// without a service every request fails, and each feature either falls back
// or raises `EovPlatformService` with `SServiceNotSupported`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/guid.h"
#include "foundation/object.h"
#include "foundation/startup.h"
#include "foundation/types.h"

namespace ovr {

/// Raised when a required service is missing or a registration is refused.
OVR_DECLARE_EXCEPTION(EovPlatformService, Exception);

/// "Service not supported", formatted with the interface's name.
inline constexpr const char* SServiceNotSupported = "Сервис не поддерживается. id=\"%s\"";
/// "Cannot register: already registered", formatted with the GUID text.
inline constexpr const char* SServiceAlreadyRegistered =
    "Не могу зарегистрировать сервис. Сервис уже зарегистрирован. id\"%s\"";
/// "Cannot register: the service does not support the declared interface",
/// formatted with the GUID text.
inline constexpr const char* SServiceInterfaceNotSupported =
    "Не могу зарегистрировать сервис. Указанный сервис не поддерживает заявленный интерфейс. "
    "id\"%s\"";

enum class TovScreenOrientation : uint8_t { Unknown = 0, Portrait = 1, Landscape = 2 };

enum class TovSystemThemeKind : uint8_t { Unknown = 0, Light = 1, Dark = 2 };

/// Severity of a log line, lowest first. The log facade (log.h) filters by
/// it; it is declared here because the log service's interface takes it.
enum class TovLogLevel : uint8_t {
  Trace = 0,
  Debug = 1,
  Info = 2,
  Warning = 3,
  Error = 4,
  Fatal = 5
};

// The service interfaces. Operations are declared as the features that call
// them are built.

struct TovScreenInfo;  // screen.h, which callers of the screen service include

class IOVRScreenService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E7880EBF-D0FE-4D05-8727-B3F901398B7B}");
  static constexpr const char* Name = "IOVRScreenService";
  /// The screen with this index, as the service numbers them.
  virtual TovScreenInfo GetScreen(int32_t index) = 0;
  virtual TovScreenInfo GetMainScreen() = 0;
  virtual bool IsMainScreenDefined() = 0;
};

class IOVRLogService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D6D1A486-3967-4F87-8DAD-29F5F1AE6B7D}");
  static constexpr const char* Name = "IOVRLogService";
  /// Writes one line; where to is the service's business.
  virtual void Log(TovLogLevel level, std::string_view message) = 0;
};

class IOVRSystemAppearanceService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{451A0856-3149-4C56-B5B6-B80B12056DE4}");
  static constexpr const char* Name = "IOVRSystemAppearanceService";
  virtual TovSystemThemeKind GetThemeKind() = 0;
  /// The accent colour; the framework asks for index 0.
  virtual TAlphaColor GetAccentColor(int32_t index) = 0;
};

/// What `IOVRFileReaderService::ExtractFile` does when the target file exists
/// (the assets name it; the interface takes it, so it lives here).
enum class TovExtractionRule : uint8_t {
  Overwrite = 0,
  SkipIfFileExists = 1,
  RaiseIfFileExists = 2
};

/// Reaches the files packaged with an application: the assets configuration
/// and the files that assets copy to local folders. The system implements
/// none; how a uri is resolved is the implementation's business.
class IOVRFileReaderService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{00F52CF9-5914-45C9-AE42-7707595B68C4}");
  static constexpr const char* Name = "IOVRFileReaderService";
  /// The whole text of the named configuration file.
  virtual std::string ReadTextFile(const std::string& fileName) = 0;
  /// Makes a local copy of the packaged file `uri` at `targetFileName`,
  /// following `rule` when a file is there already. Afterwards the callers
  /// rely on a readable file at the target with the content of the uri.
  virtual void ExtractFile(const std::string& uri, const std::string& targetFileName,
                           TovExtractionRule rule) = 0;
};

// IOVRBitmapService takes and makes bitmap handles and canvases, so it is
// declared with them (graphics/canvas.h).

/// The direction the user interface reads in (the layout direction service
/// answers with it; the interface takes it, so it lives here).
enum class TovLayoutDirection : uint8_t { LeftToRight = 0, RightToLeft = 1 };

class IOVRLayoutDirectionService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CE4C4C6F-ED02-4E06-9196-9CC22C765F30}");
  static constexpr const char* Name = "IOVRLayoutDirectionService";
  /// The current direction. Callers raise for an answer outside the enumeration.
  virtual TovLayoutDirection GetLayoutDirection() = 0;
};

// IOVRDialogService takes and makes dialogs, so it is declared with them (ui/dialogs_types.h).

// IOVRAnimationService makes animations, so it is declared with them (ui/animations.h).

// IOVRFormService and IOVRFormShowService take forms, so they are declared with them (ui/forms.h).

/// The process-wide registry from interface GUID to service object. It exists
/// from the first registration until `PlatformUnit`'s shut-down; before and
/// after, it answers as an empty registry. Main thread only; no lock.
///
/// "Supports the interface" means, for the GUID forms, that the object answers
/// `QueryInterface` for the GUID (see `TInterfacedObject`); the typed forms
/// also accept an object that merely derives from the interface.
class TovPlatformServicesManager {
 public:
  TovPlatformServicesManager() = delete;

  /// Registers `service` under `serviceGuid`. Raises EovPlatformService with
  /// `SServiceAlreadyRegistered` when the GUID is taken (the first service
  /// stays), or with `SServiceInterfaceNotSupported` when `service` is null
  /// or does not support the interface.
  static void RegisterService(const TGUID& serviceGuid, std::shared_ptr<IInterface> service);
  template <class I>
  static void RegisterService(std::shared_ptr<IInterface> service) {
    const bool supported = Supports<I>(service.get()) != nullptr;
    Add(I::IID, std::move(service), supported);
  }

  /// Removes the service, releasing the registry's reference; an unknown GUID is ignored.
  static void UnregisterService(const TGUID& serviceGuid);
  template <class I>
  static void UnregisterService() {
    UnregisterService(I::IID);
  }

  /// A service is registered under the GUID.
  static bool IsSupported(const TGUID& serviceGuid);
  template <class I>
  static bool IsSupported() {
    return IsSupported(I::IID);
  }

  /// The registered object when it supports the interface, else null; the
  /// answer is whether `service` was filled.
  static bool RequestService(const TGUID& serviceGuid, std::shared_ptr<IInterface>& service);
  template <class I>
  static bool RequestService(std::shared_ptr<I>& service) {
    service = Supports<I>(Find(I::IID));
    return service != nullptr;
  }
  template <class I>
  static std::shared_ptr<I> RequestService() {
    return Supports<I>(Find(I::IID));
  }

 private:
  static void Add(const TGUID& serviceGuid, std::shared_ptr<IInterface> service, bool supported);
  static std::shared_ptr<IInterface> Find(const TGUID& serviceGuid);
};

/// Raises EovPlatformService with `SServiceNotSupported` for `interfaceName`.
[[noreturn]] void RaiseServiceNotSupported(std::string_view interfaceName);

/// The service I, for features that cannot work without it: raises
/// EovPlatformService with `SServiceNotSupported` and I's name when missing.
template <class I>
std::shared_ptr<I> RequireService() {
  std::shared_ptr<I> service = TovPlatformServicesManager::RequestService<I>();
  if (!service) RaiseServiceNotSupported(I::Name);
  return service;
}

/// The system's appearance, read from the system appearance service at every
/// read, with fallbacks when there is none.
class TovSystemAppearance : public TObject {
  OVR_CLASS(TovSystemAppearance)
 public:
  /// The service's theme kind, or `Unknown`.
  TovSystemThemeKind ThemeKind() const;
  /// The service's accent colour 0, or 0 (transparent black).
  TAlphaColor AccentColor() const;
};

// Messages of the message manager (message_manager.h); received by forms, sent only
// by a platform layer.

struct TovOnScreenOrientationChangedMessage {
  TovScreenOrientation OldOrientation = TovScreenOrientation::Unknown;
  TovScreenOrientation NewOrientation = TovScreenOrientation::Unknown;
};

/// The safe-area insets: left, top, right, bottom.
struct TovOnSafeAreaChangedMessage {
  TRectF Value;
};

/// Owns the appearance it carries.
struct TovSystemAppearanceChangedMessage {
  Owned<TovSystemAppearance> Value;
};

/// Shut-down frees the registry, releasing every registered service.
extern const TUnitEntry PlatformUnit;

}  // namespace ovr
