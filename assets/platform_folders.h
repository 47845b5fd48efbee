// The platform's folders that assets copy files into and dump data to, found
// by the XDG rules of the desktop.
//
// Each folder is looked up when first needed and kept until the unit's
// shut-down, so start-up reads nothing and a test that points the XDG
// variables elsewhere sees them after the next start. A folder that cannot be
// found (no home folder at all) is the empty text; callers refuse it.
#pragma once

#include <string>
#include <string_view>

#include "foundation/startup.h"

namespace ovr {

/// The user's documents folder: `XDG_DOCUMENTS_DIR` as the user's
/// `user-dirs.dirs` sets it (in `$XDG_CONFIG_HOME`, by default `~/.config`),
/// else the variable `XDG_DOCUMENTS_DIR` itself, else `~/Documents`.
std::string GetDocumentsPath();
/// The user's cache folder: `$XDG_CACHE_HOME`, by default `~/.cache`.
std::string GetCachePath();
/// The shared ("public") folder: `$XDG_DATA_HOME`, by default `~/.local/share`.
std::string GetPublicPath();

/// The value that a `user-dirs.dirs` text assigns to `key` last, with a
/// leading `$HOME` replaced by `home`; empty when the key is not assigned or
/// its value is neither `"$HOME/..."` nor an absolute path (the file's own rules).
std::string ReadUserDirsValue(std::string_view fileText, std::string_view key,
                              std::string_view home);

/// Forgets the folders found so far; the next use looks them up again.
void ForgetPlatformFolders() noexcept;

/// Shut-down forgets the folders.
extern const TUnitEntry PlatformFoldersUnit;

}  // namespace ovr
