/*
 * Finds libraries by name, first among the saved peers and then, given a hub session, in the hub
 * directory. The peers go into the result array first, so that a directory entry can be matched by
 * UUID against what is there and add its node id and book count instead of appearing twice. Peers
 * without a standing are passed over in both steps, so such a library can still appear as a plain
 * directory entry with the status "none".
 */
#include "core/peers/library_search.h"

#include "core/base/json_or_null.h"
#include "core/hub/hub_directory.h"
#include "core/hub/hub_session.h"
#include "core/peers/peer_store.h"

#include <algorithm>
#include <cctype>

namespace vellumora::core::peers {

namespace {

using Json = nlohmann::ordered_json;
using http::orNull;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values.
std::string folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// `foldedText` must be folded by the caller; only the name is folded here. An empty text is found
// in every name.
bool holds(const std::string& name, const std::string& foldedText)
{
    return folded(name).find(foldedText) != std::string::npos;
}

// How this library stands with a saved peer; none for one it turned away.
std::optional<std::string> standing(const PeerRow& peer)
{
    if (peer.status == "pending" || peer.connectionStatus == "pending")
        return std::string("pending");
    if (peer.status == "active")
        return std::string("active");
    return std::nullopt;
}

Json peerResult(const PeerRow& peer, const std::string& status)
{
    return Json{{"id", peer.id},
                {"name", peer.name},
                {"url", peer.url.rfind("relay://", 0) == 0 ? std::string() : peer.url},
                {"status", status},
                {"relay_url", orNull(peer.relayUrl)},
                {"mailbox_id", orNull(peer.mailboxId)},
                {"library_uuid", orNull(peer.libraryUuid)}};
}

} // namespace

Json LibrarySearch::search(const std::string& text, hub::HubSession* session) const
{
    const std::string wanted = folded(text);
    const PeerStore peers(db_);
    Json out = Json::array();
    // A saved peer matches by the name it gave or by the caption the user wrote for it.
    for (const PeerRow& peer : peers.list()) {
        const auto status = standing(peer);
        if (status &&
            (holds(peer.name, wanted) || (peer.displayName && holds(*peer.displayName, wanted))))
            out.push_back(peerResult(peer, *status));
    }
    if (!session)
        return out;

    const auto own = session->registration();
    for (const auto& profile :
         hub::HubDirectory(*session).list(kDirectoryLimit, 0, std::nullopt, text, std::nullopt)) {
        if (own && profile.nodeId == own->config.nodeId)
            continue;
        // The directory names a library by its UUID: a saved peer with it is that library, also
        // when it is saved under another name.
        auto same = std::find_if(out.begin(), out.end(), [&](const Json& r) {
            return r["library_uuid"].is_string() && r["library_uuid"] == profile.nodeId;
        });
        if (same == out.end()) {
            // No result carries this UUID yet, so the saved peers are asked directly. Several rows
            // may be returned, and the first one with a standing is used.
            for (const PeerRow& peer : peers.findByLibraryUuid(profile.nodeId)) {
                if (const auto status = standing(peer)) {
                    out.push_back(peerResult(peer, *status));
                    // push_back may move the array's elements, so the iterator is taken anew
                    // before the directory fields are written through it.
                    same = std::prev(out.end());
                    break;
                }
            }
        }
        if (same == out.end()) {
            out.push_back(Json{{"id", nullptr},
                               {"name", profile.displayName},
                               {"url", ""},
                               {"status", "none"},
                               {"relay_url", nullptr},
                               {"mailbox_id", nullptr},
                               {"library_uuid", profile.nodeId}});
            same = std::prev(out.end());
        }
        (*same)["node_id"] = profile.nodeId;
        (*same)["book_count"] = profile.bookCount;
    }
    return out;
}

} // namespace vellumora::core::peers
