// Linked into each unit-test program that runs as shards (TAVREL_TEST_SHARDS,
// cmake/tavrel.cmake).  GoogleTest picks the shard's tests from
// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX before any test runs; then they
// are taken out of the environment, so that a program a test starts (the
// test program itself under prlimit, a peer, the client) runs all that it
// is asked to rather than its own share of it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ShardEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    unsetenv("GTEST_SHARD_STATUS_FILE");
  }
};

[[maybe_unused]] testing::Environment* const kShardEnvironment =
    testing::AddGlobalTestEnvironment(new ShardEnvironment);

}  // namespace
