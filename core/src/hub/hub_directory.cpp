/*
 * Translates directory calls into requests on the session's HubClient and reads the answers back
 * through HubJson. Browsing needs no token, while whatever concerns the own follows, contacts or
 * catalogue goes to a path under the registered node's id and carries its write token. The
 * registration is fetched from the session on each such call and not kept here. Errors of the
 * client and of the readers reach the caller, except for one refused status when a catalogue is
 * read.
 */
#include "core/hub/hub_directory.h"

#include "core/hub/hub_json.h"
#include "core/hub/own_catalog.h"

namespace vellumora::core::hub {

// Filters are added only when given; an empty country or search counts as none, but a city id of 0
// is still sent. Limit 20, offset 40 and country "FR" give "?limit=20&offset=40&country=FR".
std::vector<protocol::CoreHubProfile> HubDirectory::list(std::int64_t limit, std::int64_t offset,
                                                         const std::optional<std::string>& country,
                                                         const std::optional<std::string>& search,
                                                         const std::optional<std::int64_t>& cityId)
{
    std::string target = HubSession::kNodesPath + "?limit=" + std::to_string(limit) +
                         "&offset=" + std::to_string(offset);
    if (country && !country->empty())
        target += "&country=" + HubClient::encode(*country);
    if (search && !search->empty())
        target += "&q=" + HubClient::encode(*search);
    if (cityId)
        target += "&city_id=" + std::to_string(*cityId);
    return HubJson::list(session_.client().get(target), "nodes", &HubJson::profile);
}

protocol::CoreHubProfile HubDirectory::profile(const std::string& nodeId)
{
    return HubJson::profile(session_.client().get(HubSession::nodePath(nodeId)));
}

std::vector<protocol::CoreCatalogEntry> HubDirectory::catalog(const std::string& nodeId)
{
    const auto& client = session_.client();
    const auto path = HubSession::nodePath(nodeId) + "/catalog";
    if (const auto me = session_.registration()) {
        try {
            return HubJson::list(
                client.get(path + "?viewer=" + HubClient::encode(me->config.nodeId),
                           &me->writeToken),
                "entries", &HubJson::catalogEntry);
        } catch (const HubRequestError& e) {
            // A catalogue is public: a registration the hub no longer accepts only loses the
            // view count.
            if (e.status() != 401)
                throw;
        }
    }
    // Reached without a registration or after the 401 above: the same path, now without viewer and
    // token.
    return HubJson::list(client.get(path), "entries", &HubJson::catalogEntry);
}

protocol::CoreHubFollow HubDirectory::follow(const std::string& nodeId)
{
    const auto me = session_.requireRegistration();
    return HubJson::follow(
        session_.client().post(HubSession::nodePath(me.config.nodeId) + "/following",
                               Json{{"node_id", nodeId}}, &me.writeToken));
}

// The followed node is part of the path here, hence the encoding, whereas follow sends it in the
// body. The answer is dropped, but a refusal still throws.
void HubDirectory::unfollow(const std::string& nodeId)
{
    const auto me = session_.requireRegistration();
    session_.client().del(HubSession::nodePath(me.config.nodeId) + "/following/" +
                              HubClient::encode(nodeId),
                          &me.writeToken);
}

// The segment is appended as it stands, so it must begin with a slash. Without a registration the
// hub is not contacted at all.
std::vector<protocol::CoreHubFollow> HubDirectory::followList(const char* segment)
{
    const auto me = session_.registration();
    if (!me)
        return {};
    return HubJson::list(
        session_.client().get(HubSession::nodePath(me->config.nodeId) + segment, &me->writeToken),
        "follows", &HubJson::follow);
}

std::vector<protocol::CoreHubFollow> HubDirectory::followers()
{
    return followList("/followers");
}

std::vector<protocol::CoreHubFollow> HubDirectory::following()
{
    return followList("/following");
}

std::vector<protocol::CoreHubFollow> HubDirectory::pendingRequests()
{
    return followList("/follow-requests");
}

// The decision is passed on as given. Without a sealed contact the key is left out of the body,
// not sent as null.
protocol::CoreHubFollow HubDirectory::resolveFollow(std::int64_t followId,
                                                    const std::string& decision,
                                                    const std::optional<std::string>& sealedContact)
{
    const auto me = session_.requireRegistration();
    Json body{{"decision", decision}};
    if (sealedContact)
        body["sealed_contact"] = *sealedContact;
    return HubJson::follow(session_.client().post(HubSession::nodePath(me.config.nodeId) +
                                                      "/follows/" + std::to_string(followId) +
                                                      "/resolve",
                                                  body, &me.writeToken));
}

// The two lists are paired by position: ids 7 and 9 with texts a and b give one entry for 7 with a
// and one for 9 with b. Unequal lengths are refused before anything is sent, as the pairing would
// be unknown.
std::int32_t HubDirectory::syncContacts(const std::vector<std::int64_t>& followIds,
                                        const std::vector<std::string>& sealedContacts)
{
    if (followIds.size() != sealedContacts.size())
        throw CoreError("hubDirectorySyncContacts needs as many sealed contacts (" +
                        std::to_string(sealedContacts.size()) + ") as follow ids (" +
                        std::to_string(followIds.size()) + ")");
    const auto me = session_.requireRegistration();
    // Made an array explicitly, since a default Json is null and empty lists would then send null
    // instead of [].
    Json contacts = Json::array();
    for (std::size_t i = 0; i < followIds.size(); ++i)
        contacts.push_back(
            Json{{"follow_id", followIds[i]}, {"sealed_contact", sealedContacts[i]}});
    const auto answer =
        session_.client().put(HubSession::nodePath(me.config.nodeId) + "/followers/contacts",
                              Json{{"contacts", std::move(contacts)}}, &me.writeToken);
    return static_cast<std::int32_t>(HubJson::integer(answer, "updated"));
}

// The registration comes first, so an unregistered library fails before its catalogue is gathered.
// The number returned is the hub's count, not one taken locally.
std::int32_t HubDirectory::syncCatalog()
{
    const auto me = session_.requireRegistration();
    const auto body = OwnCatalog::publication(session_.database());
    const auto answer = session_.client().put(HubSession::nodePath(me.config.nodeId) + "/catalog",
                                              body, &me.writeToken);
    return static_cast<std::int32_t>(HubJson::integer(answer, "count"));
}

} // namespace vellumora::core::hub
