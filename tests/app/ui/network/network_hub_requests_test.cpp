// Follow requests received through a real hub: their number on the my-network tab, tiles named
// by the follower, and answers in place; an approved follower that published a key gets this
// library's contact sealed to it, one without a key is approved without it.

#include "network_screen_fixture.h"

#include "app/providers/hub_directory_support.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// An empty subclass, so that the suite has its own name and the instantiation below applies to
// these tests alone.
class NetworkHubRequests : public NetworkScreenTest
{
};

INSTANTIATE_TEST_SUITE_P(Bridge, NetworkHubRequests, ::testing::Values(true));

TEST_P(NetworkHubRequests, RequestsAreCountedNamedAndAnsweredInPlace)
{
    // Publishing comes first: the followers need the node id read from the directory's config on
    // the next line to address their requests.
    ASSERT_TRUE(awaitTask(directory->enableAndPublish("Library A")));
    const std::string own = directory->config()->nodeId().toStdString();
    const QString ownKey = awaitTask(FfiService::instance().getLocalX25519PublicKey()).value_or("");
    ASSERT_FALSE(ownKey.isEmpty());
    // The first follower's key is this library's own, so that what is sealed for it can be read.
    OtherLibrary keyed(
        hub->url(), "atelier", "127.0.21.1",
        {{"display_name", "Atelier du Livre"}, {"x25519_public_key", ownKey.toStdString()}});
    OtherLibrary keyless(hub->url(), "moulin", "127.0.22.1", {{"display_name", "Moulin"}});
    // A name in lower case: its tile must still show the capital initial "C".
    OtherLibrary casa(hub->url(), "casa", "127.0.23.1", {{"display_name", "casa del libro"}});
    for (OtherLibrary* follower : {&keyed, &keyless, &casa})
        follower->post(follower->nodePath() + "/following", {{"node_id", own}}, 201);
    // Set before any approval, because this exact text is what the approved follower's sealed
    // contact must open to.
    directory->setContactInfo("Library A, 3 rue des Tanneurs");

    openScreen();
    ASSERT_TRUE(waitFor([&] { return screen->followRequestCount() == 3; }));
    EXPECT_EQ(screen->tabs()[0].toMap().value("badge").toInt(), 3);
    HubRequestsList* tiles = network().hubRequests();
    EXPECT_TRUE(network().showHubRequests());
    ASSERT_EQ(tiles->count(), 3);
    QStringList shown;
    for (int i = 0; i < tiles->rowCount(); ++i) {
        const QModelIndex at = tiles->index(i);
        shown << at.data(HubRequestsList::TextRole).toString() + "|" +
                     at.data(HubRequestsList::IsNodeIdRole).toString() + "|" +
                     at.data(HubRequestsList::InitialRole).toString();
    }
    // Sorting makes the comparison independent of the tiles' order. The sort is case-sensitive, so
    // "casa del libro" comes after "Moulin".
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Atelier du Livre|false|A", "Moulin|false|M",
                                  "casa del libro|false|C"}));

    // Finds the request's id by its follower's node id among those still pending at the time of
    // the call. Without a match it gives -1, typed as int64 because both returns of the lambda
    // must deduce the same type.
    const auto idOf = [&](const QString& follower) {
        for (const HubFollow& request : directory->pendingRequests())
            if (request.followerNodeId() == follower)
                return request.id();
        return std::int64_t(-1);
    };
    ASSERT_TRUE(awaitTask(tiles->answer(idOf("atelier"), "approve")));
    ASSERT_TRUE(awaitTask(tiles->answer(idOf("moulin"), "approve")));
    ASSERT_TRUE(awaitTask(tiles->answer(idOf("casa"), "reject")));
    // Checked without waiting: once the last answer's task has finished, the tiles, the count and
    // the section must already be up to date.
    EXPECT_EQ(tiles->count(), 0);
    EXPECT_EQ(screen->followRequestCount(), 0);
    EXPECT_FALSE(network().showHubRequests());

    // Asks the hub as the follower, so the checks see what the other library receives and not what
    // this one believes it sent.
    const auto followingOf = [](OtherLibrary& library) {
        return library.get(library.nodePath() + "/following")["follows"];
    };
    const auto atelierFollows = followingOf(keyed);
    ASSERT_EQ(atelierFollows.size(), 1u);
    EXPECT_EQ(atelierFollows[0]["status"], "active");
    // Opening the blob works here only because "atelier" published this library's own public key;
    // a blob sealed to another key could not be read back.
    EXPECT_EQ(awaitTask(FfiService::instance().openBlob(
                  QString::fromStdString(atelierFollows[0]["encrypted_contact"]))),
              "Library A, 3 rue des Tanneurs");
    const auto moulinFollows = followingOf(keyless);
    ASSERT_EQ(moulinFollows.size(), 1u);
    EXPECT_EQ(moulinFollows[0]["status"], "active");
    EXPECT_TRUE(moulinFollows[0]["encrypted_contact"].is_null()) << moulinFollows.dump();
}

} // namespace
