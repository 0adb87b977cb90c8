/*
 * Gives peer tests two running libraries and the helpers to talk to them over HTTP. SetUp brings A
 * up first, then starts B, names it and opens its listener. The ports the two listeners were given
 * are kept in listenerA and listenerB, and urlA and urlB turn them into the addresses the
 * libraries exchange. Requests go either to a library's local API (onA, onB) or to B's listener
 * (onListenerB). After connectAtoB a test calls approveOnB when B still holds A as pending.
 */
#pragma once

// Two libraries for real: A is this process's core (local API and peer listener on 127.0.0.1),
// B a vellumora-core process whose peer listener is on 127.0.0.2; a real hub on loopback carries
// the relay mailboxes.

#include "relay/relay_fixture.h"

#include "core/core_context.h"
#include "core/devices/device_peer_server.h"
#include "core/devices/peer_listener_demand.h"
#include "support/core_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vellumora::testing {

struct Answer
{
    int status = 0;
    Json body;
};

// A null body is sent as an empty string, while an empty object is sent as the two characters of
// its JSON text.
inline Answer call(const std::string& host, std::uint16_t port, const std::string& method,
                   const std::string& path, const Json& body = nullptr,
                   const httplib::Headers& headers = {})
{
    ApiReply reply = vellumora::testing::httpRequest(
        host, port, method, path, body.is_null() ? std::string() : body.dump(), headers);
    return {reply.status, std::move(reply.body)};
}

class PeerNetwork : public RelayCoreTest
{
protected:
    // The variable is set first, so it is already in place when A's listener opens and B's process
    // starts.
    void SetUp() override
    {
        ::setenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1", 1);
        RelayCoreTest::SetUp();
        bool created = false;
        core::CoreContext::instance().initIdentity("library-a", created);
        core::CoreContext::instance().setLibraryName("Library A");
        listenerA =
            core::devices::PeerListenerDemand::instance().setDiscovery(true, "127.0.0.1").port;

        // Port 0 lets the system pick a free port; b->port() is the one the helpers then use.
        b.emplace(std::vector<std::string>{"--db", (bDir.path() / "b.db").string(), "--port", "0",
                                           "--print-port", "--library-uuid", "library-b",
                                           "--hub-url", hubUrl()});
        // A fatal failure here makes gtest skip the test body but still run TearDown, where
        // resetting an empty b does nothing.
        ASSERT_EQ(onB("POST", "/api/setup", {{"library_name", "Library B"}}).status, 200);
        const auto listener =
            onB("POST", "/api/devices/listener", {{"address", "127.0.0.2"}, {"port", 0}});
        ASSERT_EQ(listener.status, 200) << listener.body.dump();
        // The listener was also asked for port 0, so its real port is known only from this answer.
        listenerB = listener.body["port"].get<std::uint16_t>();
    }

    void TearDown() override
    {
        // B stops before A's listener and the base fixture go.
        b.reset();
        core::devices::PeerListenerDemand::instance().reset();
        RelayCoreTest::TearDown();
        ::unsetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS");
    }

    Answer onA(const std::string& method, const std::string& path, const Json& body = nullptr)
    {
        return call("127.0.0.1", localPort, method, path, body);
    }
    Answer onB(const std::string& method, const std::string& path, const Json& body = nullptr)
    {
        return call("127.0.0.1", b->port(), method, path, body);
    }
    Answer onListenerB(const std::string& method, const std::string& path,
                       const Json& body = nullptr)
    {
        return call("127.0.0.2", listenerB, method, path, body);
    }
    std::string urlA() const { return "http://127.0.0.1:" + std::to_string(listenerA); }
    std::string urlB() const { return "http://127.0.0.2:" + std::to_string(listenerB); }

    // A introduces itself on B's listener and saves B with what B answered.
    std::int64_t connectAtoB()
    {
        const auto a = onA("GET", "/api/config").body;
        const auto handshake = onListenerB("POST", "/api/peers/incoming",
                                           {{"name", "Library A"},
                                            {"url", urlA()},
                                            {"library_uuid", a["library_uuid"]},
                                            {"ed25519_public_key", a["ed25519_public_key"]},
                                            {"x25519_public_key", a["x25519_public_key"]}});
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns an id.
        EXPECT_EQ(handshake.status, 200) << handshake.body.dump();
        Json save = {{"name", "Library B"}, {"url", urlB()}};
        // Relay fields are copied only when B's answer has them.
        for (const char* key : {"library_uuid", "ed25519_public_key", "x25519_public_key",
                                "relay_url", "mailbox_id", "relay_write_token"})
            if (handshake.body.contains(key))
                save[key] = handshake.body[key];
        const auto saved = onA("POST", "/api/peers/connect", save);
        EXPECT_EQ(saved.status, 201) << saved.body.dump();
        // An answer without an id gives 0, so a test can check for a value above 0.
        return saved.body.value("id", std::int64_t{0});
    }

    // B accepts A's pending request.
    void approveOnB()
    {
        // Expects A to be the only peer on B.
        const auto peers = onB("GET", "/api/peers").body["data"];
        ASSERT_EQ(peers.size(), 1u);
        ASSERT_EQ(onB("PUT", "/api/peers/" + std::to_string(peers[0]["id"].get<int>()) + "/status",
                      {{"status", "active"}})
                      .status,
                  200);
    }

    std::int64_t bookOnB(const std::string& title, const std::string& isbn, bool owned = true,
                         bool isPrivate = false)
    {
        const auto made =
            onB("POST", "/api/books",
                {{"title", title}, {"isbn", isbn}, {"owned", owned}, {"private", isPrivate}});
        EXPECT_EQ(made.status, 201) << made.body.dump();
        // The id may stand at the top of the answer or inside its book object.
        const auto id = made.body.contains("id") ? made.body["id"] : made.body["book"]["id"];
        return id.get<std::int64_t>();
    }

    // Declared before b, so the directory with B's database is destroyed after the process using
    // it.
    TempDir bDir;
    std::optional<CoreProcess> b;
    std::uint16_t listenerA = 0;
    std::uint16_t listenerB = 0;
};

} // namespace vellumora::testing
