// Threads started once and handed one range of jobs after another: a spectrum file's blocks all run on
// the same threads (starting fifteen threads for every block of rows cost more than the block's parsing).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace calcframe::host {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads) : threads_(std::max(1u, threads)) {}
    ~WorkerPool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& helper : helpers_) helper.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    WorkerPool(WorkerPool&&) = delete;
    WorkerPool& operator=(WorkerPool&&) = delete;

    // Calls job(i) for every i below count, on this thread and the pool's, in small blocks taken in turn,
    // and returns once every call has. Each job writes only its own slot, so what a caller makes of the
    // slots is the same on any number of threads.
    template <class Job>
    void Run(std::size_t count, const Job& job) {
        const auto round = std::make_shared<Round>();
        round->count = count;
        round->job = &job;
        round->call = [](const void* j, std::size_t i) { (*static_cast<const Job*>(j))(i); };
        if (std::min<std::size_t>(threads_, (count + kBlock - 1) / kBlock) <= 1) {
            Work(*round);
            return;
        }
        StartHelpers();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            round_ = round;
            ++generation_;
        }
        wake_.notify_all();
        try {
            Work(*round);
        } catch (...) {
            round->next.store(count);  // no further blocks: wait for those begun, which call the job
            round->failed = true;
            End(*round);
            throw;
        }
        End(*round);
    }

private:
    static constexpr std::size_t kBlock = 8;

    // A helper keeps its round alive: one woken after every block was taken (this VM woke some a
    // millisecond late) only finds none left, and the caller never waits for it.
    struct Round {
        std::size_t count = 0;
        const void* job = nullptr;
        void (*call)(const void*, std::size_t) = nullptr;
        std::atomic<std::size_t> next{0}, finished{0};
        std::size_t working = 0;  // helpers inside Work, under the pool's mutex
        bool failed = false;  // the caller's job threw: the helpers' blocks end it
    };

    static void Work(Round& round) {
        for (std::size_t from = 0; (from = round.next.fetch_add(kBlock)) < round.count;) {
            const std::size_t to = std::min(round.count, from + kBlock);
            for (std::size_t i = from; i < to; ++i) round.call(round.job, i);
            round.finished.fetch_add(to - from);
        }
    }

    // The helpers, once: a helper waits for the round after the one current at its start.
    void StartHelpers() {
        while (helpers_.size() + 1 < threads_ && !refused_) {
            try {
                helpers_.emplace_back([this, seen = generation_] { Serve(seen); });
            } catch (const std::system_error&) {
                refused_ = true;  // the system gives no more threads: go on with those it gave
            }
        }
    }

    void Serve(std::uint64_t seen) {
        for (;;) {
            std::shared_ptr<Round> round;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                round = round_;
                if (round == nullptr) continue;  // the round ended before this helper woke
                ++round->working;
            }
            Work(*round);
            const std::lock_guard<std::mutex> lock(mutex_);
            // Only what can end the caller's wait wakes it (`failed` is written without the lock: not read here).
            if (--round->working == 0 || round->finished.load() == round->count) done_.notify_all();
        }
    }

    // Every call made (or, after a throw, every block begun ended), then the round taken back.
    void End(Round& round) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return round.failed ? round.working == 0 : round.finished.load() == round.count; });
        round_ = nullptr;
    }

    const unsigned threads_;
    std::vector<std::thread> helpers_;
    bool refused_ = false;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::shared_ptr<Round> round_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace calcframe::host
