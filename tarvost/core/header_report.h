// The header report at the top of the listing: file, code and data ranges,
// the object table, menus, dialogs, imports, exports, and the common tail
// that leads into the code listing. Every line goes through the listing
// store's writers, so nothing is written while a project is reopened.
#pragma once

#include "app_state.h"

// The report of PE and raw files (NE files add their own blocks).
void WriteHeaderReport(kesdrunState& app);

// The common tail, also the end of the LE report: two blank lines,
// codeStartLine (unless a project is reopened), the "ASSEMBLY CODE LISTING"
// heading, the start of the first code object, the entry line and two
// blank lines.
void WriteReportTail(kesdrunState& app);

// Formats one report line and writes it.
void WriteReportLine(kesdrunState& app, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
