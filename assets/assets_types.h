// The common vocabulary of assets (unit OVR.Assets.Types): name types, the
// target platforms and device classes with their texts, the assets' exception
// and the messages of every asset unit, kept together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/set.h"

namespace ovr {

/// An asset name: by convention a prefix, a backslash and a relative name.
using TovAssetName = std::string;
/// The part of an asset name before its first backslash.
using TovThemeName = std::string;
/// The type text of an asset kind ("color", "font", "file", ...).
using TovAssetType = std::string;

/// The exception of every asset unit.
OVR_DECLARE_EXCEPTION(EovAssetException, Exception);

enum class TovPlatform : uint8_t { Universal = 0, Android = 1, iOS = 2 };
using TovPlatforms = TSet<TovPlatform>;
inline constexpr TovPlatform kLastPlatform = TovPlatform::iOS;

enum class TovDeviceClass : uint8_t {
  Universal = 0,
  Phone = 1,
  NormalTablet = 2,
  LargeTablet = 3,
  ExtraLargeTablet = 4,
  Watch = 5
};
inline constexpr TovDeviceClass kLastDeviceClass = TovDeviceClass::Watch;

/// Where in-memory data of released assets is dumped.
enum class TovDumpTarget : uint8_t {
  None = 0,
  TemporaryCache = 1,
  PrivateDocuments = 2,
  PublicDocument = 3
};

/// "universal", "android", "ios"; EovAssertError for a value outside the enumeration.
std::string_view PlatformToText(TovPlatform platform);
/// "universal", "phone", "normal-tablet", ...; EovAssertError outside the enumeration.
std::string_view DeviceClassToText(TovDeviceClass deviceClass);
/// The platform of a text, compared after lower-casing; EovAssetException
/// `SUnknownPlatformName` for any other text.
TovPlatform PlatformFromText(std::string_view text);
/// The device class of a text, compared after lower-casing; EovAssetException
/// `SUnknownDeviceClassName` for any other text.
TovDeviceClass DeviceClassFromText(std::string_view text);

// Messages of the asset units. The Russian texts are the framework's own and
// quoted exactly; the English ones are the framework's too.

/// Unknown platform name, with the text as given.
inline constexpr const char* SUnknownPlatformName = "Не известное название платформы: name=[%s]";
/// Unknown device-class name, with the text as given.
inline constexpr const char* SUnknownDeviceClassName =
    "Не известное название класса устройства: name=[%s]";
/// An asset with this id has already been added, with the unique id.
inline constexpr const char* SAssetAlreadyAdded =
    "Невозможно добавить новый ресурс. Ресурс с таким идентификатор уже добавлен: id=\"%s\"";
/// The asset already belongs to another manager.
inline constexpr const char* SAssetHasOtherOwner =
    "Не могу добавить ресурс, так как он уже принадлежит другому TovAssetsManager.";
/// An asset added while its manager is being destroyed, with the unique id.
inline constexpr const char* SAssetManagerDestroying =
    "Cannot add an asset to a manager that is being destroyed: id=\"%s\"";
/// The asset name cannot be empty.
inline constexpr const char* SAssetNameEmpty = "Имя ассета не может быть пустым.";
/// The manager is being destroyed while links remain, with their number.
inline constexpr const char* SManagerDestroyedWithLinks =
    "[Assets]: Менеджер ресурсов удаляется. Однако, не все ссылки на ресурсы удалены. count=%d";
/// Asset acquired, with the unique id and the new client count.
inline constexpr const char* SAssetAcquired = "[Assets]: Ресурс захвачен: id=\"%s\", clients=%d";
/// Release without a matching acquire, with the asset's name.
inline constexpr const char* SAssetReleaseUnrequested =
    "[Assets]: Невозможно вернуть ресурс, никто больше его не запрашивал: name=\"%s\"";
/// Asset returned, with the unique id and the new client count.
inline constexpr const char* SAssetReturned = "[Assets]: Ресурс возвращен: id=\"%s\", clients=%d";
/// Asset released from memory, with the unique id.
inline constexpr const char* SAssetReleasedFromMemory =
    "[Assets]: Ресурс выгружен из памяти: id=\"%s\"";
/// Notifying all links, with their number.
inline constexpr const char* SNotifyingAllLinks = "[Assets]: Уведомление всех клиентов: clients=%d";
/// The asset kind has no copy of its own.
inline constexpr const char* SAssetCannotAssign =
    "Не могу скопировать ресурс. Метод копирования \"DoAssign\" не реализован.";
/// Copying into an asset of a manager would change its unique id behind the
/// manager's back, with the asset's id.
inline constexpr const char* SAssetAssignChangesId =
    "Cannot assign an asset to an asset of a manager: the copy would change its id. id=\"%s\"";
/// A link failed to follow an asset that is being destroyed, with the asset's
/// name and the failure's message.
inline constexpr const char* SLinkFailedOnDestruction =
    "[Assets]: An asset link failed to follow an asset that is destroyed: name=\"%s\", "
    "message=\"%s\"";

/// A reader and writer for the type is registered already, with the type text.
inline constexpr const char* SReaderWriterAlreadyRegistered =
    "Невозможно зарегистрировать читателя и писателя для типа ресурса \"%s\". У менеджера уже "
    "существует читатель и писатель.";
/// Loading a configuration without the file reader service.
inline constexpr const char* SFileReaderServiceMissing =
    "Не могу загрузить ресурс из файла. Не реализован сервис [IOVRFileReaderService].";
/// The service could not read the configuration, with the file name and the message.
inline constexpr const char* SCannotReadConfigFile =
    "[Assets]: Cannot read assets config file: fileName=%s. error=%s";
/// Reading the configuration failed as a whole, with the message.
inline constexpr const char* SConfigFileFailed =
    "[Assets]: Не удалось прочитать файл конфигурации: E=\"%s\"";
inline constexpr const char* SConfigInvalidJson = "Configuration file contains invalid json data";
/// A style file that is no JSON text, with where its syntax failed.
inline constexpr const char* SStyleInvalidJson = "[Style]: Style file contains invalid json data%s";
/// No reader for an item's type, with the type text.
inline constexpr const char* SNoReaderForType =
    "Не могу прочитать информацию о ресурсах из конфигурационного файла. Не могу найти "
    "десериализатор для ресурса с типом [%s].";
/// A reader gave no asset, with the configuration directory.
inline constexpr const char* SAssetIsNil = "Asset is nil. path=%s";
/// One item failed and was skipped, with the message.
inline constexpr const char* SCannotLoadAsset = "Cannot load asset: message=\"%s\"";
/// Logged in place of the next failed item once the first ones of a file
/// are logged, with their number; the items after it are not logged.
inline constexpr const char* SAssetErrorsNotLogged =
    "[Assets]: Further items that cannot be loaded are not logged: the first %d are";
/// No writer for an asset's type, with the type text.
inline constexpr const char* SNoWriterForType =
    "Не могу сохранить информацию о ресурсах в конфигурационный файл. Не могу найти "
    "сериализатор для ресурса с типом [%s].";
/// An asset's item holds a value that JSON cannot hold, with the asset's
/// unique id and the JSON writer's message.
inline constexpr const char* SAssetCannotBeWritten = "Cannot save asset: id=\"%s\", message=\"%s\"";
/// A configuration number outside its enumeration: the enumeration's name,
/// the key and the number.
inline constexpr const char* SUnknownEnumerationNumber = "Unknown %s value: key=\"%s\", value=%d";

inline constexpr const char* SUnknownFileLocation =
    "Cannot define target file name. Unknown TovFileLocation value.";
inline constexpr const char* SAssetUriEmpty = "Cannot define target file name. Uri is empty.";
/// A uri that is not a plain relative path inside its folder, with the uri.
inline constexpr const char* SAssetUriOutside =
    "Cannot define target file name. Uri must be a relative path inside its folder: uri=\"%s\"";
/// The platform folder could not be found (no home folder).
inline constexpr const char* SAssetFolderUnknown =
    "Cannot define target file name. The folder is unknown.";

/// A style names a class that the class registry does not know, with the name.
inline constexpr const char* SStyleClassNotFound = "Cannot find specified class: typeName=\"%s\"";
/// A property path given in code does not resolve, with the path.
inline constexpr const char* SStylePropertyNotResolved =
    "Cannot add overridden property. The specified property is not existed or style class is not "
    "specified: propertyName=\"%s\"";

}  // namespace ovr
