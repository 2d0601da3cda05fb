/*
 * Lets a native library build maps and hand them over as asynchronous results from whatever thread
 * it runs on. On the main thread a call first does the waiting work and then its own, so earlier
 * requests keep their place. On another thread it becomes a CallbackWork in s_queue, which
 * ExtensionCallbacks_Process later takes out and does. The lock covers the waiting work and the
 * provisional counter, while the work itself fills and reads the table of provisional indices.
 */
#include "Extension/Extension_Callbacks.h"

#include "IO/IO_Async.h"
#include "Platform/Platform_Thread.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <cstdarg>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct MapPair {
    std::string key;
    double real = 0;
    std::string text;
    bool hasText = false;
};

// One piece of work asked from another thread.
struct CallbackWork {
    enum Kind { CREATE, ADD, QUEUE } kind;
    int32_t map;
    std::vector<MapPair> pairs; // CREATE: its pairs; ADD: the one pair
    int32_t subtype = 0;
};

struct ExtensionCallbackQueue {
    std::mutex lock;
    std::vector<CallbackWork> work;
    int32_t nextProvisional = EXTENSION_PROVISIONAL_MAP_BASE;
    // Main thread only: provisional index to the map made for it.
    std::unordered_map<int32_t, int32_t> provisional;
};
ExtensionCallbackQueue s_queue;

// Copies both texts, since the work may be done after the library's call has returned and its
// pointers are gone. A null key becomes the empty key.
MapPair Pair(const char* key, double real, const char* text)
{
    MapPair p;
    p.key = key != nullptr ? key : "";
    p.real = real;
    p.hasText = text != nullptr;
    if (text != nullptr) p.text = text;
    return p;
}

// The real map index of an index a library holds; -1 when a provisional one
// names no map (yet).
int32_t RealMap(int32_t map)
{
    if (map < EXTENSION_PROVISIONAL_MAP_BASE) return map;
    const auto found = s_queue.provisional.find(map);
    return found == s_queue.provisional.end() ? -1 : found->second;
}

bool AddPairs(int32_t map, const std::vector<MapPair>& pairs)
{
    CDS_Map* target = DsMap_Get(RealMap(map));
    if (target == nullptr) return false;
    // The addition stands before the && so that one refused pair does not keep the later ones from
    // being tried.
    bool added = true;
    for (const MapPair& p : pairs)
        added = target->AddPair(p.key.c_str(), p.real, p.hasText ? p.text.c_str() : nullptr) && added;
    return added;
}

int32_t CreateMap(const std::vector<MapPair>& pairs)
{
    const int32_t index = CreateDsMap({});
    AddPairs(index, pairs);
    return index;
}

void QueueResult(int32_t map, int32_t subtype)
{
    const int32_t real = RealMap(map);
    // Queueing ends the life of the provisional index: work that names it afterwards finds no map
    // through RealMap.
    if (map >= EXTENSION_PROVISIONAL_MAP_BASE) s_queue.provisional.erase(map);
    if (DsMap_Get(real) != nullptr) AsyncResult_Queue(real, subtype);
}

void Do(const CallbackWork& w)
{
    switch (w.kind) {
    case CallbackWork::CREATE:
        s_queue.provisional[w.map] = CreateMap(w.pairs);
        break;
    case CallbackWork::ADD:
        AddPairs(w.map, w.pairs);
        break;
    case CallbackWork::QUEUE:
        QueueResult(w.map, w.subtype);
        break;
    }
}

// Work asked from another thread; its provisional index for a new map.
int32_t Post(CallbackWork work)
{
    std::lock_guard<std::mutex> hold(s_queue.lock);
    // The index is taken under the same lock as the push, so the library can name the map before
    // it exists: the first is 0x40000000, the next 0x40000001.
    if (work.kind == CallbackWork::CREATE) work.map = s_queue.nextProvisional++;
    const int32_t map = work.map;
    s_queue.work.push_back(std::move(work));
    return map;
}

} // namespace

void ExtensionCallbacks_Process()
{
    std::vector<CallbackWork> work;
    {
        // The lock is held just for the swap, so other threads can post while the work is done;
        // what they post then waits for the next call.
        std::lock_guard<std::mutex> hold(s_queue.lock);
        work.swap(s_queue.work);
    }
    for (const CallbackWork& w : work) Do(w);
}

void ExtensionCallbacks_Reset()
{
    std::lock_guard<std::mutex> hold(s_queue.lock);
    s_queue.work.clear();
    s_queue.provisional.clear();
    s_queue.nextProvisional = EXTENSION_PROVISIONAL_MAP_BASE;
}

extern "C" {

void ExtensionCallback_QueueAsyncResult(int32_t map, int32_t subtype)
{
    if (!Thread_IsMainThread()) {
        Post({CallbackWork::QUEUE, map, {}, subtype});
        return;
    }
    ExtensionCallbacks_Process();
    QueueResult(map, subtype);
}

int32_t ExtensionCallback_CreateDsMap(int32_t count, ...)
{
    std::vector<MapPair> pairs;
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        pairs.push_back(Pair(key, real, text));
    }
    va_end(args);
    if (!Thread_IsMainThread()) return Post({CallbackWork::CREATE, 0, std::move(pairs)});
    ExtensionCallbacks_Process();
    return CreateMap(pairs);
}

bool ExtensionCallback_AddReal(int32_t map, const char* key, double value)
{
    // From another thread, true means that the pair was queued, not that the map exists.
    if (!Thread_IsMainThread()) {
        Post({CallbackWork::ADD, map, {Pair(key, value, nullptr)}});
        return true;
    }
    ExtensionCallbacks_Process();
    return AddPairs(map, {Pair(key, value, nullptr)});
}

bool ExtensionCallback_AddString(int32_t map, const char* key, const char* value)
{
    // A null text is stored as an empty one, because a null handed to Pair would make the entry a
    // real.
    const MapPair pair = Pair(key, 0.0, value != nullptr ? value : "");
    if (!Thread_IsMainThread()) {
        Post({CallbackWork::ADD, map, {pair}});
        return true;
    }
    ExtensionCallbacks_Process();
    return AddPairs(map, {pair});
}

} // extern "C"
