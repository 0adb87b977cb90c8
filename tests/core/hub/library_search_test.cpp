// "Find a library": the saved peers and the hub directory's libraries whose name holds a text,
// each once, against a real hub.

#include "hub/support/hub_core_fixture.h"

#include "core/core_context.h"
#include "core/hub/hub_session.h"
#include "core/peers/library_search.h"
#include "core/peers/peer_store.h"

#include <algorithm>

using namespace vellumora;
using vellumora::testing::Json;

namespace {

class LibrarySearch : public vellumora::testing::HubCoreTest
{
protected:
    std::int64_t save(const std::string& name, const std::string& url, const std::string& status,
                      std::optional<std::string> uuid = {})
    {
        core::peers::NewPeer peer;
        peer.name = name;
        peer.url = url;
        peer.status = status;
        peer.connectionStatus = status == "pending" ? "pending" : "connected";
        peer.libraryUuid = std::move(uuid);
        return core::peers::PeerStore(*core::CoreContext::instance().database()).add(peer);
    }
    // "name status node_id" of each result.
    static std::vector<std::string> shown(const Json& results)
    {
        std::vector<std::string> out;
        for (const auto& r : results)
            out.push_back(r["name"].get<std::string>() + " " + r["status"].get<std::string>() +
                          " " + r.value("node_id", std::string("-")));
        return out;
    }
};

TEST_F(LibrarySearch, SavedPeersThenTheDirectoryEachLibraryOnceWithoutThisOne)
{
    registerLibrary("Ma Bibliothèque");
    registerOther("lib-b", "Bibliothèque des Pentes");
    registerOther("lib-c", "Bibliothèque du Port");
    registerOther("lib-d", "Bouquinerie");
    // B is saved under another name; E asked to connect; F was turned away.
    const auto b = save("Les Pentes", "http://127.0.0.2:8001", "active", "lib-b");
    save("Bibliothèque Voisine", "http://127.0.0.5:8001", "pending");
    save("Bibliothèque Fermée", "http://127.0.0.6:8001", "rejected", "lib-f");

    auto session = core::hub::HubSession::open();
    const core::peers::LibrarySearch search(*core::CoreContext::instance().database());
    const Json found = search.search("biblio", &session);
    // The saved peers come first; the directory's libraries follow in the hub's order.
    auto names = shown(found);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Bibliothèque Voisine pending -");
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bibliothèque Voisine pending -",
                                               "Bibliothèque du Port none lib-c",
                                               "Les Pentes active lib-b"}));
    for (const auto& r : found) {
        if (r["name"] == "Les Pentes") {
            EXPECT_EQ(r["id"], b);
            EXPECT_EQ(r["url"], "http://127.0.0.2:8001");
        } else if (r["name"] == "Bibliothèque du Port") {
            EXPECT_EQ(r["url"], "") << "the hub gives no address";
            EXPECT_EQ(r["book_count"], 7);
        }
    }

    // Without a hub only the saved peers are searched, by name or caption, in any case.
    EXPECT_EQ(shown(search.search("VOISINE", nullptr)),
              (std::vector<std::string>{"Bibliothèque Voisine pending -"}));
}

} // namespace
