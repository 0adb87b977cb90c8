/*
 * Listens on a port the kernel picks, while a background thread accepts connections and keeps
 * their descriptors open. Callers can connect as soon as the constructor returns, since listen has
 * succeeded by then. The destructor stops the thread before it closes any descriptor.
 */
#pragma once

// A library that never answers: a loopback listener that takes every connection and says
// nothing, holding them until it goes.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::testing {

// A loopback listener that takes every connection and never answers.
class SilentListener
{
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so bind picks a free one and getsockname reads it back into address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 128) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd_);
            // A throwing constructor skips the destructor, hence the close just before.
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (running_) {
                // Waits 50 ms at most, so the loop notices running_ turning false; a bare accept
                // could block the join forever.
                pollfd waiting{fd_, POLLIN, 0};
                if (::poll(&waiting, 1, 50) > 0) {
                    const int taken = ::accept(fd_, nullptr, nullptr);
                    if (taken >= 0)
                        held_.push_back(taken);
                }
            }
        });
    }
    ~SilentListener()
    {
        running_ = false;
        // Once joined, the thread no longer touches held_, so reading it needs no lock.
        thread_.join();
        for (const int fd : held_)
            ::close(fd);
        ::close(fd_);
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> running_{true};
    std::vector<int> held_;
    std::thread thread_;
};

} // namespace vellumora::testing
