/*
 * Platforms and device classes map to and from their texts by position in two tables: an
 * enumerator's number is the index of its text, and a matched index is cast back to the
 * enumerator. Each table's entries are all lower case, matching the lowered input.
 */
#include "assets/assets_types.h"

#include "foundation/asserts.h"
#include "foundation/format.h"
#include "foundation/strings.h"

namespace ovr {
namespace {

constexpr std::string_view kPlatformTexts[] = {"universal", "android", "ios"};
constexpr std::string_view kDeviceClassTexts[] = {
    "universal", "phone", "normal-tablet", "large-tablet", "extra-large-tablet", "watch"};

// A table whose length differs from its enumeration's count fails to compile, so a new enumerator
// needs its text here.
static_assert(std::size(kPlatformTexts) == size_t(kLastPlatform) + 1);
static_assert(std::size(kDeviceClassTexts) == size_t(kLastDeviceClass) + 1);

}  // namespace

std::string_view PlatformToText(TovPlatform platform) {
  const auto index = static_cast<size_t>(platform);
  // Catches a number cast into the enumeration beyond its last value, such as 3 for TovPlatform.
  if (index >= std::size(kPlatformTexts)) RaiseUnknownValue("TovPlatform");
  return kPlatformTexts[index];
}

std::string_view DeviceClassToText(TovDeviceClass deviceClass) {
  const auto index = static_cast<size_t>(deviceClass);
  if (index >= std::size(kDeviceClassTexts)) RaiseUnknownValue("TovDeviceClass");
  return kDeviceClassTexts[index];
}

TovPlatform PlatformFromText(std::string_view text) {
  const std::string lower = LowerCase(text);
  for (size_t i = 0; i < std::size(kPlatformTexts); ++i)
    if (kPlatformTexts[i] == lower) return static_cast<TovPlatform>(i);
  // The message shows the text as given, not lowered.
  throw EovAssetException(Format(SUnknownPlatformName, text));
}

TovDeviceClass DeviceClassFromText(std::string_view text) {
  const std::string lower = LowerCase(text);
  for (size_t i = 0; i < std::size(kDeviceClassTexts); ++i)
    if (kDeviceClassTexts[i] == lower) return static_cast<TovDeviceClass>(i);
  throw EovAssetException(Format(SUnknownDeviceClassName, text));
}

}  // namespace ovr
