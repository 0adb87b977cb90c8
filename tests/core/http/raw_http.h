#pragma once

// Plain-socket HTTP for the local server tests: the request goes out byte for byte as written
// (no Host added, any header possible), and the answer's status code comes back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vellumora::testing {

// Connects to `address` (IPv4 or IPv6 text) at `port`; -1 when nothing accepts.
inline int connectTo(const std::string& address, std::uint16_t port)
{
    const bool v6 = address.find(':') != std::string::npos;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    int rc = -1;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ::inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and answers the status code of the reply (0: no connection or no reply).
inline int rawStatus(const std::string& address, std::uint16_t port, const std::string& request)
{
    const int fd = connectTo(address, port);
    if (fd < 0)
        return 0;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    char buffer[64] = {};
    std::string head;
    while (head.size() < 12) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // "HTTP/1.1 200 OK"
    if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0)
        return 0;
    return std::atoi(head.substr(9, 3).c_str());
}

// A GET with exactly the given header lines (each ending in CRLF).
inline std::string getRequest(const std::string& path, const std::string& headerLines)
{
    return "GET " + path + " HTTP/1.1\r\n" + headerLines + "Connection: close\r\n\r\n";
}

} // namespace vellumora::testing
