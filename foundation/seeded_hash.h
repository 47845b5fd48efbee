// Hashing of outside text: keys that a file supplies must not be able to
// collide on purpose, so the hash is keyed by a per-process random seed that
// no file can know (std::hash over strings is unkeyed in libstdc++).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovr {

/// SipHash-1-3 of the bytes under this process's random key.
uint64_t SeededHash(std::string_view text) noexcept;
/// The same hash of the text with ASCII letters taken in upper case, for
/// names that compare without regard to ASCII case.
uint64_t SeededHashAsciiUpper(std::string_view text) noexcept;

/// A transparent hasher of strings for unordered containers keyed by outside
/// text: `std::string` keys can be looked up by `std::string_view`.
struct TSeededHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept {
    return static_cast<size_t>(SeededHash(text));
  }
  size_t operator()(const std::string& text) const noexcept {
    return static_cast<size_t>(SeededHash(text));
  }
  size_t operator()(const char* text) const noexcept {
    return static_cast<size_t>(SeededHash(text));
  }
};

/// The same for names that compare without regard to ASCII case.
struct TSeededHashAsciiUpper {
  size_t operator()(std::string_view text) const noexcept {
    return static_cast<size_t>(SeededHashAsciiUpper(text));
  }
};

}  // namespace ovr

// libstdc++ keeps each key's hash in its node only for hashers it does not
// count as fast. A keyed hash over the whole text is not fast: without the
// kept hash, a lookup hashes again every key it passes in a bucket, and a
// rehash every key in the table.
#if defined(__GLIBCXX__)
template <>
struct std::__is_fast_hash<ovr::TSeededHash> : std::false_type {};
template <>
struct std::__is_fast_hash<ovr::TSeededHashAsciiUpper> : std::false_type {};
#endif
