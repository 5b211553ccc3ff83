// The spectra's threads: round after round of every size, each index run exactly once and its slot seen
// by the caller after the round (the slots are plain ints: the thread sanitizer holds the hand-over).
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "worker_pool.h"

namespace calcframe_test {
namespace {

TEST(WorkerPool, RunsEveryIndexOnceInEveryRound) {
    for (const unsigned threads : {1u, 2u, 7u, 15u}) {
        calcframe::host::WorkerPool pool(threads);
        // Empty and one-block rounds run on the caller alone, between rounds the helpers wait.
        for (const std::size_t count : {0, 1, 7, 8, 9, 64, 65, 1000, 3, 5000, 0, 17, 20000}) {
            std::vector<int> runs(count, 0);
            pool.Run(count, [&](std::size_t i) { ++runs[i]; });
            std::size_t wrong = 0;
            for (const int r : runs) wrong += r == 1 ? 0 : 1;
            EXPECT_EQ(wrong, 0u) << threads << " threads, a round of " << count;
        }
    }
}

}  // namespace
}  // namespace calcframe_test
