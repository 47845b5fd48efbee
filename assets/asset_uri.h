// Uris of packaged files as assets hold them, and the local paths they are
// copied to.
//
// A configuration file is outside input: the text it gives for a uri must
// name a file below its folder, never climb out of it. So a uri text is a
// relative path of plain names ("fonts/Body.ttf", "fonts\Body.ttf"): no
// absolute path, no "." or ".." segment, no empty segment, no NUL. The
// configuration directory that a reader puts in front of the text is the
// program's own choice, not outside input: it stays in the uri handed to the
// file reader service, and in a local path it is read as a path below the
// base folder (its root and the ".." that would climb above it dropped), so a
// configuration loaded by an absolute file name still extracts into the base
// folder, and configurations in different folders do not share local copies.
#pragma once

#include <string>
#include <string_view>

namespace ovr {

/// A uri as an asset holds it: the uri, and what a writer writes back.
struct TovAssetUri {
  /// The uri: what the asset names and hands to the file reader service.
  std::string Value;
  /// The configuration directory (with its trailing "/") that a reader put in
  /// front of the text; empty for a uri set in code.
  std::string Directory;
  /// The text as the configuration file gave it, or the uri set in code.
  std::string Text;

  /// A uri set in code: held as it is, and written only when reading takes
  /// it back (the text checks of this file).
  static TovAssetUri FromValue(std::string value);
  /// A configuration's text with the directory in front, plain concatenation.
  /// An empty text is no uri.
  static TovAssetUri Concatenated(std::string directory, std::string text);
  /// A configuration's text, its backslashes turned into "/", path-joined to
  /// the directory. An empty text is no uri.
  static TovAssetUri Joined(std::string directory, std::string text);

  bool IsEmpty() const noexcept { return Value.empty(); }
  friend bool operator==(const TovAssetUri&, const TovAssetUri&) = default;
};

/// `path` with every backslash turned into "/".
std::string ToPlatformSeparators(std::string_view path);
/// `path` below `folder`: `path` itself when it is absolute or `folder` is
/// empty, else the two with one "/" between them.
std::string CombinePath(std::string_view folder, std::string_view path);
/// The directory part of a file name with its trailing "/"; empty without one.
std::string ExtractFilePath(std::string_view fileName);

/// A uri text names a file below its folder (see the file comment).
bool IsConfinedUriText(std::string_view text) noexcept;
/// Raises EovAssetException `SAssetUriOutside` unless `IsConfinedUriText`.
void CheckUriText(std::string_view text);
/// A configuration directory as a relative path below a base folder: without
/// its root, "." and empty segments; ".." takes back the segment before it,
/// and is dropped where there is none. Empty, or ending in "/".
std::string DirectoryBelowBase(std::string_view directory);

/// The local copy of `uri` below `baseFolder`: the base folder, the uri's
/// directory below it and the uri's text with "/" separators. Raises
/// EovAssetException: `SAssetFolderUnknown` for an empty base folder,
/// `SAssetUriEmpty` for an empty uri and `SAssetUriOutside` for a text that
/// would leave its folder.
std::string TargetFileName(std::string_view baseFolder, const TovAssetUri& uri);

/// Both paths name one existing file (links followed).
bool IsSameExistingFile(const std::string& a, const std::string& b) noexcept;

}  // namespace ovr
