// The lines of velbar's version report: a header, one line per module with
// its date, time, size and versions (or a missing-module line), and a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree_rows.h"

namespace velbar {

// Where the report's file facts come from (velcore on Windows).
class ReportFacts {
 public:
  virtual ~ReportFacts() = default;
  // Date and time texts and the size of a file; false when it is not found.
  virtual bool DateTimeSize(const std::string& path, std::string* date, std::string* time,
                            uint32_t* size) = 0;
  // A version value ("FileVersion", "ProductVersion"); false when there is none.
  virtual bool Version(const std::string& path, const char* key, std::string* value) = 0;
};

// rows: every module once (row 0 the examined file). Rows whose file facts
// cannot be had are left out.
std::vector<std::string> VersionReportLines(const std::string& shortPath,
                                            const std::vector<ModuleRow>& rows, ReportFacts& facts);

}  // namespace velbar
