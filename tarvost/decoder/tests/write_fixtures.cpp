// Writes the listing fixtures (pass_fixtures.h) into a folder, for the
// check of tarvost-bench's output against the stored listings.
//
//   tv_write_pass_fixtures FOLDER
#include <cstdio>
#include <string>

#include "pass_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const NamedFixture& f : ListingFixtures()) {
    std::string path = std::string(argv[1]) + "/" + f.name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size() || std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
