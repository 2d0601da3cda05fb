#include "Platform/Platform_Thread.h"

#include <chrono>
#include <system_error>

namespace {

constexpr int kTlsSlots = 64;
std::atomic<int> s_tlsCount{0};
thread_local void* t_tlsValues[kTlsSlots];
// Whether this thread is marked as the main one: the marker slot's value as
// a flag that reads without the slot's lookup (the activity trace asks on
// every push).
constinit thread_local bool t_mainThread = false;

int MarkerSlotOnce()
{
    static const int slot = Tls_Alloc();
    return slot;
}

} // namespace

Thread::Thread()
    : m_lastError(0), m_stopRequest(0), m_running(0), m_userData(nullptr), m_routine(nullptr),
      m_result(0), m_termMutex("TermMutex")
{
}

Thread::~Thread()
{
    if (m_link != nullptr) {
        const std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    // A record deleted without Wait() must not end the process.
    if (m_handle.joinable()) m_handle.detach();
}

bool Thread::Start(Routine routine, void* userData)
{
    m_routine = routine;
    m_userData = userData;
    m_running = 1;
    try {
        m_link = std::make_shared<Link>();
        m_link->owner = this;
        m_handle = std::thread(&Thread::Trampoline, m_link, routine);
    } catch (const std::system_error& error) {
        m_lastError = error.code().value();
        m_running = 0;
        return false;
    }
    return true;
}

void Thread::Wait()
{
    if (m_handle.joinable() && m_handle.get_id() != std::this_thread::get_id()) m_handle.join();
}

void Thread::Trampoline(std::shared_ptr<Link> link, Routine routine)
{
    Tls_Set(Thread_MarkerSlot(), nullptr);
    t_mainThread = false;
    Thread* thread;
    {
        const std::lock_guard<std::mutex> lock(link->mutex);
        thread = link->owner;
    }
    // A record deleted before its thread began has nothing left to run for.
    if (thread == nullptr) return;
    const int result = routine != nullptr ? routine(thread) : 0;
    const std::lock_guard<std::mutex> lock(link->mutex);
    if (link->owner == nullptr) return;
    thread->m_result = result;
    thread->m_running = 0;
}

void Thread_Sleep(int milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int Tls_Alloc()
{
    int slot = s_tlsCount.load();
    while (slot < kTlsSlots && !s_tlsCount.compare_exchange_weak(slot, slot + 1)) {
    }
    return slot < kTlsSlots ? slot : -1;
}

void Tls_Set(int slot, void* value)
{
    if (slot >= 0 && slot < kTlsSlots) t_tlsValues[slot] = value;
}

void* Tls_Get(int slot)
{
    return slot >= 0 && slot < kTlsSlots ? t_tlsValues[slot] : nullptr;
}

int Thread_MarkerSlot() { return MarkerSlotOnce(); }

void Thread_MarkMainThread()
{
    static char marker;
    Tls_Set(Thread_MarkerSlot(), &marker);
    t_mainThread = true;
}

bool Thread_IsMainThread() { return t_mainThread; }
