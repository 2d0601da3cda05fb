/*
 * A recursive lock built from one atomic word, an owner tag and a depth. Lock checks for its own
 * tag, then tries to move the word from 0 to 1, spins, and at last sleeps on it; Unlock wakes one
 * sleeper. Only the holder touches the depth, so it is a plain integer.
 */
#include "Platform/Platform_Mutex.h"

#include "Host_Futex.h"

#include <cstdlib>
#include <new>

namespace {

// Spins before a waiting thread goes to sleep.
constexpr int kSpinCount = 1024;

thread_local char t_threadTag;

const void* CurrentThreadTag() { return &t_threadTag; }

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

Mutex::Mutex(const char* name) : m_section(nullptr) { Init(name); }

Mutex::~Mutex()
{
    if (m_section == nullptr) return;
    m_section->~Section();
    std::free(m_section);
    m_section = nullptr;
}

void Mutex::Init(const char* /*name*/)
{
    // The C heap, not the memory manager: the memory manager's own lock is one
    // of these.
    void* raw = std::malloc(sizeof(Section));
    if (raw == nullptr) std::abort();
    m_section = new (raw) Section{{0}, {nullptr}, 0};
}

bool Mutex::Lock()
{
    Section& s = *m_section;
    const void* self = CurrentThreadTag();
    // Relaxed is enough: only this thread stores its own tag here.
    if (s.owner.load(std::memory_order_relaxed) == self) {
        ++s.depth;
        return true;
    }
    uint32_t seen = 0;
    if (!s.state.compare_exchange_strong(seen, 1, std::memory_order_acquire)) {
        bool taken = false;
        for (int i = 0; i < kSpinCount && !taken; ++i) {
            CpuRelax();
            seen = 0;
            taken = s.state.load(std::memory_order_relaxed) == 0 &&
                    s.state.compare_exchange_weak(seen, 1, std::memory_order_acquire);
        }
        if (!taken) {
            // Writes 2 even when this takes the lock, since others may still sleep; the cost is at
            // most a spare wake.
            seen = s.state.exchange(2, std::memory_order_acquire);
            while (seen != 0) {
                Host_WaitOnWord(&s.state, 2);
                seen = s.state.exchange(2, std::memory_order_acquire);
            }
        }
    }
    s.owner.store(self, std::memory_order_relaxed);
    s.depth = 1;
    return true;
}

void Mutex::Unlock()
{
    Section& s = *m_section;
    if (--s.depth != 0) return;
    // Cleared before the word is released; done later, it could wipe out the next holder's tag.
    s.owner.store(nullptr, std::memory_order_relaxed);
    if (s.state.exchange(0, std::memory_order_release) == 2) Host_WakeOne(&s.state);
}
