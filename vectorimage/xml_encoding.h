// Byte encodings that the XML parser does not know itself (windows-1251,
// Shift_JIS, EUC-JP, ...), described over the C library's iconv the way the
// parser takes them: what each first byte means, and a converter for the
// sequences of more than one byte.
//
// The parser's own limits hold: every character is at most four bytes, its
// length is known from its first byte, and it lies in the Basic Multilingual
// Plane. Stateful encodings (ISO-2022-JP, UTF-7) and GB18030 (two- and
// four-byte characters after the same first bytes) have no such
// description; a text in one of them is converted to UTF-8 as a whole.
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/files.h"

namespace ovr {

/// Whether a text that begins with `head` can be an XML document that the
/// parser reads: after a byte order mark, white space and then "<" (or, in
/// UTF-16 without a mark, "<" first). Undecided while `head` is white space
/// alone and shorter than a few kilobytes; a longer run of white space is
/// left to the parser.
TFirstBytes XmlFirstBytes(std::string_view head) noexcept;

/// One byte encoding, open for conversions; not shared between threads.
class TXmlByteEncoding {
 public:
  /// What `Lead` says of a byte that is not a character and starts none.
  static constexpr int kMalformed = -1;

  /// The encoding of this name; null when iconv does not know it, when it
  /// writes the characters of XML markup otherwise than ASCII does, when it
  /// shifts state, or when the length of a character does not follow from
  /// its first byte.
  static std::unique_ptr<TXmlByteEncoding> Open(std::string_view name);
  /// Whether iconv converts from this encoding name.
  static bool IsKnown(std::string_view name);
  /// Converts a whole text from the encoding `name` to UTF-8. False when
  /// iconv does not know the name or the text is not valid in it; `valid`
  /// is then the size of the text's valid start, and `utf8` holds it.
  static bool ToUtf8(std::string_view name, std::string_view text, std::string& utf8,
                     size_t& valid);
  ~TXmlByteEncoding();
  TXmlByteEncoding(const TXmlByteEncoding&) = delete;
  TXmlByteEncoding& operator=(const TXmlByteEncoding&) = delete;

  /// For each byte: the code point (0 to 0xFFFF) that the byte alone encodes;
  /// -n when it starts a sequence of n bytes (2 to 4); kMalformed otherwise.
  const std::array<int, 256>& Lead() const noexcept { return FLead; }
  /// Whether some byte starts a longer sequence, so that `Convert` is needed.
  bool IsMultiByte() const noexcept;
  /// The code point of the sequence at `bytes`, as long as its first byte
  /// says (at least that many bytes must be readable); kMalformed when the
  /// sequence encodes nothing, more than one character or a character
  /// outside the Basic Multilingual Plane.
  int Convert(const char* bytes) const noexcept;

 private:
  explicit TXmlByteEncoding(iconv_t converter) noexcept : FConverter(converter) {}
  /// The one character that `size` bytes encode: its code point; or
  /// kMalformed, kIncomplete when more bytes could make one, or kUndescribed
  /// when they make none but change the state.
  int Decode(const unsigned char* bytes, size_t size) const noexcept;
  /// How many bytes the sequences after this first byte take: 0 for none;
  /// kUndescribed when it starts a change of state or sequences of
  /// different lengths.
  int SequenceLength(unsigned char first) const;

  static constexpr int kIncomplete = -2;
  static constexpr int kUndescribed = -3;
  iconv_t FConverter;  ///< owned
  std::array<int, 256> FLead{};
};

}  // namespace ovr
