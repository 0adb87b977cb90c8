#include "core/hub/hub_registration_service.h"

#include "core/hub/hub_json.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vellumora::core::hub {

namespace {

// Registration changes of every thread, one at a time.
std::mutex g_changeMutex;

constexpr int kMaxSuccessors = 16;
constexpr std::size_t kMaxNodeIdLength = 64;

// The id without a "-r<digits>" successor suffix.
std::string baseOf(const std::string& nodeId)
{
    const auto at = nodeId.rfind("-r");
    if (at == std::string::npos || at == 0 || at + 2 == nodeId.size())
        return nodeId;
    const bool digits =
        std::all_of(nodeId.begin() + static_cast<std::ptrdiff_t>(at + 2), nodeId.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; });
    return digits ? nodeId.substr(0, at) : nodeId;
}

// Moves a credential out of a hub answer and wipes the answer's copy.
SecretText takeSecret(Json& answer, const char* key)
{
    auto& value = const_cast<Json&>(HubJson::field(answer, key));
    if (!value.is_string())
        throw CoreError(std::string("The hub's answer is not understood: field '") + key +
                        "' is not a text");
    auto& text = value.get_ref<std::string&>();
    SecretText secret(text);
    sodium_memzero(text.data(), text.size());
    return secret;
}

} // namespace

std::vector<std::string> HubRegistrationService::successorIds(const std::string& nodeId)
{
    const auto base = baseOf(nodeId);
    std::vector<std::string> ids;
    for (int n = 1; n <= kMaxSuccessors; ++n) {
        const auto suffix = "-r" + std::to_string(n);
        auto id = base.substr(0, std::min(base.size(), kMaxNodeIdLength - suffix.size())) + suffix;
        if (id != nodeId)
            ids.push_back(std::move(id));
    }
    return ids;
}

template <class F>
auto HubRegistrationService::onNodeOrSuccessor(const std::string& nodeId, F&& attempt)
{
    std::optional<HubRequestError> refusal;
    try {
        return attempt(nodeId);
    } catch (const HubRequestError& e) {
        if (e.status() != 401 && e.status() != 404)
            throw;
        refusal = e;
    }
    for (const auto& id : successorIds(nodeId)) {
        try {
            return attempt(id);
        } catch (const HubRequestError& e) {
            if (e.status() == 404)
                break; // the successors end here
            if (e.status() != 401)
                throw;
        }
    }
    throw *refusal;
}

HubRegistration HubRegistrationService::adopt(const Json& config, SecretText token,
                                              std::optional<SecretText> recoveryCode)
{
    HubRegistration registration{session_.hubUrl(), HubJson::config(config), std::move(token),
                                 std::move(recoveryCode)};
    session_.registrations().save(registration);
    return registration;
}

protocol::CoreDirectoryConfig
HubRegistrationService::registerLibrary(const protocol::CoreRegisterParams& params)
{
    std::lock_guard lock(g_changeMutex);
    const auto& client = session_.client();
    auto record = HubJson::registration(params);
    auto nodeId = params.nodeId;

    if (auto current = session_.registration()) {
        nodeId = current->config.nodeId;
        record["node_id"] = nodeId;
        try {
            const auto answer =
                client.put(HubSession::nodePath(nodeId), record, &current->writeToken);
            current->config = HubJson::config(HubJson::field(answer, "config"));
            session_.registrations().save(*current);
            return current->config;
        } catch (const HubRequestError& e) {
            if (e.status() != 404)
                throw;
            // The node is gone from the hub: register it afresh below.
        }
    }

    std::optional<HubRequestError> taken;
    std::vector<std::string> candidates{nodeId};
    for (auto& id : successorIds(nodeId))
        candidates.push_back(std::move(id));
    for (const auto& id : candidates) {
        record["node_id"] = id;
        try {
            auto answer = client.post(HubSession::kNodesPath, record);
            auto token = takeSecret(answer, "write_token");
            auto code = takeSecret(answer, "recovery_code");
            return adopt(HubJson::field(answer, "config"), std::move(token), std::move(code))
                .config;
        } catch (const HubRequestError& e) {
            if (e.status() != 409 || e.code() != "node_id_taken")
                throw;
            if (!taken)
                taken = e;
        }
    }
    throw *taken;
}

protocol::CoreDirectoryConfig HubRegistrationService::recover(const std::string& nodeId,
                                                              const std::string& recoveryCode)
{
    std::lock_guard lock(g_changeMutex);
    const auto& client = session_.client();
    const SecretText code(recoveryCode);
    return onNodeOrSuccessor(nodeId, [&](const std::string& id) {
        Json body{{"recovery_code", code.reveal()}};
        auto answer = client.post(HubSession::nodePath(id) + "/recover", body);
        auto& sent = body["recovery_code"].get_ref<std::string&>();
        sodium_memzero(sent.data(), sent.size());
        auto token = takeSecret(answer, "write_token");
        return adopt(HubJson::field(answer, "config"), std::move(token), SecretText(code.reveal()))
            .config;
    });
}

void HubRegistrationService::importWriteToken(const std::string& nodeId,
                                              const std::string& writeToken)
{
    std::lock_guard lock(g_changeMutex);
    const auto& client = session_.client();
    const auto current = session_.registration();
    onNodeOrSuccessor(nodeId, [&](const std::string& id) {
        SecretText token(writeToken);
        const auto answer = client.get(HubSession::nodePath(id) + "/config", &token);
        // The recovery code stays known when the token is one of the registration we hold.
        std::optional<SecretText> code;
        if (current && current->config.nodeId == id && current->recoveryCode)
            code.emplace(current->recoveryCode->reveal());
        adopt(answer, std::move(token), std::move(code));
        return true;
    });
}

void HubRegistrationService::purge()
{
    std::lock_guard lock(g_changeMutex);
    session_.hubUrl();
    if (const auto current = session_.registration()) {
        try {
            session_.client().del(HubSession::nodePath(current->config.nodeId),
                                  &current->writeToken);
        } catch (const HubRequestError& e) {
            // The hub refuses the token or no longer knows the node: nothing left to delete
            // there with these credentials.
            if (e.status() != 401 && e.status() != 404)
                throw;
        }
    }
    session_.registrations().clear();
}

std::optional<protocol::CoreDirectoryConfig> HubRegistrationService::config() const
{
    const auto current = session_.registration();
    if (!current)
        return std::nullopt;
    return current->config;
}

std::optional<std::string> HubRegistrationService::exportWriteToken() const
{
    const auto current = session_.registration();
    if (!current)
        return std::nullopt;
    return current->writeToken.reveal();
}

std::optional<std::string> HubRegistrationService::recoveryCode() const
{
    const auto current = session_.registration();
    if (!current || !current->recoveryCode)
        return std::nullopt;
    return current->recoveryCode->reveal();
}

} // namespace vellumora::core::hub
