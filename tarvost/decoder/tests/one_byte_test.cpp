#include "decoder_fixture.h"

namespace {

using OneByteMap = DecoderFixture;

TEST_F(OneByteMap, Smoke) {
  EXPECT_EQ(Decode("66 05 34 12"), (Item{"add ax, 1234", 4}));
}

}  // namespace
