#pragma once

// A loopback server that answers every connection with the same bytes, as slowly or as endlessly
// as a test wants: the other machine that trickles its headers a byte at a time, or sends a body
// far beyond what it announced. Plain sockets, so that nothing of an HTTP library smooths it out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::testing {

class ScriptedAnswerServer
{
public:
    struct Script
    {
        // The status line and headers, the blank line included.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           "Connection: close\r\n\r\n";
        std::string body;
        // Sends `body` again and again until the other side gives up.
        bool endless = false;
        // Bytes per write (0: everything at once) and the pause after each.
        std::size_t step = 0;
        std::chrono::milliseconds pause{0};
    };

    // An answer that says it is `bytes` long and is: a body of `bytes` spaces sent at once.
    static Script sized(std::size_t bytes, const std::string& type = "application/json")
    {
        Script script;
        script.head = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(bytes) +
                      "\r\nConnection: close\r\n\r\n";
        script.body.assign(bytes, ' ');
        return script;
    }
    // An answer with no length that never ends: megabytes of spaces as fast as they are read.
    static Script endless(const std::string& type = "application/json")
    {
        Script script;
        script.head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n\r\n";
        script.body.assign(1u << 20, ' ');
        script.endless = true;
        return script;
    }
    // `head` and `body` one byte every `pause`.
    static Script trickled(std::chrono::milliseconds pause, std::string body = std::string(64, ' '))
    {
        Script script;
        script.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        script.body = std::move(body);
        script.step = 1;
        script.pause = pause;
        return script;
    }

    explicit ScriptedAnswerServer(Script script, const char* address = "127.0.0.1")
        : script_(std::move(script)), address_(address)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &at.sin_addr);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(listener_, 64);
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }

    ~ScriptedAnswerServer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        acceptor_.join();
        for (auto& connection : connections_)
            connection.join();
        ::close(listener_);
    }
    ScriptedAnswerServer(const ScriptedAnswerServer&) = delete;
    ScriptedAnswerServer& operator=(const ScriptedAnswerServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url() const { return "http://" + address_ + ":" + std::to_string(port_); }
    int accepted() const { return accepted_; }
    // Bytes written to every connection so far.
    std::size_t sent() const { return sent_; }

private:
    bool stopping()
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void acceptAll()
    {
        while (!stopping()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++accepted_;
            connections_.emplace_back([this, fd] { answer(fd); });
        }
    }

    // Reads the request's head, then writes the script until it ends, the other side closes or
    // the server stops.
    void answer(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stopping()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0)
                continue;
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const auto write = [&](const std::string& bytes) {
            const std::size_t step = script_.step == 0 ? bytes.size() : script_.step;
            for (std::size_t at = 0; at < bytes.size(); at += step) {
                const auto n =
                    ::send(fd, bytes.data() + at, std::min(step, bytes.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent_ += static_cast<std::size_t>(n);
                if (script_.pause.count() > 0) {
                    std::unique_lock lock(mutex_);
                    if (stopped_.wait_for(lock, script_.pause, [this] { return stopping_; }))
                        return false;
                } else if (stopping()) {
                    return false;
                }
            }
            return true;
        };
        if (write(script_.head))
            while (write(script_.body) && script_.endless) {
            }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    const Script script_;
    const std::string address_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::atomic<int> accepted_{0};
    std::atomic<std::size_t> sent_{0};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

} // namespace vellumora::testing
