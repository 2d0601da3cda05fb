/*
 * Keeps the moments in two parallel vectors, times and entries, where one index names the same
 * moment in both. Lookups are binary searches, so the times must be ascending; AddScript keeps
 * that order, while Load takes the order of the file. An entry is either an event owned by the
 * timeline or an odd script tag, and Release tells them apart before deleting.
 */
#include "Timeline/Timeline_Class.h"

#include "Object/Object_Class.h"
#include "Support/Support_DataFile.h"

#include <algorithm>

namespace {

// Does no range check; Load checks the array before reading words from it.
uint32_t WordAt(uint64_t offset)
{
    return DataFile_LoadU32(g_DataFile.base + offset);
}

} // namespace

CTimeLine::~CTimeLine()
{
    Clear();
}

void CTimeLine::Release(uintptr_t entry)
{
    if (entry != 0 && !IsScriptEntry(entry)) delete reinterpret_cast<CEvent*>(entry);
}

bool CTimeLine::Load(uint32_t record)
{
    Clear();
    uint32_t count;
    if (!DataFile_U32(uint64_t(record) + 4, count, "timeline") ||
        !DataFile_CheckArray(uint64_t(record) + 8, count, 8, "timeline moments"))
        return false;
    m_times.resize(count);
    // Zero entries are skipped by Release, so a load that stops halfway can still be cleared.
    m_events.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Each moment takes 8 bytes, time then actions offset: for i = 2 they are at record + 24
        // and record + 28.
        m_times[i] = static_cast<int32_t>(WordAt(uint64_t(record) + 8 + 8 * uint64_t(i)));
        const uint32_t actions = WordAt(uint64_t(record) + 12 + 8 * uint64_t(i));
        uint32_t actionCount;
        if (!DataFile_U32(actions, actionCount, "timeline moment") ||
            !DataFile_CheckArray(uint64_t(actions) + 4, actionCount, 4, "timeline moment actions"))
            return false;
        auto* event = new CEvent;
        // Stored before the checks that follow, so the event is owned even when they fail.
        m_events[i] = reinterpret_cast<uintptr_t>(event);
        if (actionCount == 0) continue;
        int32_t codeIndex;
        if (!DataFile_I32(uint64_t(WordAt(uint64_t(actions) + 4)) + 32, codeIndex, "timeline moment action"))
            return false;
        event->Load(codeIndex);
    }
    return true;
}

int32_t CTimeLine::GetMomentTime(int32_t i) const
{
    return i >= 0 && i < GetMomentCount() ? m_times[static_cast<size_t>(i)] : 0;
}

uintptr_t CTimeLine::GetMomentEvent(int32_t i) const
{
    return i >= 0 && i < GetMomentCount() ? m_events[static_cast<size_t>(i)] : 0;
}

CEvent* CTimeLine::GetMomentEventUnit(int32_t i) const
{
    const uintptr_t entry = GetMomentEvent(i);
    return IsScriptEntry(entry) ? nullptr : reinterpret_cast<CEvent*>(entry);
}

int32_t CTimeLine::FindMoment(int32_t time) const
{
    const auto it = std::lower_bound(m_times.begin(), m_times.end(), time);
    return it != m_times.end() && *it == time ? static_cast<int32_t>(it - m_times.begin()) : -1;
}

int32_t CTimeLine::FirstMomentFrom(double t) const
{
    // For times 10 and 20, t = 15 gives 1 and t = 25 gives 2, the count.
    const auto it = std::lower_bound(m_times.begin(), m_times.end(), t,
                                     [](int32_t time, double value) { return double(time) < value; });
    return static_cast<int32_t>(it - m_times.begin());
}

int32_t CTimeLine::LastMomentUpTo(double t) const
{
    // For times 10 and 20, t = 15 gives 0 and t = 5 gives -1.
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), t,
                                     [](double value, int32_t time) { return value < double(time); });
    return static_cast<int32_t>(it - m_times.begin()) - 1;
}

void CTimeLine::AddScript(int32_t time, int32_t script)
{
    const int32_t last = LastMomentUpTo(time);
    if (last >= 0 && m_times[static_cast<size_t>(last)] == time) return;
    const auto at = static_cast<size_t>(last + 1);
    m_times.insert(m_times.begin() + static_cast<ptrdiff_t>(at), time);
    // Script 7 is stored as 15; the odd value keeps Release from deleting it.
    m_events.insert(m_events.begin() + static_cast<ptrdiff_t>(at), 2 * static_cast<uintptr_t>(script) + 1);
}

void CTimeLine::ClearMoment(int32_t time)
{
    const int32_t i = FindMoment(time);
    if (i < 0) return;
    // Erasing the entry would not delete the event, so it is released first.
    Release(m_events[static_cast<size_t>(i)]);
    m_events.erase(m_events.begin() + i);
    m_times.erase(m_times.begin() + i);
}

void CTimeLine::Clear()
{
    for (uintptr_t entry : m_events) Release(entry);
    m_events.clear();
    m_times.clear();
}
