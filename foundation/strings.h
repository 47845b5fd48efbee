// Small text helpers shared by the readers. Letter-case operations act on
// ASCII letters only: every name the framework compares is ASCII, and a
// locale-aware fold would make results depend on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovr {

/// A copy with ASCII letters lower-cased.
std::string LowerCase(std::string_view text);
/// Equal ignoring ASCII letter case.
bool SameText(std::string_view a, std::string_view b) noexcept;
/// `text` starts with `prefix`, ignoring ASCII letter case.
bool StartsText(std::string_view prefix, std::string_view text) noexcept;
/// Without the characters up to U+0020 at both ends (the run time's Trim).
std::string_view Trim(std::string_view text) noexcept;
/// The pieces of `text` between any of the `separators`, empty pieces dropped;
/// only the first `maxPieces`. A reader that looks at a few pieces asks for
/// one more than it reads, to see whether there are more: a text that
/// entities made millions of pieces long is then never split whole.
std::vector<std::string_view> SplitNonEmpty(std::string_view text, std::string_view separators,
                                            size_t maxPieces = SIZE_MAX);
/// Appends one code point below U+110000 as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace ovr
