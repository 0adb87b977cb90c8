#pragma once

// HTTP from many callers on one machine: a request to 127.0.0.1 sent from any address of 127/8,
// so that a server sees as many client addresses as a test wants.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vellumora::testing {

struct LoopbackAnswer
{
    int status = 0; // 0: no connection or no answer
    std::string retryAfter;
};

// POSTs the JSON text `body` to 127.0.0.1:`port` from the loopback address `source`.
inline LoopbackAnswer postFrom(const std::string& source, std::uint16_t port,
                               const std::string& path, const std::string& body)
{
    LoopbackAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return answer;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return answer;
    }
    const auto request = "POST " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (reply.size() >= 12 && reply.compare(0, 5, "HTTP/") == 0)
        answer.status = std::atoi(reply.substr(9, 3).c_str());
    const auto header = reply.find("\r\nRetry-After: ");
    if (header != std::string::npos) {
        const auto start = header + 15;
        answer.retryAfter = reply.substr(start, reply.find("\r\n", start) - start);
    }
    return answer;
}

} // namespace vellumora::testing
