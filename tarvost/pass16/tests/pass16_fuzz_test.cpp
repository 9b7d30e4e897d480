// A bounded, deterministic random-mutation run of the 16-bit pass over
// damaged NE files (segment and entry tables, relocation records and
// chains, names, resources, code) and raw code: every input must be listed
// without a memory error (the sanitizers watch), with every line within
// 255 characters and the line count within the arrays.
#include <chrono>
#include <random>

#include "pass16_fixtures.h"
#include "pass16_test_fixture.h"

namespace {

constexpr auto kTimeBudget = std::chrono::seconds(20);

Bytes Mutate(std::mt19937& rng, const Bytes& seed) {
  Bytes b = seed;
  auto below = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  const int edits = 1 + static_cast<int>(below(8));
  for (int i = 0; i < edits && !b.empty(); ++i) {
    const size_t at = below(b.size());
    switch (below(4)) {
      case 0:
        b[at] = static_cast<uint8_t>(rng());
        break;
      case 1: {
        static const uint16_t kWords[] = {0, 1, 2, 3, 5, 0xFF, 0x7FFF, 0x8000, 0xFFF0, 0xFFFF};
        if (at + 2 <= b.size()) Put16(b, at, kWords[below(sizeof kWords / sizeof kWords[0])]);
        break;
      }
      case 2:
        b[at] ^= static_cast<uint8_t>(1u << below(8));
        break;
      default:
        b.resize(at + 1);
        break;
    }
  }
  return b;
}

class Pass16Fuzz : public Pass16Test {
 protected:
  void Fuzz(const Bytes& seed, const std::string& name, uint32_t seedValue, int iterations) {
    std::mt19937 rng(seedValue);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations && std::chrono::steady_clock::now() - started < kTimeBudget; ++i) {
      app.reset();
      host = MemoryHost();
      if (List(Mutate(rng, seed), name) != 1) continue;
      ASSERT_LE(app->lineCount, app->maxLines) << i;
      for (uint32_t line = 0; line < app->lineCount; ++line) ASSERT_LT(app->lineLengths[line], 255u) << i;
    }
  }
};

TEST_F(Pass16Fuzz, DamagedNeFiles) { Fuzz(Prog16File(), "prog16.exe", 16, 1500); }
TEST_F(Pass16Fuzz, DamagedSixtyFourKilobyteSegment) { Fuzz(Wide16File(), "wide16.exe", 64, 60); }
TEST_F(Pass16Fuzz, DamagedComFile) { Fuzz(ComFile(), "prog.com", 100, 40); }

}  // namespace
