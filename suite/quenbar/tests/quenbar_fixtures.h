// The modules quenbar's Windows tests examine: a PE library and a program
// importing from it (and from a module that is nowhere), an NE library and
// an NE program importing from it, with the rows quenbar lists for them.
#pragma once

#include <string>
#include <vector>

#include "image_builder.h"

namespace quenbar_fixtures {

using namespace imagebuilder;

// Imports of the fixtures: by name, by a name in the wrong case, by a
// named and an unnamed ordinal, and from a module that is nowhere.
inline Bytes FixtureLibrary() {
  PeBuilder pe;
  pe.characteristics = 0x2102;
  pe.AddCode(".text", Bytes(16, 0xC3));
  ExportDef e;
  e.dllName = "QBLIB.DLL";
  e.base = 5;
  e.functions = {0x1000, 0x1004, 0x1008};
  e.names = {{"Alpha", 0}, {"beta", 2}};
  pe.AddExports(e);
  return pe.Build();
}

inline Bytes FixtureProgram() {
  PeBuilder pe;
  pe.AddCode(".text", Bytes(16, 0xC3));
  pe.AddImports({{"QBLIB.DLL", {{"Alpha", 3}, {"alpha", 4}, {"", 7, true}, {"", 6, true}}},
                 {"QBMISS.DLL", {{"Delta", 9}}}});
  return pe.Build();
}

inline const std::vector<std::string> kFixtureImports = {
    "5.3.Alpha\tQBLIB",     "4.4.<< alpha not found >>\tQBLIB", "7.7.beta\tQBLIB",
    "6.6.<< Ordinal not found >>\tQBLIB", "9.9.<< Error opening module QBMISS >>\tQBMISS"};

// NE: a library with both name tables and a program importing from it by
// ordinal and by name.
inline Bytes FixtureNeLibrary() {
  NeDef def;
  def.flags = 0x8302;
  def.moduleName = "QBNELIB";
  def.residentNames = {{"NeInit", 1}};
  def.description = "quenbar fixture";
  def.nonResidentNames = {{"NeWork", 2}};
  def.segments = {{kNeCodeSegment, Bytes(8, 0xCB), 0, {}}};
  return BuildNe(def);
}

inline Bytes FixtureNeProgram() {
  NeDef def;
  def.moduleName = "QBNE";
  def.description = "quenbar NE fixture";
  def.nonResidentNames = {{"Main", 1}};
  def.modules = {"QBNELIB"};
  NeSegmentDef code;
  code.data = Bytes(16, 0x90);
  code.relocations = {{3, 1, 0, 1, 2, ""}, {3, 2, 4, 1, 0, "neinit"}, {3, 1, 8, 1, 9, ""}};
  def.segments = {code};
  return BuildNe(def);
}

}  // namespace quenbar_fixtures
