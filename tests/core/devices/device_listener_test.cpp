#include "devices/second_installation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vellumora::testing {
namespace {

// The listening socket of this process bound to `port`, or -1.
int listeningSocketOn(std::uint16_t port)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        int accepting = 0;
        socklen_t size = sizeof accepting;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || !accepting)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            return fd;
    }
    return -1;
}

int statusOfGet(std::uint16_t port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(2));
    const auto response = client.Get("/api/no-such-route");
    return response ? response->status : 0;
}

class DeviceListener : public CoreFixture
{
};

// Accepting can fail for reasons of the moment (a connection aborted in the queue, no buffers);
// the HTTP library then closes the listening socket and ends its loop. Other installations must
// still reach the listener on the port it announced.
TEST_F(DeviceListener, GoesOnListeningOnItsPortWhenAcceptingFails)
{
    SecondInstallation library("7a1e2b3c-0000-4000-8000-00000000d1e1");
    ASSERT_EQ(statusOfGet(library.port), 404);

    const int socket = listeningSocketOn(library.port);
    ASSERT_GE(socket, 0);
    // A shut listening socket makes the blocked accept fail (EINVAL).
    ASSERT_EQ(::shutdown(socket, SHUT_RDWR), 0);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((status = statusOfGet(library.port)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status, 404);
    EXPECT_EQ(library.listener.port(), library.port);

    // And it still stops when asked, at once.
    const auto before = std::chrono::steady_clock::now();
    library.listener.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(statusOfGet(library.port), 0);
}

} // namespace
} // namespace vellumora::testing
