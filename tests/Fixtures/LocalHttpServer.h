// A tiny HTTP server on 127.0.0.1 for the web-request tests: it listens on a
// free port, reads each request (request line, headers, a body of its
// Content-Length) on a thread of its own and hands it to the test's handler,
// which writes whatever bytes the case needs (a whole answer, a cut-off one,
// none). It counts the requests it is serving at once.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// A socket listening on 127.0.0.1 at a free port (written to `port`).
inline int ListenOnLoopback(int* port)
{
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listening, 256);
    socklen_t length = sizeof address;
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listening;
}

// The next connection, or -1 when none came within 10 ms.
inline int AcceptWithin10Ms(int listening)
{
    pollfd p{listening, POLLIN, 0};
    return ::poll(&p, 1, 10) > 0 ? ::accept(listening, nullptr, nullptr) : -1;
}

struct SeenRequest {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (any case), "" when none.
    std::string Header(const char* name) const
    {
        for (const auto& [key, value] : headers)
            if (strcasecmp(key.c_str(), name) == 0) return value;
        return "";
    }
};

class HttpConnection {
public:
    // `answering` runs once, just before a whole answer (Reply) is sent, or
    // when the connection ends without one: a client may start its next
    // request as soon as the answer reaches it.
    HttpConnection(int socket, const std::atomic<bool>& stopping, std::function<void()> answering = {})
        : m_socket(socket), m_stopping(stopping), m_answering(std::move(answering))
    {
    }
    ~HttpConnection() { Answering(); }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        return true;
    }
    // A whole answer: status line, the given header lines, Content-Length
    // unless `withLength` is off (the body then ends with the connection).
    bool Reply(int status, const std::string& body, const std::vector<std::string>& headers = {},
               bool withLength = true)
    {
        std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
        for (const std::string& h : headers) text += h + "\r\n";
        if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        Answering();
        return Send(text + "\r\n" + body);
    }
    bool Stopping() const { return m_stopping; }
    // Waits, cut short when the server stops.
    void Sleep(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!m_stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    void Answering()
    {
        if (m_answering) std::exchange(m_answering, nullptr)();
    }

    int m_socket;
    const std::atomic<bool>& m_stopping;
    std::function<void()> m_answering;
};

class LocalHttpServer {
public:
    using Handler = std::function<void(const SeenRequest&, HttpConnection&)>;

    explicit LocalHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listen = ListenOnLoopback(&m_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~LocalHttpServer()
    {
        m_stopping = true;
        m_acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            connections.swap(m_connections);
        }
        for (std::thread& t : connections) t.join();
        ::close(m_listen);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int MostAtOnce() const { return m_mostAtOnce; }
    int Served() const { return m_served; }
    std::vector<SeenRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void AcceptLoop()
    {
        while (!m_stopping) {
            const int socket = AcceptWithin10Ms(m_listen);
            if (socket < 0) continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.emplace_back([this, socket] { Serve(socket); });
        }
    }

    // Reads until the headers end (and the body they announce), bounded.
    bool ReadRequest(int socket, SeenRequest& request)
    {
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
        char chunk[16384];
        while (!m_stopping && data.size() < (64u << 20)) {
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted) break;
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            data.append(chunk, size_t(n));
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                Parse(data.substr(0, headerEnd), request);
                wanted = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
            }
        }
        if (headerEnd == std::string::npos) return false;
        request.body = data.substr(headerEnd + 4, wanted);
        return true;
    }

    static void Parse(const std::string& head, SeenRequest& request)
    {
        size_t start = 0;
        bool first = true;
        while (start <= head.size()) {
            size_t end = head.find("\r\n", start);
            if (end == std::string::npos) end = head.size();
            const std::string line = head.substr(start, end - start);
            if (first) {
                const size_t space = line.find(' ');
                request.method = line.substr(0, space);
                request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
                first = false;
            } else if (const size_t colon = line.find(": "); colon != std::string::npos) {
                request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
            }
            start = end + 2;
        }
    }

    void Serve(int socket)
    {
        SeenRequest request;
        if (ReadRequest(socket, request)) {
            const int now = ++m_atOnce;
            int most = m_mostAtOnce;
            while (now > most && !m_mostAtOnce.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            {
                // A request counts as running until its answer starts out,
                // and as served from then: the client may have the whole
                // answer before the handler returns.
                HttpConnection connection(socket, m_stopping, [this] {
                    --m_atOnce;
                    ++m_served;
                });
                m_handler(request, connection);
            }
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_atOnce{0}, m_mostAtOnce{0}, m_served{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<SeenRequest> m_requests;
};
