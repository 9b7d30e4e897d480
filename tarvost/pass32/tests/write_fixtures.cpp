// Writes the listing fixtures (pass_fixtures.h) into a folder, for the
// check of tarvost-bench's output against the stored listings; or, with
// --id-lookup, the program crafted to load the pass's id lookups, with
// about BYTES of code, for tarvost-bench to time.
//
//   tv_write_pass_fixtures FOLDER
//   tv_write_pass_fixtures --id-lookup BYTES FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pass_fixtures.h"

namespace {

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--id-lookup") == 0) {
    return Write(argv[3], IdLookupFile(std::strtoul(argv[2], nullptr, 10))) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n       %s --id-lookup BYTES FILE\n", argv[0], argv[0]);
    return 2;
  }
  for (const NamedFixture& f : ListingFixtures()) {
    if (!Write(std::string(argv[1]) + "/" + f.name, f.bytes)) return 1;
  }
  return 0;
}
