// A dependency tree held in a plain vector, with a module lister over a
// made-up set of modules: the native stand-ins for velbar's list boxes and
// for velcore's module discovery.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dependency_tree.h"
#include "module_rows.h"

namespace velbar {

// Text, Data and SetData use at() and throw std::out_of_range for a bad row. Insert and Delete do
// plain iterator arithmetic, so the caller must pass a valid row; Insert also takes Count(), which
// appends.
class VectorRows : public TreeRows {
 public:
  int Count() override { return static_cast<int>(rows.size()); }
  std::string Text(int row) override { return rows.at(static_cast<size_t>(row)).text; }
  uint32_t Data(int row) override { return rows.at(static_cast<size_t>(row)).data; }
  void SetData(int row, uint32_t data) override { rows.at(static_cast<size_t>(row)).data = data; }
  void Insert(int row, const std::string& text, uint32_t data) override {
    rows.insert(rows.begin() + row, ModuleRow{text, data});
  }
  void Delete(int row) override { rows.erase(rows.begin() + row); }
  void RemoveDuplicates() override {
    // RemoveDuplicateRows works on a velcore::RowList, so this forwards to the tree and its
    // deletions act on the tree's own rows. Only count and text are passed on, so levels and marks
    // cannot play a part in the comparison.
    struct Adapter : velcore::RowList {
      explicit Adapter(VectorRows& r) : r(r) {}
      int Count() override { return r.Count(); }
      std::string Text(int row) override { return r.Text(row); }
      void Delete(int row) override { r.Delete(row); }
      VectorRows& r;
    } adapter(*this);
    velcore::RemoveDuplicateRows(adapter);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.text);
    return texts;
  }
  std::vector<int> Levels() const {
    std::vector<int> levels;
    for (const auto& r : rows) levels.push_back(TreeLevel(r.data));
    return levels;
  }
  std::vector<ModuleRow> rows;
};

// Modules by path: each with its kind and the modules it needs.
struct FakeModule {
  int kind = 3;  // PE library
  std::vector<std::string> compulsory;
  std::vector<std::string> optional;  // found as ".DLL" strings
};

// Answers listings from the modules map and counts or records what the tree operations call, so
// tests can check beeps, messages and flags besides the rows.
class FakeHost : public TreeHost {
 public:
  int ListModules(const std::string& path, int flags, std::vector<ModuleRow>* rows) override {
    listed.push_back(path);
    lastFlags = flags;
    rows->clear();
    auto it = modules.find(path);
    // An unknown path leaves rows empty, but it has already been recorded in listed and lastFlags.
    if (it == modules.end()) return -1;
    rows->push_back({path, static_cast<uint32_t>(it->second.kind) | kCompulsory});
    auto add = [&](const std::string& name, bool compulsory) {
      auto found = modules.find(name);
      // A name without an entry in modules is still listed, as a missing module; this is how a
      // test gets a "MISSING" row.
      uint32_t kind = found == modules.end() ? kMissingKind : static_cast<uint32_t>(found->second.kind);
      rows->push_back({name, kind | (compulsory ? kCompulsory : 0)});
    };
    for (const auto& m : it->second.compulsory) add(m, true);
    if (flags & kListOptional)
      for (const auto& m : it->second.optional) add(m, false);
    // A single module is both first and last of its group. Row 0 stands outside the group, so a
    // file without modules gets no marks.
    if (rows->size() > 1) {
      (*rows)[1].data |= kFirstOfGroup;
      rows->back().data |= kLastOfGroup;
    }
    // Optional modules are not counted: two compulsory and one optional give 2, with or without
    // kListOptional.
    return static_cast<int>(it->second.compulsory.size());
  }
  void Beep() override { ++beeps; }
  void NoSelection() override { ++noSelection; }
  void RowsInserted() override { ++inserted; }
  void Status(const std::string& text) override { statuses.push_back(text); }
  // Pumps is raised before the comparison, so stopAtPump = 2 lets the first call pass and stops at
  // the second. The default of -1 is not reached by counting up from 0.
  bool Pump() override { return ++pumps != stopAtPump; }

  std::map<std::string, FakeModule> modules;
  std::vector<std::string> listed, statuses;
  int lastFlags = 0, beeps = 0, noSelection = 0, inserted = 0, pumps = 0, stopAtPump = -1;
};

// Loads a file as velbar does: the lister's rows become the tree's first level.
inline int Load(VectorRows& tree, FakeHost& host, const std::string& path, bool optional = false) {
  std::vector<ModuleRow> rows;
  int compulsory = host.ListModules(path, kListAlways | (optional ? kListOptional : 0), &rows);
  // Replaces whatever the tree held. If the path is unknown the tree ends up empty and the result
  // is -1.
  tree.rows = rows;
  return compulsory;
}

}  // namespace velbar
