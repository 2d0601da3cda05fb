// One HTTP or HTTPS exchange over libcurl, run to its end on the calling
// thread (the web-request workers). Only http and https are spoken, also
// after a redirect; certificates and host names are verified; a response
// larger than the given bound, an exchange idle for longer than the timeout
// and a cancelled exchange all end with an error text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostHttpExchange {
    std::string url;
    std::string verb;                 // "GET", "POST" or any other token
    std::vector<std::string> headers; // "Name: value" lines, sent as they are
    const uint8_t* body = nullptr;    // sent when bodyLength > 0
    size_t bodyLength = 0;
    int32_t timeoutMs = 30000;        // longest time without progress
    int64_t maxResponseBytes = 0;     // largest body accepted
    const std::atomic<bool>* cancel = nullptr;
};

// What the exchange reports while it runs (on the calling thread).
class HostHttpReceiver {
public:
    virtual ~HostHttpReceiver() = default;
    // The final response's status line and headers have arrived: its status
    // and its header lines ("Name: value", status line excluded).
    virtual void OnResponse(int32_t status, const std::vector<std::string>& headerLines) = 0;
    // The next bytes of the body; false ends the exchange with an error.
    virtual bool OnBody(const uint8_t* bytes, size_t size) = 0;
};

// The agent name sent with every request.
constexpr const char* HOST_HTTP_AGENT = "Loomwright HTTP";

// Prepares the transport once for the process; false when it cannot start.
bool Host_HttpOpen();

// Runs the exchange; "" when it ended with a whole response, else a text
// naming the step that failed and why ("HttpSendRequest: ...\n").
std::string Host_HttpPerform(const HostHttpExchange& exchange, HostHttpReceiver& receiver);
