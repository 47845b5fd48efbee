#include "assets/platform_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/files.h"

namespace ovr {
namespace {

// Main thread only, like every asset unit.
std::optional<std::string> gDocumentsPath;
std::optional<std::string> gCachePath;
std::optional<std::string> gPublicPath;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// An absolute path without trailing slashes ("/" stays "/").
std::string WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

// $HOME, or the password database's home folder when it is unset; the XDG
// rules ignore relative values, and so does this.
std::string HomeFolder() {
  const std::string_view home = Environment("HOME");
  if (!home.empty() && home.front() == '/') return WithoutTrailingSlashes(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return WithoutTrailingSlashes(found->pw_dir);
  return {};
}

// `$variable` when it is an absolute path, else `fallback` below the home
// folder (empty without one).
std::string XdgFolder(const char* variable, std::string_view fallback) {
  const std::string_view value = Environment(variable);
  if (!value.empty() && value.front() == '/') return WithoutTrailingSlashes(value);
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/" + std::string(fallback);
}

std::string FindDocumentsPath() {
  const std::string home = HomeFolder();
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (!config.empty()) {
    std::string text;
    try {
      const std::string file = config + "/user-dirs.dirs";
      if (FileExists(file)) text = ReadFileContent(file);
    } catch (const Exception&) {
      // An unreadable file counts as none: the fallbacks still give a folder.
    }
    std::string value = ReadUserDirsValue(text, "XDG_DOCUMENTS_DIR", home);
    if (!value.empty()) return value;
  }
  const std::string_view variable = Environment("XDG_DOCUMENTS_DIR");
  if (!variable.empty() && variable.front() == '/') return WithoutTrailingSlashes(variable);
  if (home.empty()) return {};
  return home + "/Documents";
}

const std::string& Cached(std::optional<std::string>& cache, std::string (*find)()) {
  if (!cache) cache = find();
  return *cache;
}

void Finalize() {
  ForgetPlatformFolders();
}

}  // namespace

std::string ReadUserDirsValue(std::string_view fileText, std::string_view key,
                              std::string_view home) {
  std::string result;
  while (!fileText.empty()) {
    const size_t end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
      continue;
    line.remove_prefix(key.size() + 1);
    // The last assignment decides, also when its value is not a valid one.
    result.clear();
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);

    // The shell's double quotes: a backslash takes the next character as it is.
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;

    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0 &&
        (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      if (home.empty()) continue;
      value = std::string(home) + value.substr(kHome.size());
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    result = WithoutTrailingSlashes(value);
  }
  return result;
}

std::string GetDocumentsPath() {
  return Cached(gDocumentsPath, FindDocumentsPath);
}

std::string GetCachePath() {
  return Cached(gCachePath, [] { return XdgFolder("XDG_CACHE_HOME", ".cache"); });
}

std::string GetPublicPath() {
  return Cached(gPublicPath, [] { return XdgFolder("XDG_DATA_HOME", ".local/share"); });
}

void ForgetPlatformFolders() noexcept {
  gDocumentsPath.reset();
  gCachePath.reset();
  gPublicPath.reset();
}

const TUnitEntry PlatformFoldersUnit = {"OVR.Assets.Folders", nullptr, Finalize};

}  // namespace ovr
