#include "core/hub/hub_session.h"

#include "core/core_context.h"

namespace vellumora::core::hub {

namespace {

std::filesystem::path keyFileFor(const store::Database& db)
{
    const auto& file = db.file();
    return file.parent_path() / (file.stem().string() + "-hub.key");
}

// One spelling per hub, so that a trailing slash does not make a registration look foreign.
std::optional<std::string> normalised(std::optional<std::string> url)
{
    if (url) {
        while (!url->empty() && url->back() == '/')
            url->pop_back();
    }
    return url;
}

} // namespace

const std::string HubSession::kNodesPath = "/api/directory/nodes";

HubSession::HubSession(std::shared_ptr<store::Database> db, std::optional<std::string> hubUrl)
    : db_(std::move(db)), hubUrl_(std::move(hubUrl)), store_(*db_, keyFileFor(*db_))
{
    if (hubUrl_)
        client_.emplace(*hubUrl_);
}

HubSession HubSession::open()
{
    auto& context = CoreContext::instance();
    return HubSession(context.database(), normalised(context.hubUrl()));
}

std::optional<HubRegistration> HubSession::registration() const
{
    if (!hubUrl_)
        return std::nullopt;
    return store_.load(*hubUrl_);
}

HubRegistration HubSession::requireRegistration() const
{
    auto current = registration();
    if (!current)
        throw CoreError("This library is not registered in the hub directory: register it first");
    return std::move(*current);
}

const std::string& HubSession::hubUrl() const
{
    if (!hubUrl_)
        throw CoreError("The hub address is not set: call setHubUrlFfi first");
    return *hubUrl_;
}

const HubClient& HubSession::client() const
{
    hubUrl();
    return *client_;
}

std::string HubSession::nodePath(const std::string& nodeId)
{
    return kNodesPath + "/" + HubClient::encode(nodeId);
}

} // namespace vellumora::core::hub
