/*
 * Carries out web requests on worker threads while the main thread follows their progress.
 * Http_Get, Http_Post and Http_Request fill a record, and Start gives it a thread or marks it as
 * waiting when the table is full. The worker runs RunRequest, whose RequestReceiver stores the
 * body and publishes state and counts through atomics. On the main thread Http_ReapThreads copies
 * those, joins finished workers, lets FinishRequest complete their records and starts waiting
 * ones. Until m_finished is set, the body block, status, header lines and error text belong to the
 * worker, and the record must stay alive.
 */
#include "IO/IO_Http.h"

#include "Platform/Console.h"
#include "Option/Option_RunnerOptions.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include "Host_Http.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <system_error>
#include <thread>

namespace {

// The slot does not own the request; it only points to it while the thread runs.
struct HttpThreadSlot {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* request = nullptr;
};

// Entries 0 to count - 1 are in use without gaps. The one cancel flag is shared by all workers.
struct HttpThreadTable {
    HttpThreadSlot slots[HTTP_MAX_THREADS];
    int32_t count = 0;
    std::atomic<bool> cancel{false};
    // A process that ends without the run's shutdown still stops its threads.
    ~HttpThreadTable() { Http_Shutdown(); }
};
HttpThreadTable g_httpThreads;

// IsWaiting must accept each state returned here, or Http_StartWaiting would never find the
// request.
int32_t WaitingStateOf(HttpProcedure procedure)
{
    switch (procedure) {
    case HttpProcedure::Get: return HTTP_STATE_WAIT_GET;
    case HttpProcedure::Post: return HTTP_STATE_WAIT_POST;
    case HttpProcedure::Request: return HTTP_STATE_WAIT_REQUEST;
    }
    return HTTP_STATE_WAIT_GET;
}

bool IsWaiting(int32_t state)
{
    return state == HTTP_STATE_WAIT_GET || state == HTTP_STATE_WAIT_POST || state == HTTP_STATE_WAIT_REQUEST;
}

// The response's declared length, or -1 when it declares none that can be
// believed (not a plain decimal number, or beyond the accepted size).
int32_t DeclaredLength(const std::vector<std::string>& lines, int64_t limit)
{
    static const char name[] = "Content-Length:";
    for (const std::string& line : lines) {
        // Header names match in either case, and the first matching line decides.
        if (strncasecmp(line.c_str(), name, sizeof name - 1) != 0) continue;
        const char* digits = line.c_str() + sizeof name - 1;
        while (*digits == ' ' || *digits == '\t') ++digits;
        char* end = nullptr;
        const long long length = std::strtoll(digits, &end, 10);
        // A number too large for strtoll comes back as its highest value, so the limit test
        // rejects it too.
        if (end == digits || *digits == '-' || length > limit) return -1;
        return static_cast<int32_t>(length);
    }
    return -1;
}

// The worker's end of the exchange: the body goes into the record's block,
// which grows by half its size whenever a chunk does not fit. The worker
// counts what it received itself: the record's count is the main thread's,
// which copies the published count into it while the worker runs.
class RequestReceiver : public HostHttpReceiver {
public:
    explicit RequestReceiver(HTTP_REQ_CONTEXT_WIN32& request) : m_request(request) {}

    // Runs on the worker. A believable declared length reserves the whole block at once, 1001
    // bytes for 1000, so the body normally arrives without regrowing it.
    void OnResponse(int32_t status, const std::vector<std::string>& headerLines) override
    {
        m_request.m_responseStatus = status;
        m_request.m_responseHeaders = headerLines;
        const int32_t expected = DeclaredLength(headerLines, m_request.m_maxResponseBytes);
        if (expected >= 0 && m_request.m_capacity < expected) Resize(expected + 1);
        m_request.m_workerExpected.store(expected, std::memory_order_relaxed);
        // Stored last with release order: a main thread that reads this state with acquire also
        // sees the expected length written before it.
        m_request.m_workerState.store(ASYNC_STATE_RECEIVING, std::memory_order_release);
    }

    bool OnBody(const uint8_t* bytes, size_t size) override
    {
        HTTP_REQ_CONTEXT_WIN32& r = m_request;
        const int64_t needed = int64_t(m_received) + int64_t(size);
        // Sizes are 32-bit in the record, so a body that would pass INT32_MAX bytes is refused.
        if (needed > INT32_MAX) return false;
        if (needed > r.m_capacity) {
            // Starts from at least 2 because 1 * 3 / 2 is 1 again and the loop would never end.
            // With a capacity of 100 and 200 needed it goes 100, 150, 225.
            int64_t capacity = std::max<int64_t>(r.m_capacity, 2);
            while (capacity < needed) capacity = capacity * 3 / 2;
            Resize(static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX)));
        }
        std::memcpy(r.m_data + m_received, bytes, size);
        m_received = static_cast<int32_t>(needed);
        // A progress count only; the bytes themselves are handed over by the finished mark.
        r.m_workerReceived.store(m_received, std::memory_order_relaxed);
        return true;
    }

private:
    // The capacity must be at least m_received. The block can be replaced during any chunk, so no
    // other thread may keep a pointer to it while the worker runs.
    void Resize(int32_t capacity)
    {
        auto* block = new uint8_t[size_t(capacity)];
        if (m_received > 0) std::memcpy(block, m_request.m_data, size_t(m_received));
        delete[] m_request.m_data;
        m_request.m_data = block;
        m_request.m_capacity = capacity;
    }

    HTTP_REQ_CONTEXT_WIN32& m_request;
    int32_t m_received = 0;
};

// Empty lines are dropped and the last line needs no line break: "A: 1", a blank line and "B: 2"
// give two entries. A lone newline does not split.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The worker thread: one exchange, then the finished mark (its last write).
void RunRequest(HTTP_REQ_CONTEXT_WIN32* request)
{
    HostHttpExchange exchange;
    exchange.url = request->m_url != nullptr ? request->m_url : "";
    // Points into the record instead of copying, so m_body must not change while the worker runs.
    exchange.body = request->m_body.data();
    exchange.bodyLength = request->m_body.size();
    exchange.timeoutMs = request->m_timeoutMs;
    exchange.maxResponseBytes = request->m_maxResponseBytes;
    exchange.cancel = &g_httpThreads.cancel;
    int32_t opened = HTTP_STATE_OPENED;
    switch (request->m_procedure) {
    case HttpProcedure::Get: exchange.verb = "GET"; break;
    case HttpProcedure::Post:
        exchange.verb = "POST";
        exchange.headers = {"Content-Type: application/x-www-form-urlencoded"};
        break;
    case HttpProcedure::Request: {
        // The cast holds because the constructor of HTTP_REQ_CONTEXT_FULL is what sets the Request
        // procedure.
        const auto* full = static_cast<const HTTP_REQ_CONTEXT_FULL*>(request);
        exchange.verb = full->m_verb;
        exchange.headers = SplitLines(full->m_headerText);
        // Other verbs keep the state they had until their headers arrive.
        if (full->m_verb == "POST") opened = HTTP_STATE_POST_OPENED;
        else if (full->m_verb != "GET") opened = ASYNC_STATE_RUNNING;
        break;
    }
    }
    // Published before the exchange starts; OnResponse later replaces it with the receiving state.
    request->m_workerState.store(opened, std::memory_order_release);
    RequestReceiver receiver(*request);
    request->m_workerError = Host_HttpPerform(exchange, receiver);
    // The release store hands the error text, the headers and the body to the main thread. The
    // worker must not touch the record after it.
    request->m_finished.store(true, std::memory_order_release);
}

// The worker's results into the record (main thread, the thread ended).
void FinishRequest(HTTP_REQ_CONTEXT_WIN32* r)
{
    // Also used for a request whose thread could not be created; its worker error was then filled
    // in by Http_StartThread.
    r->m_errorText = r->m_workerError;
    r->m_received = r->m_workerReceived.load(std::memory_order_relaxed);
    // The receiving state is set only by OnResponse, so any other state means no response came and
    // the status is reported as 0.
    r->m_responded = r->m_workerState.load(std::memory_order_acquire) == ASYNC_STATE_RECEIVING;
    r->m_httpStatus = r->m_responded ? r->m_responseStatus : 0;
    r->m_expected = r->m_workerExpected.load(std::memory_order_relaxed);
    // Without a header map the lines are skipped and the request still completes.
    if (CDS_Map* headers = DsMap_Get(r->m_headerMap); headers != nullptr) {
        for (const std::string& line : r->m_responseHeaders) {
            // "Content-Type: text/html" becomes the key "Content-Type" with the value "text/html";
            // a line without a colon and space, such as a status line, is left out.
            const size_t colon = line.find(": ");
            // A name given twice keeps its first value.
            if (colon != std::string::npos)
                headers->AddPair(line.substr(0, colon).c_str(), 0, line.c_str() + colon + 2);
        }
    }
    if (!r->m_errorText.empty()) g_runnerConsole->Output("HttpError:%s\n", r->m_errorText.c_str());
    // Failed requests end in this state too; the error text and status tell them apart.
    r->m_state = ASYNC_STATE_DONE;
}

// Progress of a running request into the fields the pump reads.
void Publish(HTTP_REQ_CONTEXT_WIN32* r)
{
    // The state is loaded first with acquire order, so the expected length read below is at least
    // as new as the state.
    r->m_state = r->m_workerState.load(std::memory_order_acquire);
    r->m_received = r->m_workerReceived.load(std::memory_order_relaxed);
    r->m_expected = r->m_workerExpected.load(std::memory_order_relaxed);
}

void Start(HTTP_REQ_CONTEXT_WIN32* request)
{
    // False means only that the table was full; a thread that failed to start has already finished
    // its request.
    if (!Http_StartThread(request)) request->m_state = WaitingStateOf(request->m_procedure);
}

} // namespace

// The limits are taken from the options once, when the record is made. The timeout is at least 1
// ms and the size limit never negative.
HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* url, HttpProcedure procedure,
                                               AsyncCompletion completion, AsyncCleanUp cleanUp, void* userData)
    : HTTP_REQ_CONTEXT(url, HTTP_BLOCK_BYTES, completion, cleanUp, userData, false), m_procedure(procedure),
      m_timeoutMs(std::max(g_RunnerOptions.httpTimeoutMs, 1)),
      m_maxResponseBytes(std::clamp<int64_t>(g_RunnerOptions.httpMaxResponseBytes, 0, HTTP_MAX_RESPONSE_LIMIT))
{
}

// The verb and header text are copied into the record, so the caller's strings may go away; null
// becomes empty.
HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* url, const char* verb, const char* headerText,
                                             AsyncCompletion completion, AsyncCleanUp cleanUp, void* userData)
    : HTTP_REQ_CONTEXT_WIN32(url, HttpProcedure::Request, completion, cleanUp, userData),
      m_verb(verb != nullptr ? verb : ""), m_headerText(headerText != nullptr ? headerText : "")
{
}

// The returned record may already be running, waiting, or done when its thread could not be
// created.
HTTP_REQ_CONTEXT_WIN32* Http_Get(const char* url, AsyncCompletion completion, AsyncCleanUp cleanUp, void* userData)
{
    auto* request = new HTTP_REQ_CONTEXT_WIN32(url, HttpProcedure::Get, completion, cleanUp, userData);
    Start(request);
    return request;
}

HTTP_REQ_CONTEXT_WIN32* Http_Post(const char* url, const char* body, AsyncCompletion completion,
                                  AsyncCleanUp cleanUp, void* userData)
{
    auto* request = new HTTP_REQ_CONTEXT_WIN32(url, HttpProcedure::Post, completion, cleanUp, userData);
    // The body has to be in place before Start, since the worker may read it at once. The closing
    // zero byte is not sent.
    if (body != nullptr) request->m_body.assign(body, body + std::strlen(body));
    Start(request);
    return request;
}

HTTP_REQ_CONTEXT_WIN32* Http_Request(const char* url, const char* verb, const char* headerText, const void* body,
                                     int32_t bodyLength, AsyncCompletion completion, AsyncCleanUp cleanUp,
                                     void* userData)
{
    auto* request = new HTTP_REQ_CONTEXT_FULL(url, verb, headerText, completion, cleanUp, userData);
    if (body != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(body);
        // A negative length means zero-terminated text: "abc" with -1 sends 3 bytes. Data holding
        // zero bytes needs its real length.
        const size_t length = bodyLength < 0 ? std::strlen(static_cast<const char*>(body)) : size_t(bodyLength);
        request->m_body.assign(bytes, bytes + length);
    }
    Start(request);
    return request;
}

bool Http_StartThread(HTTP_REQ_CONTEXT_WIN32* request)
{
    // Nothing has been changed yet at this point, so the caller can mark the request as waiting.
    if (g_httpThreads.count >= HTTP_MAX_THREADS) return false;
    request->m_state = ASYNC_STATE_RUNNING;
    HttpThreadSlot& slot = g_httpThreads.slots[g_httpThreads.count];
    try {
        slot.thread = std::thread(RunRequest, request);
    } catch (const std::system_error& e) {
        // No thread: the request ends as failed, so its event still comes.
        request->m_workerError = std::string("Create Http Thread: ") + e.what() + "\n";
        // The count was not raised, so the slot stays free, and returning true keeps the request
        // from being queued again.
        FinishRequest(request);
        return true;
    }
    slot.request = request;
    ++g_httpThreads.count;
    return true;
}

// Removing an entry keeps the index where it is: with three running and slot 0 finished, slot 2
// moves to 0, the count becomes 2 and slot 0 is examined again.
void Http_ReapThreads()
{
    HttpThreadTable& table = g_httpThreads;
    for (int32_t i = 0; i < table.count; ++i) {
        HttpThreadSlot& slot = table.slots[i];
        if (!slot.request->m_finished.load(std::memory_order_acquire)) {
            Publish(slot.request);
            continue;
        }
        // The finished mark is the thread's last write: the join is immediate.
        slot.thread.join();
        Publish(slot.request);
        FinishRequest(slot.request);
        // The last entry moves here and is looked at in the next step.
        HttpThreadSlot& last = table.slots[table.count - 1];
        // Assigning to a thread that is still joinable ends the process, so the join above must
        // come before this move.
        if (&last != &slot) {
            slot.thread = std::move(last.thread);
            slot.request = last.request;
        }
        last.request = nullptr;
        --table.count;
    }
    // Ends when the table is full or nothing waits. A request whose thread cannot start becomes
    // done, so it is not picked again.
    while (table.count < HTTP_MAX_THREADS && Http_StartWaiting()) {
    }
}

bool Http_StartWaiting()
{
    // New requests go to the head of the list: the last waiting one has waited longest.
    HTTP_REQ_CONTEXT_WIN32* oldest = nullptr;
    // The cast relies on waiting states being given only to records of this type, as Start does.
    for (HTTP_REQ_CONTEXT* r = AsyncRequests_Head(); r != nullptr; r = r->m_next)
        if (r->m_active && IsWaiting(r->m_state)) oldest = static_cast<HTTP_REQ_CONTEXT_WIN32*>(r);
    if (oldest == nullptr) return false;
    return Http_StartThread(oldest);
}

int32_t Http_RunningCount()
{
    return g_httpThreads.count;
}

// Raises the cancel flag before joining, otherwise each join could last as long as its exchange.
// Stopped requests are not passed to FinishRequest, and their records must live until this
// returns.
void Http_Shutdown()
{
    HttpThreadTable& table = g_httpThreads;
    table.cancel.store(true);
    for (int32_t i = 0; i < table.count; ++i) {
        table.slots[i].thread.join();
        table.slots[i].request = nullptr;
    }
    table.count = 0;
    // Lowered only after the last join, so no old worker misses it and the next run's requests are
    // not cancelled at birth.
    table.cancel.store(false);
}

// Meaningful once FinishRequest has filled the status and error. Only status 200 counts: a 204, or
// a 200 without any bytes, gives false.
bool Http_BroughtBody(const HTTP_REQ_CONTEXT_WIN32* request)
{
    return request->m_httpStatus == 200 && request->m_received > 0 && request->m_errorText.empty();
}

// The status entry is 0 for a loaded image and -1 otherwise; http_status is 0 when no response
// arrived.
int32_t Http_ImageEventMap(const HTTP_REQ_CONTEXT_WIN32* request, int32_t resource, bool loaded)
{
    return CreateDsMap({{"filename", 0, request->m_url != nullptr ? request->m_url : ""},
                        {"id", double(resource), nullptr},
                        {"http_status", double(request->m_httpStatus), nullptr},
                        {"status", loaded ? 0.0 : -1.0, nullptr}});
}
