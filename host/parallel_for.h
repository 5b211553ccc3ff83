// Runs a job for every index of a range on several threads, in small blocks taken in turn. Each job
// writes only its own slot, so what a caller makes of the slots is the same on any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace calcframe::host {

template <class Job>
void ParallelFor(std::size_t count, unsigned threads, const Job& job) {
    constexpr std::size_t kBlock = 8;
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t from = 0; (from = next.fetch_add(kBlock)) < count;) {
            for (std::size_t i = from; i < std::min(count, from + kBlock); ++i) job(i);
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(threads, (count + kBlock - 1) / kBlock);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // the system gives no more threads: go on with those it gave
        }
    }
    run();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace calcframe::host
