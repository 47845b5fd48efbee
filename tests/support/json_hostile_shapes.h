// Pieces of the hostile JSON shapes that the readers' table test and their
// benchmark both make: nesting, and objects of many keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ovr::test {

/// `open` `times` times, then `middle`, then `close` `times` times.
inline std::string Repeat(std::string_view open, std::string_view middle, std::string_view close,
                          size_t times) {
  std::string text;
  text.reserve(times * (open.size() + close.size()) + middle.size());
  for (size_t i = 0; i < times; ++i) text += open;
  text += middle;
  for (size_t i = 0; i < times; ++i) text += close;
  return text;
}

/// An object of pairs that `key(i)` names, up to the size.
template <class TKey>
std::string ObjectOf(size_t size, const TKey& key) {
  std::string text = "{";
  for (size_t i = 0; text.size() < size; ++i) text += "\"" + key(i) + "\":0,";
  text.back() = '}';
  return text;
}

}  // namespace ovr::test
