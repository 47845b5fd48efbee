// The framework's path-data parser: every input ends in a path or the
// parser's assert error, and every path it builds can be measured, fitted,
// moved, copied and printed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/asserts.h"
#include "graphics/canvas_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ovr::Owned<ovr::TovPath> path;
  try {
    path = ovr::TovPathParser::Parse(text);
  } catch (const ovr::EovAssertError&) {
    return 0;
  }
  (void)path->ToString();
  (void)path->CalculateFrame();
  ovr::Owned<ovr::TovPath> copy = ovr::Make<ovr::TovPath>();
  copy->Assign(path.get());
  copy->AddPath(*path);
  copy->FitInto({0, 0, 100, 100});
  copy->Translate({-1.5f, 2.5f});
  copy->ClosePath();
  (void)copy->ToString();
  return 0;
}
