#include "Platform/Platform_Mutex.h"
#include "Platform/Platform_Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace ThreadTests {

TEST(Mutex, IsRecursiveForItsOwner)
{
    Mutex mutex("test");
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.Lock();
        taken = true;
        mutex.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken); // still held once
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(taken);
}

TEST(Mutex, ExcludesOtherThreads)
{
    Mutex mutex("counter");
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                mutex.Lock();
                ++counter;
                mutex.Unlock();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 400000);
}

int StoreUserData(Thread* thread)
{
    *static_cast<int*>(thread->m_userData) = Thread_IsMainThread() ? -1 : 42;
    return 7;
}

TEST(Thread, RunsTheRoutineOffTheMainThread)
{
    Thread_MarkMainThread();
    EXPECT_TRUE(Thread_IsMainThread());
    int seen = 0;
    Thread thread;
    ASSERT_TRUE(thread.Start(StoreUserData, &seen));
    thread.Wait();
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(thread.m_result, 7);
    EXPECT_EQ(thread.m_running, 0);
    EXPECT_EQ(thread.m_lastError, 0);
}

// Polls the stop request the way workers do, publishing its poll count.
int PollUntilStopped(Thread* thread)
{
    auto* polls = static_cast<std::atomic<int>*>(thread->m_userData);
    for (;;) {
        thread->m_termMutex.Lock();
        bool stop = thread->m_stopRequest != 0;
        thread->m_termMutex.Unlock();
        if (stop) return polls->load();
        ++*polls;
        Thread_Sleep(1);
    }
}

TEST(Thread, StopsOnRequest)
{
    std::atomic<int> polls{0};
    auto* thread = new Thread;
    ASSERT_TRUE(thread->Start(PollUntilStopped, &polls));
    // Wait for the worker to poll at least once, however busy the machine is.
    while (polls.load() == 0) Thread_Sleep(1);
    EXPECT_EQ(thread->m_running, 1);
    thread->m_termMutex.Lock();
    thread->m_stopRequest = 1;
    thread->m_termMutex.Unlock();
    thread->Wait();
    EXPECT_EQ(thread->m_running, 0);
    EXPECT_GT(thread->m_result, 0);
    delete thread;
}

// Signals that it has begun, then runs until released; it reads the
// record only before it signals.
struct Handshake {
    std::atomic<int> stage{0}; // 1 begun, 2 released, 3 returning
};

int RunUntilReleased(Thread* thread)
{
    auto& handshake = *static_cast<Handshake*>(thread->m_userData);
    handshake.stage = 1;
    while (handshake.stage.load() != 2) Thread_Sleep(1);
    handshake.stage = 3;
    return 7;
}

TEST(Thread, ARecordDeletedWhileItsRoutineRunsIsNotWrittenAfter)
{
    // The record lives in a buffer of our own, so what the thread writes
    // after the record is gone shows in the buffer.
    alignas(Thread) unsigned char buffer[sizeof(Thread)];
    Handshake handshake;
    auto* thread = new (buffer) Thread;
    ASSERT_TRUE(thread->Start(RunUntilReleased, &handshake));
    while (handshake.stage.load() != 1) Thread_Sleep(1);
    thread->~Thread();
    std::memset(buffer, 0xAB, sizeof buffer);
    handshake.stage = 2;
    while (handshake.stage.load() != 3) Thread_Sleep(1);
    // The thread's last steps after its routine returns take far less.
    Thread_Sleep(100);
    for (const unsigned char byte : buffer) ASSERT_EQ(byte, 0xAB);
}

int Nothing(Thread*) { return 0; }

TEST(ThreadDeathTest, FailedStartKeepsTheSystemError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Thread thread;
            // Leave too little address space for a thread stack.
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(pages) * 4096 + (1 << 20);
            setrlimit(RLIMIT_AS, &limit);
            bool started = thread.Start(Nothing, nullptr);
            std::_Exit(!started && thread.m_running == 0 && thread.m_lastError != 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Tls, SlotsAreSeparatePerThread)
{
    int slot = Tls_Alloc();
    int other = Tls_Alloc();
    ASSERT_GE(slot, 0);
    ASSERT_NE(slot, other);
    int value = 5;
    Tls_Set(slot, &value);
    EXPECT_EQ(Tls_Get(slot), &value);
    EXPECT_EQ(Tls_Get(other), nullptr);
    void* seen = &value;
    std::thread([&] { seen = Tls_Get(slot); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(Tls_Get(-1), nullptr);
    EXPECT_EQ(Tls_Get(100000), nullptr);
}

} // namespace ThreadTests
