// A TLS server on 127.0.0.1 whose certificate is signed by itself (made
// fresh for each server, named "127.0.0.1"), for checking that the web
// requests verify certificates: it accepts connections, tries the handshake
// and counts the handshakes that completed.
#pragma once

#include "Fixtures/LocalHttpServer.h"

#include <atomic>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

// The constructor builds the key, certificate and context and then starts one thread, which serves
// connections one after another until the destructor stops it. The counters are atomic because the
// test reads them while that thread runs. A client that refuses the certificate raises Connections
// but not Handshakes.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer()
    {
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        // The stored number is one less than the version: 2 means X.509 v3.
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        // Valid from a minute ago for an hour ahead, so that the dates are no reason to refuse it.
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_set_pubkey(m_certificate, m_key);
        // This points into the certificate, so the entry is added in place and the name must not
        // be freed.
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(m_certificate, name);
        // Signing comes last, since the signature covers the fields set above.
        X509_sign(m_certificate, m_key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_certificate);
        SSL_CTX_use_PrivateKey(m_context, m_key);

        m_listen = ListenOnLoopback(&m_port);
        // The thread uses the context and the listening socket, so it starts after both are ready.
        m_thread = std::thread([this] { Serve(); });
    }
    ~SelfSignedTlsServer()
    {
        m_stopping = true;
        // Nothing that Serve uses may be released before the thread has ended.
        m_thread.join();
        ::close(m_listen);
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    int Connections() const { return m_connections; }
    int Handshakes() const { return m_handshakes; }

private:
    void Serve()
    {
        while (!m_stopping) {
            const int socket = AcceptWithin10Ms(m_listen);
            if (socket < 0) continue;
            ++m_connections;
            // A client that connects and then stays silent holds up a read for two seconds at
            // most, so the destructor's join can finish.
            const timeval wait{2, 0};
            setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, socket);
            if (SSL_accept(ssl) == 1) {
                ++m_handshakes;
                static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\ntrusted";
                // The size leaves out the literal's final zero; the body is the 7 bytes announced.
                SSL_write(ssl, answer, sizeof answer - 1);
                SSL_shutdown(ssl);
            }
            // SSL_free does not close a socket given by SSL_set_fd, so it is closed separately.
            SSL_free(ssl);
            ::close(socket);
        }
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    SSL_CTX* m_context = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0}, m_handshakes{0};
    std::thread m_thread;
};
