// Web requests against a server on 127.0.0.1: many requests through the
// eight worker threads, the cost of a step's asynchronous phase while eight
// requests are held by the server, and one large body received.
#include "Fixtures/LocalHttpServer.h"
#include "IO/IO_Async.h"
#include "IO/IO_Http.h"
#include "Option/Option_RunnerOptions.h"
#include "Support/Support_DsPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Shared by the three benchmarks. Each sets it back to 0 before queueing requests, so a completion
// cannot be wiped by a late reset.
int s_completed = 0;

int32_t Count(HTTP_REQ_CONTEXT*, void*, int32_t*)
{
    ++s_completed;
    return 0;
}

void NoEvent(int32_t) {}

void Step()
{
    Http_ReapThreads();
    AsyncRequests_Process(NoEvent);
}

// Returns only once Count has run `count` times since the reset, so at least that many requests
// must be queued first. The short sleep between steps leaves processor time to the workers and the
// server.
void RunUntilCompleted(int count)
{
    while (s_completed < count) {
        Step();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void BM_RequestsThroughEightThreads(benchmark::State& state)
{
    // By the usual proxy convention this exempts the loopback address, so a proxy named in the
    // environment does not come between client and server.
    setenv("no_proxy", "127.0.0.1", 1);
    const std::string body(1024, 'k');
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) { c.Reply(200, body); });
    const std::string url = server.Url("/item");
    const int count = int(state.range(0));
    for (auto _ : state) {
        s_completed = 0;
        for (int i = 0; i < count; ++i) Http_Get(url.c_str(), Count, nullptr, nullptr);
        RunUntilCompleted(count);
    }
    state.SetItemsProcessed(state.iterations() * count);
    Ds_Shutdown();
}
BENCHMARK(BM_RequestsThroughEightThreads)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StepWhileEightRequestsRun(benchmark::State& state)
{
    setenv("no_proxy", "127.0.0.1", 1);
    // Declared before the server, so it outlives the handler that holds a reference to it.
    std::atomic<bool> release{false};
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) {
        while (!release && !c.Stopping()) c.Sleep(1);
        c.Reply(200, "late");
    });
    s_completed = 0;
    for (int i = 0; i < 8; ++i) Http_Get(server.Url("/held").c_str(), Count, nullptr, nullptr);
    for (auto _ : state) Step();
    // Set only after the timed loop, so the timed steps find all eight requests unanswered. They
    // are then completed while the server still exists.
    release = true;
    RunUntilCompleted(8);
    Ds_Shutdown();
}
BENCHMARK(BM_StepWhileEightRequestsRun)->Unit(benchmark::kMicrosecond);

void BM_LargeBody(benchmark::State& state)
{
    setenv("no_proxy", "127.0.0.1", 1);
    const std::string body(size_t(state.range(0)), 'b');
    LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) { c.Reply(200, body, {}, false); });
    const std::string url = server.Url("/large");
    for (auto _ : state) {
        s_completed = 0;
        Http_Get(url.c_str(), Count, nullptr, nullptr);
        RunUntilCompleted(1);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    Ds_Shutdown();
}
// 16 << 20 is 16,777,216 bytes, or 16 MiB per request.
BENCHMARK(BM_LargeBody)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
