// Import cross-check benchmark: lists the imports of a module as quenbar's
// main list does (every import looked up in the exports of the module that
// supplies it) and prints one line
//
//   LABEL: rows=N digest=X searches=N reads=N seconds=S
//
// where digest is a hash of the rows' texts and item data (equal digests:
// equal rows), searches counts the module searches, reads the files the listers
// mapped or opened (the listed file included) and seconds the listing's
// time. The listing runs twice and the second run is measured: the first
// reads the files from disk into memory.
//
//   quenbar-bench FILE DIR        a real module; its suppliers are found in
//                                 DIR by name (any case, with .dll, .exe,
//                                 .drv or as named)
//   quenbar-bench --pe N          a generated PE pair: N imports by name
//                                 from a module of N named exports
//   quenbar-bench --ne N          a generated NE pair: N relocation records
//                                 importing by ordinal from a module of N
//                                 non-resident names
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "function_lists.h"
#include "image_builder.h"
#include "names.h"

namespace {

using imagebuilder::Bytes;

class BenchHost : public quenbar::ListerHost {
 public:
  // Files by path; module names (upper case, without extension) to paths.
  std::map<std::string, Bytes> files;
  std::map<std::string, std::string> modules;
  std::string dir;  // where files not in memory are read from
  int searches = 0, reads = 0;

  std::unique_ptr<quenbar::FileImage> MapFile(const char* path, int* message) override {
    const Bytes* bytes = Load(path);
    if (!bytes) {
      *message = quenbar::kMsgCannotOpen;
      return nullptr;
    }
    return std::unique_ptr<quenbar::FileImage>(new Image(*bytes));
  }

  std::unique_ptr<velcore::ByteSource> OpenStream(const char* path) override {
    const Bytes* bytes = Load(path);
    if (!bytes) return nullptr;
    return std::unique_ptr<velcore::ByteSource>(new velcore::MemorySource(*bytes));
  }

  int ResolveModule(char* name) override {
    ++searches;
    auto module = modules.find(velcore::UpperCase(velcore::BaseName(name)));
    if (module == modules.end()) return -1;
    std::snprintf(name, quenbar::kNameBuffer, "%s", module->second.c_str());
    return 0;
  }

  void Show(int id, bool) override { std::fprintf(stderr, "message %d\n", id); }

  // Every module of dir under its base name.
  void AddDirectory(const std::string& folder) {
    dir = folder;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* entry = readdir(d)) {
      velcore::PathParts parts = velcore::SplitPath(entry->d_name);
      std::string ext = velcore::UpperCase(parts.ext);
      if (ext == ".DLL" || ext == ".EXE" || ext == ".DRV")
        modules.emplace(velcore::UpperCase(parts.name), folder + "/" + entry->d_name);
    }
    closedir(d);
  }

 private:
  class Image : public quenbar::FileImage {
   public:
    explicit Image(const Bytes& bytes) : bytes_(bytes) {}
    const uint8_t* Data() const override { return bytes_.data(); }
    size_t Size() const override { return bytes_.size(); }

   private:
    const Bytes& bytes_;
  };

  // A file's bytes, read from disk the first time and held; null when it
  // does not exist.
  const Bytes* Load(const char* path) {
    ++reads;
    auto known = files.find(path);
    if (known != files.end()) return &known->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return &(files[path] = Bytes(std::istreambuf_iterator<char>(in), {}));
  }
};

class CountingRows : public quenbar::FunctionSink {
 public:
  bool IsReport() const override { return false; }
  void Row(const char* text, uint32_t itemData) override {
    ++rows;
    for (const char* c = text;; ++c) {
      Mix(static_cast<uint8_t>(*c));
      if (!*c) break;
    }
    for (int shift = 0; shift < 32; shift += 8) Mix(static_cast<uint8_t>(itemData >> shift));
  }
  void Line(const char*) override {}
  long rows = 0;
  uint32_t digest = 2166136261u;  // FNV-1a

 private:
  void Mix(uint8_t byte) { digest = (digest ^ byte) * 16777619u; }
};

std::string Name(int i) { return "Function" + std::to_string(i); }

// N imports by name, 1,000 to a descriptor, from a module of N exports.
void AddPePair(BenchHost& host, int n) {
  imagebuilder::ExportDef e;
  e.dllName = "SUPPLIER.DLL";
  e.functions.assign(1, 0x1000);
  for (int i = 0; i < n; ++i) e.names.push_back({Name(i), 0});
  imagebuilder::PeBuilder supplier;
  supplier.characteristics = 0x2102;
  supplier.AddCode(".text", Bytes(16, 0xC3));
  supplier.AddExports(e);
  host.files["SUPPLIER.DLL"] = supplier.Build();
  host.modules["SUPPLIER"] = "SUPPLIER.DLL";
  std::vector<imagebuilder::ImportDef> descriptors;
  for (int i = 0; i < n; ++i) {
    if (i % 1000 == 0) descriptors.push_back({"SUPPLIER.DLL", {}});
    descriptors.back().functions.push_back({Name(n - 1 - i), 0});  // the last names cost most
  }
  imagebuilder::PeBuilder importer;
  importer.AddCode(".text", Bytes(16, 0xC3));
  importer.AddImports(descriptors);
  host.files["IMPORTER.EXE"] = importer.Build();
}

// N relocation records by ordinal, 60,000 to a segment, from a module of N
// non-resident names.
void AddNePair(BenchHost& host, int n) {
  imagebuilder::NeDef library;
  library.flags = 0x8302;
  library.alignShift = 9;
  library.moduleName = "SUPPLIER";
  library.residentNames = {{"Resident", 1}};
  library.description = "supplier";
  for (int i = 0; i < n; ++i) library.nonResidentNames.push_back({Name(i), static_cast<uint16_t>(i + 2)});
  library.segments = {{imagebuilder::kNeCodeSegment, Bytes(8, 0xCB), 0, {}}};
  host.files["SUPPLIER.DLL"] = imagebuilder::BuildNe(library);
  host.modules["SUPPLIER"] = "SUPPLIER.DLL";
  imagebuilder::NeDef program;
  program.alignShift = 9;  // room for megabytes of relocation records
  program.modules = {"SUPPLIER"};
  for (int i = 0; i < n; ++i) {
    if (i % 60000 == 0) program.segments.push_back({imagebuilder::kNeCodeSegment, Bytes(16, 0x90), 0, {}});
    const uint16_t ordinal = static_cast<uint16_t>((n - 1 - i) % 65000 + 2);
    program.segments.back().relocations.push_back({3, 1, 0, 1, ordinal, ""});
  }
  host.files["IMPORTER.EXE"] = imagebuilder::BuildNe(program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quenbar-bench FILE DIR | --pe N | --ne N\n");
    return 2;
  }
  BenchHost host;
  std::string file = argv[1], label;
  const bool ne = file == "--ne";
  if (file == "--pe" || ne) {
    const int n = std::atoi(argv[2]);
    if (ne)
      AddNePair(host, n);
    else
      AddPePair(host, n);
    label = std::string(ne ? "ne" : "pe") + " pair of " + argv[2];
    file = "IMPORTER.EXE";
  } else {
    host.AddDirectory(argv[2]);
    label = velcore::SplitPath(file.c_str()).name + " imports";
  }
  auto list = [&](CountingRows& rows) {
    return ne ? quenbar::ListNeImports(host, rows, file.c_str(), false)
              : quenbar::ListPeTable(host, rows, file.c_str(), false, quenbar::kListImports);
  };
  CountingRows first, rows;
  if (list(first) < 0) return 1;
  host.searches = host.reads = 0;
  auto start = std::chrono::steady_clock::now();
  list(rows);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: rows=%ld digest=%08x searches=%d reads=%d seconds=%.4f\n", label.c_str(), rows.rows,
              rows.digest, host.searches, host.reads, seconds);
  return 0;
}
