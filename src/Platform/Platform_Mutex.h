// A recursive lock in the manner of a critical section: the owning thread may
// lock it again, other threads spin briefly and then sleep until it is free.
// There is no time-out.
#pragma once

#include <atomic>
#include <cstdint>

class Mutex {
public:
    // The name is for the reader of the code only.
    explicit Mutex(const char* name = nullptr);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Makes a fresh lock in place (for a record whose constructor did not run).
    void Init(const char* name);
    bool Lock();
    void Unlock();

private:
    struct Section {
        std::atomic<uint32_t> state; // 0 free, 1 held, 2 held with sleepers
        std::atomic<const void*> owner;
        uint32_t depth;
    };
    Section* m_section;
};

// Holds a mutex for the rest of a scope.
class MutexHold {
public:
    explicit MutexHold(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexHold() { m_mutex.Unlock(); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    Mutex& m_mutex;
};
