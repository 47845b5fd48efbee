// The home of the assets fuzz targets and the test that no path they make
// leaves its folder.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz_home {

// The folders lie below a home that does not exist: the fake file reader only
// records the copies, nothing is written.
inline constexpr std::string_view kHome = "/nonexistent/kestrin-fuzz-home";

/// Points the platform folders below `kHome`, whatever the environment said.
inline void UseFuzzHome() {
  setenv("HOME", std::string(kHome).c_str(), 1);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
    unsetenv(name);
}

/// `path` names something strictly inside `folder`.
inline bool InsideFolder(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/')
    return false;
  // No segment of the rest may climb, stay or be empty.
  const std::string_view rest = std::string_view(path).substr(folder.size() + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view segment = rest.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find('\0') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace fuzz_home
