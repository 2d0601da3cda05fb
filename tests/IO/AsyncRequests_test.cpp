// The pending asynchronous request list: finished results raise their events
// in the order they were queued, each with its own map as async_load; maps,
// buffers and records are released after the event; requests whose body is
// arriving raise a progress event every step.
#include "IO/IO_Async.h"

#include "Buffer/Buffer_Manager.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AsyncRequestsTests {

struct Seen {
    int32_t event;
    int32_t map;
    double value;  // the map's "v"
    double status; // its "status" (progress events)
};
// Global because the event callback is a plain function and can't carry a reference to the test.
std::vector<Seen> s_seen;

// Gives -1 when the map or the key is missing, so tests should not store -1 as a value. The
// temporary key is freed right after the lookup; the entry belongs to the map.
double RealOf(int32_t map, const char* key)
{
    RValue k;
    ValueMakeUndefined(k);
    ValueSetString(k, key);
    const CDS_Map* m = DsMap_Get(map);
    const DsMapEntry* e = m != nullptr ? m->Find(k) : nullptr;
    ValueFree(k);
    return e != nullptr ? e->value.val : -1;
}

// Reads the values during the event, since the map is destroyed once the event is over. Keeping
// only its id would leave nothing to look up.
void Raise(int32_t event)
{
    const int32_t map = AsyncRequests_AsyncLoad();
    s_seen.push_back({event, map, RealOf(map, "v"), RealOf(map, "status")});
}

class AsyncRequests : public ::testing::Test {
protected:
    void SetUp() override { s_seen.clear(); }
    void TearDown() override
    {
        // Requests, buffers and maps are all global, so what one test leaves pending would raise
        // events in the next.
        AsyncRequests_Clear();
        Buffer_FreeAll();
        Ds_Shutdown();
    }
};


TEST_F(AsyncRequests, QueuedResultsRaiseTheirEventsInOrderAndAreReleased)
{
    const int32_t first = CreateDsMap({{"v", 1, nullptr}}), second = CreateDsMap({{"v", 2, nullptr}});
    const int32_t buffer = Buffer_Create(16, 0, 1);
    // Reads the next id without using it up: the first result queued gets this id and the second
    // the one after.
    const int32_t id = AsyncRequests_NextId();
    EXPECT_EQ(AsyncResult_Queue(first, 72)->m_id, id);
    EXPECT_EQ(AsyncResult_QueueWithBuffer(second, buffer, 73, Buffer_Delete)->m_id, id + 1);
    AsyncRequests_Process(Raise);
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].event, 72);
    EXPECT_EQ(s_seen[0].map, first);
    EXPECT_EQ(s_seen[0].value, 1);
    EXPECT_EQ(s_seen[1].event, 73);
    EXPECT_EQ(s_seen[1].value, 2);
    EXPECT_EQ(DsMap_Get(first), nullptr) << "the map lives only for its event";
    EXPECT_EQ(DsMap_Get(second), nullptr);
    EXPECT_EQ(Buffer_ByIndex(buffer), nullptr) << "the buffer goes with its result";
    EXPECT_EQ(AsyncRequests_AsyncLoad(), -1);
    AsyncRequests_Process(Raise);
    EXPECT_EQ(s_seen.size(), 2u) << "each result once";
}

TEST_F(AsyncRequests, ABodyArrivingRaisesProgressEveryStepUntilItIsDone)
{
    // Stands for the step that turns a finished request into an event: it hands over a map and
    // returns the event number.
    auto completion = [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
        *map = CreateDsMap({{"v", 9, nullptr}});
        return int32_t(62);
    };
    // Creating the request puts it on the pending list. Processing deletes it once it is done, so
    // the test must not free it.
    auto* request = new HTTP_REQ_CONTEXT("http://example.org/a", 64, completion, nullptr, nullptr, false);
    EXPECT_NE(DsMap_Get(request->m_headerMap), nullptr);
    AsyncRequests_Process(Raise);
    EXPECT_TRUE(s_seen.empty()) << "still running";
    request->m_state = ASYNC_STATE_RECEIVING;
    AsyncRequests_Process(Raise);
    AsyncRequests_Process(Raise);
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].event, 62);
    EXPECT_EQ(s_seen[0].status, 1) << "progress has status 1";
    request->m_state = ASYNC_STATE_DONE;
    // The id is copied first, because the request no longer exists after the next call.
    const int32_t headers = request->m_headerMap;
    AsyncRequests_Process(Raise);
    ASSERT_EQ(s_seen.size(), 3u);
    EXPECT_EQ(s_seen[2].value, 9);
    EXPECT_EQ(DsMap_Get(headers), nullptr) << "the header map goes with its record";
}

TEST_F(AsyncRequests, ACompletionBelowSixtyRaisesNothing)
{
    auto completion = [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
        *map = CreateDsMap({});
        // An event number below 60 means no event, even though a map was made.
        return int32_t(5);
    };
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, completion, nullptr, nullptr, true);
    request->m_state = ASYNC_STATE_DONE;
    AsyncRequests_Process(Raise);
    EXPECT_TRUE(s_seen.empty());
}

} // namespace AsyncRequestsTests
