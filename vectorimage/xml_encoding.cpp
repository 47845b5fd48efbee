#include "vectorimage/xml_encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ovr {

TFirstBytes XmlFirstBytes(std::string_view head) noexcept {
  // Past this much leading white space the answer is left to the parser, so
  // that the check costs a bounded time however the text arrives.
  constexpr size_t kDecideWithin = size_t{16} << 10;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // UTF-16 without a mark: the parser takes "<" next to a zero byte as such.
  if (head.starts_with(std::string_view("\0<", 2)) || head.starts_with(std::string_view("<\0", 2)))
    return TFirstBytes::Accept;
  size_t step = 1, at = 0;
  bool bigEndian = false;
  if (head.starts_with("\xEF\xBB\xBF")) {
    at = 3;
  } else if (head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE")) {
    step = 2;
    at = 2;
    bigEndian = head[0] == '\xFE';
  }
  for (; at + step <= head.size() && at < kDecideWithin; at += step) {
    char c = head[at];
    if (step == 2) {
      const char high = bigEndian ? head[at] : head[at + 1];
      if (high != '\0') return TFirstBytes::Refuse;
      c = bigEndian ? head[at + 1] : head[at];
    }
    if (c == '<') return TFirstBytes::Accept;
    if (!isSpace(c)) return TFirstBytes::Refuse;
  }
  return at >= kDecideWithin ? TFirstBytes::Accept : TFirstBytes::Undecided;
}
namespace {

// The markup characters that the parser reads as ASCII bytes whatever the
// encoding: all printable ASCII but "$@\^`{}~", and the XML white space.
bool MustBeAscii(int byte) {
  if (byte == '\t' || byte == '\n' || byte == '\r') return true;
  if (byte < 0x20 || byte > 0x7E) return false;
  return std::strchr("$@\\^`{}~", byte) == nullptr;
}

// An encoding name as XML writes one: a letter, then letters, digits and
// ".-_". Anything else (an iconv option after "//", a path) is no name.
bool IsEncodingName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  for (const char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// Sequences of more than one byte are found by trying the bytes that may
// follow; of many incomplete prefixes, this many are tried further.
constexpr size_t kMaxPrefixes = 64;
constexpr int kMaxSequence = 4;

// An iconv descriptor from the encoding `name`; (iconv_t)-1 when there is none.
iconv_t OpenFrom(std::string_view name, const char* to) {
  if (!IsEncodingName(name)) return reinterpret_cast<iconv_t>(-1);
  return iconv_open(to, std::string(name).c_str());
}

bool IsOpen(iconv_t converter) {
  return converter != reinterpret_cast<iconv_t>(-1);
}

struct TConverter {
  explicit TConverter(iconv_t converter) noexcept : Converter(converter) {}
  ~TConverter() {
    if (IsOpen(Converter)) iconv_close(Converter);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  iconv_t Converter;
};

}  // namespace

std::unique_ptr<TXmlByteEncoding> TXmlByteEncoding::Open(std::string_view name) {
  const iconv_t converter = OpenFrom(name, "UTF-32LE");
  if (!IsOpen(converter)) return nullptr;
  std::unique_ptr<TXmlByteEncoding> encoding(new TXmlByteEncoding(converter));
  for (int byte = 0; byte < 256; ++byte) {
    const auto first = static_cast<unsigned char>(byte);
    const int code = encoding->Decode(&first, 1);
    if (MustBeAscii(byte) && code != byte) return nullptr;
    if (code == kIncomplete) {
      const int length = encoding->SequenceLength(first);
      if (length == kUndescribed) return nullptr;
      encoding->FLead[first] = length > 0 ? -length : kMalformed;
    } else {
      encoding->FLead[first] = code;  // a code point or kMalformed
    }
  }
  return encoding;
}

bool TXmlByteEncoding::IsKnown(std::string_view name) {
  return IsOpen(TConverter(OpenFrom(name, "UTF-8")).Converter);
}

bool TXmlByteEncoding::ToUtf8(std::string_view name, std::string_view text, std::string& utf8,
                              size_t& valid) {
  utf8.clear();
  valid = 0;
  const TConverter holder(OpenFrom(name, "UTF-8"));
  const iconv_t converter = holder.Converter;
  if (!IsOpen(converter)) return false;
  // iconv takes its input as a pointer to non-const: it reads a copy.
  std::string input(text);
  char* in = input.data();
  size_t inLeft = input.size();
  utf8.resize(input.size() + 16);
  size_t written = 0;
  for (;;) {
    char* out = utf8.data() + written;
    size_t outLeft = utf8.size() - written;
    // Once the input is through, a call without input ends what a stateful
    // encoding still holds back.
    const bool flushing = inLeft == 0;
    const size_t result = flushing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                   : iconv(converter, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    written = utf8.size() - outLeft;
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      continue;
    }
    if (error == E2BIG) {
      utf8.resize(utf8.size() * 2);
      continue;
    }
    valid = static_cast<size_t>(in - input.data());
    utf8.resize(written);
    return false;
  }
  utf8.resize(written);
  valid = text.size();
  return true;
}

TXmlByteEncoding::~TXmlByteEncoding() {
  iconv_close(FConverter);
}

bool TXmlByteEncoding::IsMultiByte() const noexcept {
  for (const int lead : FLead)
    if (lead < kMalformed) return true;
  return false;
}

int TXmlByteEncoding::Convert(const char* bytes) const noexcept {
  const auto first = static_cast<unsigned char>(bytes[0]);
  const int lead = FLead[first];
  if (lead >= kMalformed) return lead;
  unsigned char sequence[kMaxSequence];
  const auto size = static_cast<size_t>(-lead);
  std::memcpy(sequence, bytes, size);
  const int code = Decode(sequence, size);
  return code >= 0 ? code : kMalformed;
}

int TXmlByteEncoding::Decode(const unsigned char* bytes, size_t size) const noexcept {
  if (size == 0 || size > kMaxSequence) return kMalformed;
  // iconv takes its input as a pointer to non-const: it gets a copy.
  char input[kMaxSequence];
  std::memcpy(input, bytes, size);
  // Room for two code points, so that a sequence giving more than one shows.
  char output[8];
  char* in = input;
  size_t inLeft = size;
  char* out = output;
  size_t outLeft = sizeof output;
  // Each sequence is read from the encoding's initial state.
  iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(FConverter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    const bool incomplete = errno == EINVAL && outLeft == sizeof output;
    iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
    return incomplete ? kIncomplete : kMalformed;
  }
  // Some converters hold a character back until they see what follows it.
  if (iconv(FConverter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
    return kMalformed;
  if (inLeft != 0) return kMalformed;
  if (outLeft == sizeof output) return kUndescribed;
  if (sizeof output - outLeft != 4) return kMalformed;
  const auto* unit = reinterpret_cast<const unsigned char*>(output);
  const uint32_t code =
      unit[0] | (uint32_t{unit[1]} << 8) | (uint32_t{unit[2]} << 16) | (uint32_t{unit[3]} << 24);
  return code <= 0xFFFF ? static_cast<int>(code) : kMalformed;
}

int TXmlByteEncoding::SequenceLength(unsigned char first) const {
  // Breadth first, every length up to four: the parser tells where a
  // sequence ends from its first byte alone, so one length must serve all
  // the characters that start with it (GB18030 has two and four).
  std::vector<std::array<unsigned char, kMaxSequence>> prefixes{{first}};
  int found = 0;
  for (size_t length = 2; length <= kMaxSequence && !prefixes.empty(); ++length) {
    std::vector<std::array<unsigned char, kMaxSequence>> longer;
    for (const auto& prefix : prefixes) {
      auto sequence = prefix;
      for (int next = 0; next < 256; ++next) {
        sequence[length - 1] = static_cast<unsigned char>(next);
        const int code = Decode(sequence.data(), length);
        // Bytes that only switch the encoding's state: it cannot be told
        // byte by byte either.
        if (code == kUndescribed) return kUndescribed;
        if (code >= 0) {
          if (found != 0 && found != static_cast<int>(length)) return kUndescribed;
          found = static_cast<int>(length);
        } else if (code == kIncomplete) {
          longer.push_back(sequence);
        }
      }
    }
    // Some converters leave a prefix incomplete whatever its next byte is,
    // and see what is wrong only when a sequence is whole: a sample spread
    // over all the prefixes reaches the whole sequences of each range.
    if (longer.size() > kMaxPrefixes) {
      for (size_t i = 0; i < kMaxPrefixes; ++i)
        longer[i] = longer[i * longer.size() / kMaxPrefixes];
      longer.resize(kMaxPrefixes);
    }
    prefixes = std::move(longer);
  }
  return found;
}

}  // namespace ovr
