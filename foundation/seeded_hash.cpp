/*
 * Computes SipHash-1-3 of text under a 128-bit key made once per process. Key draws it lazily
 * through DrawKey, and Sip13 loads it into the four TSip state words. Sip13 then absorbs the text
 * as little-endian eight-byte words, one Round each, followed by a final word carrying the length,
 * and finishes with three more rounds. The Upper instantiation folds ASCII letters to upper case
 * byte by byte, so names that differ only in ASCII case hash alike.
 */
#include "foundation/seeded_hash.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace ovr {
namespace {

struct TKey {
  uint64_t K0;
  uint64_t K1;
};

// The key is drawn once, on first use; should the kernel refuse, the clock and
// an address still give a key that a file written in advance cannot know.
TKey DrawKey() noexcept {
  TKey key{};
  unsigned char bytes[sizeof key];
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop keeps reading until the key is
  // full; a failing or empty call stops it and leads to the clock-based key.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == sizeof bytes) {
    std::memcpy(&key, bytes, sizeof key);
  } else {
    key.K0 = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.K1 = reinterpret_cast<uintptr_t>(&key) * 0x9E3779B97F4A7C15ULL ^
             static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
  return key;
}

const TKey& Key() noexcept {
  // A function-local static is initialised exactly once, on the first hash, even when several
  // threads hash at the same time.
  static const TKey key = DrawKey();
  return key;
}

constexpr uint64_t Rotl(uint64_t x, int b) noexcept {
  return (x << b) | (x >> (64 - b));
}

struct TSip {
  uint64_t V0, V1, V2, V3;
  void Round() noexcept {
    V0 += V1;
    V1 = Rotl(V1, 13);
    V1 ^= V0;
    V0 = Rotl(V0, 32);
    V2 += V3;
    V3 = Rotl(V3, 16);
    V3 ^= V2;
    V0 += V3;
    V3 = Rotl(V3, 21);
    V3 ^= V0;
    V2 += V1;
    V1 = Rotl(V1, 17);
    V1 ^= V2;
    V2 = Rotl(V2, 32);
  }
  void Absorb(uint64_t m) noexcept {
    V3 ^= m;
    Round();
    V0 ^= m;
  }
};

template <bool Upper>
uint64_t Sip13(std::string_view text) noexcept {
  const TKey& key = Key();
  TSip s{key.K0 ^ 0x736f6d6570736575ULL, key.K1 ^ 0x646f72616e646f6dULL,
         key.K0 ^ 0x6c7967656e657261ULL, key.K1 ^ 0x7465646279746573ULL};
  auto byte = [](char c) noexcept -> uint64_t {
    if (Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return static_cast<unsigned char>(c);
  };
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= byte(text[i + j]) << (8 * j);
    s.Absorb(m);
  }
  // The top byte carries the length modulo 256, and the leftover 0 to 7 bytes sit below it; for
  // "abc" no full word is absorbed, and last is 3<<56 | 'a' | 'b'<<8 | 'c'<<16.
  uint64_t last = static_cast<uint64_t>(n) << 56;
  for (int j = 0; i + j < n; ++j) last |= byte(text[i + j]) << (8 * j);
  s.Absorb(last);
  // Finalization: V2 is xored with 0xff and three rounds follow; together with the single round
  // per word this gives the 1-3 variant.
  s.V2 ^= 0xff;
  s.Round();
  s.Round();
  s.Round();
  return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

}  // namespace

uint64_t SeededHash(std::string_view text) noexcept {
  return Sip13<false>(text);
}

uint64_t SeededHashAsciiUpper(std::string_view text) noexcept {
  return Sip13<true>(text);
}

}  // namespace ovr
