#pragma once

// A library that stalls after its answer, for the benchmarks and the scenarios: a TCP relay on
// the address of a real library's peer listener, in front of it. It passes everything on until
// armed; once armed, the next catalogue answer goes through whole, and every connection opened once
// that answer began is held for the stall without an answer (a laptop whose lid closed right after
// it answered).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace vellumora::testing {

class StallingProxy
{
public:
    StallingProxy(std::string host, std::uint16_t upstreamPort, std::chrono::seconds stall)
        : host_(std::move(host)), upstream_(upstreamPort), stall_(stall)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = at(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 128);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept(); });
    }
    ~StallingProxy()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : connections_)
            t.join();
    }

    std::uint16_t port() const { return port_; }
    std::string url() const { return "http://" + host_ + ":" + std::to_string(port_); }
    // From now on: the next catalogue answer passes, then everything stalls.
    void arm() { armed_ = true; }
    void disarm()
    {
        armed_ = false;
        stallingUntil_ = 0;
    }

private:
    sockaddr_in at(std::uint16_t port) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
        return address;
    }
    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void accept()
    {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        if (nowMs() < stallingUntil_) {
            // Held without an answer until the stall ends (or the caller gives up).
            while (!stopping_ && nowMs() < stallingUntil_) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    char buffer[4096];
                    if (::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                        break; // the caller gave up
                }
            }
            ::close(client);
            return;
        }
        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = at(upstream_);
        if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(upstream);
            ::close(client);
            return;
        }
        bool catalogue = false;
        bool first = true;
        char buffer[64 * 1024];
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        while (!stopping_) {
            if (::poll(fds, 2, 100) <= 0)
                continue;
            bool ended = false;
            for (int i = 0; i < 2 && !ended; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const auto got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ended = true;
                    break;
                }
                if (i == 0 && first) {
                    catalogue =
                        std::string(buffer, std::size_t(got)).rfind("GET /api/books", 0) == 0;
                    first = false;
                }
                // The catalogue's answer begins: whatever comes after it finds nobody answering.
                if (i == 1 && catalogue && armed_.exchange(false))
                    stallingUntil_ = nowMs() + std::chrono::milliseconds(stall_).count();
                for (ssize_t sent = 0; sent < got;) {
                    const auto n =
                        ::send(fds[1 - i].fd, buffer + sent, std::size_t(got - sent), MSG_NOSIGNAL);
                    if (n <= 0) {
                        ended = true;
                        break;
                    }
                    sent += n;
                }
            }
            if (ended)
                break;
        }
        ::close(upstream);
        ::close(client);
    }

    std::string host_;
    std::uint16_t upstream_;
    std::chrono::seconds stall_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> armed_ = false;
    std::atomic<std::int64_t> stallingUntil_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<std::thread> connections_;
};

} // namespace vellumora::testing
