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

/// An array of `element` repeated up to the size, then `last` (may be empty).
inline std::string ArrayOf(size_t size, std::string_view element, std::string_view last = {}) {
  std::string text = "[";
  text.reserve(size + element.size() + last.size() + 2);
  while (text.size() + element.size() + last.size() < size) (text += element) += ',';
  if (last.empty() && text.size() > 1) text.pop_back();
  return (text += last) += ']';
}

/// The number of elements that `ArrayOf` gives for the same arguments.
inline size_t ArrayLength(size_t size, std::string_view element, std::string_view last = {}) {
  size_t length = 1, count = 0;
  while (length + element.size() + last.size() < size) {
    length += element.size() + 1;
    ++count;
  }
  return count + (last.empty() ? 0 : 1);
}

}  // namespace ovr::test
