/*
 * Turns follow messages from the relay inbox into stored notifications. installFollowEventHandlers
 * registers one handler for each of the two event names, and both lead to handle, which reads the
 * JSON body, cleans the follower's name and adds the notification to the local database.
 */
#include "core/hub/follow_events.h"

#include "core/devices/local_installation.h"
#include "core/relay/relay_inbox.h"
#include "core/store/library/notification_repository.h"

#include <nlohmann/json.hpp>

namespace vellumora::core::hub {

namespace {

using EventJson = nlohmann::json;

// An empty text counts as missing, so an empty display name falls back to the node id and an empty
// node id drops the message.
std::optional<std::string> textField(const EventJson& body, const char* name)
{
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// A name from another library is kept short and on one line before it reaches a title.
std::string shownName(std::string name)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and turn
    // into spaces.
    for (auto& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    constexpr std::size_t kMaxBytes = 120;
    if (name.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        // A byte of the form 10xxxxxx continues a character. If a two-byte character fills bytes
        // 119 and 120, the cut moves from 120 to 119 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never inside a UTF-8 sequence
        name.resize(cut);
    }
    return name;
}

bool handle(const relay::InboxMessage& message, bool request)
{
    const auto body = EventJson::parse(message.body, nullptr, false);
    // Text that does not parse gives a discarded value, which is no object either, so this one
    // test covers both cases.
    if (!body.is_object())
        return true; // unreadable: nothing to show, nothing to keep
    const auto follower = textField(body, "follower_node_id");
    if (!follower)
        return true;
    const auto name = shownName(textField(body, "follower_display_name").value_or(*follower));
    std::string followId;
    if (const auto it = body.find("follow_id"); it != body.end() && it->is_number_integer())
        followId = std::to_string(it->get<std::int64_t>());

    store::NewNotification notification;
    notification.eventType = request ? "follow_request" : "new_follower";
    notification.category = "connections";
    // The follower's name alone: the application words the event in the reader's language.
    notification.title = name;
    notification.entityType = "hub_node";
    notification.entityId = *follower;
    // The follow id is preferred, as in "follow_request:42"; without an integer id the key falls
    // back to the follower's node id. The event type in front keeps a request and a later follow
    // with the same id apart.
    notification.dedupeKey =
        notification.eventType + ":" + (followId.empty() ? *follower : followId);
    store::NotificationRepository(*devices::LocalInstallation::current().database)
        .add(notification);
    return true;
}

} // namespace

void installFollowEventHandlers()
{
    relay::RelayInbox::setHandler(
        "new_follower", [](const relay::InboxMessage& message) { return handle(message, false); });
    relay::RelayInbox::setHandler(
        "follow_request", [](const relay::InboxMessage& message) { return handle(message, true); });
}

} // namespace vellumora::core::hub
