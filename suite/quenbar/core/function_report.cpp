// The function report: the exports, then the imports of the examined file,
// between its title, headings, counts and legend.
#include <string>

#include "function_lists.h"

namespace quenbar {

namespace {

const std::string kRule(73, '=');

void Put(FILE* out, const std::string& line) { std::fprintf(out, "%s\n", line.c_str()); }

}  // namespace

int WriteFunctionReportBody(ListerHost& host, FILE* out, const char* examinedPath, bool ne) {
  // This sink answers true to IsReport(), so the listers write lines instead of rows and the NE
  // listers return a line count rather than a fixed 1.
  ReportSink lines(out);
  Put(out, kRule);
  Put(out, "                       Quenlit Report");
  Put(out, kRule);
  Put(out, "");
  Put(out, std::string(" For: ") + examinedPath);
  Put(out, "");
  Put(out, " Ordinal   Exported Function Name");
  Put(out, kRule);
  int exports = ne ? ListNeExports(host, lines, examinedPath, false)
                   : ListPeTable(host, lines, examinedPath, false, kListExports);
  // Only a negative result is a failure: a file without exports goes on and prints 0 entries. On
  // failure the title and headings already written stay in out, and the imports are not listed.
  if (exports < 0) return 3005;
  Put(out, "");
  std::fprintf(out, " %u Entries Listed.\n", static_cast<unsigned>(exports));
  Put(out, "");
  Put(out, " Ordinal     Hint  Module Name.Imported Function Name");
  Put(out, kRule);
  int imports = ne ? ListNeImports(host, lines, examinedPath, false)
                   : ListPeTable(host, lines, examinedPath, false, kListImports);
  if (imports < 0) return 3004;
  Put(out, "");
  std::fprintf(out, " %u Entries Listed.\n", static_cast<unsigned>(imports));
  Put(out, "");
  // These marks end the import lines; an NE import that was not resolved carries neither.
  Put(out, " (1) = Imported by Ordinal");
  Put(out, " (2) = Imported by Name");
  return 0;
}

}  // namespace quenbar
