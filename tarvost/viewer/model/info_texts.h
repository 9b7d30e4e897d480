// The texts of the Memory Statistics box and of the about box's version
// line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* kMemoryStatisticsCaption = "Current Memory Statistics";

// The memory box's text, each figure in bytes shown in kilobytes:
// "     Total RAM Memory: %07lu KBytes\n Available RAM Memory: ..." with the
// page file's total and free size as the "DISK" figures.
void FormatMemoryStatistics(char* out, size_t size, uint64_t totalPhysical,
                            uint64_t availablePhysical, uint64_t totalPageFile,
                            uint64_t availablePageFile);

// The about box's first line: "<product> <word> <version>", where the word
// is the template's own text cut to 127 characters.
void FormatAboutVersion(char* out, size_t size, const char* productName, const char* word,
                        const char* productVersion);
