#pragma once

#include "core/store/database.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vellumora::core::hub {
class HubSession;
}

namespace vellumora::core::peers {

// "Find a library": the libraries whose name holds a text, from the saved peers and from the hub
// directory, each once. A result carries "name", "url" (empty for a library known only from the
// directory), "status" ("active", "pending" or "none"), the saved peer's "id", "relay_url" and
// "mailbox_id" when there is one, "library_uuid" and, for a library of the directory, its
// "node_id" and "book_count".
class LibrarySearch
{
public:
    explicit LibrarySearch(store::Database& db) : db_(db) {}

    // The saved peers that match, then the directory's libraries that match (this library's own
    // entry left out), a directory library that is a saved peer merged into the peer's result.
    // Without a hub session (no hub address) only the saved peers are searched; the hub's
    // failures are raised.
    nlohmann::ordered_json search(const std::string& text, hub::HubSession* session) const;

    // At most this many libraries are asked of the directory.
    static constexpr int kDirectoryLimit = 50;

private:
    store::Database& db_;
};

} // namespace vellumora::core::peers
