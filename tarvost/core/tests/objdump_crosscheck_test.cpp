// Imports and exports of real modules, checked against what the cross
// toolchain's objdump reads from the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_state.h"
#include "open_file.h"
#include "posix_host.h"

namespace {

// A row of the import listing split into its fields. The number is a hint for an import by name
// and the ordinal itself for an import without one.
struct DumpedFunction {
  unsigned hintOrOrdinal;
  std::string name;  // "<none>" for an import by ordinal
};
struct DumpedModule {
  std::string name;
  std::vector<DumpedFunction> functions;
};
struct Dump {
  std::vector<DumpedModule> imports;
  // In name-table order: the function's index (ordinal less the base), name.
  std::vector<std::pair<unsigned, std::string>> namedExports;
  // Added to each index when ordinals are compared: with a base of 1, index 23 is ordinal 24.
  unsigned ordinalBase = 0;
};

// Returns what the command writes to its standard output. The exit status is dropped, so a command
// that cannot run just yields an empty or short text, and the caller has to check what was parsed.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Reads the text line by line, with the current section deciding how a line is parsed. Lines
// outside both sections are ignored, except for the ordinal base.
Dump ReadDump(const std::string& text) {
  Dump d;
  std::istringstream in(text);
  enum { None, Imports, Exports } section = None;
  for (std::string line; std::getline(in, line);) {
    // A heading at the start of a line ends the section before it.
    if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0]))) section = None;
    // Has to come after the reset above, since this heading starts with a letter itself.
    if (line.rfind("The Import Tables", 0) == 0) section = Imports;
    if (line.rfind("[Ordinal/Name Pointer] Table", 0) == 0) {
      section = Exports;
      // The heading has brackets of its own; parsed as an entry, its text would make std::stoul
      // throw.
      continue;
    }
    if (line.rfind("Ordinal Base", 0) == 0) d.ordinalBase = static_cast<unsigned>(std::stoul(line.substr(12)));
    if (section == Imports) {
      size_t at = line.find("DLL Name: ");
      if (at != std::string::npos) {
        d.imports.push_back({line.substr(at + 10), {}});
        continue;
      }
      // "\t<vma>\t <hint> <name>"
      if (line.size() > 1 && line[0] == '\t' && !d.imports.empty() && line.find("vma:") == std::string::npos) {
        std::istringstream fields(line);
        std::string vma, name;
        unsigned hint;
        // A row that does not give all three fields is dropped. Anything after the name is
        // ignored.
        if (fields >> vma >> hint >> name) d.imports.back().functions.push_back({hint, name});
      }
    } else if (section == Exports) {
      // "\t[  23] Name": the index into the function table, and the name.
      size_t open = line.find('['), close = line.find(']');
      // The first line without brackets, such as a blank one, ends the table.
      if (open == std::string::npos || close == std::string::npos) {
        section = None;
        continue;
      }
      // std::stoul skips the padding, so "[  23]" gives 23.
      unsigned ordinal = static_cast<unsigned>(std::stoul(line.substr(open + 1, close - open - 1)));
      d.namedExports.push_back({ordinal, line.substr(close + 2)});
    }
  }
  return d;
}

class ObjdumpCrossCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(ObjdumpCrossCheck, ImportsAndExportsAgree) {
  const std::string path = std::string(TV_WINE_PE_DIR) + "/" + GetParam();
  // Modules that are not installed skip their test instead of failing it.
  if (std::string(TV_WINE_PE_DIR).empty() || ::access(path.c_str(), R_OK) != 0) {
    GTEST_SKIP() << "no " << path;
  }
  Dump dump = ReadDump(RunCommand(std::string(TV_MINGW_OBJDUMP) + " -p '" + path + "'"));
  // An empty dump would leave the loops below nothing to compare, and the test could pass without
  // checking a thing.
  ASSERT_FALSE(dump.imports.empty() && dump.namedExports.empty());

  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char folder[] = "/tmp/tv_objdump_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The open leaves its work file, winsys, in the current folder. The module is opened after this
  // change, so a relative path would no longer lead to it.
  ASSERT_EQ(::chdir(folder), 0);
  PosixHost host;
  auto app = std::make_unique<kesdrunState>(host);
  // objdump runs without a demangling option, so names are compared in their raw form.
  app->demangleNames = 0;
  app->inputFile = OpenInputFile(*app, path.c_str());
  SetExaminedFileNames(*app, path.c_str());
  ASSERT_EQ(OpenAndAnalyseFile(*app, OpenRequest{}), 1);

  // Imports: modules and functions in order, up to the capacities.
  size_t modules = std::min<size_t>(dump.imports.size(), kMaxImportModules);
  ASSERT_EQ(app->importModuleCount, modules);
  for (size_t m = 0; m < modules; ++m) {
    const DumpedModule& want = dump.imports[m];
    const ImportModuleRecord& got = app->importModules[m];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    size_t functions = std::min<size_t>(want.functions.size(), kMaxImportFunctions);
    ASSERT_EQ(got.functionCount, functions);
    std::string stem = want.name.size() >= 4 ? want.name.substr(0, want.name.size() - 4) : "";
    // Counts only the nameless imports and restarts with each module: the second one of
    // "WS2_32.dll" is expected as "WS2_32:NoName0001".
    unsigned noName = 0;
    for (size_t f = 0; f < functions; ++f) {
      EXPECT_EQ(got.functions[f].hint, want.functions[f].hintOrOrdinal) << f;
      char generated[32];
      std::snprintf(generated, sizeof generated, "%04u", noName);
      std::string name = want.functions[f].name == "<none>" ? stem + ":NoName" + generated : want.functions[f].name;
      if (want.functions[f].name == "<none>") ++noName;
      // Names are expected cut to 79 characters, so a longer one matches by its beginning.
      EXPECT_EQ(got.functions[f].name, name.substr(0, 79)) << f;
    }
  }

  // Named exports in name-table order with their ordinals, then the
  // unnamed ones.
  size_t named = std::min<size_t>(dump.namedExports.size(), kMaxExports);
  // Not an equality, because unnamed exports are counted too and follow the named ones.
  ASSERT_GE(app->exportCount, named);
  for (size_t i = 0; i < named; ++i) {
    EXPECT_EQ(app->exportNames[i], dump.namedExports[i].second.substr(0, 79)) << i;
    EXPECT_EQ(app->exportOrdinals[i], dump.namedExports[i].first + dump.ordinalBase) << dump.namedExports[i].second;
  }
  for (size_t i = named; i < app->exportCount; ++i) {
    EXPECT_EQ(std::string(app->exportNames[i]).rfind("ExpFn", 0), 0u);
  }
  // The state goes first, while its host still exists; then the work file, as rmdir only removes
  // an empty folder.
  app.reset();
  ::unlink((std::string(folder) + "/winsys").c_str());
  ASSERT_EQ(::chdir(previous), 0);
  ::rmdir(folder);
}

INSTANTIATE_TEST_SUITE_P(WineModules, ObjdumpCrossCheck,
                         ::testing::Values("kernel32.dll", "ws2_32.dll", "comdlg32.dll", "shell32.dll",
                                           "user32.dll", "msvcrt.dll", "winspool.drv", "notepad.exe"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "ws2_32.dll" becomes "ws2_32_dll".
                           std::string n = info.param;
                           for (char& c : n) {
                             if (c == '.') c = '_';
                           }
                           return n;
                         });

}  // namespace
