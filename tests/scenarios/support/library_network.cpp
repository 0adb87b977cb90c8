/*
 * Plays the steps of library owners against running installations through their HTTP API, and
 * reads or alters their SQLite files where a scenario needs more than the API gives. Connecting
 * starts from the other side's config; the peer id it yields, or a later lookup by name, is what
 * the calls on that peer are addressed with. A refused request is recorded as a non-fatal test
 * failure and the helper goes on with the body it got, so one scenario can report several
 * failures. The fixture at the end owns the hub and the installations and prints their logs after
 * a failure.
 */
#include "support/library_network.h"

#include <sqlite3.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace vellumora::scenarios {

namespace {

// Integer division keeps only the hundreds, so 200 and 204 both give 2 and pass, while 302 gives 3
// and fails. The body is returned in either case, and callers read it with defaults such as an id
// of 0.
Json expectOk(const Reply& reply, const std::string& what)
{
    EXPECT_EQ(reply.status / 100, 2) << what << ": " << reply.status << " " << reply.body.dump();
    return reply.body;
}

// The values of `config` a connection carries, each only when known.
void copyKnown(const Json& config, Json& into, std::initializer_list<const char*> keys)
{
    // contains() has to come first, because operator[] on a const Json must not be asked for a key
    // that is absent. Null, non-string and empty values are left out of `into` altogether instead
    // of being sent as blanks.
    for (const char* key : keys)
        if (config.contains(key) && config[key].is_string() &&
            !config[key].get<std::string>().empty())
            into[key] = config[key];
}

constexpr std::initializer_list<const char*> kIdentityKeys = {"library_uuid", "ed25519_public_key",
                                                              "x25519_public_key"};
constexpr std::initializer_list<const char*> kRelayKeys = {"relay_url", "mailbox_id",
                                                           "relay_write_token"};

} // namespace

// Stays void because ASSERT_EQ leaves the function with a plain return, which does not compile in
// one that returns a value.
void execSql(const Installation& on, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(on.databaseFile().c_str(), &db), SQLITE_OK);
    // An installation that is running may hold a lock on the same file, so SQLite retries for up
    // to 5 seconds before it reports the database as busy.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // SQLite allocates the message, so it is released here; freeing null after a success does
    // nothing.
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<TextRow> queryRows(const Installation& on, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::vector<TextRow> rows;
    // Read-only mode also keeps SQLite from creating an empty database when the path is wrong; the
    // open fails instead.
    if (sqlite3_open_v2(on.databaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << on.databaseFile();
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // A statement that could not be prepared stays null: the loop is skipped, the finalize below
    // does nothing and the caller gets no rows.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        TextRow& row = rows.emplace_back();
        // The type is asked before the text, since NULL has no text to build a string from. A row
        // holding 7, NULL and '' becomes "7", nullopt and "", so NULL and empty text stay apart.
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            row.push_back(sqlite3_column_type(statement, i) == SQLITE_NULL
                              ? std::nullopt
                              : std::optional<std::string>(reinterpret_cast<const char*>(
                                    sqlite3_column_text(statement, i))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The condition runs at least once, even with a zero timeout. Past the deadline it is asked one
// last time, so a change during the final check still counts. A slow condition can overrun the
// timeout, as it is not interrupted.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // The steady clock is not moved by changes of the system time, so the wait keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::int64_t connectOverNetwork(const Installation& from, const Installation& to)
{
    Json offer{{"name", from.name()}, {"url", from.url()}};
    const auto own = from.config();
    copyKnown(own, offer, kIdentityKeys);
    copyKnown(own, offer, kRelayKeys);
    httplib::Client listener(to.url());
    listener.set_connection_timeout(std::chrono::seconds(5));
    listener.set_read_timeout(std::chrono::seconds(15));
    const auto answer = listener.Post("/api/peers/incoming", offer.dump(), "application/json");
    // Unlike expectOk, this accepts 200 alone. After a failure nothing is saved on `from`, and 0
    // stands for the missing id.
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "the handshake with " << to.name()
                      << " failed: " << (answer ? answer->body : std::string("no answer"));
        return 0;
    }
    const auto answered = Json::parse(answer->body, nullptr, false);
    // What the invite named is what is trusted: the keys of the answer must be the invite's.
    const auto invite = to.config();
    EXPECT_EQ(answered.value("ed25519_public_key", ""), invite.value("ed25519_public_key", ""));
    Json save{{"name", to.name()}, {"url", to.url()}};
    copyKnown(answered, save, kIdentityKeys);
    copyKnown(answered, save, kRelayKeys);
    return expectOk(from.post("/api/peers/connect", save), "saving " + to.name())
        .value("id", std::int64_t{0});
}

std::int64_t connectThroughRelay(const Installation& from, const Installation& to)
{
    const auto invite = to.config();
    // The empty url is sent on purpose: the peer is saved with the relay fields copied below and
    // no direct address.
    Json save{{"name", to.name()}, {"url", ""}};
    copyKnown(invite, save, kIdentityKeys);
    copyKnown(invite, save, kRelayKeys);
    const auto id = expectOk(from.post("/api/peers/connect", save), "saving " + to.name())
                        .value("id", std::int64_t{0});
    // The request path contains the id, so the peer has to be saved first.
    expectOk(from.post("/api/peers/" + std::to_string(id) + "/connection_request"),
             "the connection request to " + to.name());
    return id;
}

Json peerNamed(const Installation& on, const std::string& name)
{
    const auto peers = on.get("/api/peers").body;
    if (peers.contains("data"))
        for (const auto& peer : peers["data"])
            if (peer.value("name", "") == name)
                return peer;
    return Json::object();
}

// A missing peer fails the test but still yields 0, so approveConnection() would go on to call
// /api/peers/0/status.
std::int64_t peerIdOf(const Installation& on, const std::string& name)
{
    const auto peer = peerNamed(on, name);
    EXPECT_TRUE(peer.contains("id")) << on.name() << " has no peer named " << name;
    return peer.value("id", std::int64_t{0});
}

void approveConnection(const Installation& on, const std::string& name)
{
    expectOk(on.put("/api/peers/" + std::to_string(peerIdOf(on, name)) + "/status",
                    {{"status", "active"}}),
             on.name() + " accepting " + name);
}

std::int64_t addBookWithCopy(const Installation& on, const std::string& title,
                             const std::string& isbn)
{
    const auto made = expectOk(
        on.post("/api/books",
                {{"title", title}, {"author", "Scenario Author"}, {"isbn", isbn}, {"owned", true}}),
        "adding " + title);
    // The id is taken from the top level of the reply if it is there, otherwise from the nested
    // "book" object. The copy is created afterwards because it refers to this id.
    const auto id = (made.contains("id") ? made["id"] : made["book"]["id"]).get<std::int64_t>();
    expectOk(on.post("/api/copies", {{"book_id", id}, {"status", "available"}}),
             "a copy of " + title);
    return id;
}

Json copiesOf(const Installation& on, std::int64_t bookId)
{
    return on.get("/api/books/" + std::to_string(bookId) + "/copies")
        .body.value("copies", Json::array());
}

Json requestFor(const Installation& on, const std::string& direction, const std::string& title)
{
    // Any direction other than "outgoing" reads the received requests. The reply is expected to be
    // a bare array; anything else counts as holding no request, and the first matching title wins.
    const auto path =
        direction == "outgoing" ? "/api/peers/requests/outgoing" : "/api/peers/requests";
    const auto list = on.get(path).body;
    if (list.is_array())
        for (const auto& request : list)
            if (request.value("book_title", "") == title)
                return request;
    return nullptr;
}

Json borrowedOn(const Installation& on)
{
    return on.get("/api/copies/borrowed").body.value("loans", Json::array());
}

Json loansOn(const Installation& on, const std::string& status)
{
    const auto loans = on.get("/api/loans?status=" + status).body;
    return loans.is_object() ? loans.value("loans", Json::array()) : Json::array();
}

// Each installation lives behind its own pointer, so the returned reference stays valid when later
// calls make the vector grow. The hub is declared before the vector and is therefore destroyed
// after the installations that were given it.
Installation& Scenario::add(const std::string& name, InstallationOptions options)
{
    installations.push_back(std::make_unique<Installation>(name, hub, std::move(options)));
    return *installations.back();
}

void Scenario::TearDown()
{
    // HasFailure() covers fatal and non-fatal failures alike, and a passing scenario prints
    // nothing. The installations still exist here, as members are destroyed only after TearDown().
    if (!HasFailure())
        return;
    for (const auto& installation : installations)
        std::cerr << "----- " << installation->name() << " -----\n" << installation->log();
    std::ifstream hubLog(hub.logFile());
    std::stringstream text;
    text << hubLog.rdbuf();
    std::cerr << "----- hub -----\n" << text.str();
}

} // namespace vellumora::scenarios
