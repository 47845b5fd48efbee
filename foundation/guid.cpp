/*
 * Makes random version-4 identifiers, writes them as braced upper-case hex text, and hashes them
 * for `std::hash`. `NewGuid` fills the fields from two 64-bit draws of a per-thread engine seeded
 * once from the system device.
 */
#include "foundation/guid.h"

#include <random>

namespace ovr {

TGUID TGUID::NewGuid() {
  // One generator per thread: the executor makes keys on whichever thread
  // schedules, and a shared engine would need a lock.
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  const uint64_t high = engine();
  const uint64_t low = engine();
  TGUID guid;
  guid.D1 = static_cast<uint32_t>(high >> 32);
  guid.D2 = static_cast<uint16_t>(high >> 16);
  // Bits 12 to 15 of `high` are dropped and the version nibble becomes 4.
  guid.D3 = static_cast<uint16_t>((high & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) guid.D4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
  // The top two bits become 10, the variant 1 mark.
  guid.D4[0] = static_cast<uint8_t>((guid.D4[0] & 0x3F) | 0x80);
  return guid;
}

std::string TGUID::ToString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // 32 digits, four dashes and two braces.
  text.reserve(38);
  const auto put = [&text](uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      text += kDigits[(value >> shift) & 0xF];
  };
  text += '{';
  put(D1, 8);
  text += '-';
  put(D2, 4);
  text += '-';
  put(D3, 4);
  text += '-';
  put(D4[0], 2);
  put(D4[1], 2);
  text += '-';
  for (int i = 2; i < 8; ++i) put(D4[i], 2);
  text += '}';
  return text;
}

}  // namespace ovr

size_t std::hash<ovr::TGUID>::operator()(const ovr::TGUID& guid) const noexcept {
  uint64_t high = (uint64_t{guid.D1} << 32) | (uint64_t{guid.D2} << 16) | guid.D3;
  uint64_t low = 0;
  for (uint8_t byte : guid.D4) low = (low << 8) | byte;
  // Multiplying `low` by the odd constant spreads its bits before they meet `high`.
  return std::hash<uint64_t>()(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
