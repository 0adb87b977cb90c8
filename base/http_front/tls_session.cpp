/*
 * Runs server-side TLS without touching a socket: bytes from the peer are written into in_,
 * OpenSSL works on them, and what it wants to send is collected from out_ by drain(). TlsContext
 * holds the settings that sessions are created from. A session first uses receive() to get through
 * the handshake, and only then does send() accept plain text.
 */
#include "base/http_front/tls_session.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <stdexcept>

namespace vellumora::http_front {

TlsContext::TlsContext(const std::string& certificateChainPath, const std::string& keyPath)
    : context_(SSL_CTX_new(TLS_server_method()))
{
    if (!context_)
        throw std::runtime_error("cannot set up TLS");
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_options(context_, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // Idle connections keep no read and write buffers.
    SSL_CTX_set_mode(context_, SSL_MODE_RELEASE_BUFFERS);
    if (SSL_CTX_use_certificate_chain_file(context_, certificateChainPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyPath.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed by hand.
        // The error queue belongs to the thread and would otherwise carry these errors into later
        // TLS calls.
        ERR_clear_error();
        SSL_CTX_free(context_);
        context_ = nullptr;
        throw std::runtime_error("cannot use the TLS certificate " + certificateChainPath +
                                 " with the key " + keyPath);
    }
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

TlsSession::TlsSession(const TlsContext& context) : ssl_(SSL_new(context.get()))
{
    if (!ssl_)
        throw std::bad_alloc();
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    // BIO_free accepts null, so it does not matter which of the two allocations failed.
    if (!in_ || !out_) {
        BIO_free(in_);
        BIO_free(out_);
        SSL_free(ssl_);
        throw std::bad_alloc();
    }
    // An empty input buffer reads as "try again", not as the end of the stream.
    BIO_set_mem_eof_return(in_, -1);
    BIO_set_mem_eof_return(out_, -1);
    // The session owns both buffers from here on; the destructor frees only ssl_, and freeing in_
    // or out_ as well would free them twice.
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_accept_state(ssl_);
}

TlsSession::~TlsSession()
{
    SSL_free(ssl_);
}

bool TlsSession::established() const
{
    return SSL_is_init_finished(ssl_) == 1;
}

void TlsSession::drain(std::string& toPeer)
{
    std::array<char, 16 * 1024> buffer;
    for (;;) {
        const int n = BIO_read(out_, buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0)
            break;
        toPeer.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

bool TlsSession::receive(const char* data, std::size_t size, std::string& plain,
                         std::string& toPeer)
{
    if (size > 0 && BIO_write(in_, data, static_cast<int>(size)) != static_cast<int>(size))
        return false;
    bool ok = true;
    if (!established()) {
        const int rc = SSL_do_handshake(ssl_);
        if (rc != 1) {
            // Wanting to read or write only means that the handshake needs more bytes from the
            // peer; other errors end the session.
            const int error = SSL_get_error(ssl_, rc);
            ok = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
        }
    }
    // Asked again because the handshake may have just ended, and the same bytes can already carry
    // plain text after it.
    if (ok && established()) {
        std::array<char, 16 * 1024> buffer;
        for (;;) {
            const int n = SSL_read(ssl_, buffer.data(), static_cast<int>(buffer.size()));
            if (n > 0) {
                plain.append(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            const int error = SSL_get_error(ssl_, n);
            // A closed session also gives false here, but the plain text read before it stays in
            // the caller's string.
            ok = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
            break;
        }
    }
    // Done on failure too, so that an alert explaining it can still reach the peer.
    drain(toPeer);
    ERR_clear_error();
    return ok;
}

bool TlsSession::send(const char* data, std::size_t size, std::string& toPeer)
{
    if (!established())
        return false;
    while (size > 0) {
        // SSL_write takes an int, so large texts go in pieces of up to 1 MiB: 2.5 MiB takes three
        // writes. Draining after each keeps out_ from holding the whole text.
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1u << 20));
        const int n = SSL_write(ssl_, data, chunk);
        if (n <= 0) {
            ERR_clear_error();
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        drain(toPeer);
    }
    return true;
}

} // namespace vellumora::http_front
