/*
 * Builds where a bitmap set's dump goes. The folder splits the set name at each slash or
 * backslash, refuses an empty, "." or ".." segment or a NUL, and appends the segments to the dump
 * folder. The file name joins the device id with the scale suffix.
 */
#include "graphics/bitmap_set_dump.h"

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace ovr {

std::optional<std::string> BitmapSetDumpFolder(std::string_view dumpFolder,
                                               std::string_view setName) {
  if (dumpFolder.empty()) return std::nullopt;
  std::string folder(dumpFolder);
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < setName.size() && setName[end] != '\\' && setName[end] != '/') {
      if (setName[end] == '\0') return std::nullopt;
      ++end;
    }
    const std::string_view segment = setName.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    // A separator is added only when the folder lacks one, so "dump/" with "a\b" gives "dump/a/b".
    if (folder.back() != '/') folder += '/';
    folder += segment;
    if (end == setName.size()) return folder;
    start = end + 1;
  }
}

std::string BitmapScaleSuffix(float scale) {
  const float product = scale * 10;
  return std::to_string(Trunc(product));
}

std::string BitmapDumpFileName(std::string_view targetDeviceId, float scale) {
  return Format("%s@%sx.png", targetDeviceId, BitmapScaleSuffix(scale));
}

}  // namespace ovr
