// The fuzz target's whole run (open, pass, every line read back) over the
// listing fixtures and over nothing at all.
#include <gtest/gtest.h>

#include "open_pass_target.h"
#include "pass_fixtures.h"

namespace {

TEST(OpenPassTarget, ListsTheFixturesAndTakesAnything) {
  for (const NamedFixture& f : ListingFixtures()) {
    EXPECT_GT(OpenAndList(f.bytes.data(), f.bytes.size()), 100u) << f.name;
  }
  EXPECT_EQ(OpenAndList(nullptr, 0), 0u);
}

}  // namespace
