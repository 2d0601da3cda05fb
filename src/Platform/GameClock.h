// The game clock: frame timing for data files of major version 2 and above,
// and each room layer's timer. With a target rate every tick advances by the
// same fixed step, whatever the real time.
#pragma once

#include <cstdint>

class GameClock {
public:
    void Reset();
    void SetFPS(double fps);
    void Tick();
    double GetFPS() const;

    int64_t m_accumulated = 0;   // microseconds
    int64_t m_lastTimestamp = 0; // microseconds
    uint8_t m_paused = 0;
    double m_targetFPS = 0;      // 0 or less: none
    int64_t m_lastDelta = 0;     // microseconds
};
