// Timelines: a list of moments, each a step number with code that runs when
// an instance running the timeline reaches that step. A moment's entry is an
// event unit, or a script index tagged as 2 × index + 1.
#pragma once

#include <cstdint>
#include <vector>

class CEvent;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads the timeline record at a file offset (after the name); false (file
    // marked damaged) when it does not fit the file.
    bool Load(uint32_t recordOffset);

    int32_t GetMomentCount() const { return static_cast<int32_t>(m_times.size()); }
    // 0 outside 0 .. count - 1.
    int32_t GetMomentTime(int32_t i) const;
    uintptr_t GetMomentEvent(int32_t i) const;
    // The event unit of a moment, null for a script moment or outside the list.
    CEvent* GetMomentEventUnit(int32_t i) const;
    // The moment at exactly that time, or -1.
    int32_t FindMoment(int32_t time) const;
    // The first moment whose time is not below t (the count when none).
    int32_t FirstMomentFrom(double t) const;
    // The last moment whose time is not above t (-1 when none).
    int32_t LastMomentUpTo(double t) const;

    // timeline_moment_add_script: a script moment at its ascending place,
    // unless a moment already has that time.
    void AddScript(int32_t time, int32_t script);
    // timeline_moment_clear: removes the moment at exactly that time.
    void ClearMoment(int32_t time);
    // timeline_clear: removes every moment.
    void Clear();

    static bool IsScriptEntry(uintptr_t entry) { return (entry & 1) != 0; }
    static int32_t ScriptOfEntry(uintptr_t entry) { return static_cast<int32_t>(entry >> 1); }

    CTimeLine* m_self = this;

private:
    static void Release(uintptr_t entry);
    std::vector<uintptr_t> m_events;
    std::vector<int32_t> m_times;
};
