// Web requests below the built-ins: the eight worker threads and the
// requests that wait for them, the receive block's growth, progress events
// while a body arrives, a step that never waits for a request, and the end
// of a run cancelling what still runs.
#include "Fixtures/AsyncEvents.h"
#include "Fixtures/LocalHttpServer.h"
#include "IO/IO_Http.h"
#include "IO/SelfSignedTlsServer.h"
#include "Option/Option_RunnerOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace HttpTests {

// What a finished request's record held when it completed.
struct Finished {
    // A copy made in the completion callback, so tests do not depend on how long the request's
    // record lives after it finishes.
    int32_t capacity, received, expected, httpStatus;
    std::string error;
};
std::vector<Finished> s_finished;

// The completion callback given to every request here. The cast is valid because the requests are
// created as HTTP_REQ_CONTEXT_WIN32, the type Http_Get returns.
int32_t Capture(HTTP_REQ_CONTEXT* request, void*, int32_t*)
{
    const auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(request);
    s_finished.push_back({r->m_capacity, r->m_received, r->m_expected, r->m_httpStatus, r->m_errorText});
    return 0;
}

// Each test starts a local server, sends requests to it and pumps steps until their callbacks have
// filled s_finished. The pumping matters: completions are delivered by steps, not by the worker
// threads on their own.
class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps a proxy set in the environment from taking requests meant for the local server.
        setenv("no_proxy", "127.0.0.1", 1);
        s_finished.clear();
        AsyncEventLog::Events().clear();
        m_options = g_RunnerOptions;
    }
    void TearDown() override
    {
        // Running requests are cancelled first, so that no worker is still busy with one when the
        // request list and the maps are cleared.
        Http_Shutdown();
        AsyncRequests_Clear();
        Ds_Shutdown();
        g_RunnerOptions = m_options;
    }
    // The count is the total since SetUp, not the number of further requests, because s_finished
    // keeps growing during a test.
    static bool PumpFinished(size_t count)
    {
        return AsyncEventLog::PumpUntil([count] { return s_finished.size() >= count; });
    }
    RunnerOptions m_options;
};

TEST_F(Http, TheNinthRequestWaitsForAFreeThread)
{
    // Read by the server's threads while the test thread sets it, hence atomic. The handler also
    // watches Stopping, so a failed assertion cannot leave the server waiting for a release that
    // never comes.
    std::atomic<bool> release{false};
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) {
        while (!release && !c.Stopping()) c.Sleep(1);
        c.Reply(200, "x");
    });
    std::vector<HTTP_REQ_CONTEXT_WIN32*> requests;
    for (int i = 0; i < 9; ++i) requests.push_back(Http_Get(server.Url("/").c_str(), Capture, nullptr, nullptr));
    EXPECT_EQ(Http_RunningCount(), 8);
    EXPECT_EQ(requests[8]->m_state, HTTP_STATE_WAIT_GET);
    for (int i = 0; i < 8; ++i) EXPECT_NE(requests[i]->m_state, HTTP_STATE_WAIT_GET) << i;
    // Steps go on while the eight are held; the ninth starts once one ends.
    for (int step = 0; step < 5; ++step) AsyncEventLog::Step();
    // Steps alone must not promote the waiting request while all eight threads are taken.
    EXPECT_EQ(requests[8]->m_state, HTTP_STATE_WAIT_GET);
    EXPECT_TRUE(s_finished.empty());
    release = true;
    ASSERT_TRUE(PumpFinished(9));
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_EQ(server.Served(), 9);
}

TEST_F(Http, TheReceiveBlockGrowsByHalfOrIsSizedOnceByTheLength)
{
    // The size lies just above 294,912, so the block has to grow a third time.
    const std::string body(300000, 'q');
    // The last argument decides whether the reply states its length; only the /length path does.
    LocalHttpServer server([&](const SeenRequest& r, HttpConnection& c) { c.Reply(200, body, {}, r.path == "/length"); });
    Http_Get(server.Url("/no-length").c_str(), Capture, nullptr, nullptr);
    // Waiting for the first request before starting the second fixes the order of the two records.
    ASSERT_TRUE(PumpFinished(1));
    Http_Get(server.Url("/length").c_str(), Capture, nullptr, nullptr);
    ASSERT_TRUE(PumpFinished(2));
    // 131,072 -> 196,608 -> 294,912 -> 442,368 as the chunks arrive.
    EXPECT_EQ(s_finished[0].capacity, 442368);
    EXPECT_EQ(s_finished[0].received, 300000);
    // Without a stated length the expected size stays -1; with one, the block is allocated once,
    // one byte larger than the body.
    EXPECT_EQ(s_finished[0].expected, -1);
    EXPECT_EQ(s_finished[1].capacity, 300001);
    EXPECT_EQ(s_finished[1].expected, 300000);
}

// The rest of the body is sent once a step has raised the progress of its
// first half.
TEST_F(Http, ABodyArrivingOverSeveralStepsRaisesProgressEvents)
{
    std::atomic<bool> halfSeen{false};
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) {
        // Promises eight bytes but sends four, so the request stays open with half its body until
        // the test has seen the progress.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nabcd");
        while (!halfSeen && !c.Stopping()) c.Sleep(1);
        c.Send("efgh");
    });
    const HTTP_REQ_CONTEXT_WIN32* request = Http_Get(server.Url("/").c_str(), Capture, nullptr, nullptr);
    // Taken while the request is still running, for comparison with the event later.
    const int32_t id = request->m_id;
    // Searches the log afresh on each call. An iterator kept from an earlier call could be
    // invalid, since the log grows while steps are pumped.
    const auto halfProgress = [] {
        const std::vector<AsyncEvent>& events = AsyncEventLog::Events();
        return std::find_if(events.begin(), events.end(), [](const AsyncEvent& e) {
            // The log holds values as text, so 4 is compared in the form std::to_string gives a
            // double, 4.000000.
            return e.event == 62 && e["sizeDownloaded"] == std::to_string(4.0);
        });
    };
    ASSERT_TRUE(AsyncEventLog::PumpUntil([&] { return halfProgress() != AsyncEventLog::Events().end(); }));
    halfSeen = true;
    ASSERT_TRUE(PumpFinished(1));
    EXPECT_EQ(s_finished[0].received, 8);
    const AsyncEvent& progress = *halfProgress();
    EXPECT_EQ(progress.Number("id"), id);
    EXPECT_EQ(progress.Number("status"), 1);
    EXPECT_EQ(progress.Number("contentLength"), 8);
    EXPECT_EQ(progress["url"], server.Url("/"));
}

TEST_F(Http, AStepNeverWaitsForARequest)
{
    std::atomic<bool> release{false};
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) {
        while (!release && !c.Stopping()) c.Sleep(1);
        c.Reply(200, "late");
    });
    Http_Get(server.Url("/").c_str(), Capture, nullptr, nullptr);
    // Waits until the server has the request, so that the steps below run against a reply that is
    // really pending. If a step waited for it, the test would hang, as release is set only
    // afterwards.
    ASSERT_TRUE(AsyncEventLog::PumpUntil([&] { return server.Requests().size() == 1; }));
    for (int step = 0; step < 20; ++step) AsyncEventLog::Step();
    EXPECT_TRUE(s_finished.empty());
    EXPECT_EQ(Http_RunningCount(), 1);
    release = true;
    ASSERT_TRUE(PumpFinished(1));
    EXPECT_EQ(s_finished[0].httpStatus, 200);
}

TEST_F(Http, TheEndOfARunCancelsRunningRequests)
{
    // The reply would take a minute, so a shutdown that waited for it instead of cancelling would
    // show as a very long test.
    LocalHttpServer server([](const SeenRequest&, HttpConnection& c) { c.Sleep(60000); });
    for (int i = 0; i < 3; ++i) Http_Get(server.Url("/").c_str(), Capture, nullptr, nullptr);
    ASSERT_TRUE(AsyncEventLog::PumpUntil([&] { return server.Requests().size() == 3; }));
    Http_Shutdown();
    EXPECT_EQ(Http_RunningCount(), 0);
    AsyncRequests_Clear();
    // Cancelled requests never reach their callback, neither on shutdown nor when the list is
    // cleared.
    EXPECT_TRUE(s_finished.empty());
}

TEST_F(Http, AServerWhoseCertificateIsNotTrustedIsRefused)
{
    SelfSignedTlsServer server;
    Http_Get(server.Url("/").c_str(), Capture, nullptr, nullptr);
    ASSERT_TRUE(PumpFinished(1));
    EXPECT_EQ(s_finished[0].httpStatus, 0);
    EXPECT_EQ(s_finished[0].received, 0);
    EXPECT_NE(s_finished[0].error.find("certificate"), std::string::npos) << s_finished[0].error;
    // The client did connect but broke off during the TLS handshake, so no request was sent and
    // the status stays 0.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Handshakes(), 0);
}

TEST_F(Http, AVerbThatIsNotATokenFailsTheRequest)
{
    LocalHttpServer server([](const SeenRequest&, HttpConnection& c) { c.Reply(200, "x"); });
    // The verb carries spaces and a line break that would add lines to the request head. The
    // request fails when it is opened, so the server serves nothing, yet the callback still runs
    // with the error text.
    Http_Request(server.Url("/").c_str(), "GET / HTTP/1.1\r\nX:", "", nullptr, 0, Capture, nullptr, nullptr);
    ASSERT_TRUE(PumpFinished(1));
    EXPECT_EQ(s_finished[0].httpStatus, 0);
    EXPECT_NE(s_finished[0].error.find("HttpOpenRequest"), std::string::npos);
    EXPECT_EQ(server.Served(), 0);
}

} // namespace HttpTests
