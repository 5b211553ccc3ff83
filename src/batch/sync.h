// A mutex and a condition variable with std's interface, on the system's own primitives on Windows.
//
// MinGW's std::mutex and std::condition_variable go through winpthreads, whose waits spin: under Wine
// a batch on 15 threads took 103 CPU-seconds for 10 s of wall time (1 M rows; 2 s on one thread).
// SRWLOCK and CONDITION_VARIABLE sleep in the kernel (a futex under Wine).
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace calcframe::batch {

#if defined(_WIN32)

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock() { ::AcquireSRWLockExclusive(&lock_); }
    void unlock() { ::ReleaseSRWLockExclusive(&lock_); }
    PSRWLOCK native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// Holds a Mutex for the scope, as std::unique_lock does for the waits below.
class Lock {
public:
    explicit Lock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { mutex_.unlock(); }
    Mutex& mutex() { return mutex_; }

private:
    Mutex& mutex_;
};

class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    template <class Predicate>
    void wait(Lock& lock, Predicate ready) {
        while (!ready()) ::SleepConditionVariableSRW(&condition_, lock.mutex().native(), INFINITE, 0);
    }
    void notify_one() { ::WakeConditionVariable(&condition_); }
    void notify_all() { ::WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

#else

using Mutex = std::mutex;
using Lock = std::unique_lock<std::mutex>;
using Condition = std::condition_variable;

#endif

}  // namespace calcframe::batch
