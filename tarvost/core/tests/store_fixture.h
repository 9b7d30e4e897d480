#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_state.h"
#include "listing_store.h"
#include "memory_host.h"

// A state with line arrays for `lines` lines and an open work file.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { Open(1000); }

  void Open(uint32_t lines) {
    app = std::make_unique<kesdrunState>(host);
    ASSERT_TRUE(AllocateLineArrays(*app, lines * 8, nullptr));
    ASSERT_NE(CreateListingWorkFile(*app), nullptr);
  }

  // The work file's bytes as text, after flushing the store.
  std::string WorkFileText() {
    FlushListing(*app);
    auto data = host.File(app->workFilePath);
    return data ? std::string(data->bytes.begin(), data->bytes.end()) : std::string("<none>");
  }

  MemoryHost host;
  std::unique_ptr<kesdrunState> app;
};
