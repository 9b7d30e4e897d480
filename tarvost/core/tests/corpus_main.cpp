// Opens every file of a list (one path a line) the way the open command
// does, on real files through the POSIX host, and writes its header report.
// Every file must open as a PE file without a message; the tables must stay
// within their capacities. Prints one line per failure and a summary;
// exits 1 when anything failed.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "corpus_util.h"
#include "listing_store.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

std::string Check(const kesdrunState& app) {
  if (!app.isPeFile) return "not taken as a PE file";
  if (app.segmentCount > kMaxSections) return "section count beyond the table";
  if (app.importModuleCount > kMaxImportModules) return "import modules beyond the table";
  for (uint32_t m = 0; m < app.importModuleCount; ++m) {
    if (app.importModules[m].functionCount > kMaxImportFunctions) return "import functions beyond the table";
  }
  if (app.exportCount > kMaxExports) return "exports beyond the table";
  if (app.menuCount > kMaxMenus || app.dialogCount > kMaxDialogs) return "resources beyond the tables";
  if (uint64_t(app.codeLength) + app.codeExtraLength > app.codeReadLength) return "code beyond the code read";
  if (app.codeBufferSize < uint64_t(app.codeReadLength) + 64) return "code buffer too small";
  if (app.lineCount == 0 || app.lineCount >= app.maxLines) return "no report";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIST\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files = ReadFileList(argv[1]);
  if (files.empty()) {
    std::fprintf(stderr, "no files listed\n");
    return 1;
  }
  // The work file goes to a folder of our own.
  ScratchFolder folder("tv_corpus");
  if (!folder.ok()) return 1;

  auto start = std::chrono::steady_clock::now();
  PosixHost host;
  auto app = std::make_unique<kesdrunState>(host);
  int failures = 0, imports = 0, exports = 0, menus = 0, dialogs = 0;
  for (const std::string& file : files) {
    std::string problem = OpenListedFile(*app, host, file);
    if (problem.empty()) problem = Check(*app);
    if (!problem.empty()) {
      std::printf("FAIL %s: %s\n", file.c_str(), problem.c_str());
      ++failures;
    }
    imports += app->importModuleCount;
    exports += app->exportCount;
    menus += app->menuCount;
    dialogs += app->dialogCount;
    app->inputFile.reset();
  }
  app.reset();
  folder.Leave();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %d failed, %d import modules, %d exports, %d menus, %d dialogs, %.1f s\n", files.size(),
              failures, imports, exports, menus, dialogs, seconds);
  return failures ? 1 : 0;
}
