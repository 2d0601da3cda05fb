/*
 * Keeps elapsed time in microseconds: SetFPS picks a fixed or measured step and restarts the
 * count, and each Tick adds one step unless paused.
 */
#include "Platform/GameClock.h"

#include "Platform/Platform_Timing.h"

GameClock g_GameClock;
FrameTimers g_FrameTimers;

void GameClock::SetFPS(double fps)
{
    m_targetFPS = fps;
    Reset();
}

void GameClock::Reset()
{
    m_accumulated = 0;
    m_lastDelta = 0;
    m_paused = 0;
    m_lastTimestamp = m_targetFPS > 0 ? Timing_Microseconds() : 0;
}

void GameClock::Tick()
{
    // The cast drops the fraction: at 60 frames a second a step is 16666, so 60 ticks add 999960.
    int64_t now = m_targetFPS > 0 ? m_lastTimestamp + static_cast<int64_t>(1000000.0 / m_targetFPS)
                                  : Timing_Microseconds();
    m_lastDelta = now - m_lastTimestamp;
    if (!m_paused) m_accumulated += m_lastDelta;
    m_lastTimestamp = now;
}

double GameClock::GetFPS() const
{
    if (m_targetFPS > 0) return m_targetFPS;
    if (m_lastDelta > 0) return 1000000.0 / static_cast<double>(m_lastDelta);
    return 30;
}
