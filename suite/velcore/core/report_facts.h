// What the suite's reports print about a module's file: its date, time and
// size, and its version values. velcore's services give them on Windows; the
// report writers only see this interface, so their lines can be checked
// against a table of facts anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace velcore {

class ReportFacts {
 public:
  virtual ~ReportFacts() = default;
  // Date and time texts and the size of a file; false when it is not found.
  virtual bool DateTimeSize(const std::string& path, std::string* date, std::string* time,
                            uint32_t* size) = 0;
  // A version value ("FileVersion", "ProductVersion"); false when there is none.
  virtual bool Version(const std::string& path, const char* key, std::string* value) = 0;
};

// A version value as the reports print it: at most 39 characters (the
// reports' 40-character buffers), "-" when the file has none.
std::string ReportVersionText(ReportFacts& facts, const std::string& path, const char* key);

// printf into a string of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velcore
