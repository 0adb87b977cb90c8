// What this library tells other installations about itself: its name, its keys, its profile and
// its relay mailbox.

#include "core/peers/peer_exchange.h"

#include "core/account/profile_settings.h"
#include "core/core_context.h"
#include "core/crypto/sodium_support.h"
#include "core/relay/relay_mailbox_store.h"
#include "core/store/library/library_repository.h"

namespace vellumora::core::peers {

// The first source that holds a value wins: the running context's name, then the current library
// row, then the fixed text, so a caller need not handle a missing name.
std::string PeerExchange::ownName() const
{
    if (const auto name = CoreContext::instance().libraryName())
        return *name;
    if (const auto row = store::LibraryRepository(db()).current())
        return row->name;
    return "Vellumora User";
}

Json PeerExchange::ownPublicConfig() const
{
    // Without an identity the three fields are still there, as null, so a reader can tell "no keys
    // yet" from an answer of another shape.
    const auto& keys = installation_.keys;
    return Json{{"library_uuid", keys ? Json(keys->identity().libraryUuid) : Json(nullptr)},
                {"ed25519_public_key",
                 keys ? Json(crypto::toHex(keys->ed25519().data(), 32)) : Json(nullptr)},
                {"x25519_public_key",
                 keys ? Json(crypto::toHex(keys->x25519().data(), 32)) : Json(nullptr)}};
}

Json PeerExchange::ownPublicProfile() const
{
    const auto avatar = account::ProfileSettings(db()).avatarConfig();
    return Json{{"name", ownName()}, {"avatar_config", avatar ? Json(*avatar) : Json(nullptr)}};
}

Json PeerExchange::ownConfigForMessage() const
{
    Json config = ownPublicConfig();
    const auto mailbox = relay::RelayMailboxStore(db()).load();
    if (mailbox) {
        // The write token is put in clear here. ownPublicConfig, which any caller may read, leaves
        // the mailbox out for that reason, so these fields must not move there.
        config["relay_url"] = mailbox->relayUrl;
        config["mailbox_id"] = mailbox->mailboxId;
        config["relay_write_token"] = mailbox->writeToken.reveal();
    }
    return config;
}

Json PeerExchange::ownHandshakeAnswer() const
{
    Json answer = {{"status", "pending"}, {"name", ownName()}};
    const auto config = ownConfigForMessage();
    // Null fields are left out: a library without keys answers only status, name and, when it has
    // one, its mailbox.
    for (const auto& [key, value] : config.items())
        if (!value.is_null())
            answer[key] = value;
    return answer;
}

} // namespace vellumora::core::peers
