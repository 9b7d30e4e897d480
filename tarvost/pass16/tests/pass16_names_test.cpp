// Imported names by ordinal, from system modules placed in the memory
// host's system folder: the modules chosen by name, the names of both name
// tables, the fallbacks, the one record per ordinal and the cap, and the
// module names that must not become file names.
#include <algorithm>

#include "pass16_test_fixture.h"

namespace {

// A 16-bit module file that names these ordinals: resident names, and
// non-resident ones that lie beyond the first 64 KB of the file.
Bytes SystemModule(const std::string& name, std::vector<NeNameDef> resident, std::vector<NeNameDef> nonResident = {}) {
  NeDef ne;
  ne.moduleName = name;
  ne.residentNames = std::move(resident);
  ne.nonResidentNames = std::move(nonResident);
  ne.description = name + " module";
  ne.nonResidentLast = true;
  ne.segments = {{kNeCodeSegment, Bytes(0xC000, 0xC3)}, {kNeDataSegment, Bytes(0xC000, 0)}};
  return BuildNe(ne);
}

// One record per (module index, ordinal), all additive at offset 0, so no
// chain runs through the code.
Bytes Importer(const std::vector<std::string>& modules, const std::vector<std::pair<uint16_t, uint16_t>>& imports) {
  NeDef ne;
  ne.moduleName = "IMPORTER";
  ne.modules = modules;
  std::vector<NeRelocationDef> relocations;
  for (const auto& i : imports) relocations.push_back(NeRelocationDef{5, 5, 0, i.first, i.second, ""});
  ne.segments = {{kNeCodeSegment, {0xC3}, 0, relocations}};
  return BuildNe(ne);
}

std::vector<std::string> Names(const ImportModuleRecord& module) {
  std::vector<std::string> names;
  for (uint32_t f = 0; f < module.functionCount; ++f) names.push_back(module.functions[f].name);
  return names;
}

class ImportedNames : public Pass16Test {
 protected:
  void SetUp() override {
    const std::string system = "C:\\windows\\system32\\";
    host.AddFile(system + "krnl386.exe",
                 SystemModule("KERNEL",
                              {{"GETVERSION", 3},
                               {"@TMessageBar@SetText$qpxc", 5},
                               {"TOOBIG", 2100},
                               // Longer than a slot: it decodes only whole.
                               {"@TAppFrameWindowWithLong@Paint$qr10TRectangle", 7}},
                              {{"FARNAME", 9}}));
    host.AddFile(system + "user.exe", SystemModule("USER", {{"MESSAGEBOX", 1}}));
    host.AddFile(system + "KEYBOARDX.dll", SystemModule("KEYBOARDX", {{"KEYPRESS", 1}}));
    // Files a module name must never reach.
    host.AddFile(system + "CON.dll", SystemModule("CON", {{"DEVICE", 1}}));
    host.AddFile(system + "NUL.X.dll", SystemModule("NUL", {{"DEVICE", 1}}));
    // Not an NE module, though its bytes read like a name table where an
    // NE header would point.
    Bytes plain = DosHeader(0x40);
    plain.resize(0x80, 0);
    plain[0x40] = 'P', plain[0x41] = 'E';
    Put16(plain, 0x40 + 0x26, 0x40);
    plain.insert(plain.end(), {5, 'W', 'R', 'O', 'N', 'G', 1, 0, 0});
    host.AddFile(system + "PLAIN.dll", plain);
    // A library found in the current folder.
    host.AddFile("C:\\work\\LOCAL.dll", SystemModule("LOCAL", {{"HERE", 2}}));
  }
};

TEST_F(ImportedNames, NamesComeFromTheModuleOfEachRule) {
  const std::vector<std::string> modules = {"KERNEL", "USERX", "KEYBOARDX", "KEYBOARD", "MISSING",
                                            "CON",    "NUL.X", "PLAIN",     "LOCAL"};
  ASSERT_EQ(List(Importer(modules, {{1, 3},
                                    {1, 3},
                                    {1, 9},
                                    {1, 0x20},
                                    {1, 2100},
                                    {1, 5},
                                    {1, 7},
                                    {2, 1},
                                    {3, 1},
                                    {4, 1},
                                    {5, 4},
                                    {6, 1},
                                    {7, 1},
                                    {8, 1},
                                    {9, 2},
                                    {0, 1},
                                    {10, 1}}),
                 "importer.exe"),
            1);
  EXPECT_EQ(Names(app->importModules[0]),
            (std::vector<std::string>{"KERNEL.GETVERSION", "KERNEL.FARNAME", "KERNEL.Ord{0020h}", "KERNEL.Ord{0834h}",
                                      "KERNEL.TMessageBar::SetText(const char*)",
                                      "KERNEL.TAppFrameWindowWithLong::Paint(TRectangle&)"}));
  EXPECT_EQ(app->importModules[0].functions[0].hint, 3);
  EXPECT_EQ(app->importModules[0].functions[0].slotAddress, 0u);
  // USER followed by more letters is looked up in user.exe; KEYBOARD
  // followed by more in a library of its own name, and KEYBOARD itself in
  // keyboard.drv, which is missing.
  EXPECT_EQ(Names(app->importModules[1]), std::vector<std::string>{"USERX.MESSAGEBOX"});
  EXPECT_EQ(Names(app->importModules[2]), std::vector<std::string>{"KEYBOARDX.KEYPRESS"});
  EXPECT_EQ(Names(app->importModules[3]), std::vector<std::string>{"KEYBOARD.Ord{0001h}"});
  EXPECT_EQ(Names(app->importModules[4]), std::vector<std::string>{"MISSING.Ord{0004h}"});
  // Device names and files that are no NE module give no names.
  EXPECT_EQ(Names(app->importModules[5]), std::vector<std::string>{"CON.Ord{0001h}"});
  EXPECT_EQ(Names(app->importModules[6]), std::vector<std::string>{"NUL.X.Ord{0001h}"});
  EXPECT_EQ(Names(app->importModules[7]), std::vector<std::string>{"PLAIN.Ord{0001h}"});
  EXPECT_EQ(Names(app->importModules[8]), std::vector<std::string>{"LOCAL.HERE"});
}

TEST_F(ImportedNames, ModuleNamesThatAreNoFileNameReadNothing) {
  // Each name alone, with an NE module where it would lead: another
  // folder, a drive, a device. The module stays unread and the function
  // keeps its ordinal.
  const std::string system = "C:\\windows\\system32\\";
  const struct {
    const char* module;
    std::string file;
  } cases[] = {
      {"..\\X", system + "..\\X.dll"}, {"A\\B", system + "A\\B.dll"}, {"C:X", system + "C:X.dll"},
      {"COM1", system + "COM1.dll"}, {"LPT2", system + "LPT2.dll"}, {"..X", system + "..X.dll"},
      {"A/B", system + "A/B.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    host.AddFile(c.file, SystemModule("TRAP", {{"REACHED", 1}}));
    app.reset();
    ASSERT_EQ(List(Importer({c.module}, {{1, 1}}), "refused.exe"), 1);
    EXPECT_EQ(Names(app->importModules[0]), std::vector<std::string>{std::string(c.module) + ".Ord{0001h}"});
  }
}

TEST_F(ImportedNames, DemanglingFollowsTheOption) {
  app = std::make_unique<kesdrunState>(host);
  app->demangleNames = 0;
  ASSERT_EQ(List(Importer({"KERNEL"}, {{1, 5}}), "importer.exe"), 1);
  EXPECT_EQ(Names(app->importModules[0]), std::vector<std::string>{"KERNEL.@TMessageBar@SetText$qpxc"});
}

TEST_F(ImportedNames, AModuleKeepsAtMost799Functions) {
  std::vector<std::pair<uint16_t, uint16_t>> imports;
  for (uint16_t n = 1; n <= 850; ++n) imports.push_back({1, n});
  ASSERT_EQ(List(Importer({"MISSING"}, imports), "many.exe"), 1);
  EXPECT_EQ(app->importModules[0].functionCount, 799);
  EXPECT_STREQ(app->importModules[0].functions[798].name, "MISSING.Ord{031Fh}");
}

TEST_F(ImportedNames, TheTwentyFifthModuleHasItsOwnFlag) {
  std::vector<std::string> modules;
  for (int m = 1; m <= 25; ++m) modules.push_back("MOD" + std::to_string(m));
  modules[24] = "LOCAL";
  ASSERT_EQ(List(Importer(modules, {{25, 2}, {25, 2}}), "wide.exe"), 1);
  EXPECT_EQ(app->moduleNamesLoaded[25], 1);
  EXPECT_EQ(Names(app->importModules[24]), std::vector<std::string>{"LOCAL.HERE"});
}

TEST_F(ImportedNames, AModuleWhoseNamesCannotBeReadIsAskedForOnce) {
  // Two segments of records that import from a missing module and from
  // KERNEL in turn: the missing module is looked for once in each folder,
  // and krnl386.exe, read once, stays read.
  std::vector<NeRelocationDef> relocations;
  for (uint16_t n = 1; n <= 40; ++n) {
    relocations.push_back(NeRelocationDef{5, 5, 0, 1, n, ""});
    relocations.push_back(NeRelocationDef{5, 5, 0, 2, 3, ""});
  }
  NeDef ne;
  ne.moduleName = "IMPORTER";
  ne.modules = {"MISSING", "KERNEL"};
  ne.segments = {{kNeCodeSegment, {0xC3}, 0, relocations}, {kNeCodeSegment, {0xC3}, 0, relocations}};
  ASSERT_EQ(List(BuildNe(ne), "missing.exe"), 1);
  auto opens = [&](const std::string& file) {
    return std::count_if(host.openedPaths.begin(), host.openedPaths.end(),
                         [&](const std::string& path) { return path.find(file) != std::string::npos; });
  };
  EXPECT_EQ(opens("MISSING.dll"), 2);
  EXPECT_EQ(opens("krnl386.exe"), 1);
  EXPECT_EQ(app->importModules[0].functionCount, 40);
  EXPECT_EQ(Names(app->importModules[1]), std::vector<std::string>{"KERNEL.GETVERSION"});
  // The next listing asks again.
  ASSERT_EQ(List(BuildNe(ne), "again.exe"), 1);
  EXPECT_EQ(opens("MISSING.dll"), 4);
}

}  // namespace
