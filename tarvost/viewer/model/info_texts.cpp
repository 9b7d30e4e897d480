/*
 * Formats two fixed texts into the caller's buffer, where snprintf cuts whatever exceeds the given
 * size.
 */
#include "info_texts.h"

#include <cstdio>

namespace {
// Rounds down, so 1023 bytes give 0. Dividing before the cast keeps sizes above 4 GB intact where
// unsigned long has 32 bits.
unsigned long Kilobytes(uint64_t bytes) { return static_cast<unsigned long>(bytes / 1024); }
}  // namespace

void FormatMemoryStatistics(char* out, size_t size, uint64_t totalPhysical,
                            uint64_t availablePhysical, uint64_t totalPageFile,
                            uint64_t availablePageFile) {
  std::snprintf(out, size,
                "     Total RAM Memory: %07lu KBytes\n"
                " Available RAM Memory: %07lu KBytes\n"
                "    Total DISK Memory: %07lu KBytes\n"
                "Available DISK Memory: %07lu KBytes,",
                Kilobytes(totalPhysical), Kilobytes(availablePhysical), Kilobytes(totalPageFile),
                Kilobytes(availablePageFile));
}

void FormatAboutVersion(char* out, size_t size, const char* productName, const char* word,
                        const char* productVersion) {
  // The precision bounds the word alone; the other two texts are limited only by the buffer.
  std::snprintf(out, size, "%s %.127s %s", productName, word, productVersion);
}
