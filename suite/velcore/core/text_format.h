// Texts of numbers, dates, times and file attributes as the suite's panels
// and reports show them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velcore {

// "%lu" of value with a comma after every group of three digits counted from
// the right (1234567 -> "1,234,567"). out holds at least 200 characters.
void AddCommas(uint32_t value, char* out);

// Day first unless the country is empty or "United States" (any case).
bool DayFirstFor(const char* country);

// "%02d<sep>%02d<sep>%02d" of day, month and the year's last two digits
// (day first) or of month, day and year; cut to fit size (with its
// terminator).
void FormatFileDate(char* out, size_t size, int day, int month, int year, const char* separator,
                    bool dayFirst);
// "%02d<sep>%02d" of hour and minute; cut to fit size.
void FormatFileTime(char* out, size_t size, int hour, int minute, const char* separator);

// File attribute bits as the platform defines them.
enum : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrArchive = 0x20,
  kAttrCompressed = 0x800,
};
// "Archived, Read-Only, System, Hidden, Compressed" for the bits that are
// set, in that order, or "Normal". out holds at least 64 characters.
void FormatAttributes(uint32_t attributes, char* out, size_t size);

}  // namespace velcore
