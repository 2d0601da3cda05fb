// Web requests: each request is a record of the pending request list that
// runs on a worker thread of its own, at most eight at a time; the others
// wait in the list until a thread is free. A worker writes only its own
// record's worker-side fields; once a step the main thread publishes its
// progress, and after the thread has ended it fills the status and the
// header map and marks the record finished, so the list's pump completes it.
#pragma once

#include "IO/IO_Async.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    HTTP_STATE_OPENED = 5,      // request sent (GET, POST, custom "GET")
    HTTP_STATE_POST_OPENED = 6, // custom "POST" sent
    HTTP_STATE_WAIT_POST = 8,
    HTTP_STATE_WAIT_GET = 9,
    HTTP_STATE_WAIT_REQUEST = 10,
};

constexpr int32_t HTTP_MAX_THREADS = 8;
// Every request starts with a receive block of this size.
constexpr int32_t HTTP_BLOCK_BYTES = 0x20000;
// The largest response size the setting may name (the block's sizes are
// 32-bit and grow by half).
constexpr int64_t HTTP_MAX_RESPONSE_LIMIT = int64_t(1) << 30;

enum class HttpProcedure { Get, Post, Request };

class HTTP_REQ_CONTEXT_WIN32 : public HTTP_REQ_CONTEXT {
public:
    HTTP_REQ_CONTEXT_WIN32(const char* url, HttpProcedure procedure, AsyncCompletion completion,
                           AsyncCleanUp cleanUp, void* userData);

    HttpProcedure m_procedure;
    std::vector<uint8_t> m_body;   // what is sent
    int32_t m_timeoutMs;           // the settings when the request was made
    int64_t m_maxResponseBytes;
    // After the reap: why the request failed ("" when it did not) and
    // whether a response arrived.
    std::string m_errorText;
    bool m_responded = false;

    // Worker side: written by the worker thread only; the main thread reads
    // the atomics while it runs and the rest after the thread has ended.
    std::atomic<int32_t> m_workerState{ASYNC_STATE_RUNNING};
    std::atomic<int32_t> m_workerReceived{0};
    std::atomic<int32_t> m_workerExpected{-1};
    std::atomic<bool> m_finished{false};
    int32_t m_responseStatus = 0;
    std::vector<std::string> m_responseHeaders;
    std::string m_workerError;
};

class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_WIN32 {
public:
    HTTP_REQ_CONTEXT_FULL(const char* url, const char* verb, const char* headerText, AsyncCompletion completion,
                          AsyncCleanUp cleanUp, void* userData);

    std::string m_verb;
    std::string m_headerText; // "Name: value\r\n" lines
};

// Starting a request (main thread): the record is made, linked into the
// pending list and started, or left waiting when eight threads run. They
// answer the record (never null).
HTTP_REQ_CONTEXT_WIN32* Http_Get(const char* url, AsyncCompletion completion, AsyncCleanUp cleanUp,
                                 void* userData);
HTTP_REQ_CONTEXT_WIN32* Http_Post(const char* url, const char* body, AsyncCompletion completion,
                                  AsyncCleanUp cleanUp, void* userData);
// `bodyLength` -1: the text length of the body.
HTTP_REQ_CONTEXT_WIN32* Http_Request(const char* url, const char* verb, const char* headerText, const void* body,
                                     int32_t bodyLength, AsyncCompletion completion, AsyncCleanUp cleanUp,
                                     void* userData);

// False when eight threads run; otherwise the request's thread is started
// (a thread that cannot be made finishes the request as failed).
bool Http_StartThread(HTTP_REQ_CONTEXT_WIN32* request);
// Once a step, before the pending list is served: publishes the running
// requests' progress, finishes those whose thread has ended and starts
// waiting ones in the freed threads.
void Http_ReapThreads();
// Starts the request that has waited longest; false when none waits.
bool Http_StartWaiting();
// Threads running now.
int32_t Http_RunningCount();
// End of a run: every running request is cancelled and its thread joined.
void Http_Shutdown();

// For the image downloads of sprites and backgrounds: whether the request
// ended with a whole 200 answer that brought bytes, and the map of their
// event 60 ("filename", "id" the resource, "http_status", "status" 0 when the
// image was loaded, else -1).
bool Http_BroughtBody(const HTTP_REQ_CONTEXT_WIN32* request);
int32_t Http_ImageEventMap(const HTTP_REQ_CONTEXT_WIN32* request, int32_t resource, bool loaded);
