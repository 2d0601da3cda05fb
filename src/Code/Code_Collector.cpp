#include "Code/Code_Collector.h"

#include "Code/Code_Object.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

CollectorHooks g_collectorHooks = {};

namespace {

struct CollectorState {
    // The mark buffer, kept between collections (one runs every step) and
    // grown with the registry.
    uint8_t* marks = nullptr;
    int32_t marksLength = 0;
    std::vector<CollectorRootWalk> rootWalks;
    // Pieces of code running now (CodeRunScope): all of them, the machine's
    // runs and the compiled routines among them, and whether the outermost
    // is an entry.
    int32_t codeRunning = 0;
    int32_t machineRuns = 0;
    int32_t compiledRunning = 0;
    bool outermostIsEntry = false;
};
CollectorState g_collector;

// `length` cleared marks; null when they cannot be had.
uint8_t* ClearedMarks(int32_t length)
{
    if (length > g_collector.marksLength) {
        MemoryManager::Free(g_collector.marks);
        g_collector.marks =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), "Code/Code_Collector", __LINE__, false));
        g_collector.marksLength = g_collector.marks != nullptr ? length : 0;
    }
    if (g_collector.marks != nullptr) std::memset(g_collector.marks, 0, static_cast<size_t>(length));
    return g_collector.marks;
}

void MarkVisited(const RValue& v, void* marks) { static_cast<const CollectorMarks*>(marks)->Value(v); }

// Marks from every root, then frees every registered object left unmarked.
// `kept` (when not null) is a value code has just handed its caller.
void Collect(const RValue* kept)
{
    ++g_collectionNumber;
    ScriptObjectRegistry& registry = g_scriptObjectRegistry;
    const int32_t length = registry.capacity;
    uint8_t* marks = ClearedMarks(length);
    const int32_t marked = marks != nullptr ? length : 0;
    CollectorMarks m(marks, marked);
    m.Object(g_globalObject);
    if (kept != nullptr) m.Value(*kept);
    // The data structures outlive rooms and runs: what they hold stays.
    if (g_collectorHooks.forEachDataStructureValue != nullptr)
        g_collectorHooks.forEachDataStructureValue(MarkVisited, &m);
    for (CollectorRootWalk walk : g_collector.rootWalks) walk(m);
    // Instances in play are roots; one retired since it was registered is not.
    for (int32_t i = 0; i < marked; ++i) {
        KWObjectBase* o = registry.entries[i];
        if (registry.instances[i] != 0 && o->m_objectKind == OBJECT_KIND_INSTANCE) m.Object(o);
    }
    for (int32_t i = 0; i < marked; ++i) {
        if (marks[i] == 0 && registry.entries[i] != nullptr) KWObjectBase_Free(registry.entries[i]);
    }
}

// The checked build's setting that runs a pass wherever no code runs.
bool CollectAtSafePoints()
{
#ifdef LW_CHECKED_BUILD
    static const bool on = [] {
        const char* setting = std::getenv("LW_COLLECT_AT_SAFE_POINTS");
        return setting != nullptr && setting[0] != '\0' && std::strcmp(setting, "0") != 0;
    }();
    return on;
#else
    return false;
#endif
}

} // namespace

void CollectorMarks::Object(KWObjectBase* object) const
{
    if (object != nullptr) object->Mark(m_marks, m_length);
}

void CollectorMarks::Value(const RValue& value) const { GC_MarkValue(value, m_marks, m_length); }

void GC_AddRootWalk(CollectorRootWalk walk)
{
    std::vector<CollectorRootWalk>& walks = g_collector.rootWalks;
    if (walk != nullptr && std::find(walks.begin(), walks.end(), walk) == walks.end()) walks.push_back(walk);
}

void GC_RemoveRootWalk(CollectorRootWalk walk)
{
    std::vector<CollectorRootWalk>& walks = g_collector.rootWalks;
    walks.erase(std::remove(walks.begin(), walks.end(), walk), walks.end());
}

void GC_MarkAndSweep()
{
    if (g_ScriptObjectsOn) Collect(nullptr);
}

void GC_FreeRemaining()
{
    if (!g_ScriptObjectsOn) return;
    const ScriptObjectRegistry& registry = g_scriptObjectRegistry;
    for (int32_t i = 0; i < registry.capacity; ++i) {
        KWObjectBase* o = registry.entries[i];
        if (o != nullptr && o->m_objectKind != OBJECT_KIND_INSTANCE) KWObjectBase_Free(o);
    }
    KWObjectBase_PurgeFreeList();
}

CodeRunScope::CodeRunScope(const RValue* result, CodeRun kind) : m_result(result), m_kind(kind)
{
    if (g_collector.codeRunning++ == 0) g_collector.outermostIsEntry = kind == CodeRun::ENTRY;
    if (kind == CodeRun::MACHINE) ++g_collector.machineRuns;
    if (kind == CodeRun::COMPILED) ++g_collector.compiledRunning;
}

CodeRunScope::~CodeRunScope()
{
    if (m_kind == CodeRun::MACHINE) --g_collector.machineRuns;
    if (m_kind == CodeRun::COMPILED) --g_collector.compiledRunning;
    if (--g_collector.codeRunning == 0 && m_kind == CodeRun::ENTRY && g_ScriptObjectsOn && CollectAtSafePoints())
        Collect(m_result);
}

void GC_AtCallReturn(const RValue* returned)
{
    const CollectorState& c = g_collector;
    if (c.machineRuns == 1 && c.compiledRunning == 0 && c.outermostIsEntry && g_ScriptObjectsOn && CollectAtSafePoints())
        Collect(returned);
}
