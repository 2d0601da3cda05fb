// Waiting on a 32-bit word: the kernel primitive under the engine's locks.
#pragma once

#include <atomic>
#include <cstdint>

// Sleeps while *word holds expected (may return early; callers re-check).
void Host_WaitOnWord(std::atomic<uint32_t>* word, uint32_t expected);
// Wakes one thread sleeping on word.
void Host_WakeOne(std::atomic<uint32_t>* word);
