// The asynchronous events raised while a test pumps the pending request list
// the way the step does (web threads reaped, then the list served): each
// event's number and a copy of its async_load map, with the map its
// "response_headers" names, taken while the event runs.
#pragma once

#include "IO/IO_Async.h"
#include "IO/IO_Http.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct AsyncEvent {
    int32_t event = 0;
    std::map<std::string, std::string> values;  // every entry, reals in std::to_string's form
    std::map<std::string, std::string> headers; // the response_headers map's entries

    std::string operator[](const std::string& key) const
    {
        const auto found = values.find(key);
        return found != values.end() ? found->second : "<missing>";
    }
    double Number(const std::string& key) const { return std::stod((*this)[key]); }
};

inline std::map<std::string, std::string> DsMapEntries(int32_t index)
{
    std::map<std::string, std::string> entries;
    const CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return entries;
    auto text = [](const RValue& v) {
        return (v.kind & VALUE_KIND_MASK) == VALUE_STRING ? std::string(ValueStringText(v)) : std::to_string(v.val);
    };
    for (const DsMapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(e->key))
        entries[text(e->key)] = text(e->value);
    return entries;
}

class AsyncEventLog {
public:
    static std::vector<AsyncEvent>& Events()
    {
        static std::vector<AsyncEvent> events;
        return events;
    }

    static void Record(int32_t event)
    {
        AsyncEvent seen;
        seen.event = event;
        seen.values = DsMapEntries(AsyncRequests_AsyncLoad());
        const auto headers = seen.values.find("response_headers");
        if (headers != seen.values.end()) seen.headers = DsMapEntries(int32_t(std::stod(headers->second)));
        Events().push_back(seen);
    }

    // One step's asynchronous phase.
    static void Step()
    {
        Http_ReapThreads();
        AsyncRequests_Process(Record);
    }

    // Steps until `done` holds (true), or false after a minute: time only
    // bounds a wait that would never end, which a loaded machine's slow
    // steps must not reach.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The final (not progress) events of that number seen so far.
    static std::vector<AsyncEvent> Finals(int32_t event)
    {
        std::vector<AsyncEvent> finals;
        for (const AsyncEvent& e : Events())
            if (e.event == event && e["status"] != std::to_string(1.0)) finals.push_back(e);
        return finals;
    }

    // Steps until `count` final events of that number have come.
    static bool PumpFinals(int32_t event, size_t count)
    {
        return PumpUntil([&] { return Finals(event).size() >= count; });
    }
};
