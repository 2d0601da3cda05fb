// The pending asynchronous request list: every operation whose result
// arrives after the call that started it (a web request, a dialog, a buffer
// saved in the background, an audio or platform-service result) is one
// record here. The main thread serves the list once a step: a finished
// record builds its result map, the map is published as async_load while the
// "other" event of the record's number runs, and the record is released.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;

// Builds the result map (its index into `map`) and answers the event number
// (60 and above raise an event).
using AsyncCompletion = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map);
// Releases the user data after the completion.
using AsyncCleanUp = void (*)(HTTP_REQ_CONTEXT* request);
// Called once a step while the record is pending and active.
using AsyncPerFrame = void (*)(HTTP_REQ_CONTEXT* request);

enum : int32_t {
    ASYNC_STATE_RUNNING = 1,
    ASYNC_STATE_RECEIVING = 3, // body arriving: a progress event every step
    ASYNC_STATE_DONE = 7,
};

class HTTP_REQ_CONTEXT {
public:
    // Takes the next id and links the record in: at the tail when `append`
    // is set and the list is not empty, else at the head.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncCompletion completion, AsyncCleanUp cleanUp,
                     void* userData, bool append);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_next = nullptr;
    bool m_active = true;
    int32_t m_state = ASYNC_STATE_RUNNING;
    AsyncCompletion m_completion;
    AsyncCleanUp m_cleanUp;
    AsyncPerFrame m_perFrame = nullptr;
    void* m_userData;
    char* m_url = nullptr;
    int32_t m_id;
    int32_t m_httpStatus = 200;
    int32_t m_headerMap;
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_received = 0;
    int32_t m_expected = -1;
};

// Queues an already finished result carrying its map; the step's pump hands
// the map to the "other" event of that number and then destroys it.
HTTP_REQ_CONTEXT* AsyncResult_Queue(int32_t map, int32_t event);
// The same with a binary buffer that `deleteBuffer` deletes after the event.
HTTP_REQ_CONTEXT* AsyncResult_QueueWithBuffer(int32_t map, int32_t buffer, int32_t event,
                                              void (*deleteBuffer)(int32_t buffer));

// The pending record with that id, or null.
HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id);
// The first record of the list (the newest of those put at the head), or null.
HTTP_REQ_CONTEXT* AsyncRequests_Head();
// The value the next record's id takes.
int32_t AsyncRequests_NextId();
// Takes that value for a request of a service's own (its event carries it),
// and advances the counter.
int32_t AsyncRequests_TakeId();
// The map index published as async_load (-1 outside an asynchronous event).
int32_t AsyncRequests_AsyncLoad();
// Publishes a map as async_load while an event raised outside the list runs
// (the networking event); -1 withdraws it.
void AsyncRequests_SetAsyncLoad(int32_t map);

// Once a step: serves the list from its head; `raise` runs the "other"
// event of a number on every instance that has it.
void AsyncRequests_Process(void (*raise)(int32_t event));
// End of a run: the list is emptied without completing its records.
void AsyncRequests_Clear();
