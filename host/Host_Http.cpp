/*
 * Performs one web exchange per call, blocking the caller while a curl multi handle is driven in a
 * loop. Curl's callbacks collect status and header lines in a Transfer, and the receiver gets
 * those once, before any body bytes. Callbacks end an exchange by returning a short count and
 * leaving their reason in the Transfer, while the loop itself watches for cancellation and
 * silence. The result is an empty string on success, otherwise one line naming the failed step and
 * the reason.
 */
#include "Host_Http.h"

#include "Host_SharedLibrary.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// libcurl is opened on the first web request, not at program start: it and
// the TLS, directory and name libraries it needs take longer to load than
// the rest of the program's libraries together, and most runs never ask.
struct CurlLibrary {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*url_cleanup)(CURLU*);
    void (*free)(void*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};
// Shared by all exchanges and unbound until LoadCurl has run, so nothing may be called through it
// before Host_HttpOpen has returned true.
CurlLibrary curl;

// Binds the table from the shared library; false when it or a function is missing.
bool LoadCurl()
{
    // Static because the table keeps pointers into the library long after this function returns.
    static HostSharedLibrary library("libcurl.so.4");
    return library.Open([](HostSymbolBinder& bind) {
        bind(curl.global_init, "curl_global_init");
        bind(curl.easy_init, "curl_easy_init");
        bind(curl.easy_setopt, "curl_easy_setopt");
        bind(curl.easy_cleanup, "curl_easy_cleanup");
        bind(curl.easy_strerror, "curl_easy_strerror");
        bind(curl.multi_init, "curl_multi_init");
        bind(curl.multi_add_handle, "curl_multi_add_handle");
        bind(curl.multi_remove_handle, "curl_multi_remove_handle");
        bind(curl.multi_perform, "curl_multi_perform");
        bind(curl.multi_poll, "curl_multi_poll");
        bind(curl.multi_info_read, "curl_multi_info_read");
        bind(curl.multi_cleanup, "curl_multi_cleanup");
        bind(curl.url, "curl_url");
        bind(curl.url_set, "curl_url_set");
        bind(curl.url_get, "curl_url_get");
        bind(curl.url_cleanup, "curl_url_cleanup");
        bind(curl.free, "curl_free");
        bind(curl.slist_append, "curl_slist_append");
        bind(curl.slist_free_all, "curl_slist_free_all");
    });
}

using Clock = std::chrono::steady_clock;

// Header bytes accepted from one response before the exchange is refused.
constexpr size_t MAX_HEADER_BYTES = 1 << 20;
// Body bytes handed over at a time.
constexpr long CHUNK_BYTES = 32768;
constexpr long MAX_REDIRECTS = 10;
// Longest wait between two looks at the cancel flag and the timeout while the network is quiet.
constexpr int POLL_MS = 10;

// Compares without regard to case and wants the colon right after the name: "expect: x" matches
// "Expect", "Expect-CT: x" does not. The size test comes first so that line[length] is a real
// character.
bool HasHeader(const std::vector<std::string>& lines, const char* name)
{
    const size_t length = std::strlen(name);
    for (const std::string& line : lines)
        if (line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0) return true;
    return false;
}

// State of one running exchange, shared with curl's callbacks.
struct Transfer {
    Transfer(const HostHttpExchange& e, HostHttpReceiver& r) : exchange(e), receiver(r) {}
    const HostHttpExchange& exchange;
    HostHttpReceiver& receiver;
    int32_t status = 0;
    std::vector<std::string> lines; // of the response being read
    // Counted from the latest status line, so each response in a redirect chain has the full
    // allowance.
    size_t headerBytes = 0;
    bool headersComplete = false;
    bool responded = false; // OnResponse called
    int64_t bodyBytes = 0;
    // Curl itself only sees that a callback took too few bytes; this text replaces its general
    // write error in the result.
    std::string refusal;    // why a callback ended the exchange
    // Moved forward by arriving headers and body bytes, so a slow but steady download is not cut
    // off by the timeout.
    Clock::time_point lastActivity = Clock::now();

    // Called on the first body bytes, or at the end for a response without any. Waiting that long
    // lets the headers of a followed redirect be replaced by those of the final answer.
    void Respond()
    {
        if (responded) return;
        responded = true;
        receiver.OnResponse(status, lines);
    }
};

// Status line "HTTP/1.1 200 OK": a new response begins (a redirect or an
// interim answer may come before the final one).
bool StartsResponse(const char* line, size_t size, int32_t* status)
{
    // The line from curl has no terminating zero, so each look at it is bounded by size.
    if (size < 5 || std::strncmp(line, "HTTP/", 5) != 0) return false;
    const char* space = static_cast<const char*>(std::memchr(line, ' ', size));
    *status = 0;
    if (space == nullptr) return true;
    // Stops once the value reaches 1000, so a long run of digits cannot overflow: "20000" is read
    // as 2, 20, 200, 2000 and no further.
    for (const char* c = space + 1; c < line + size && *c >= '0' && *c <= '9' && *status < 1000; ++c)
        *status = *status * 10 + (*c - '0');
    return true;
}

// Curl calls this once for each complete header line. Returning anything other than the size given
// makes it abort the transfer.
size_t OnHeaderLine(char* data, size_t itemSize, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t size = itemSize * count;
    t->lastActivity = Clock::now();
    int32_t status = 0;
    if (StartsResponse(data, size, &status)) {
        t->status = status;
        t->lines.clear();
        t->headerBytes = 0;
        t->headersComplete = false;
        return size;
    }
    t->headerBytes += size;
    if (t->headerBytes > MAX_HEADER_BYTES) {
        t->refusal = "the response headers are too large";
        return 0;
    }
    size_t length = size;
    while (length > 0 && (data[length - 1] == '\r' || data[length - 1] == '\n')) --length;
    // The empty line closes a header block, but an interim answer such as 100 does not count as
    // complete, so end() will not report it as the response.
    if (length == 0) t->headersComplete = t->status >= 200;
    else t->lines.emplace_back(data, length);
    return size;
}

size_t OnBodyBytes(char* data, size_t itemSize, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t size = itemSize * count;
    t->lastActivity = Clock::now();
    // Comes before the checks below, so the receiver learns the status even when the very first
    // bytes are refused.
    t->Respond();
    // Tested before the bytes are handed over, so the receiver is never given more than the limit.
    // With a limit of 100 and 60 received, a block of 50 is refused and the receiver keeps 60.
    // This also covers responses that declare no length.
    if (t->bodyBytes + static_cast<int64_t>(size) > t->exchange.maxResponseBytes) {
        t->refusal = "the response is larger than " + std::to_string(t->exchange.maxResponseBytes) + " bytes";
        return 0;
    }
    t->bodyBytes += static_cast<int64_t>(size);
    if (!t->receiver.OnBody(reinterpret_cast<const uint8_t*>(data), size)) {
        t->refusal = "the response could not be stored";
        return 0;
    }
    return size;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* t = static_cast<Transfer*>(user);
    if (uploaded > 0) t->lastActivity = Clock::now();
    return 0;
}

// Owns the curl objects of one exchange and frees them on every return path. The initialisers
// already call through the table, so the library has to be open. The easy handle only borrows the
// address and the header list, which is why both are freed after it. Curl accepts the removal of a
// handle that was never added, as happens on an early return.
struct CurlHandles {
    CURL* easy = curl.easy_init();
    CURLM* multi = curl.multi_init();
    CURLU* url = curl.url();
    curl_slist* headers = nullptr;
    ~CurlHandles()
    {
        if (multi != nullptr && easy != nullptr) curl.multi_remove_handle(multi, easy);
        if (easy != nullptr) curl.easy_cleanup(easy);
        if (multi != nullptr) curl.multi_cleanup(multi);
        curl.url_cleanup(url);
        curl.slist_free_all(headers);
    }
};

std::string Failure(const char* step, const std::string& why)
{
    return std::string(step) + ": " + why + "\n";
}

// Splits the address; an http address on port 443 is spoken over TLS. Only
// http and https are accepted.
std::string PrepareUrl(CURLU* url, const std::string& text)
{
    // Without flags curl does not guess a scheme, so an address such as "example.com/a" is refused
    // here.
    if (curl.url_set(url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return Failure("InternetCanonicalizeUrl", "the address is not valid");
    char* scheme = nullptr;
    char* port = nullptr;
    curl.url_get(url, CURLUPART_SCHEME, &scheme, 0);
    curl.url_get(url, CURLUPART_PORT, &port, 0);
    std::string error;
    if (scheme == nullptr || (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0))
        error = Failure("InternetCanonicalizeUrl", "only http and https addresses are fetched");
    else if (std::strcmp(scheme, "http") == 0 && port != nullptr && std::strcmp(port, "443") == 0)
        curl.url_set(url, CURLUPART_SCHEME, "https", 0);
    // Curl allocated these strings, so they go back through its own free function; null is
    // accepted.
    curl.free(scheme);
    curl.free(port);
    return error;
}

// Picks the curl request type from body and verb. A request with a body always uses curl's POST
// handling, and another verb merely replaces the word sent, so a PUT with 5 bytes travels as a
// POST named PUT. Curl does not copy the body, so the caller's buffer must stay valid until the
// exchange ends.
void SetVerb(CURL* easy, const HostHttpExchange& e)
{
    if (e.bodyLength > 0) {
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, e.body);
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(e.bodyLength));
        if (e.verb != "POST") curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, e.verb.c_str());
    } else if (e.verb == "GET") {
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (e.verb == "HEAD") {
        // Tells curl not to wait for a body, which a HEAD answer never carries even if it declares
        // a length.
        curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (e.verb == "POST") {
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    } else {
        // Only the word changes; the request is otherwise handled like a GET, with a response body
        // expected.
        curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, e.verb.c_str());
    }
}

// A verb is one token of letters, digits and the few marks HTTP allows.
bool IsToken(const std::string& verb)
{
    if (verb.empty()) return false;
    for (char c : verb)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr)) return false;
    return true;
}

// The step an error of curl belongs to, in the names scripts see in logs.
const char* StepOf(CURLcode code, bool responded)
{
    switch (code) {
    case CURLE_URL_MALFORMAT: return "InternetCanonicalizeUrl";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return "InternetConnect";
    // Other errors, a failed TLS handshake among them, are told apart only by whether the response
    // headers had been completed.
    default: return responded ? "InternetReadFile" : "HttpSendRequest";
    }
}

} // namespace

bool Host_HttpOpen()
{
    // The first caller loads the library while others wait. A failure is remembered too, so later
    // calls return false without trying again.
    static std::once_flag once;
    static bool opened = false;
    std::call_once(once, [] { opened = LoadCurl() && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return opened;
}

std::string Host_HttpPerform(const HostHttpExchange& exchange, HostHttpReceiver& receiver)
{
    if (!Host_HttpOpen()) return Failure("InternetOpen", "the transport could not be started");
    // The verb can go into the request line word for word, so one containing a space or a line
    // break is refused before any handle is made.
    if (!IsToken(exchange.verb)) return Failure("HttpOpenRequest", "the verb is not a valid token");
    CurlHandles h;
    if (h.easy == nullptr || h.multi == nullptr || h.url == nullptr)
        return Failure("InternetOpen", "the transport could not be started");
    if (std::string error = PrepareUrl(h.url, exchange.url); !error.empty()) return error;

    Transfer t(exchange, receiver);
    // Curl writes a more exact message here when it has one; the empty start shows later that it
    // had none.
    char detail[CURL_ERROR_SIZE] = "";
    CURL* easy = h.easy;
    curl.easy_setopt(easy, CURLOPT_CURLU, h.url);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals, which would affect the whole process and its other threads.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_USERAGENT, HOST_HTTP_AGENT);
    curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, CHUNK_BYTES);
    // Lets curl refuse at once when the declared length is too large; OnBodyBytes counts what
    // really arrives.
    curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.maxResponseBytes));
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(exchange.timeoutMs));
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    SetVerb(easy, exchange);
    // The body's length is the one sent; an interim "100 Continue" is not awaited.
    for (const std::string& line : exchange.headers)
        if (!HasHeader({line}, "Content-Length")) h.headers = curl.slist_append(h.headers, line.c_str());
    // A name with nothing after the colon makes curl leave out the header it would add itself. An
    // Expect line from the caller takes precedence.
    if (!HasHeader(exchange.headers, "Expect")) h.headers = curl.slist_append(h.headers, "Expect:");
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, h.headers);

    // A multi handle is used for this single transfer because it hands control back between steps,
    // which lets the loop below stop early.
    curl.multi_add_handle(h.multi, easy);
    const auto timeout = std::chrono::milliseconds(exchange.timeoutMs);
    // Ends the exchange: the response whose headers are complete is reported
    // even when its body failed.
    auto end = [&t](const char* step, const std::string& why) {
        // Needed for answers without body bytes, such as 204 or HEAD, where OnBodyBytes never ran.
        if (t.headersComplete) t.Respond();
        return step == nullptr ? std::string() : Failure(step, why);
    };
    for (;;) {
        int running = 0;
        // The callbacks run inside this call on the same thread, so the Transfer needs no lock.
        curl.multi_perform(h.multi, &running);
        // Checked before cancellation and timeout, so an exchange that has just finished keeps its
        // own result.
        if (running == 0) break;
        const char* step = t.headersComplete ? "InternetReadFile" : "HttpSendRequest";
        if (exchange.cancel != nullptr && exchange.cancel->load(std::memory_order_relaxed))
            return end(step, "the request was cancelled");
        if (Clock::now() - t.lastActivity > timeout)
            return end(step, "no answer for " + std::to_string(exchange.timeoutMs) + " ms");
        // Returns sooner when a socket has something to do, so the interval does not slow down a
        // busy transfer.
        curl.multi_poll(h.multi, nullptr, 0, POLL_MS, nullptr);
    }
    int queued = 0;
    const CURLMsg* message = curl.multi_info_read(h.multi, &queued);
    // No message means the transfer never ran, for instance because the handle could not be added;
    // that is treated as a failure, not as success.
    const CURLcode code = message != nullptr ? message->data.result : CURLE_FAILED_INIT;
    if (code == CURLE_OK) return end(nullptr, "");
    if (code == CURLE_FILESIZE_EXCEEDED)
        return end("InternetReadFile",
                   "the response is larger than " + std::to_string(exchange.maxResponseBytes) + " bytes");
    // The most specific reason wins: a callback's own refusal, then curl's detailed message, then
    // the general text for the code.
    const std::string why = !t.refusal.empty() ? t.refusal : (detail[0] != '\0' ? detail : curl.easy_strerror(code));
    return end(StepOf(code, t.headersComplete), why);
}
