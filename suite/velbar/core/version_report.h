// The lines of velbar's version report: a header, one line per module with
// its date, time, size and versions (or a missing-module line), and a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_facts.h"
#include "tree_rows.h"

namespace velbar {

// Where the report's file facts come from (velcore on Windows).
using ReportFacts = velcore::ReportFacts;

// rows: every module once (row 0 the examined file). Rows whose file facts
// cannot be had are left out.
std::vector<std::string> VersionReportLines(const std::string& shortPath,
                                            const std::vector<ModuleRow>& rows, ReportFacts& facts);

}  // namespace velbar
