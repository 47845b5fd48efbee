// Yoga's logger and the text dump of a node tree.
//
// Yoga calls the logger from inside functions that are `noexcept`, and
// aborts the process right after a fatal message: the logger lets nothing
// escape and writes a fatal message to the log before it returns, so that
// the reason outlives the process.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/asserts.h"
#include "foundation/log.h"
#include "ui/flex_manager.h"

namespace ovr {

namespace {

constexpr std::string_view kDumpBegin =
    "[FlexBox]: Begin HTML dump ----------------------------------------------------------";
constexpr std::string_view kDumpEnd =
    "[FlexBox]: End HTML dump ------------------------------------------------------------";
static_assert(kDumpBegin.size() == 85 && kDumpEnd.size() == 85);

/// Yoga's text: a format with Yoga's arguments (its node print doubles every
/// "%" of the text it hands over, its asserts pass "%s\n" and the message).
std::string FormatYogaText(const char* format, va_list args) {
  if (!format) return {};
  va_list measuring;
  va_copy(measuring, args);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1);
  va_list writing;
  va_copy(writing, args);
  std::vsnprintf(text.data(), text.size(), format, writing);
  va_end(writing);
  return std::string(text.data(), static_cast<size_t>(length));
}

/// The text without the line breaks Yoga ends its messages with.
std::string WithoutTrailingBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

int TovFlexManager::YogaLogCallback(YGConfigRef config, YGNodeRef node, YGLogLevel level,
                                    const char* format, va_list args) noexcept {
  (void)node;
  try {
    const std::string text = FormatYogaText(format, args);
    if (level == YGLogLevelFatal) TovLog::Fatal("[Yoga]: " + WithoutTrailingBreaks(text));
    auto* const manager =
        config ? static_cast<TovFlexManager*>(YGConfigGetContext(config)) : nullptr;
    if (manager) manager->Log(text);
  } catch (...) {
    // Nothing may leave: Yoga's logging is noexcept, anything thrown would
    // end the process. A lost diagnostic line is the lesser harm.
  }
  return 0;
}

void TovFlexManager::Log(const std::string& text) {
  switch (FLogTarget) {
    case TovLogTarget::Dump:
      FDumpBuffer += text;
      FDumpBuffer += '\n';
      return;
    case TovLogTarget::Log:
      if (!TovLog::IsTracingEnabled()) return;
      TovLog::Trace(kDumpBegin);
      TovLog::Trace(text);
      TovLog::Trace(kDumpEnd);
      return;
  }
  RaiseUnknownValue("TovLogTarget");
}

std::string TovFlexManager::DumpLayout(IOVRFlexControl* control) {
  // Looked up first: an unknown control must leave the target as it was.
  TovControlNode& entry = Get(control);
  struct TTargetScope {
    TovFlexManager& Manager;
    TovLogTarget Saved;
    ~TTargetScope() { Manager.FLogTarget = Saved; }
  } scope{*this, FLogTarget};
  FLogTarget = TovLogTarget::Dump;
  FDumpBuffer.clear();
  entry.TreeNode->Print();
  std::string text = std::move(FDumpBuffer);
  FDumpBuffer.clear();
  return text;
}

}  // namespace ovr
