/*
 * Keeps the latest profile each peer sent as JSON text and, on request, copies its avatar into the
 * peer's own record. Storing compares the received object with the saved one in the same write
 * call that replaces it, and the change event goes out after that call has returned. Storing a
 * profile leaves the peer's avatar as it was; adopting it takes a separate pull.
 */
#include "core/peers/peer_profile_store.h"

#include "core/base/core_error.h"
#include "core/peers/peer_events.h"
#include "core/peers/peer_store.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <set>

namespace vellumora::core::peers {

namespace {

using ProfileJson = nlohmann::json;

// A missing row, text that does not parse and JSON other than an object all give nullopt: with
// exceptions off, a parse error yields a discarded value, which is no object.
std::optional<ProfileJson> storedProfile(SQLite::Database& c, std::int64_t peerId)
{
    SQLite::Statement s(c, "SELECT profile_json FROM peer_profiles WHERE peer_id = ?");
    s.bind(1, peerId);
    if (!s.executeStep())
        return std::nullopt;
    auto json = ProfileJson::parse(s.getColumn(0).getString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

// The avatar as the peers table keeps it: the JSON text of the object.
std::optional<std::string> avatarText(const ProfileJson& profile)
{
    const auto it = profile.find("avatar_config");
    if (it == profile.end() || it->is_null())
        return std::nullopt;
    if (it->is_string()) {
        // Parsing and dumping again gives text the same compact form as an object, so { "a": 1 }
        // and {"a":1} are stored alike.
        const auto parsed = ProfileJson::parse(it->get<std::string>(), nullptr, false);
        return parsed.is_object() ? std::optional(parsed.dump()) : std::nullopt;
    }
    return it->is_object() ? std::optional(it->dump()) : std::nullopt;
}

} // namespace

std::vector<std::string> PeerProfileStore::receiveProfile(std::int64_t peerId,
                                                          const nlohmann::json& profile)
{
    if (!profile.is_object())
        throw CoreError("A peer profile is a JSON object");
    const auto changed = db_.write([&](SQLite::Database& c) {
        PeerStore::requireIn(c, peerId);
        const auto old = storedProfile(c, peerId).value_or(ProfileJson::object());
        // A stored {a:1, b:2} against a received {b:3, c:4} gives a, b, c: one removed, one
        // changed, one new.
        std::set<std::string> names;
        for (const auto& [key, value] : profile.items()) {
            if (!old.contains(key) || old[key] != value)
                names.insert(key);
        }
        for (const auto& [key, value] : old.items()) {
            if (!profile.contains(key))
                names.insert(key);
        }
        SQLite::Statement s(c, "INSERT INTO peer_profiles (peer_id, profile_json, updated_at) "
                               "VALUES (?, ?, ?) ON CONFLICT (peer_id) DO UPDATE SET "
                               "profile_json = excluded.profile_json, "
                               "updated_at = excluded.updated_at");
        s.bind(1, peerId);
        // With the default handler, dump throws on invalid UTF-8; this one writes the replacement
        // character instead.
        s.bind(2, profile.dump(-1, ' ', false, ProfileJson::error_handler_t::replace));
        s.bind(3, store::utcNowText());
        s.exec();
        return std::vector<std::string>(names.begin(), names.end());
    });
    if (!changed.empty())
        PeerEvents::profileChanged(peerId, changed);
    return changed;
}

bool PeerProfileStore::pullAvatar(std::int64_t peerId)
{
    const auto profile =
        db_.read([peerId](SQLite::Database& c) { return storedProfile(c, peerId); });
    PeerStore peers(db_);
    peers.require(peerId);
    if (!profile)
        return false;
    // A profile without a usable avatar passes nullopt on, which clears the avatar the peer had.
    return peers.setAvatarConfig(peerId, avatarText(*profile));
}

} // namespace vellumora::core::peers
