/*
 * Builds the configuration JSON from the library row, the name and identity held by the running
 * core, and the relay settings; where a source has nothing, its keys become null or a fixed
 * default. The identity lookup is a function of its own because other routes need the identity
 * without the rest of the configuration.
 */
#include "core/http/library/library_config_json.h"

#include "core/base/json_or_null.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/relay/relay_service.h"
#include "core/store/library/library_repository.h"

#include <SQLiteCpp/Statement.h>

#include <cstring>

namespace vellumora::core::http {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

std::optional<crypto::PublicIdentity> libraryIdentity(store::Database& database)
{
    if (auto identity = CoreContext::instance().identity())
        return identity;
    return database.read([](SQLite::Database& db) -> std::optional<crypto::PublicIdentity> {
        SQLite::Statement query(db, "SELECT library_uuid, ed25519_public, x25519_public "
                                    "FROM identities ORDER BY created_at DESC LIMIT 1");
        if (!query.executeStep())
            return std::nullopt;
        crypto::PublicIdentity identity;
        identity.libraryUuid = query.getColumn(0).getString();
        const auto ed = query.getColumn(1);
        const auto x = query.getColumn(2);
        // The lengths must be checked before the copies, which take exactly 32 bytes whatever the
        // columns hold. A NULL column has 0 bytes and so also ends here. No older row is tried
        // after that: the caller gets no identity.
        if (ed.getBytes() != 32 || x.getBytes() != 32)
            return std::nullopt;
        // The blob pointers belong to the statement, so the bytes are copied into the identity
        // before the query goes out of scope.
        std::memcpy(identity.ed25519.data(), ed.getBlob(), 32);
        std::memcpy(identity.x25519.data(), x.getBlob(), 32);
        return identity;
    });
}

Json libraryConfigJson(store::Database& db)
{
    const auto row = store::LibraryRepository(db).current();
    std::optional<std::string> name = CoreContext::instance().libraryName();
    // The running core's name wins, even an empty one; the row's name counts only when the core
    // has none set.
    if (!name && row)
        name = row->name;
    const auto identity = libraryIdentity(db);

    Json config;
    config["id"] = row ? Json(row->id) : Json(nullptr);
    config["name"] = orNull(name);
    config["library_name"] = orNull(name);
    config["description"] = row ? orNull(row->description) : Json(nullptr);
    // Without a library row these keys get fixed values instead of null, so a client can read them
    // as booleans and a text before set-up.
    config["show_borrowed_books"] = row ? row->showBorrowedBooks : true;
    config["share_location"] = row ? row->shareLocation : false;
    config["profile_type"] = row ? row->profileType : std::string("individual");
    config["theme"] = row ? orNull(row->theme) : Json(nullptr);
    config["latitude"] = row ? orNull(row->latitude) : Json(nullptr);
    config["longitude"] = row ? orNull(row->longitude) : Json(nullptr);
    // The application registers the mailbox (write token included) in the hub directory so that
    // peers can deposit messages; the read token never leaves the core.
    const auto relay = relay::RelayService::config();
    config["relay_url"] = relay ? Json(relay->relayUrl) : Json(nullptr);
    config["mailbox_id"] = relay ? Json(relay->mailboxUuid) : Json(nullptr);
    config["relay_write_token"] = relay ? Json(relay->writeToken) : Json(nullptr);
    // Each 32-byte key goes out as 64 hex digits.
    config["ed25519_public_key"] =
        identity ? Json(crypto::toHex(identity->ed25519.data(), 32)) : Json(nullptr);
    config["x25519_public_key"] =
        identity ? Json(crypto::toHex(identity->x25519.data(), 32)) : Json(nullptr);
    config["library_uuid"] = identity ? Json(identity->libraryUuid) : Json(nullptr);
    return config;
}

} // namespace vellumora::core::http
