/*
 * Builds this library's own invite from two awaited calls, first its address and then its
 * configuration. Blank configuration values are dropped early, so the later tests need only ask
 * whether a value is there. The address then comes from the LAN, from the mailbox id or stays
 * empty, as the caller chose.
 */
#include "providers/network/invite_data.h"

#include "services/api/api_service.h"

namespace vellumora::invite_data {

namespace {

std::optional<QString> configText(const nlohmann::ordered_json& config, const char* key)
{
    if (!config.is_object())
        return std::nullopt;
    const auto it = config.find(key);
    // An empty text counts as absent, so a blank mailbox id makes hasRelay() false.
    if (it == config.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QCoro::Task<std::optional<invite_payload::InviteFields>>
gatherInvite(ApiService& api, QString libraryName, AddressWithoutLan withoutLan)
{
    // Other libraries reach this one on its peer listener, at this machine's LAN address.
    const std::optional<QString> ownUrl = co_await api.getMyUrl();
    const ApiResponse config = co_await api.getLibraryConfig();
    if (!config.isSuccess())
        throw std::runtime_error("the library configuration could not be read (status " +
                                 std::to_string(config.statusCode.value_or(0)) + ")");
    invite_payload::InviteFields invite;
    invite.name = std::move(libraryName);
    invite.libraryUuid = configText(config.data, "library_uuid");
    invite.ed25519PublicKey = configText(config.data, "ed25519_public_key");
    invite.x25519PublicKey = configText(config.data, "x25519_public_key");
    invite.relayUrl = configText(config.data, "relay_url");
    invite.mailboxId = configText(config.data, "mailbox_id");
    invite.relayWriteToken = configText(config.data, "relay_write_token");
    if (!ownUrl && !invite.hasRelay())
        co_return std::nullopt;
    if (ownUrl)
        invite.url = *ownUrl;
    else if (withoutLan == AddressWithoutLan::RelayMailbox)
        invite.url = QStringLiteral("relay://") + *invite.mailboxId;
    co_return invite;
}

} // namespace vellumora::invite_data
