// Strangers at the core and hub programs, each a process of its own measured by its resident
// memory: 50 readers that ask for the largest answer and read none of it, and 8 gzip bombs at once,
// leave the program within its budgets of bodies and answers and 64 MiB besides, answering
// meanwhile; the slow readers are still served whole, and the memory is given back once they go.

#include "hub/http/http_support.h"
#include "hub/hub_server.h"
#include "hub/store/hub_database.h"
#include "support/core_fixture.h"
#include "support/core_process.h"
#include "support/strangers_budgets.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>

namespace vellumora::testing {
namespace {

// The core program over 5,000 books of 10 kB each: a 50 MB answer to GET /api/books.
TEST(ProgramBudgets, TheCoreProgramStaysWithinItsBudgets)
{
    TempDir dir;
    const auto db = dir.path() / "library" / "vellumora.db";
    CoreProcess::onDatabase(db).stop(SIGTERM);
    {
        SQLite::Database library(db.string(), SQLite::OPEN_READWRITE);
        library.exec(kFiftyMegabytesOfBooks);
    }
    auto core = CoreProcess::onDatabase(db);
    const auto host = "Host: localhost:" + std::to_string(core.port()) + "\r\n";
    const auto s = localApiStrangers(core.port(), std::to_string(core.pid()));
    // Once read whole before, as the application does at its start.
    ASSERT_TRUE(s.whole(
        stranger::exchange("127.0.0.1", s.port,
                           "GET /api/books HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n")
            .body));
    holdWithinBudgets(s);
}

// The hub program with a library's catalogue of 100,000 books (30 MB of JSON, as large as a
// publication may be): slow readers of it, and bombs at a catalogue publication from sources of
// their own.
TEST(ProgramBudgets, TheHubProgramStaysWithinItsBudgets)
{
    TempDir dir;
    const auto db = dir.path() / "hub.db";
    {
        hub::HubDatabase hub(db.string());
        hub.db().exec(
            "INSERT INTO nodes (node_id, token_digest, recovery_digest, display_name, book_count, "
            "is_listed, requires_approval, accept_from, allow_borrowing, created_at, updated_at, "
            "last_seen_at) VALUES ('lib-big', x'00', x'00', 'Big', 100000, 1, 0, 'everyone', 0, "
            "'t', 't', 't')");
        hub.db().exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
            "INSERT INTO catalog_entries (node_ref, position, isbn, title, author, added_at) "
            "SELECT (SELECT id FROM nodes WHERE node_id = 'lib-big'), i, '978' || (1000000000 + "
            "i), 'Book ' || i || ' ' || replace(hex(zeroblob(100)), '0', 't'), 'Someone', "
            "'2024-05-01T10:00:00.000Z' FROM n");
    }
    auto hub = CoreProcess::hubOnDatabase(db);
    Strangers s;
    s.port = hub.port();
    s.process = std::to_string(hub.pid());
    s.largeRequest = "GET /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n\r\n";
    s.bombRequest = [](const std::string& bomb) {
        return "PUT /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n"
               "Authorization: Bearer nothing\r\nContent-Type: application/json\r\n"
               "Content-Encoding: gzip\r\nConnection: close\r\nContent-Length: " +
               std::to_string(bomb.size()) + "\r\n\r\n" + bomb;
    };
    s.smallRequest = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    s.readerSource = "127.0.31.1";
    s.bombSource = [](int i) { return "127.0.32." + std::to_string(i + 1); };
    const auto limits = hub::HubServerOptions::defaultLimits();
    s.budgets = limits.bodyBudget + limits.answerBudget;
    s.whole = [](const std::string& body) {
        const auto catalogue = nlohmann::json::parse(body, nullptr, false);
        return !catalogue.is_discarded() && catalogue.at("entries").size() == 100000;
    };
    ASSERT_TRUE(s.whole(
        stranger::exchange("127.0.0.1", s.port,
                           "GET /api/directory/nodes/lib-big/catalog HTTP/1.1\r\nHost: x\r\n"
                           "Connection: close\r\n\r\n")
            .body));
    holdWithinBudgets(s);
}

} // namespace
} // namespace vellumora::testing
