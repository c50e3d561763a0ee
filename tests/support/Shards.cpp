// Linked into a test program that ctest runs in shards (vk_add_test's SHARDS): GoogleTest picks
// the shard's tests from GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX before the first test, and then
// the two go, so that a child process of a test (a case run alone, a killed run) runs exactly
// the tests its filter names and not its share of them.

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ShardTakenOnce : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

[[maybe_unused]] ::testing::Environment *const kShard
    = ::testing::AddGlobalTestEnvironment(new ShardTakenOnce);

} // namespace
