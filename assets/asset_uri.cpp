/*
 * Builds asset uris from configuration text and turns them into local paths below a base folder.
 * The factories fill the uri's three strings differently: `FromValue` keeps one string as both uri
 * and text, `Concatenated` glues directory and text, and `Joined` path-joins them after turning
 * backslashes into "/". `TargetFileName` then refuses a text that could leave its folder, makes
 * the directory relative with `DirectoryBelowBase`, and appends both to the base folder.
 */
#include "assets/asset_uri.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "assets/assets_types.h"
#include "foundation/format.h"

namespace ovr {

TovAssetUri TovAssetUri::FromValue(std::string value) {
  TovAssetUri uri;
  // Text takes a copy before Value takes the string over, so that both hold it.
  uri.Text = value;
  uri.Value = std::move(value);
  return uri;
}

TovAssetUri TovAssetUri::Concatenated(std::string directory, std::string text) {
  // An empty text gives the empty uri (`IsEmpty` true), and the directory is dropped with it.
  if (text.empty()) return {};
  TovAssetUri uri;
  uri.Value = directory + text;
  uri.Directory = std::move(directory);
  uri.Text = std::move(text);
  return uri;
}

TovAssetUri TovAssetUri::Joined(std::string directory, std::string text) {
  if (text.empty()) return {};
  TovAssetUri uri;
  // Example: Joined("cfg/", "fonts\Body.ttf") makes Value "cfg/fonts/Body.ttf", while Text keeps
  // the backslash for writing back.
  uri.Value = CombinePath(directory, ToPlatformSeparators(text));
  uri.Directory = std::move(directory);
  uri.Text = std::move(text);
  return uri;
}

std::string ToPlatformSeparators(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string CombinePath(std::string_view folder, std::string_view path) {
  // Past this test the folder is not empty, so `back()` below has a character to read.
  if (folder.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string result(folder);
  if (result.back() != '/') result += '/';
  result += path;
  return result;
}

std::string ExtractFilePath(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string_view::npos ? std::string()
                                         : std::string(fileName.substr(0, slash + 1));
}

bool IsConfinedUriText(std::string_view text) noexcept {
  if (text.empty()) return false;
  // Backslashes become separators before the text is used, so they count as
  // separators here: "a\..\..\x" is as hostile as "a/../../x".
  size_t start = 0;
  while (true) {
    size_t end = start;
    // Example: "a\..\x" splits into "a", "..", "x" and is refused at "..". A leading separator
    // gives an empty first segment and a trailing one an empty last segment, so absolute paths and
    // "a/" are refused too.
    while (end < text.size() && text[end] != '/' && text[end] != '\\') {
      if (text[end] == '\0') return false;
      ++end;
    }
    const std::string_view segment = text.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

void CheckUriText(std::string_view text) {
  if (!IsConfinedUriText(text)) throw EovAssetException(Format(SAssetUriOutside, text));
}

std::string DirectoryBelowBase(std::string_view directory) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  // The `<=` visits the part after the last "/" even when it is empty, and start = end + 1 then
  // ends the loop. Example: "/cfg/../../a/" pushes "cfg", pops it, drops the second "..", and
  // pushes "a", giving "a/".
  while (start <= directory.size()) {
    size_t end = directory.find('/', start);
    if (end == std::string_view::npos) end = directory.size();
    const std::string_view segment = directory.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string_view segment : segments) {
    result += segment;
    result += '/';
  }
  return result;
}

std::string TargetFileName(std::string_view baseFolder, const TovAssetUri& uri) {
  if (baseFolder.empty()) throw EovAssetException(SAssetFolderUnknown);
  if (uri.Text.empty()) throw EovAssetException(SAssetUriEmpty);
  CheckUriText(uri.Text);
  std::string result(baseFolder);
  if (result.back() != '/') result += '/';
  // Example: base "out", directory "/cfg/", text "fonts\Body.ttf" give "out/cfg/fonts/Body.ttf".
  result += DirectoryBelowBase(uri.Directory);
  result += ToPlatformSeparators(uri.Text);
  return result;
}

bool IsSameExistingFile(const std::string& a, const std::string& b) noexcept {
  std::error_code error;
  // A path that does not exist sets the error, and an error counts as not the same file.
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

}  // namespace ovr
