// The modules that a listing's imports come from. An import lister first
// walks its imports and asks each one's supplying module its question,
// then has every module read once, and walks again to write the answers:
// however many imports name a module, it is searched for once and its file
// is read once per listing.
#pragma once

#include <map>
#include <string>

#include "function_lists.h"
#include "names.h"
#include "text_copy.h"

namespace quenbar {

// Supplier: the questions asked of one module file and its answers.
template <typename Supplier>
class SupplierTable {
 public:
  // A module that the search does not find has no Supplier, or (with
  // bareName) stands for the file of its bare name.
  SupplierTable(ListerHost& host, bool bareName) : host_(host), bareName_(bareName) {}

  // The Supplier of a module name, or null. Names that lead to one file (in
  // any case) share its Supplier.
  Supplier* Of(const std::string& module) {
    auto known = byModule_.find(module);
    if (known != byModule_.end()) return known->second;
    char path[kNameBuffer];
    CopyText(path, sizeof path, module.c_str());
    Supplier* supplier = nullptr;
    if (host_.ResolveModule(path) >= 0 || bareName_)
      supplier = &byPath_.emplace(velcore::UpperCase(path), File{path, {}}).first->second.supplier;
    byModule_.emplace(module, supplier);
    return supplier;
  }

  // read(path, supplier) for every module file.
  template <typename Read>
  void ReadEach(Read&& read) {
    for (auto& file : byPath_) read(file.second.path.c_str(), file.second.supplier);
  }

 private:
  struct File {
    std::string path;
    Supplier supplier;
  };
  ListerHost& host_;
  bool bareName_;
  std::map<std::string, Supplier*> byModule_;
  std::map<std::string, File> byPath_;
};

}  // namespace quenbar
