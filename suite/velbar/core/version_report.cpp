#include "version_report.h"

#include <cstdarg>
#include <cstdio>

#include "names.h"

namespace velbar {

namespace {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  return text;
}

// Version values are shown with at most 39 characters, "-" when missing.
std::string VersionText(ReportFacts& facts, const std::string& path, const char* key) {
  std::string value;
  if (!facts.Version(path, key, &value) || value.empty()) return "-";
  if (value.size() > 39) value.resize(39);
  return value;
}

}  // namespace

std::vector<std::string> VersionReportLines(const std::string& shortPath,
                                            const std::vector<ModuleRow>& rows, ReportFacts& facts) {
  const std::string rule(73, '=');
  std::vector<std::string> lines = {
      rule,
      "                       Velmora Version Report",
      rule,
      "",
      " For: " + shortPath,
      "",
      "     Filename    Date     Time       Size     File Ver     Prod Ver  Path",
      std::string(73, '-'),
  };
  int listed = 0;
  for (const ModuleRow& row : rows) {
    if (KindIndex(row.data) == kMissingKind) {
      lines.push_back(Format(" %8s ** Missing module **", row.text.c_str()));
      ++listed;
      continue;
    }
    std::string date, time;
    uint32_t size = 0;
    if (!facts.DateTimeSize(row.text, &date, &time, &size)) continue;
    velcore::PathParts parts = velcore::SplitPath(row.text.c_str());
    std::string folder = parts.dir;
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    std::string fileVersion = VersionText(facts, row.text, "FileVersion");
    std::string productVersion = VersionText(facts, row.text, "ProductVersion");
    lines.push_back(Format(" %8s%4s  %s  %s  %9lu", parts.name.c_str(), parts.ext.c_str(),
                           date.c_str(), time.c_str(), static_cast<unsigned long>(size)) +
                    Format("  %11s  %11s  %s%s", fileVersion.c_str(), productVersion.c_str(),
                           parts.drive.c_str(), folder.c_str()));
    ++listed;
  }
  lines.push_back(std::string(73, '-'));
  lines.push_back("");
  lines.push_back(Format(" %d files listed.", listed));
  lines.push_back("");
  return lines;
}

}  // namespace velbar
