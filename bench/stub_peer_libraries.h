#pragma once

// Connected libraries for the benchmarks of calls that ask peers: stub peer listeners on loopback
// ports that answer the signed game-scores call after a delay, signed as a peer signs, and count
// the calls they answer at once.

#include "core/devices/sync_signature.h"
#include "loopback_server.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::bench {

// Ed25519 keys of the stub libraries (one pair for all of them).
class StubSigner : public vellumora::core::devices::MessageSigner
{
public:
    StubSigner() { crypto_sign_keypair(public_.data(), secret_.data()); }
    std::span<const std::uint8_t> ed25519() const override { return public_; }
    vellumora::core::devices::Signature sign(std::string_view message) const override
    {
        vellumora::core::devices::Signature signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_.data());
        return signature;
    }
    std::string publicHex() const
    {
        std::array<char, 65> hex{};
        sodium_bin2hex(hex.data(), hex.size(), public_.data(), public_.size());
        return hex.data();
    }

private:
    std::array<std::uint8_t, 32> public_{};
    std::array<std::uint8_t, 64> secret_{};
};

// `count` connected libraries on loopback ports: each answers the signed game-scores call of
// the memory game after `answerMs` with one score; they count the calls being answered at once.
class StubPeers
{
public:
    StubPeers(int count, int answerMs) : count_(count), answerMs_(answerMs)
    {
        for (int i = 0; i < count_; ++i) {
            auto server = std::make_unique<LoopbackServer>();
            server->routes().new_task_queue = [] { return new httplib::ThreadPool(2); };
            server->routes().Post("/api/peers/game-scores",
                                  [this, i](const httplib::Request& in, httplib::Response& out) {
                                      answer(i, in, out);
                                  });
            server->start();
            servers_.push_back(std::move(server));
        }
    }
    ~StubPeers()
    {
        for (auto& server : servers_)
            server->routes().stop();
    }

    std::string url(int i) const { return servers_[i]->base().toStdString(); }
    std::string keyHex() const { return signer_.publicHex(); }
    int maxInFlight() const { return maxInFlight_.load(); }
    int answered() const { return answered_.load(); }
    void resetCounts()
    {
        maxInFlight_ = 0;
        answered_ = 0;
    }

private:
    void answer(int i, const httplib::Request& in, httplib::Response& out)
    {
        using vellumora::core::devices::SyncSignature;
        const int now = ++inFlight_;
        for (int seen = maxInFlight_.load(); now > seen;)
            if (maxInFlight_.compare_exchange_weak(seen, now))
                break;
        std::this_thread::sleep_for(std::chrono::milliseconds(answerMs_));
        const std::string body = R"({"game":"memory","name":"Stub library )" + std::to_string(i) +
                                 R"(","scores":[{"difficulty":"easy","score":)" +
                                 std::to_string(100 + i) +
                                 R"(,"played_at":"2026-12-01T10:00:00Z"}]})";
        const std::string timestamp = std::to_string(SyncSignature::unixNow());
        out.set_header(SyncSignature::kTimestampHeader, timestamp);
        out.set_header(SyncSignature::kSignatureHeader,
                       SyncSignature::signResponse(
                           signer_, in.get_header_value(SyncSignature::kSignatureHeader), 200,
                           timestamp, body, "vellumora-peer"));
        out.set_content(body, "application/json");
        ++answered_;
        --inFlight_;
    }

    int count_;
    int answerMs_;
    StubSigner signer_;
    std::vector<std::unique_ptr<LoopbackServer>> servers_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
    std::atomic<int> answered_{0};
};

} // namespace vellumora::bench
