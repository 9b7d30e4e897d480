/*
 * Maps a product id to program file names and a message number, with each id other than 6 and 8
 * getting the quenbar values, and joins a program path and an optional module path into one
 * command line.
 */
#include "start_command.h"

namespace suiteframe {

const char* DefaultProgramName(int productId) {
  switch (productId) {
    case 6: return "RAMSBAR.EXE";
    case 8: return "VELBAR.EXE";
    default: return "QUENBAR.EXE";
  }
}

const char* LocateProgramName(int productId) {
  switch (productId) {
    case 6: return "ramsbar.exe";
    case 8: return "velbar.exe";
    default: return "quenbar.exe";
  }
}

int CannotFindMessage(int productId) {
  switch (productId) {
    case 6: return 3000;
    case 8: return 3003;
    default: return 3001;
  }
}

std::string StartCommandLine(const std::string& program, const char* module) {
  std::string line;
  // A path already in quotes is left alone, so it is not quoted twice; the size check keeps a lone
  // quote character from counting as both ends.
  bool quote = program.find(' ') != std::string::npos &&
               !(program.size() >= 2 && program.front() == '"' && program.back() == '"');
  if (quote)
    line = "\"" + program + "\"";
  else
    line = program;
  if (module) {
    line += ' ';
    line += module;
  }
  return line;
}

}  // namespace suiteframe
