#include "core/relay/relay_service.h"

#include "core/core_context.h"
#include "core/hub/hub_address.h"
#include "core/relay/relay_client.h"
#include "core/relay/relay_poller.h"

#include <mutex>

namespace vellumora::core::relay {

namespace {

// Set-ups are serialised: two at once (start-up and the settings page) must not each create a
// mailbox and leave one of them behind on the relay.
std::mutex g_setupMutex;

RelayMailboxStore currentStore(std::shared_ptr<store::Database>& db)
{
    db = CoreContext::instance().database();
    return RelayMailboxStore(*db);
}

// Giving up a mailbox deletes it on its relay, so libraries still holding its write token learn
// that it is gone (404) instead of filling a mailbox nobody reads.
void deleteQuietly(const RelayMailbox& old)
{
    try {
        RelayClient(old.relayUrl).deleteMailbox(old.mailboxId, old.readToken);
    } catch (const std::exception&) {
        // Unreachable or already gone: its messages expire on the relay.
    }
}

// Creates a mailbox on `url` and stores it in place of whatever was stored. Runs under
// g_setupMutex.
RelayLocation createMailbox(RelayMailboxStore& mailboxes, const std::string& url)
{
    auto created = RelayClient(url).createMailbox();
    RelayMailbox mailbox{url, created.mailboxId, std::move(created.writeToken),
                         std::move(created.readToken), 0};
    mailboxes.save(mailbox);
    RelayPoller::instance().ensureRunning();
    RelayPoller::instance().wake();
    return {mailbox.relayUrl, mailbox.mailboxId};
}

} // namespace

std::string RelayService::normalisedUrl(const std::string& relayUrl)
{
    std::string url = relayUrl;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // The relay's read token crosses this connection: only https leaves the machine.
    if (!hub::isAcceptableHubAddress(url))
        throw CoreError("The relay address must be an https address (http only for this "
                        "machine): " +
                        relayUrl);
    return url;
}

RelayLocation RelayService::setup(const std::string& relayUrl)
{
    const auto url = normalisedUrl(relayUrl);
    std::lock_guard lock(g_setupMutex);
    std::shared_ptr<store::Database> db;
    auto mailboxes = currentStore(db);
    auto existing = mailboxes.load();
    if (existing && existing->relayUrl == url) {
        RelayPoller::instance().ensureRunning();
        return {existing->relayUrl, existing->mailboxId};
    }
    const auto location = createMailbox(mailboxes, url);
    if (existing)
        deleteQuietly(*existing);
    return location;
}

std::optional<RelayLocation> RelayService::replaceLost(const std::string& lostMailboxId)
{
    std::lock_guard lock(g_setupMutex);
    std::shared_ptr<store::Database> db;
    auto mailboxes = currentStore(db);
    const auto current = mailboxes.load();
    if (!current || current->mailboxId != lostMailboxId)
        return std::nullopt;
    return createMailbox(mailboxes, current->relayUrl);
}

void RelayService::disconnect()
{
    std::lock_guard lock(g_setupMutex);
    std::shared_ptr<store::Database> db;
    auto mailboxes = currentStore(db);
    const auto existing = mailboxes.load();
    mailboxes.forget();
    if (existing)
        deleteQuietly(*existing);
}

std::optional<RelayLocation> RelayService::location()
{
    std::shared_ptr<store::Database> db;
    const auto mailbox = currentStore(db).load();
    if (!mailbox)
        return std::nullopt;
    return RelayLocation{mailbox->relayUrl, mailbox->mailboxId};
}

std::optional<protocol::CoreRelayConfig> RelayService::config()
{
    std::shared_ptr<store::Database> db;
    const auto mailbox = currentStore(db).load();
    if (!mailbox)
        return std::nullopt;
    return protocol::CoreRelayConfig{mailbox->relayUrl, mailbox->mailboxId,
                                     mailbox->writeToken.reveal()};
}

} // namespace vellumora::core::relay
