/*
 * Keeps one singly linked list of pending records and turns finished ones into events.
 * Constructing a record links it in; the pump then runs its per-frame hook, raises progress while
 * a body arrives and, once the state is done, unlinks it, lets its completion supply a map, raises
 * the event and deletes the record. Results that are ready at once take the same path as records
 * born done, so their events also wait for the pump. The list, the id counter and the published
 * map are globals without a lock.
 */
#include "IO/IO_Async.h"

#include "Support/Support_DsPool.h"

#include <cstdlib>
#include <cstring>

namespace {

HTTP_REQ_CONTEXT* s_head = nullptr;
int32_t s_requestCounter = 0;
int32_t s_asyncLoad = -1;

// The user data of a queued result.
struct AsyncResult {
    int32_t map;
    int32_t event;
    int32_t buffer; // -1 for none
    void (*deleteBuffer)(int32_t buffer);
};

// Destroys only an index the pool still holds, so a map that the event's script has already
// destroyed is passed over.
void DestroyMap(int32_t index)
{
    if (g_DsMapPool.Get(index) != nullptr) g_DsMapPool.Destroy(index);
}

int32_t AsyncResult_Complete(HTTP_REQ_CONTEXT*, void* userData, int32_t* map)
{
    const auto* r = static_cast<const AsyncResult*>(userData);
    *map = r->map;
    return r->event;
}

// After a completed event the map is already gone and only the buffer and the record's data
// remain; the map's destruction matters when the list is cleared without a completion.
void AsyncResult_Release(HTTP_REQ_CONTEXT* request)
{
    auto* r = static_cast<AsyncResult*>(request->m_userData);
    DestroyMap(r->map);
    if (r->buffer >= 0) r->deleteBuffer(r->buffer);
    delete r;
    request->m_userData = nullptr;
}

// `previous` must be the record directly before this one, or null for the head, since its link is
// overwritten unchecked.
void Unlink(HTTP_REQ_CONTEXT* request, HTTP_REQ_CONTEXT* previous)
{
    if (previous != nullptr) previous->m_next = request->m_next;
    else s_head = request->m_next;
    request->m_next = nullptr;
}

// The progress map of a request whose body is arriving (event 62).
void RaiseProgress(HTTP_REQ_CONTEXT* r, void (*raise)(int32_t))
{
    s_asyncLoad = CreateDsMap({{"id", double(r->m_id), nullptr},
                               {"status", 1, nullptr},
                               {"url", 0, r->m_url != nullptr ? r->m_url : ""},
                               {"contentLength", double(r->m_expected), nullptr},
                               {"sizeDownloaded", double(r->m_received), nullptr}});
    raise(62);
    DestroyMap(s_asyncLoad);
    s_asyncLoad = -1;
}

// Completes a finished record (already unlinked): its event with its map,
// then its clean-up and its deletion.
void Complete(HTTP_REQ_CONTEXT* r, void (*raise)(int32_t))
{
    s_asyncLoad = -1;
    if (r->m_completion != nullptr) {
        const int32_t event = r->m_completion(r, r->m_userData, &s_asyncLoad);
        // A number below 60 raises nothing, but a map the completion built is still destroyed.
        if (event >= 60) raise(event);
        if (s_asyncLoad >= 0) DestroyMap(s_asyncLoad);
        s_asyncLoad = -1;
    }
    // Clean-up waits until the event is over because the script may still read what it frees, such
    // as a result's buffer.
    if (r->m_cleanUp != nullptr) r->m_cleanUp(r);
    delete r;
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncCompletion completion,
                                   AsyncCleanUp cleanUp, void* userData, bool append)
    : m_completion(completion), m_cleanUp(cleanUp), m_userData(userData), m_id(s_requestCounter++),
      m_headerMap(CreateDsMap({}))
{
    if (url != nullptr) m_url = strdup(url);
    if (capacity > 0) {
        m_data = new uint8_t[size_t(capacity)];
        std::memset(m_data, 0xFF, size_t(capacity));
        m_capacity = capacity;
    }
    // With ids 0 and 1 put at the head and 2 appended, the walk meets 1, 0, 2.
    if (append && s_head != nullptr) {
        HTTP_REQ_CONTEXT* tail = s_head;
        while (tail->m_next != nullptr) tail = tail->m_next;
        tail->m_next = this;
    } else {
        m_next = s_head;
        s_head = this;
    }
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    delete[] m_data;
    std::free(m_url);
    DestroyMap(m_headerMap);
}

HTTP_REQ_CONTEXT* AsyncResult_QueueWithBuffer(int32_t map, int32_t buffer, int32_t event,
                                              void (*deleteBuffer)(int32_t buffer))
{
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncResult_Complete, AsyncResult_Release,
                                         new AsyncResult{map, event, deleteBuffer ? buffer : -1, deleteBuffer}, true);
    // The returned pointer is valid only until the pump completes the record or the list is
    // cleared.
    request->m_state = ASYNC_STATE_DONE;
    return request;
}

HTTP_REQ_CONTEXT* AsyncResult_Queue(int32_t map, int32_t event)
{
    return AsyncResult_QueueWithBuffer(map, -1, event, nullptr);
}

HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id)
{
    for (HTTP_REQ_CONTEXT* r = s_head; r != nullptr; r = r->m_next)
        if (r->m_id == id) return r;
    return nullptr;
}

HTTP_REQ_CONTEXT* AsyncRequests_Head()
{
    return s_head;
}

int32_t AsyncRequests_NextId()
{
    return s_requestCounter;
}

int32_t AsyncRequests_TakeId()
{
    return s_requestCounter++;
}

int32_t AsyncRequests_AsyncLoad()
{
    return s_asyncLoad;
}

void AsyncRequests_SetAsyncLoad(int32_t map)
{
    s_asyncLoad = map;
}

void AsyncRequests_Process(void (*raise)(int32_t event))
{
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* r = s_head;
    while (r != nullptr) {
        HTTP_REQ_CONTEXT* next = r->m_next;
        // An inactive record stays linked but gets no hook, progress or completion, even when its
        // state is done.
        if (!r->m_active) {
            previous = r;
            r = next;
            continue;
        }
        // The hook runs before the state is read, so a record it marks done completes in this same
        // pass.
        if (r->m_perFrame != nullptr) r->m_perFrame(r);
        if (r->m_state == ASYNC_STATE_RECEIVING && r->m_completion != nullptr) {
            RaiseProgress(r, raise);
        } else if (r->m_state == ASYNC_STATE_DONE) {
            // Unlinked before its event runs, so a script that searches or clears the list cannot
            // reach this record and delete it a second time.
            Unlink(r, previous);
            Complete(r, raise);
            // An event may have added or finished records: start again at the head.
            previous = nullptr;
            r = s_head;
            continue;
        }
        previous = r;
        r = next;
    }
}

void AsyncRequests_Clear()
{
    // The head is read anew each round, so a record that a clean-up adds is removed as well.
    while (s_head != nullptr) {
        HTTP_REQ_CONTEXT* r = s_head;
        s_head = r->m_next;
        if (r->m_cleanUp != nullptr) r->m_cleanUp(r);
        delete r;
    }
    s_asyncLoad = -1;
}
