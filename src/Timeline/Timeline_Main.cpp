#include "Timeline/Timeline_Main.h"

#include "Base/Error_Context.h"
#include "Code/Code_Constant.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TimeLineName {
    const char* text; // in the game data, or an owned copy
    bool owned;
};

std::vector<CTimeLine*> g_timelines;
std::vector<TimeLineName> g_names;

void ReleaseName(TimeLineName& name)
{
    if (name.owned) std::free(const_cast<char*>(name.text));
    name = {nullptr, false};
}

void ReleaseAll()
{
    for (CTimeLine* t : g_timelines) delete t;
    for (TimeLineName& n : g_names) ReleaseName(n);
    g_timelines.clear();
    g_names.clear();
}

} // namespace

void TimeLine_InitTables()
{
    ReleaseAll();
}

void TimeLine_FreeAll()
{
    ReleaseAll();
    g_timelines.shrink_to_fit();
    g_names.shrink_to_fit();
}

void TimeLine_RegisterReaders()
{
    DataFile_RegisterChunkReader("TMLN", TimeLine_Load);
    DataFile_RegisterTableReset(TableReset::Timelines, TimeLine_InitTables);
    g_assetLookups[ASSET_TIMELINE] = TimeLine_Find;
}

bool TimeLine_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "timeline")) return false;
    ReleaseAll();
    g_timelines.assign(count, nullptr);
    g_names.assign(count, {nullptr, false});
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_LoadU32(payload + 4 + 4 * i);
        if (offset == 0) continue;
        uint32_t nameOffset;
        if (!DataFile_U32(offset, nameOffset, "timeline")) return false;
        auto* timeline = new CTimeLine;
        g_timelines[i] = timeline;
        if (!timeline->Load(offset)) return false;
        g_names[i].text = nameOffset != 0 ? DataFile_Text(nameOffset, "timeline name") : nullptr;
        if (DataFile_IsDamaged()) return false;
    }
    return true;
}

bool TimeLine_Prepare()
{
    // Each moment is compiled in its own place as the error context, which is
    // put back afterwards.
    const CurrentEvent outside = g_currentEvent;
    bool prepared = true;
    for (size_t i = 0; i < g_timelines.size() && prepared; ++i) {
        const CTimeLine* t = g_timelines[i];
        if (t == nullptr) continue;
        g_currentEvent.object = static_cast<int32_t>(i);
        g_currentEvent.type = EVENT_TYPE_TIMELINE;
        for (int32_t m = 0; m < t->GetMomentCount() && prepared; ++m) {
            g_currentEvent.number = t->GetMomentTime(m);
            CEvent* event = t->GetMomentEventUnit(m);
            prepared = event == nullptr || event->Prepare();
        }
    }
    g_currentEvent = outside;
    return prepared;
}

int32_t TimeLine_Count()
{
    return static_cast<int32_t>(g_timelines.size());
}

bool TimeLine_Exists(int32_t index)
{
    return TimeLine_Get(index) != nullptr;
}

CTimeLine* TimeLine_Get(int32_t index)
{
    return index >= 0 && index < TimeLine_Count() ? g_timelines[static_cast<size_t>(index)] : nullptr;
}

const char* TimeLine_GetName(int32_t index)
{
    if (!TimeLine_Exists(index)) return "<undefined>";
    const char* name = g_names[static_cast<size_t>(index)].text;
    return name != nullptr ? name : "";
}

int32_t TimeLine_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        const char* n = g_names[static_cast<size_t>(i)].text;
        if (g_timelines[static_cast<size_t>(i)] != nullptr && std::strcmp(n != nullptr ? n : "", name) == 0) return i;
    }
    return -1;
}

int32_t TimeLine_Add()
{
    const int32_t index = TimeLine_Count();
    g_timelines.push_back(new CTimeLine);
    g_names.push_back({strdup(("__newtimeline" + std::to_string(index)).c_str()), true});
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    delete g_timelines[static_cast<size_t>(index)];
    g_timelines[static_cast<size_t>(index)] = nullptr;
    ReleaseName(g_names[static_cast<size_t>(index)]);
    return true;
}

void TimeLine_StepInstance(CInstance* instance, TimeLineMomentRunner run)
{
    const int32_t index = instance->timeline_index;
    const CTimeLine* timeline = TimeLine_Get(index);
    if (timeline == nullptr || timeline->GetMomentCount() == 0) return;
    const float p = instance->timeline_position;
    const float s = instance->timeline_speed;
    const float next = p + s;
    if (s < 0) {
        const int32_t stop = timeline->LastMomentUpTo(next);
        for (int32_t m = timeline->LastMomentUpTo(p); m > stop; --m) run(instance, index, m);
        if (instance->timeline_position == p) instance->timeline_position = next;
        instance->m_timelinePrevious = p;
        // The moments may have changed or deleted the timeline.
        const CTimeLine* now = TimeLine_Get(index);
        if (instance->timeline_loop && instance->timeline_position < 0 && now != nullptr && now->GetMomentCount() > 0)
            instance->timeline_position = float(now->GetMomentTime(now->GetMomentCount() - 1));
        return;
    }
    const int32_t first = timeline->FirstMomentFrom(s > 0 ? p : instance->m_timelinePrevious);
    const int32_t stop = timeline->FirstMomentFrom(s > 0 ? next : p);
    for (int32_t m = first; m < stop; ++m) run(instance, index, m);
    if (s > 0 && instance->timeline_position == p) instance->timeline_position = next;
    instance->m_timelinePrevious = p;
    const CTimeLine* now = TimeLine_Get(index);
    if (instance->timeline_loop && now != nullptr && now->GetMomentCount() > 0 &&
        instance->timeline_position > float(now->GetMomentTime(now->GetMomentCount() - 1)))
        instance->timeline_position = 0;
}
