/*
 * Builds the report as plain text lines, in the order the rows come in. The heading goes down
 * first; then a row becomes a missing-module line, is passed over, or becomes a full line whose
 * facts are fetched through the caller's ReportFacts. Nothing is kept between calls. The closing
 * count is of the module lines written, so it can be lower than the number of rows.
 */
#include "version_report.h"

#include "names.h"

using velcore::FormatText;
using velcore::ReportVersionText;

namespace velbar {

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
      lines.push_back(FormatText(" %8s ** Missing module **", row.text.c_str()));
      ++listed;
      continue;
    }
    std::string date, time;
    uint32_t size = 0;
    if (!facts.DateTimeSize(row.text, &date, &time, &size)) continue;
    velcore::PathParts parts = velcore::SplitPath(row.text.c_str());
    std::string folder = parts.dir;
    // One trailing separator is dropped, so a folder "\TOOLS\" on drive C: ends the line as
    // C:\TOOLS and a root folder as C: alone.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    std::string fileVersion = ReportVersionText(facts, row.text, "FileVersion");
    std::string productVersion = ReportVersionText(facts, row.text, "ProductVersion");
    lines.push_back(FormatText(" %8s%4s  %s  %s  %9lu", parts.name.c_str(), parts.ext.c_str(),
                           date.c_str(), time.c_str(), static_cast<unsigned long>(size)) +
                    FormatText("  %11s  %11s  %s%s", fileVersion.c_str(), productVersion.c_str(),
                           parts.drive.c_str(), folder.c_str()));
    ++listed;
  }
  lines.push_back(std::string(73, '-'));
  lines.push_back("");
  lines.push_back(FormatText(" %d files listed.", listed));
  lines.push_back("");
  return lines;
}

}  // namespace velbar
