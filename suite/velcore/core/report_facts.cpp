/*
 * Clips version values for the reports and formats text in two passes, measuring before writing.
 */
#include "report_facts.h"

#include <cstdarg>
#include <cstdio>

namespace velcore {

std::string ReportVersionText(ReportFacts& facts, const std::string& path, const char* key) {
  std::string value;
  if (!facts.Version(path, key, &value) || value.empty()) return "-";
  if (value.size() > 39) value.resize(39);
  return value;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring consumes its argument list, so it runs on a copy and args stays unread for the
  // writing pass.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace velcore
