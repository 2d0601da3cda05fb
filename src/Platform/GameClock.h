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

// Frame timing for data files of major version 2 and above.
extern GameClock g_GameClock;

// The main loop's frame values (the frame step keeps them).
struct FrameTimers {
    int64_t previousFrameEnd = 0; // microseconds
    int64_t frameStart = 0;
    int64_t secondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t framesPerSecond = 0; // frames of the last whole second
    int64_t currentTime = 0;     // calendar seconds
    int64_t lastWait = 0;        // microseconds the last frame waited for its slot
};
extern FrameTimers g_FrameTimers;
