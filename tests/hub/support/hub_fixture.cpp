/*
 * Starts a hub for each test and turns its HTTP answers into values a test can compare. SetUp
 * makes the folder, the hub and the client in that order, and TearDown drops them in reverse. The
 * verb helpers all pass through send, and registerNode builds on nodeRecord and post. Log lines
 * arrive through a callback into a list shared under logMutex_, where logLines waits for them.
 */
#include "hub/support/hub_fixture.h"

#include <sodium.h>

#include <random>

namespace vellumora::hub::test {

// Decoded bytes never outnumber their base64 characters ("AAAA" gives 3 bytes), so a buffer as
// long as the text is enough and is cut to the real length afterwards. With no ignore list and no
// end pointer, a stray character or an unread tail counts as a failure.
std::string fromBase64(const std::string& text)
{
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                                text.data(), text.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(length);
    return bytes;
}

void HubTest::SetUp()
{
    // Two draws go into the folder name so that test processes running side by side do not share a
    // database.
    std::random_device random;
    dir = std::filesystem::temp_directory_path() /
          ("vellumora-hub-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir);
    dbPath = dir / "hub.db";
    HubServerOptions options;
    options.databasePath = dbPath.string();
    // The callback captures this, so the hub must be gone before the log members are. The lock
    // ends before the notify so that a woken logLines can take the mutex at once.
    options.log = [this](const std::string& line) {
        {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        }
        logGrew_.notify_all();
    };
    server = std::make_unique<HubServer>(std::move(options));
    // Port 0 lets the system pick a free port, which the client then asks the server for. A failed
    // assertion here skips the test body, but TearDown still runs.
    ASSERT_GT(server->bind("127.0.0.1", 0), 0);
    ASSERT_TRUE(server->start());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
}

void HubTest::TearDown()
{
    // The hub has to be reset here: the log members are declared after server, so they would
    // otherwise be destroyed while its callback could still use them. The folder goes last because
    // it holds the hub's database, and a failed removal does not throw.
    client.reset();
    server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A null body is sent as empty content by POST and PUT, while GET and DELETE ignore the body. When
// no answer arrives, the test is marked failed and the reply keeps status 0.
Reply HubTest::send(const std::string& method, const std::string& path, const std::string* body,
                    const std::string& token)
{
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    // Starts out as an error, so a method that matches no branch below is reported as a failed
    // request.
    httplib::Result result{nullptr, httplib::Error::Unknown};
    const std::string empty;
    const std::string& content = body ? *body : empty;
    if (method == "GET")
        result = client->Get(path, headers);
    else if (method == "POST")
        result = client->Post(path, headers, content, "application/json");
    else if (method == "PUT")
        result = client->Put(path, headers, content, "application/json");
    else if (method == "DELETE")
        result = client->Delete(path, headers);
    Reply reply;
    if (!result) {
        ADD_FAILURE() << method << " " << path << " failed: " << httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.raw = result->body;
    // Parsing without exceptions yields a discarded value for bad JSON. An empty body is discarded
    // too, so each answer must carry JSON, errors included.
    reply.body = Json::parse(result->body, nullptr, false);
    EXPECT_FALSE(reply.body.is_discarded()) << method << " " << path << ": " << result->body;
    return reply;
}

Reply HubTest::get(const std::string& path, const std::string& token)
{
    return send("GET", path, nullptr, token);
}

Reply HubTest::post(const std::string& path, const Json& body, const std::string& token)
{
    const auto text = body.dump();
    return send("POST", path, &text, token);
}

Reply HubTest::put(const std::string& path, const Json& body, const std::string& token)
{
    const auto text = body.dump();
    return send("PUT", path, &text, token);
}

Reply HubTest::del(const std::string& path, const std::string& token)
{
    return send("DELETE", path, nullptr, token);
}

// Key, fingerprint, mailbox and relay token are derived from the id, so "a" gets "fp-a" and
// "mailbox-a" and two libraries do not collide on them.
Json HubTest::nodeRecord(const std::string& nodeId, const std::string& name)
{
    return Json{{"node_id", nodeId},
                {"display_name", name},
                {"description", nullptr},
                {"book_count", 12},
                {"is_listed", true},
                {"requires_approval", false},
                {"accept_from", "everyone"},
                {"allow_borrowing", true},
                {"location_country", "FR"},
                {"location_city_id", 2988507},
                {"x25519_public_key", "x25519-" + nodeId},
                {"website", nullptr},
                {"device_model", "Desktop"},
                {"device_fingerprint", "fp-" + nodeId},
                {"app_version", "1.0.0"},
                {"relay_url", "http://127.0.0.1:1"},
                {"relay_mailbox_id", "mailbox-" + nodeId},
                {"relay_write_token", "relay-secret-" + nodeId},
                {"avatar_config", nullptr}};
}

Registration HubTest::registerNode(const std::string& nodeId, const std::string& name,
                                   const std::function<void(Json&)>& adjust)
{
    Json record = nodeRecord(nodeId, name);
    if (adjust)
        adjust(record);
    const auto reply = post("/api/directory/nodes", record);
    EXPECT_EQ(reply.status, 201) << reply.raw;
    Registration registration;
    registration.nodeId = nodeId;
    // An error answer has no tokens and at() would throw on it, so after a refusal both strings
    // stay empty and the test goes on.
    if (reply.status == 201) {
        registration.token = reply.body.at("write_token").get<std::string>();
        registration.recoveryCode = reply.body.at("recovery_code").get<std::string>();
    }
    return registration;
}

void HubTest::setClock(std::function<Clock::time_point()> clock)
{
    // Replacing a std::function while another thread calls it is a data race, hence the lock
    // around the swap.
    const auto lock = server->context().database.lock();
    server->context().clock = std::move(clock);
}

std::vector<std::string> HubTest::logLines(std::size_t minimum)
{
    std::unique_lock lock(logMutex_);
    // The condition is checked before waiting, so a minimum of 0 returns at once. After a timeout
    // the lines so far are returned, possibly fewer than asked for; the caller checks.
    logGrew_.wait_for(lock, std::chrono::seconds(5), [&] { return log_.size() >= minimum; });
    return log_;
}

} // namespace vellumora::hub::test
