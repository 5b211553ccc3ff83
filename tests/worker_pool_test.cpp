// The spectra's threads: round after round of every size, each index run exactly once and its slot seen
// by the caller after the round (the slots are plain ints: the thread sanitizer holds the hand-over).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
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

// A job that throws on the caller's thread: Run throws it once the blocks begun have ended (they still
// call the job on the caller's stack), and the next rounds run as before. The helpers that wake late
// find no block left and are not waited for.
TEST(WorkerPool, AJobThrownOnTheCallerEndsItsRoundOnly) {
    calcframe::host::WorkerPool pool(8);
    for (int round = 0; round < 20; ++round) {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> thrown{false};
        std::vector<std::atomic<int>> runs(4000);
        EXPECT_THROW(pool.Run(runs.size(),
                              [&](std::size_t i) {
                                  if (std::this_thread::get_id() == caller) {
                                      if (!thrown.exchange(true)) throw std::runtime_error("a job's fault");
                                  } else {
                                      // A helper's block waits for the throw: the caller surely takes a block.
                                      while (!thrown.load()) std::this_thread::yield();
                                  }
                                  ++runs[i];
                              }),
                     std::runtime_error);
        for (const auto& r : runs) EXPECT_LE(r.load(), 1);
        std::vector<int> again(3000, 0);
        pool.Run(again.size(), [&](std::size_t i) { ++again[i]; });
        std::size_t wrong = 0;
        for (const int r : again) wrong += r == 1 ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << "round " << round;
    }
}

}  // namespace
}  // namespace calcframe_test
