/*
 * Turns numbers, dates, times and attribute bits into text in the caller's buffers. The date, time
 * and attribute texts end in snprintf with the caller's size, so a long one is cut and still
 * terminated; AddCommas takes no size and relies on the room it is given. DayFirstFor supplies the
 * order that FormatFileDate takes as dayFirst.
 */
#include "text_format.h"

#include <cstdio>
#include <cstring>

#include "names.h"

namespace velcore {

void AddCommas(uint32_t value, char* out) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
  size_t count = std::strlen(digits);
  // Reversed, grouped by three from the right, reversed back.
  char work[200] = {};
  size_t w = 0;
  for (size_t i = 0; i < count; ++i) {
    work[w++] = digits[count - 1 - i];
    // No comma after the last digit handled: 1000 is built as "000,1", while 999 gets no leading
    // comma.
    if ((i + 1) % 3 == 0 && i + 1 != count) work[w++] = ',';
  }
  for (size_t i = 0; i < w; ++i) out[i] = work[w - 1 - i];
  out[w] = 0;
}

bool DayFirstFor(const char* country) {
  return country && *country && !EqualNoCase(country, "United States");
}

void FormatFileDate(char* out, size_t size, int day, int month, int year, const char* separator,
                    bool dayFirst) {
  int first = dayFirst ? day : month;
  int second = dayFirst ? month : day;
  // Two digits of the year: year - 1900 would print 2026 as "126".
  std::snprintf(out, size, "%02d%s%02d%s%02d", first, separator, second, separator, year % 100);
}

void FormatFileTime(char* out, size_t size, int hour, int minute, const char* separator) {
  std::snprintf(out, size, "%02d%s%02d", hour, separator, minute);
}

void FormatAttributes(uint32_t attributes, char* out, size_t size) {
  static const struct {
    uint32_t bit;
    const char* text;
  } kNames[] = {{kAttrArchive, "Archived, "},
                {kAttrReadOnly, "Read-Only, "},
                {kAttrSystem, "System, "},
                {kAttrHidden, "Hidden, "},
                {kAttrCompressed, "Compressed, "}};
  // All five names with their separators take 49 characters, so they fit with the terminator.
  char text[64] = {};
  for (const auto& n : kNames)
    if (attributes & n.bit) std::strcat(text, n.text);
  size_t length = std::strlen(text);
  // Each name brings its own comma and space, so the last pair is cut off here.
  if (length >= 2)
    text[length - 2] = 0;
  else
    std::strcpy(text, "Normal");
  std::snprintf(out, size, "%s", text);
}

}  // namespace velcore
