// The command line with which a suite program starts a sibling.
#pragma once

#include <string>

namespace suiteframe {

// A suite program's default file name (upper case) and the name put in the
// dialog that locates it (lower case), by its product id (6 ramsbar, 7
// quenbar, 8 velbar).
const char* DefaultProgramName(int productId);
const char* LocateProgramName(int productId);
// velcore's message for a program that cannot be started: 3000, 3001, 3003.
int CannotFindMessage(int productId);

// The program path, one blank and the module path; the program path alone
// when there is no module. The program path is quoted when it holds a blank
// (so that a folder such as "Program Files" starts the right program); the
// module path is passed as it is, the whole rest of the command line.
std::string StartCommandLine(const std::string& program, const char* module);

}  // namespace suiteframe
