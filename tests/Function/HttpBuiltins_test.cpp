// The web-request built-ins against a server on 127.0.0.1: what each sends,
// and the map of event 62 each finished request raises (id, url, result,
// http_status, response_headers, status and the sizes), for whole answers,
// errors, redirects, a server that stalls or hangs up, bodies too large for
// the setting, a body written to a file and many requests at once.
#include "Fixtures/AsyncEvents.h"
#include "Fixtures/LocalHttpServer.h"
#include "Function/FileBuiltinsFixture.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Buffer/Buffer_Class.h"
#include "Option/Option_RunnerOptions.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace HttpBuiltinsTests {

// Sends real requests to a server inside the test process and steps the runner until their events
// arrive. The event log and the runner options are shared by the tests, so SetUp clears the one
// and saves the other.
class HttpBuiltins : public FileBuiltinsTest {
protected:
    void SetUp() override
    {
        FileBuiltinsTest::SetUp();
        // The requests go to 127.0.0.1 directly, whatever proxy the machine names.
        setenv("no_proxy", "127.0.0.1", 1);
        FileFunctions_Register();
        Buffer_RegisterBuiltins();
        DS_RegisterBuiltins();
        // The log is static and keeps its events from one test to the next. Leftovers would be
        // counted as answers to this test's requests.
        AsyncEventLog::Events().clear();
        m_options = g_RunnerOptions;
    }
    void TearDown() override
    {
        // Requests are shut down first, while the options and the base fixture they ran with are
        // still in place, so that none carries over into the next test.
        Http_Shutdown();
        g_RunnerOptions = m_options;
        FileBuiltinsTest::TearDown();
    }

    // Starts the request, steps until its final event 62 and answers it.
    AsyncEvent Fetch(const char* routine, std::vector<Arg> args)
    {
        // The id that the built-in returns must come back in the event. A test that fetches twice
        // has to clear the log in between, since otherwise the first final event would satisfy the
        // wait and be answered again as finals[0].
        const double id = Number(routine, std::move(args));
        EXPECT_GE(id, 0) << routine;
        EXPECT_TRUE(AsyncEventLog::PumpFinals(62, 1)) << routine << ": no event 62";
        const auto finals = AsyncEventLog::Finals(62);
        // EXPECT_TRUE does not stop the function, so a request that never finished still gets
        // here. Returning an empty event keeps finals[0] from reading past an empty list.
        if (finals.empty()) return {};
        EXPECT_EQ(finals[0].Number("id"), id);
        return finals[0];
    }

    // The options as they were before the test; tests lower the timeout and the size limit in the
    // global.
    RunnerOptions m_options;
};

// The log hands out event fields as text, so the two states are compared as "0.000000" and
// "-1.000000", which is how std::to_string writes 0.0 and -1.0.
const std::string OK = std::to_string(0.0), FAILED = std::to_string(-1.0);

TEST_F(HttpBuiltins, GetAnswersTheBodyTheStatusAndTheFirstOfEachHeader)
{
    LocalHttpServer server([](const SeenRequest&, HttpConnection& c) {
        // Set-Cookie is sent twice on purpose: the header map holds one value per name, and the
        // first must stay. The five letters of the body account for the Content-Length checked
        // below.
        c.Reply(200, "hello", {"X-Test: one", "Set-Cookie: a=1", "Set-Cookie: b=2"});
    });
    const AsyncEvent e = Fetch("http_get", {server.Url("/greeting?x=1").c_str()});
    EXPECT_EQ(e["url"], server.Url("/greeting?x=1"));
    EXPECT_EQ(e["result"], "hello");
    EXPECT_EQ(e.Number("http_status"), 200);
    EXPECT_EQ(e["status"], OK);
    EXPECT_EQ(e.headers.at("X-Test"), "one");
    EXPECT_EQ(e.headers.at("Set-Cookie"), "a=1");
    EXPECT_EQ(e.headers.at("Content-Length"), "5");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/greeting?x=1");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Loomwright HTTP");
    // The map of the event and the request's header map are gone after it.
    EXPECT_EQ(DsMap_Get(int32_t(e.Number("response_headers"))), nullptr);
}

TEST_F(HttpBuiltins, PostAndRequestSendTheirVerbHeadersAndBody)
{
    // The server echoes the verb and the body, so one look at the result shows that both arrived
    // as sent.
    LocalHttpServer server([](const SeenRequest& r, HttpConnection& c) { c.Reply(201, r.method + ":" + r.body); });
    AsyncEvent e = Fetch("http_post_string", {server.Url("/form").c_str(), "a=1&b=two"});
    EXPECT_EQ(e["result"], "POST:a=1&b=two");
    EXPECT_EQ(e.Number("http_status"), 201);
    EXPECT_EQ(server.Requests()[0].Header("Content-Type"), "application/x-www-form-urlencoded");

    // Without this the second Fetch would find the event of the form post and return that.
    AsyncEventLog::Events().clear();
    const double headers = Number("ds_map_create", {});
    Call("ds_map_add", {headers, "X-Key", "value"});
    // If this value were passed through, its line break would end the header and "Injected: 1"
    // would reach the server as a header of its own. The whole entry is dropped instead of being
    // cut at the break.
    Call("ds_map_add", {headers, "X-Bad", "x\r\nInjected: 1"});
    Call("ds_map_add", {headers, "X-Number", 5});
    e = Fetch("http_request", {server.Url("/put").c_str(), "PUT", headers, "payload"});
    EXPECT_EQ(e["result"], "PUT:payload");
    // Requests are kept in order of arrival: index 0 is the form post, index 1 the PUT.
    const SeenRequest put = server.Requests()[1];
    EXPECT_EQ(put.Header("X-Key"), "value");
    // A value with a line break and a value that is not a string are left out.
    EXPECT_EQ(put.Header("X-Bad"), "");
    EXPECT_EQ(put.Header("Injected"), "");
    EXPECT_EQ(put.Header("X-Number"), "");
}

TEST_F(HttpBuiltins, RequestBodiesFromBuffersAndAnswersIntoBuffers)
{
    LocalHttpServer server([](const SeenRequest& r, HttpConnection& c) { c.Reply(200, "[" + r.body + "]"); });
    const double headers = Number("ds_map_create", {});
    // A buffer written to: its bytes from the start, as many as the
    // Content-Length given, are the body; the answer is text.
    const double sent = Number("buffer_create", {16, 0, 1});
    Call("buffer_write", {sent, 11, "abcdef"});
    // The length is shorter than the text written: of "abcdef" the server must see "abcd", which
    // it returns in brackets.
    Call("ds_map_add", {headers, "Content-Length", "4"});
    AsyncEvent e = Fetch("http_request", {server.Url("/b").c_str(), "POST", headers, sent});
    EXPECT_EQ(e["result"], "[abcd]");

    // A buffer at position 0 receives the answer at its position, which moves.
    AsyncEventLog::Events().clear();
    // The GET sends no body, so the server answers "[]". Those 2 bytes fill the buffer exactly,
    // and their base64 form is "W10=".
    const double received = Number("buffer_create", {2, 1, 1});
    e = Fetch("http_request", {server.Url("/b").c_str(), "GET", Number("ds_map_create", {}), received});
    EXPECT_EQ(e.Number("result"), 2);
    EXPECT_EQ(e.Number("contentLength"), 2);
    EXPECT_EQ(e.Number("sizeDownloaded"), 2);
    EXPECT_EQ(String("buffer_base64_encode", {received, 0, 2}), "W10=");
}

// One way a server can answer and the event it must lead to. The handler also gets the server
// itself, so that a redirect can point to that server's own address, whose port is known only once
// it runs.
struct AnswerCase {
    const char* name;
    std::function<void(HttpConnection&, const LocalHttpServer&)> answer;
    double httpStatus;
    std::string status;
    std::string result;
};

TEST_F(HttpBuiltins, EveryKindOfAnswerEndsInOneEvent)
{
    // The stalling case sleeps for 3000 ms, ten times this limit, so the timeout is sure to strike
    // first without making the test slow.
    g_RunnerOptions.httpTimeoutMs = 300;
    const std::string body1000(1000, 'z');
    // An empty 204 counts as failed although its status is known. Redirects are followed to http
    // addresses, while one to a file or to ftp ends with the redirect's own status. A body cut
    // short keeps what had arrived, here "partial". The last length is about 10^20, more than 64
    // bits can hold, and the answer is refused without any status.
    const AnswerCase cases[] = {
        {"not found", [](HttpConnection& c, const LocalHttpServer&) { c.Reply(404, "missing"); }, 404, OK, "missing"},
        {"empty answer", [](HttpConnection& c, const LocalHttpServer&) { c.Reply(204, ""); }, 204, FAILED, ""},
        {"redirect", [](HttpConnection& c, const LocalHttpServer& s) { c.Reply(302, "", {"Location: " + s.Url("/final")}); },
         200, OK, "final"},
        {"redirect to a file", [](HttpConnection& c, const LocalHttpServer&) { c.Reply(302, "", {"Location: file:///etc/passwd"}); },
         302, FAILED, ""},
        {"redirect to ftp", [](HttpConnection& c, const LocalHttpServer&) { c.Reply(301, "", {"Location: ftp://127.0.0.1/x"}); },
         301, FAILED, ""},
        {"no length, ends with the connection",
         [](HttpConnection& c, const LocalHttpServer&) { c.Reply(200, "streamed", {}, false); }, 200, OK, "streamed"},
        {"stalls past the timeout", [](HttpConnection& c, const LocalHttpServer&) { c.Sleep(3000); }, 0, FAILED, ""},
        {"hangs up mid-body",
         [](HttpConnection& c, const LocalHttpServer&) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial"); },
         200, FAILED, "partial"},
        {"lies about its length",
         [](HttpConnection& c, const LocalHttpServer&) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx"); },
         0, FAILED, ""},
    };
    for (const AnswerCase& test : cases) {
        AsyncEventLog::Events().clear();
        // The handler needs the server that is being constructed from it. The pointer is filled in
        // right after construction, before Fetch sends the first request, so no handler call sees
        // it null.
        LocalHttpServer* self = nullptr;
        LocalHttpServer server([&](const SeenRequest& r, HttpConnection& c) {
            // The target of the redirect case, handled before the case's own answer; otherwise the
            // redirect would lead to itself again.
            if (r.path == "/final") c.Reply(200, "final");
            else test.answer(c, *self);
        });
        self = &server;
        // Empties the captured text, so that an "HttpError:" found below was written by this case
        // and not by an earlier one.
        log.Take();
        const AsyncEvent e = Fetch("http_get", {server.Url("/case").c_str()});
        EXPECT_EQ(e.Number("http_status"), test.httpStatus) << test.name;
        EXPECT_EQ(e["status"], test.status) << test.name;
        EXPECT_EQ(e["result"], test.result) << test.name;
        // The redirect takes two exchanges with the server but must still end in a single final
        // event.
        EXPECT_EQ(AsyncEventLog::Finals(62).size(), 1u) << test.name;
        // The empty 204 is the one failure here that is not required to write an error line.
        if (test.status == FAILED && test.httpStatus != 204) {
            EXPECT_NE(log.text.find("HttpError:"), std::string::npos) << test.name;
        }
    }
}

TEST_F(HttpBuiltins, AnAddressNobodyAnswersFailsWithoutAStatus)
{
    int port;
    {
        // The server exists only to obtain a port. It is gone at the end of this block, so the
        // port was valid a moment ago and now has no listener.
        LocalHttpServer closed([](const SeenRequest&, HttpConnection&) {});
        port = closed.Port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const AsyncEvent e = Fetch("http_get", {url.c_str()});
    EXPECT_EQ(e["status"], FAILED);
    EXPECT_EQ(e.Number("http_status"), 0);
}

TEST_F(HttpBuiltins, OnlyHttpAndHttpsAddressesAreFetched)
{
    // The check of the scheme is strict: capital letters, a single slash and an empty address are
    // refused along with the other schemes. The call itself answers -1, so there is no id to wait
    // for.
    for (const char* url : {"file:///etc/passwd", "HTTP://127.0.0.1/", "ftp://127.0.0.1/", "gopher://x", "", "http:/x"})
        EXPECT_EQ(Number("http_get", {url}), -1) << url;
    // An address that is a number instead of a string is refused the same way.
    EXPECT_EQ(Number("http_get", {5}), -1);
    EXPECT_EQ(Number("http_post_string", {"file:///tmp/x", "a"}), -1);
    EXPECT_EQ(Number("http_get_file", {"file:///etc/passwd", "copy.txt"}), -1);
    EXPECT_EQ(Number("http_request", {"data:text/plain,x", "GET", -1, ""}), -1);
    AsyncEventLog::PumpUntil([] { return true; });
    // A step gives a request that was started by mistake the chance to show itself. Both the event
    // log and the list of pending requests must stay empty.
    AsyncEventLog::Step();
    EXPECT_TRUE(AsyncEventLog::Events().empty());
    EXPECT_EQ(AsyncRequests_Head(), nullptr);
}

TEST_F(HttpBuiltins, ResponsesLargerThanTheSettingAreRefused)
{
    g_RunnerOptions.httpMaxResponseBytes = 1000;
    const std::string big(5000, 'b');
    // With a length the excess is announced in the header; without one it can be noticed only
    // while the body arrives. The limit of 1000 has to hold both ways against 5000 bytes.
    for (bool withLength : {true, false}) {
        AsyncEventLog::Events().clear();
        LocalHttpServer server([&](const SeenRequest&, HttpConnection& c) { c.Reply(200, big, {}, withLength); });
        log.Take();
        const AsyncEvent e = Fetch("http_get", {server.Url("/big").c_str()});
        EXPECT_EQ(e["status"], FAILED) << withLength;
        // Part of the body may have been kept when the request was refused, but never more than
        // the limit.
        EXPECT_LE(e["result"].size(), 1000u) << withLength;
        EXPECT_NE(log.text.find("larger than 1000 bytes"), std::string::npos) << log.text;
    }
}

TEST_F(HttpBuiltins, GetFileStreamsALargeBodyIntoTheSaveArea)
{
    std::string big(3 << 20, '\0');
    // The first term repeats every 256 bytes, so the second shifts the pattern by one for each
    // 4096: byte 0 is 0 and byte 4096 is 1. A neighbouring block that is lost, doubled or swapped
    // therefore changes the contents.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
    LocalHttpServer server([&](const SeenRequest& r, HttpConnection& c) {
        // The large body comes without a length, so its end is the end of the connection. The
        // other path promises 100 bytes and sends 3, which makes the download fail midway.
        if (r.path == "/big") c.Reply(200, big, {}, false);
        else c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut");
    });
    AsyncEvent e = Fetch("http_get_file", {server.Url("/big").c_str(), "downloads/big.bin"});
    EXPECT_EQ(e["status"], OK);
    // For a download the result is the full path of the written file, not the body.
    EXPECT_EQ(e["result"], Save("downloads/big.bin").string());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 3 MiB of binary data twice.
    EXPECT_TRUE(ReadFile(Save("downloads/big.bin")) == big);

    // A download that fails leaves the file it would have replaced alone.
    AsyncEventLog::Events().clear();
    // The old file is there before the request, so a download that wrote straight into its target
    // would damage it.
    WriteFile(Save("kept.txt"), "old contents");
    e = Fetch("http_get_file", {server.Url("/cut").c_str(), "kept.txt"});
    EXPECT_EQ(e["status"], FAILED);
    EXPECT_EQ(ReadFile(Save("kept.txt")), "old contents");
    // A name outside the save area starts nothing.
    EXPECT_EQ(Number("http_get_file", {server.Url("/big").c_str(), "../outside.bin"}), -1);
}

TEST_F(HttpBuiltins, TwoHundredRequestsAtOnceRunEightAtATime)
{
    // The short sleep keeps requests open long enough to overlap, without which the limit would
    // hardly be put to use. The path comes back as the body, so an answer tells which request it
    // belongs to.
    LocalHttpServer server([](const SeenRequest& r, HttpConnection& c) {
        c.Sleep(5);
        c.Reply(200, r.path);
    });
    std::vector<double> ids;
    for (int i = 0; i < 200; ++i) ids.push_back(Number("http_get", {server.Url("/n" + std::to_string(i)).c_str()}));
    // The calls return at once: right after the loop eight requests run and the other 192 wait for
    // a place.
    EXPECT_EQ(Http_RunningCount(), 8);
    int mostRunning = 0;
    EXPECT_TRUE(AsyncEventLog::PumpUntil([&] {
        // Sampled each time the condition is checked, so the highest count covers the whole run
        // and not just its start.
        mostRunning = std::max(mostRunning, Http_RunningCount());
        return AsyncEventLog::Finals(62).size() >= 200;
    }));
    // The limit is checked from both ends: the runner's own count and the number of connections
    // the server handled at the same time.
    EXPECT_LE(mostRunning, 8);
    EXPECT_LE(server.MostAtOnce(), 8);
    EXPECT_EQ(server.Served(), 200);
    // Each answer belongs to its own request.
    for (const AsyncEvent& e : AsyncEventLog::Finals(62)) {
        // The position of the id in the list is the number in the path: the id at index 17 must
        // carry "/n17". Events may finish in any order.
        const auto at = std::find(ids.begin(), ids.end(), e.Number("id"));
        ASSERT_NE(at, ids.end());
        EXPECT_EQ(e["result"], "/n" + std::to_string(at - ids.begin()));
    }
}

} // namespace HttpBuiltinsTests
