/*
 * Turns mailbox operations into HTTP calls through client_ and checks the JSON that comes back
 * before a caller sees it. Paths start from kMailboxesPath, and calls on an existing mailbox pass
 * the read token along, while creating one sends none. A missing required field ends in a
 * CoreError, and message bodies are decoded from base64 on the way.
 */
#include "core/relay/relay_client.h"

#include <sodium.h>

namespace vellumora::core::relay {

namespace {

const std::string kMailboxesPath = "/api/relay/mailbox";

std::string requiredText(const hub::Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw CoreError(std::string("The relay's answer lacks \"") + key + "\"");
    return it->get<std::string>();
}

std::string fromBase64(const std::string& text)
{
    // Room for the largest result: 4 characters give up to 3 bytes, and the extra 3 cover a
    // remainder. Text of 8 characters gets 9 bytes, decodes to at most 6, and is cut to the real
    // length below.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // With no end pointer given, sodium fails on trailing characters instead of stopping at them.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        throw CoreError("The relay sent a message that is not base64");
    bytes.resize(length);
    return bytes;
}

} // namespace

std::string RelayClient::mailboxPath(const std::string& mailboxId)
{
    return kMailboxesPath + "/" + hub::HubClient::encode(mailboxId);
}

CreatedMailbox RelayClient::createMailbox() const
{
    auto answer = client_.post(kMailboxesPath, hub::Json::object());
    CreatedMailbox created{requiredText(answer, "mailbox_id"),
                           SecretText(requiredText(answer, "write_token")),
                           SecretText(requiredText(answer, "read_token"))};
    // The parsed answer still holds both tokens in plain text, so they are overwritten there once
    // `created` has its own. requiredText has already proved them strings, which get_ref needs.
    for (const char* key : {"write_token", "read_token"}) {
        auto& token = answer[key].get_ref<std::string&>();
        sodium_memzero(token.data(), token.size());
    }
    return created;
}

RelayPage RelayClient::read(const std::string& mailboxId, const SecretText& readToken,
                            std::int64_t afterId, int limit, int waitSeconds) const
{
    std::string target = mailboxPath(mailboxId) + "/messages?after=" + std::to_string(afterId) +
                         "&limit=" + std::to_string(limit);
    if (waitSeconds > 0)
        target += "&wait=" + std::to_string(waitSeconds);
    const auto answer = client_.get(target, &readToken);
    RelayPage page;
    page.hasMore = answer.value("has_more", false);
    const auto messages = answer.find("messages");
    if (messages == answer.end() || !messages->is_array())
        throw CoreError("The relay's answer lacks \"messages\"");
    // One unusable message throws and drops the whole page, so a caller never keeps or
    // acknowledges part of it.
    for (const auto& m : *messages) {
        if (!m.is_object() || !m.contains("id") || !m["id"].is_number_integer())
            throw CoreError("The relay sent a message without an id");
        page.messages.push_back(RelayMessage{m["id"].get<std::int64_t>(),
                                             m.value("received_at", std::string()),
                                             fromBase64(requiredText(m, "body"))});
    }
    return page;
}

void RelayClient::acknowledge(const std::string& mailboxId, const SecretText& readToken,
                              std::int64_t upToId) const
{
    client_.post(mailboxPath(mailboxId) + "/ack", hub::Json{{"up_to", upToId}}, &readToken);
}

void RelayClient::deleteMailbox(const std::string& mailboxId, const SecretText& readToken) const
{
    client_.del(mailboxPath(mailboxId), &readToken);
}

} // namespace vellumora::core::relay
