// Writes the 16-bit pass's listing fixtures into a folder, for the check of
// tarvost-bench's output against the stored listings. Prints, one a line,
// each file's name and "--raw16" for those listed as raw 16-bit code.
//
//   tv_write_pass16_fixtures FOLDER
#include <cstdio>
#include <string>

#include "pass16_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const NamedFixture16& f : Listing16Fixtures()) {
    std::string path = std::string(argv[1]) + "/" + f.name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size() || std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    std::printf("%s%s\n", f.name.c_str(), f.raw16 ? " --raw16" : "");
  }
  return 0;
}
