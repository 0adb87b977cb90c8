#pragma once

// Something placed between two pairing installations, on a loopback address of its own: the
// joining installation takes it for the offering one. It speaks the pairing protocol with its own
// keys (as one that forwards and rewrites must), written here from the wire format alone.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vellumora::scenarios {

class PairingRelay
{
public:
    enum class Mode {
        // Answers the joining side with its own keys, reads its request, and hands the request
        // on to the offering side as it came, sealed again for the offering side's key.
        passOn,
        // Pairs with each side under its own keys: an installation to the joining side, a
        // joining installation to the offering side, each step passed on as soon as it can be.
        ownKeys,
    };

    PairingRelay(const std::string& host, std::string offererUrl, Mode mode);
    ~PairingRelay();
    PairingRelay(const PairingRelay&) = delete;
    PairingRelay& operator=(const PairingRelay&) = delete;

    std::string url() const;
    // The pairing code it read from the joining side's request; empty when it could not.
    std::string codeSeen() const;
    // The offering side's status for what the relay handed it on (0 before).
    int offererStatus() const;

private:
    using Json = nlohmann::ordered_json;

    void hello(httplib::Response& response);
    void accept(const httplib::Request& request, httplib::Response& response);
    void reveal(const httplib::Request& request, httplib::Response& response);
    std::string sign(const char* type, const Json& payload) const;
    httplib::Result toOfferer(const char* path, const std::string& body, const char* type);

    std::string offererUrl_;
    Mode mode_;
    std::array<std::uint8_t, 32> ed25519_{};
    std::array<std::uint8_t, 64> ed25519Secret_{};
    std::array<std::uint8_t, 32> x25519_{};
    std::array<std::uint8_t, 32> x25519Secret_{};
    // What it holds of the two pairings.
    mutable std::mutex mutex_;
    std::string codeSeen_;
    int offererStatus_ = 0;
    std::array<std::uint8_t, 32> ownNonce_{};
    std::string commitmentToOfferer_;
    std::string offererNonce_;
    std::string offererEd25519_;
    httplib::Server server_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
};

} // namespace vellumora::scenarios
