// Files and paths as the converter needs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovr {

/// A regular file (links followed) exists at `path`; a directory does not count.
bool FileExists(const std::string& path);
/// A directory (links followed) exists at `path`; the empty path is none.
bool DirectoryExists(const std::string& path);
/// Everything before the last "/" ("/" itself for a file in the root); empty
/// when the path has no "/".
std::string ExtractFileDir(std::string_view path);

/// Largest file the readers accept: the original's stream sizes were 32-bit.
inline constexpr uint64_t kMaxInputFileSize = (uint64_t{1} << 31) - 1;

/// The whole content of a file. Raises EFOpenError when it cannot be opened or
/// read, or is larger than `kMaxInputFileSize`.
std::string ReadFileContent(const std::string& path);

/// What a text's first bytes tell of it, to `ReadFileContent`'s check.
enum class TFirstBytes { Undecided, Accept, Refuse };

/// As `ReadFileContent`, but `check` sees all that was read so far after
/// each read, until it decides: on Refuse the reading stops and what was
/// read comes back, so that an endless pipe of what cannot be the expected
/// text is not read on. `check` must decide within its first few kilobytes.
/// A file (or pipe) of more than `maxBytes` is refused with
/// `SFileLargerThan` as soon as its size or what arrived says so, before
/// more is kept.
std::string ReadFileContent(const std::string& path, TFirstBytes (*check)(std::string_view),
                            uint64_t maxBytes = kMaxInputFileSize);

/// Writes `content` to `path`, leaving whatever sits there what it is.
///
/// Where nothing sits, or a regular file with no other name, and a file can
/// be made beside it with the same owner: the text goes to a temporary file
/// `.kestrin-XXXXXX` in the same directory, with the old file's mode (a new
/// file's: 0666 less the umask), and is renamed over `path` once complete, so
/// a failure half-way leaves `path` as it was.
///
/// A link whose final target is such a file is followed: the temporary file
/// goes beside the target and replaces it, and the link stays.
///
/// Anything else is written in place: a link's target (made when missing), a
/// pipe, a device, a file with several names, and a file in a directory where
/// this user may not create one, or may not replace it. A regular file written
/// in place first gets room for the whole text, so that a full disk or the
/// file size limit fails the write before any old content is touched.
///
/// An existing file that this user may not write to (access(2) says so:
/// root may) is refused as `cp` refuses it, and stays as it was.
///
/// Raises EFCreateError with the system's reason on any failure, a directory
/// at `path` included.
void WriteFileContent(const std::string& path, std::string_view content);

/// For programs: SIGTERM, SIGINT and SIGHUP during `WriteFileContent` remove
/// its temporary file before the process ends as the signal asks. A signal
/// that the process was started with ignored (`nohup`) stays ignored. A
/// file written in place is not undone: the text written so far stays.
void RemoveTemporaryFileOnSignals();

}  // namespace ovr
