#pragma once

// The core with its local server on an ephemeral loopback port, and JSON requests to it, for the
// catalogue endpoints (books, copies, shelves).

#include "support/local_api_server.h"

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <string>

namespace vellumora::testing {

struct JsonReply
{
    int status = 0;
    nlohmann::ordered_json body;
    std::string text;
};

class CatalogueApiFixture : public LocalApiServerFixture
{
protected:
    // `method` with `body` as the raw request body (sent as JSON when not empty).
    JsonReply sendRaw(const std::string& method, const std::string& target,
                      const std::string& body = {})
    {
        ApiReply reply = requestLocalApi(port, method, target, body);
        return {reply.status, std::move(reply.body), std::move(reply.raw)};
    }
    JsonReply send(const std::string& method, const std::string& target,
                   const nlohmann::ordered_json& body)
    {
        return sendRaw(method, target, body.dump());
    }
    JsonReply send(const std::string& method, const std::string& target)
    {
        return sendRaw(method, target);
    }
    JsonReply get(const std::string& target) { return sendRaw("GET", target); }

    // A writable connection to the core's database file, beside the core's own.
    SQLite::Database openDatabase() const
    {
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(5000);
        return db;
    }

    std::int64_t count(const std::string& table) const
    {
        return openDatabase().execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }

    // The library row that the first-run set-up creates: through POST /api/setup when the core
    // serves it, else written directly.
    std::int32_t setUpLibrary()
    {
        const auto setup = send("POST", "/api/setup",
                                nlohmann::ordered_json{{"library_name", "Test library"},
                                                       {"profile_type", "individual"}});
        if (setup.status == 200 && setup.body.contains("library_id"))
            return setup.body["library_id"].get<std::int32_t>();
        auto db = openDatabase();
        db.exec("CREATE TABLE IF NOT EXISTS libraries (id INTEGER PRIMARY KEY)");
        db.exec("INSERT INTO libraries (id) VALUES (1)");
        return 1;
    }
};

} // namespace vellumora::testing
