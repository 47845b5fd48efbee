// Number, length, angle, view-box and colour texts: every input ends in a value,
// a false answer or the conversion error, and every value formats.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/exceptions.h"
#include "foundation/numbers.h"
#include "vectorimage/svg_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  float value = 0;
  double wide = 0;
  if (ovr::ScanNumber(text, wide) == ovr::TNumberScan::Ok) {
    (void)ovr::FormatSignificant15(wide);
    (void)ovr::FormatJsonNumber(wide);
    (void)ovr::FormatFixed(wide, 2);
    (void)ovr::RoundHalfEven(wide);
    (void)ovr::Trunc(wide);
  }
  try {
    value = ovr::ParseFloat(text);
    (void)ovr::FormatPattern3(value);
    (void)ovr::FormatGeneral(value, 15);
  } catch (const ovr::EConvertError&) {
  }
  if (ovr::TryParseLength(text, value)) (void)ovr::FormatPattern3(value);
  if (ovr::TryParseAngle(text, value)) (void)ovr::FormatSignificant15(value);
  ovr::TRectF rect;
  (void)ovr::TryParseViewBox(text, rect);
  ovr::TAlphaColor color = 0;
  try {
    (void)ovr::TryParseHexColor(text, color);
  } catch (const ovr::EConvertError&) {
  }
  return 0;
}
