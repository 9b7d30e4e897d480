// Expand All benchmark (not a test): starts velbar.exe on FILE, runs Expand
// All Levels and prints how long the command took, with the number of rows
// and a checksum of the rows' texts and item data (so that two builds can be
// compared for the same result):
//
//   rows=N seconds=S checksum=X
//
//   velbar_expand_bench VELBAR.EXE FILE [ROUNDS]
//
// Each round loads the file again (Collapse All) and expands it; seconds is
// the fastest round.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win_program_run.h"

namespace {

constexpr int kExpandAll = 233;
constexpr int kCollapseAll = 235;
constexpr int kStatusBar = 589;

bool Listed(const std::string& status) { return status.find(" module dependencies listed.") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velbar_expand_bench VELBAR.EXE FILE [ROUNDS]\n");
    return 2;
  }
  int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  if (rounds < 1) rounds = 1;
  ProgramRun velbar("VelmoraWndClass95");
  if (!velbar.Start(argv[1], argv[2])) {
    std::fprintf(stderr, "velbar did not start\n");
    return 1;
  }
  const int loaded = velbar.Count();
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) {
      velbar.Command(kCollapseAll);  // posts the reload of the file
      WaitFor([&] { return velbar.Count() == loaded; });
    }
    // Expand All runs inside the command: the call returns when it is done.
    auto start = std::chrono::steady_clock::now();
    velbar.Command(kExpandAll);
    if (!Listed(TextOf(velbar.Child(kStatusBar)))) {
      std::fprintf(stderr, "Expand All did not end\n");
      return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  unsigned long checksum = 5381;
  int rows = velbar.Count();
  for (int i = 0; i < rows; ++i) {
    for (unsigned char c : velbar.Row(i)) checksum = checksum * 33 + c;
    checksum = checksum * 33 + velbar.Data(i);
  }
  std::printf("rows=%d seconds=%.3f checksum=%08lX\n", rows, best, checksum & 0xFFFFFFFFul);
  velbar.Close();
  return 0;
}
