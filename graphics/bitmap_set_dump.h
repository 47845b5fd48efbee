// Where a bitmap set dumps its in-memory images: pure rules, without the set.
//
// The folder is the dump folder joined with the set's name, whose backslashes
// (and slashes) separate folders; the file is "<device id>@<scale × 10>x.png".
// The name comes from a configuration file, outside input: it must stay a
// path below the dump folder, so a name with an empty, "." or ".." segment,
// or a NUL, names no folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovr {

/// The folder below `dumpFolder` for the set named `setName`, with "/"
/// between the segments; nothing for an empty dump folder or a name that
/// would not stay below it.
std::optional<std::string> BitmapSetDumpFolder(std::string_view dumpFolder,
                                               std::string_view setName);

/// The decimal text of the scale times ten, truncated ("15" for 1.5 and for
/// 1.55): the product is rounded to single first, so 2.3 gives "23". NaN
/// gives "0"; products beyond the 64-bit range saturate.
std::string BitmapScaleSuffix(float scale);

/// "<targetDeviceId>@<BitmapScaleSuffix(scale)>x.png".
std::string BitmapDumpFileName(std::string_view targetDeviceId, float scale);

}  // namespace ovr
