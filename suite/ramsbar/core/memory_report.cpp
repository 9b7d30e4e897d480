/*
 * Turns module and memory figures into text for the caller to show or save. One function lays out
 * a list of modules as a fixed-width table and asks the facts object for dates, sizes and
 * versions; the other formats seven memory figures. They share no state and write nothing
 * themselves.
 */
#include "memory_report.h"

#include "text_format.h"

namespace ramsbar {

using velcore::FormatText;

std::vector<std::string> MemoryReportLines(const std::vector<ReportModule>& modules,
                                           velcore::ReportFacts& facts) {
  const std::string equals(87, '='), dashes(87, '-');
  std::vector<std::string> lines = {
      equals,
      "                       Ramsolt Report",
      equals,
      "",
      "     Module      Date     Time       Size     File Ver     Prod Ver  Filename (Usage Count)",
      dashes,
  };
  for (const ReportModule& module : modules) {
    std::string date, time;
    uint32_t size = 0;
    // A module whose date, time and size cannot be had gets no row. The closing count is of the
    // modules passed in.
    if (!facts.DateTimeSize(module.path, &date, &time, &size)) continue;
    std::string fileVersion = velcore::ReportVersionText(facts, module.path, "FileVersion");
    std::string productVersion = velcore::ReportVersionText(facts, module.path, "ProductVersion");
    // The widths are minimums: a longer name is printed whole and pushes the rest of its row
    // right.
    lines.push_back(FormatText(" %12s  %s  %s  %9lu", module.name.c_str(), date.c_str(), time.c_str(),
                               static_cast<unsigned long>(size)) +
                    FormatText("  %11s  %11s  %s (%d)", fileVersion.c_str(), productVersion.c_str(),
                               module.path.c_str(), static_cast<int>(module.usage)));
  }
  lines.push_back(dashes);
  lines.push_back("");
  lines.push_back(FormatText(" %d modules listed.", static_cast<int>(modules.size())));
  lines.push_back("");
  return lines;
}

std::array<std::string, 7> MemoryStatusTexts(const MemoryFigures& figures) {
  std::array<std::string, 7> texts;
  texts[0] = FormatText("%u%%", static_cast<unsigned>(figures.load));
  const uint32_t amounts[6] = {figures.totalPhysical, figures.availablePhysical, figures.totalPageFile,
                               figures.availablePageFile, figures.totalVirtual, figures.availableVirtual};
  // Slot 0 holds the load percentage, so amounts[0] goes to texts[1] and amounts[5] to texts[6].
  for (int i = 0; i < 6; ++i) {
    char grouped[200];
    velcore::AddCommas(amounts[i], grouped);
    texts[static_cast<size_t>(i) + 1] = std::string(grouped) + " bytes";
  }
  return texts;
}

}  // namespace ramsbar
