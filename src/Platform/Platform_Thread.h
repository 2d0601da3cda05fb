// Worker threads, thread-local slots and the main-thread marker.
//
// Stopping a worker: set StopRequested under the thread's TermMutex, Wait(),
// then delete the record; the routine polls StopRequested under that mutex.
// A record deleted while its routine still runs lets the thread go on alone:
// the thread then writes nothing into the freed record.
#pragma once

#include "Platform/Platform_Mutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class Thread {
public:
    using Routine = int (*)(Thread* thread);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs routine(this) on a new thread. On failure the system's error code is
    // kept in m_lastError, m_running stays 0 and the result is false.
    bool Start(Routine routine, void* userData);
    // Blocks until the routine has returned (no time-out).
    void Wait();

    std::thread m_handle;
    int m_lastError;
    uint8_t m_stopRequest;
    std::atomic<uint8_t> m_running;
    void* m_userData;
    Routine m_routine;
    int m_result;
    Mutex m_termMutex;

private:
    // What the record and its running thread share: the record while it
    // lives, cleared under the mutex when it is deleted.
    struct Link {
        std::mutex mutex;
        Thread* owner = nullptr;
    };
    static void Trampoline(std::shared_ptr<Link> link, Routine routine);

    std::shared_ptr<Link> m_link;
};

void Thread_Sleep(int milliseconds);

// Thread-local slots: Tls_Alloc gives a slot number (-1 when all are taken);
// every thread sees null in a slot until it stores a value of its own.
int Tls_Alloc();
void Tls_Set(int slot, void* value);
void* Tls_Get(int slot);

// The slot whose value is non-null on the main thread only.
int Thread_MarkerSlot();
void Thread_MarkMainThread();
bool Thread_IsMainThread();
