#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace vellumora::http_front {

// The server's TLS settings: a certificate chain and its key from PEM files.
class TlsContext
{
public:
    // Throws std::runtime_error when the files cannot be read or do not belong together.
    TlsContext(const std::string& certificateChainPath, const std::string& keyPath);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* get() const { return context_; }

private:
    SSL_CTX* context_ = nullptr;
};

// One connection's TLS over memory buffers: the connection reads and writes its socket itself
// (without blocking, within its deadlines), and the session only turns bytes from the peer into
// plain text and plain text into bytes for the peer.
class TlsSession
{
public:
    explicit TlsSession(const TlsContext& context);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Bytes from the peer: the plain text they carry is appended to `plain`, and what the session
    // must send (its handshake, alerts) to `toPeer`. False when the peer broke the protocol or
    // closed the session.
    bool receive(const char* data, std::size_t size, std::string& plain, std::string& toPeer);
    // Plain text for the peer, appended to `toPeer` in records. False before the handshake ended.
    bool send(const char* data, std::size_t size, std::string& toPeer);
    bool established() const;

private:
    void drain(std::string& toPeer);

    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;
    BIO* out_ = nullptr;
};

} // namespace vellumora::http_front
