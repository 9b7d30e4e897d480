// The lines of ramsbar's memory report and the texts of its memory status
// dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report_facts.h"

namespace ramsbar {

// One row of the module list as the report prints it.
struct ReportModule {
  std::string name;  // the module's name without its extension
  std::string path;
  uint32_t usage = 0;  // system-wide usage count
};

// The report of the listed modules, in list order. A module whose file
// cannot be dated is left out of the body but still counted at the end.
std::vector<std::string> MemoryReportLines(const std::vector<ReportModule>& modules,
                                           velcore::ReportFacts& facts);

// The platform's memory status, in bytes (and the load in percent).
struct MemoryFigures {
  uint32_t load = 0;
  uint32_t totalPhysical = 0, availablePhysical = 0;
  uint32_t totalPageFile = 0, availablePageFile = 0;
  uint32_t totalVirtual = 0, availableVirtual = 0;
};

// The seven fields of the memory status dialog, in the order of its
// controls: "42%" and then "1,234,567 bytes" for each amount.
std::array<std::string, 7> MemoryStatusTexts(const MemoryFigures& figures);

}  // namespace ramsbar
