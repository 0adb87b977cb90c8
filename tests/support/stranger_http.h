#pragma once

// A stranger's HTTP, byte for byte: requests framed and encoded as the sender likes (chunks,
// gzip, deflate, brotli, lying lengths), sent from a loopback address of its choice over a plain
// socket, and the first answer read back. For tests of the servers that other machines reach.

#include <brotli/encode.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellumora::testing::stranger {

inline std::string zlibPacked(const std::string& plain, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// `size` bytes of a JSON object padded with spaces, gzip-packed a piece at a time (the bomb
// itself weighs a few hundred kilobytes).
inline std::string gzipBomb(std::size_t size)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    std::string piece(1u << 20, ' ');
    piece[0] = '{';
    std::vector<char> buffer(1u << 16);
    for (std::size_t done = 0; done < size; done += piece.size()) {
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        const int flush = done + piece.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
        piece[0] = ' ';
    }
    deflateEnd(&z);
    return out;
}

// What a process (its id, or "self") holds in memory now, in bytes: its resident set.
inline std::size_t residentBytes(const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

inline std::string gzipped(const std::string& plain)
{
    return zlibPacked(plain, 16 + 15);
}
inline std::string deflated(const std::string& plain)
{
    return zlibPacked(plain, 15);
}
inline std::string rawDeflated(const std::string& plain)
{
    return zlibPacked(plain, -15);
}
inline std::string brotlied(const std::string& plain)
{
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 1024, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("BrotliEncoderCompress");
    out.resize(size);
    return out;
}
inline std::string chunked(const std::string& body, std::size_t chunk = 64 * 1024)
{
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const auto n = std::min(chunk, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(body, at, n);
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

// A TCP connection to `host`:`port` from `source` (an address of this machine; empty: any).
// -1 when it cannot be made.
inline int connectFrom(const std::string& host, std::uint16_t port, const std::string& source = {})
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Answer
{
    int status = 0;
    std::string head;
    std::string body;
};

// Reads one answer (status line, headers, a body of its Content-Length or in chunks) within
// `wait`.
inline Answer readAnswer(int fd, std::chrono::milliseconds wait, std::string* rest = nullptr)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    std::string data = rest ? *rest : std::string();
    Answer answer;
    std::size_t bodyAt = std::string::npos;
    std::size_t length = 0;
    bool chunked = false;
    for (;;) {
        if (bodyAt == std::string::npos) {
            const auto end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                answer.head = data.substr(0, end);
                bodyAt = end + 4;
                if (answer.head.size() >= 12 && answer.head.compare(0, 5, "HTTP/") == 0)
                    answer.status = std::atoi(answer.head.c_str() + 9);
                if (answer.status == 100) {
                    // An interim answer: the final one follows.
                    data.erase(0, bodyAt);
                    bodyAt = std::string::npos;
                    answer = {};
                    continue;
                }
                for (const char* name : {"Content-Length: ", "content-length: "})
                    if (const auto at = answer.head.find(name); at != std::string::npos)
                        length = std::strtoul(answer.head.c_str() + at + 16, nullptr, 10);
                for (const char* name :
                     {"Transfer-Encoding: chunked", "transfer-encoding: chunked"})
                    chunked = chunked || answer.head.find(name) != std::string::npos;
            }
        }
        if (bodyAt != std::string::npos && chunked) {
            // Chunks are undone as they arrive; the answer ends with the empty chunk.
            for (;;) {
                const auto line = data.find("\r\n", bodyAt);
                if (line == std::string::npos)
                    break;
                const auto size = std::strtoul(data.c_str() + bodyAt, nullptr, 16);
                if (data.size() < line + 2 + size + 2)
                    break;
                answer.body.append(data, line + 2, size);
                bodyAt = line + 2 + size + 2;
                if (size == 0) {
                    if (rest)
                        *rest = data.substr(bodyAt);
                    return answer;
                }
            }
        }
        if (bodyAt != std::string::npos && !chunked && data.size() >= bodyAt + length) {
            answer.body = data.substr(bodyAt, length);
            if (rest)
                *rest = data.substr(bodyAt + length);
            return answer;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wantRead{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wantRead, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[16384];
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    if (bodyAt != std::string::npos && !chunked)
        answer.body = data.substr(bodyAt);
    else if (bodyAt == std::string::npos)
        answer.status = 0;
    return answer;
}

// Sends `request` (all of it, unless an answer arrives first, as a client that reads while it
// writes) and reads the answer.
inline Answer exchange(int fd, const std::string& request,
                       std::chrono::milliseconds wait = std::chrono::seconds(10))
{
    std::size_t sent = 0;
    while (sent < request.size()) {
        pollfd both{fd, POLLIN | POLLOUT, 0};
        if (::poll(&both, 1, 1000) <= 0 || (both.revents & POLLIN))
            break;
        const auto n =
            ::send(fd, request.data() + sent, std::min<std::size_t>(request.size() - sent, 1 << 20),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0 && errno != EAGAIN)
            break;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    return readAnswer(fd, wait);
}

inline Answer exchange(const std::string& host, std::uint16_t port, const std::string& request,
                       const std::string& source = {},
                       std::chrono::milliseconds wait = std::chrono::seconds(10))
{
    const int fd = connectFrom(host, port, source);
    if (fd < 0)
        return {};
    auto answer = exchange(fd, request, wait);
    ::close(fd);
    return answer;
}

// GET `path` (the connection closed after the answer) from `source`.
inline Answer get(const std::string& host, std::uint16_t port, const std::string& path,
                  const std::string& source = {})
{
    return exchange(host, port, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                    source);
}

// Connections a stranger opens from `source` and holds without a word; closed with the object.
class HeldConnections
{
public:
    HeldConnections(const std::string& host, std::uint16_t port, std::size_t count,
                    const std::string& source = {})
    {
        for (std::size_t i = 0; i < count; ++i)
            fds_.push_back(connectFrom(host, port, source));
    }
    ~HeldConnections()
    {
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    HeldConnections(const HeldConnections&) = delete;
    HeldConnections& operator=(const HeldConnections&) = delete;

    // Sends `bytes` on every connection without waiting (a trickle, a request begun).
    void sendOnEach(const std::string& bytes) const
    {
        for (const int fd : fds_)
            if (fd >= 0)
                ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Sends all of `bytes` on every connection, waiting for the server to take them.
    void sendAll(const std::string& bytes) const
    {
        for (const int fd : fds_)
            for (std::size_t sent = 0; fd >= 0 && sent < bytes.size();) {
                const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
    }

    bool allOpen() const { return std::find(fds_.begin(), fds_.end(), -1) == fds_.end(); }

private:
    std::vector<int> fds_;
};

// What a stranger holds open to freeze a server: `trickling` connections that began `request` and
// send a byte now and then, and `idle` ones that say nothing, from loopback addresses
// 127.0.`network`.* (the trickling ones) and 127.0.`network + 1`.* (the idle ones), fewer than
// `share` from each.
class FreezingStranger
{
public:
    FreezingStranger(const std::string& host, std::uint16_t port, std::size_t share,
                     const std::string& request, int network, std::size_t trickling = 50,
                     std::size_t idle = 2000)
    {
        const auto address = [&](int net, std::size_t i) {
            return "127.0." + std::to_string(net) + "." + std::to_string(i + 1);
        };
        for (std::size_t i = 0; i < trickling; ++i) {
            held_.push_back(std::make_unique<HeldConnections>(host, port, 1, address(network, i)));
            held_.back()->sendOnEach(request);
        }
        const auto perAddress = share - 1;
        for (std::size_t i = 0; i * perAddress < idle; ++i)
            held_.push_back(std::make_unique<HeldConnections>(
                host, port, std::min(perAddress, idle - i * perAddress), address(network + 1, i)));
    }

    bool allOpen() const
    {
        return std::all_of(held_.begin(), held_.end(),
                           [](const auto& connections) { return connections->allOpen(); });
    }
    // One more byte on every connection (the idle ones start a request of their own then).
    void trickle() const
    {
        for (const auto& connections : held_)
            connections->sendOnEach(" ");
    }

private:
    std::vector<std::unique_ptr<HeldConnections>> held_;
};

// The process's soft limit of descriptors raised to its hard one: the strangers' ends and the
// server's table of them are in one test process.
inline std::size_t raisedDescriptorLimit()
{
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = descriptors.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    return static_cast<std::size_t>(descriptors.rlim_cur);
}

// A stranger with many sources, 127.`network`.x.y: `each` connections from every one, which
// began `request` and trickle it.
class ManySources
{
public:
    ManySources(const std::string& host, std::uint16_t port, int sources, std::size_t each,
                const std::string& request, int network)
    {
        for (int i = 0; i < sources; ++i) {
            held_.push_back(std::make_unique<HeldConnections>(
                host, port, each,
                "127." + std::to_string(network) + "." + std::to_string(i / 200) + "." +
                    std::to_string(i % 200 + 1)));
            held_.back()->sendOnEach(request);
        }
    }

    void trickle() const
    {
        for (const auto& connections : held_)
            connections->sendOnEach(" ");
    }

private:
    std::vector<std::unique_ptr<HeldConnections>> held_;
};

// One body a stranger sends: extra header lines (each ending in CRLF) and the bytes after the
// head, and the status the server must answer.
struct BodyCase
{
    std::string name;
    std::string headers;
    std::string body;
    int status = 0;
    // Whether the route got (and may have stored) what the body carries.
    bool accepted = false;
};

// The bodies that every server of strangers must bound, for a route that answers
// `acceptedStatus` to the JSON object `accepted` gives for a case's name, on a server whose cap
// (after unpacking) is `cap`. The bodies past the cap are that same JSON padded with spaces, so
// that a server without the cap would take them.
inline std::vector<BodyCase>
bodyCases(const std::function<std::string(const std::string&)>& accepted, int acceptedStatus,
          std::size_t cap)
{
    const auto length = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n";
    };
    const auto padded = [&](const std::string& name, std::size_t size) {
        auto json = accepted(name);
        json.resize(std::max(size, json.size()), ' ');
        return json;
    };
    const auto over = cap + cap / 2 + 1024;
    std::vector<BodyCase> cases;
    const auto add = [&](BodyCase c) { cases.push_back(std::move(c)); };
    // clang-format off
    {
        const auto json = accepted("plain within the cap");
        add({"plain within the cap", length(json), json, acceptedStatus, true});
    }
    add({"chunked within the cap", "Transfer-Encoding: chunked\r\n",
         chunked(accepted("chunked within the cap"), 7), acceptedStatus, true});
    {
        const auto gz = gzipped(accepted("gzip within the cap"));
        add({"gzip within the cap", "Content-Encoding: gzip\r\n" + length(gz), gz, acceptedStatus, true});
    }
    {
        const auto br = brotlied(accepted("brotli within the cap"));
        add({"brotli within the cap", "Content-Encoding: br\r\n" + length(br), br, acceptedStatus, true});
    }
    add({"chunked over the cap", "Transfer-Encoding: chunked\r\n",
         chunked(padded("chunked over the cap", cap + 65536)), 413});
    {
        const auto bomb = gzipped(padded("gzip bomb", over));
        add({"gzip bomb", "Content-Encoding: gzip\r\n" + length(bomb), bomb, 413});
    }
    {
        const auto bomb = deflated(padded("deflate bomb", over));
        add({"deflate bomb", "Content-Encoding: deflate\r\n" + length(bomb), bomb, 413});
    }
    {
        const auto bomb = brotlied(padded("brotli bomb", over));
        add({"brotli bomb", "Content-Encoding: br\r\n" + length(bomb), bomb, 413});
    }
    add({"chunked gzip bomb", "Transfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n",
         chunked(gzipped(padded("chunked gzip bomb", over))), 413});
    add({"announced over the cap", "Content-Length: " + std::to_string(cap + 1) + "\r\n", "", 413});
    {
        const auto json = accepted("both headers");
        add({"both headers", length(json) + "Transfer-Encoding: chunked\r\n", chunked(json), 400});
    }
    {
        // The length covers a part of the object: the route sees a broken body, and the rest of
        // the object is no request.
        const auto json = accepted("Content-Length short of the body");
        add({"Content-Length short of the body", "Content-Length: 5\r\n", json, 400});
    }
    {
        const auto json = accepted("unknown encoding");
        add({"unknown encoding", "Content-Encoding: zstd\r\n" + length(json), json, 415});
    }
    // clang-format on
    return cases;
}

// A POST of `c` to `path` with `host` as its Host header.
inline std::string postRequest(const std::string& path, const std::string& host, const BodyCase& c,
                               const std::string& extraHeaders = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: application/json\r\nConnection: close\r\n" + extraHeaders +
           c.headers + "\r\n" + c.body;
}

} // namespace vellumora::testing::stranger
