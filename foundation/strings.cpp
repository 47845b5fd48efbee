/*
 * ASCII-only text helpers that avoid copying where they can. Trim and SplitNonEmpty return views
 * into the caller's text, valid only while that text lives. Lower is the one case fold that
 * LowerCase, SameText and StartsText share.
 */
#include "foundation/strings.h"

namespace ovr {
namespace {
char Lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Lower(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsText(std::string_view prefix, std::string_view text) noexcept {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

std::string_view Trim(std::string_view text) noexcept {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
  return text.substr(first, last - first);
}

std::vector<std::string_view> SplitNonEmpty(std::string_view text, std::string_view separators,
                                            size_t maxPieces) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Allowing start to equal the size lets a trailing separator end the loop on npos with an empty
  // piece that is dropped: "a,,b," split on "," gives "a" and "b". A maxPieces of 0 gives no
  // pieces.
  while (start <= text.size() && pieces.size() < maxPieces) {
    const size_t stop = text.find_first_of(separators, start);
    const size_t end = stop == std::string_view::npos ? text.size() : stop;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (stop == std::string_view::npos) break;
    start = stop + 1;
  }
  return pieces;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace ovr
