// Follows, names and hub borrow requests through the real core and hub, with a second library
// driven over HTTP.

#include "hub_directory_support.h"

#include <QElapsedTimer>
#include <QUuid>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The library under test works through its provider, while the second one, atelier, is played by
// the test with plain HTTP calls to the same hub. SetUp() needs its order: the identity before its
// public key, the key before atelier is registered with it, and publishing before the node id can
// be read.
class HubFollowsTest : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // A new random id for each test, so that no test works with the identity of an earlier
        // one.
        awaitTask(native::initIdentityFfi(
            QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
        ownKey_ = awaitTask(ffi.getLocalX25519PublicKey()).value_or(QString());
        ASSERT_FALSE(ownKey_.isEmpty());
        // The second library's key is this one's own, so that what is sealed for it can be read.
        atelier_ = std::make_unique<OtherLibrary>(
            hubUrl(), "atelier", "127.0.0.20",
            nlohmann::json{{"display_name", "Atelier du Livre"},
                           {"requires_approval", true},
                           {"x25519_public_key", ownKey_.toStdString()}});
        awaitTask(provider().enableAndPublish("Moulin des Livres"));
        // An assertion, because the next line dereferences the configuration to get the node id.
        ASSERT_TRUE(provider().isRegistered());
        own_ = provider().config()->nodeId().toStdString();
    }

    // For results that arrive with no task to await. It keeps the event loop running for up to 5
    // seconds and returns in either case, so the caller must check the condition again afterwards.
    void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    OtherLibrary& atelier() { return *atelier_; }

    QString ownKey_;
    // The hub's node id of the library under test, kept as std::string for the JSON bodies that
    // atelier sends.
    std::string own_;
    // A pointer because the library can be built only in SetUp(), once the key is known.
    std::unique_ptr<OtherLibrary> atelier_;
};

} // namespace

TEST_F(HubFollowsTest, AnApprovedFollowCarriesASealedContactOnlyThisLibraryCanOpen)
{
    // The request itself succeeds, but atelier was registered with requires_approval, so the
    // follow stays pending until atelier answers.
    EXPECT_TRUE(awaitTask(provider().follow("atelier")));
    EXPECT_EQ(provider().followStatusFor("atelier"), "pending");
    EXPECT_FALSE(provider().isBusy("atelier"));
    waitFor([&] { return provider().displayNameFor("atelier").has_value(); });
    EXPECT_EQ(provider().displayNameFor("atelier"), "Atelier du Livre");

    const auto requests = atelier().get(atelier().nodePath() + "/follow-requests")["follows"];
    ASSERT_EQ(requests.size(), 1u);
    // The test takes atelier's part here and seals the contact with the follower's public key,
    // which is the key of the library under test.
    const QString sealed = awaitTask(ffi.sealBlob(ownKey_, "Atelier, 3 rue des Tanneurs"));
    atelier().post(atelier().nodePath() + "/follows/" +
                       std::to_string(requests[0]["id"].get<std::int64_t>()) + "/resolve",
                   {{"decision", "approve"}, {"sealed_contact", sealed.toStdString()}});

    // The approval was made on the hub behind the provider's back, so the list has to be fetched
    // again before the follow reads as active.
    awaitTask(provider().loadFollowing());
    const auto follow = provider().followFor("atelier");
    ASSERT_TRUE(follow.has_value());
    EXPECT_EQ(follow->status(), "active");
    ASSERT_TRUE(follow->encryptedContact().has_value());
    EXPECT_EQ(awaitTask(provider().openContact(*follow->encryptedContact())),
              "Atelier, 3 rue des Tanneurs");
    // Text that cannot be opened gives no value instead of an exception.
    EXPECT_EQ(awaitTask(provider().openContact("not sealed")), std::nullopt);
    // Reading a contact may be logged, but the sealed text itself must not appear in the log.
    for (const QString& line : log.startingWith("[CONTACT-READ]"))
        EXPECT_FALSE(line.contains(*follow->encryptedContact()));

    // The name is written straight to the preferences, so it has to be loaded by hand. From then
    // on it wins over the name atelier published.
    prefs_->setString("hub_follow_custom_names", R"({"atelier": "Chez Marie"})");
    provider().loadCustomFollowNames();
    EXPECT_EQ(provider().displayNameFor("atelier"), "Chez Marie");
    EXPECT_TRUE(awaitTask(provider().unfollow("atelier")));
    EXPECT_EQ(provider().followFor("atelier"), std::nullopt);
}

TEST_F(HubFollowsTest, FollowRequestsAreAnsweredAndTheContactGoesToActiveFollowers)
{
    // Atelier now asks to follow this library, so the request arrives from outside and shows up
    // only after the load below.
    atelier().post(atelier().nodePath() + "/following", {{"node_id", own_}}, 201);
    awaitTask(provider().loadPendingRequests());
    ASSERT_TRUE(provider().hasIncomingFollowRequestFrom("atelier"));
    EXPECT_FALSE(provider().hasIncomingFollowRequestFrom(QString::fromStdString(own_)));
    // A copy, because answering the request empties the pending list, and its id is still needed
    // at the end of the test.
    const HubFollow request = provider().pendingRequests().front();

    // The tags, the bell character and the outer blanks go, while the tab inside the text stays.
    provider().setContactInfo("  <b>Moulin</b>\t05 55 12 34 56\u0007 ");
    EXPECT_EQ(provider().contactInfo(), "Moulin\t05 55 12 34 56");
    // The key in the request is the one atelier registered, which is this library's own. That is
    // why the pushed contact can be opened further down.
    const auto sealed = awaitTask(provider().sealContactFor(*request.followerX25519PublicKey()));
    ASSERT_TRUE(sealed.has_value());
    ASSERT_TRUE(awaitTask(provider().resolveFollow(request.id(), "approve", sealed)));
    EXPECT_TRUE(provider().pendingRequests().empty());
    ASSERT_EQ(provider().followers().size(), 1u);
    EXPECT_EQ(provider().followers().front().status(), "active");

    // The approved follower holds a sealed copy of the old text, so a changed contact has to be
    // sealed and sent again.
    provider().setContactInfo("Moulin, place du Marché");
    awaitTask(provider().syncContactToFollowers());
    // Read from atelier's side of the hub, so this is what the follower really receives.
    const auto following = atelier().get(atelier().nodePath() + "/following")["follows"];
    ASSERT_EQ(following.size(), 1u);
    const QString pushed = QString::fromStdString(following[0]["encrypted_contact"]);
    EXPECT_EQ(awaitTask(ffi.openBlob(pushed)), "Moulin, place du Marché");
    // A refused answer comes back as false with actionError() set; it does not throw.
    EXPECT_FALSE(awaitTask(provider().resolveFollow(request.id() + 1000, "approve")))
        << "no such request";
    EXPECT_TRUE(provider().actionError().has_value());
}

TEST_F(HubFollowsTest, HubBorrowRequestsAndARefusedCancel)
{
    ASSERT_TRUE(
        awaitTask(provider().createBorrowRequest("atelier", "9782070360024", "L'Étranger")));
    awaitTask(provider().loadOutgoingHubRequests());
    ASSERT_EQ(provider().outgoingHubRequests().size(), 1u);
    const auto sent = provider().outgoingHubRequests().front();
    EXPECT_EQ(sent.status, "pending");

    // The lender answered first: the hub refuses the cancel, and the request stays.
    atelier().post(atelier().nodePath() + "/borrow-requests/" + std::to_string(sent.id) +
                       "/resolve",
                   {{"decision", "accept"}});
    EXPECT_FALSE(awaitTask(provider().cancelHubBorrowRequest(sent.id)));
    EXPECT_TRUE(provider().actionError().has_value());
    ASSERT_EQ(provider().outgoingHubRequests().size(), 1u);
    // The busy mark of a request is kept under hub_borrow_ and its id, and it has to be lifted
    // after a failure as well, or the request would stay busy for good.
    EXPECT_FALSE(provider().isBusy(QString("hub_borrow_%1").arg(sent.id)));

    // Unlike the refused cancel, a request to a library the hub does not know leaves the task as
    // an exception.
    EXPECT_ANY_THROW(awaitTask(provider().createBorrowRequest("nobody", "9782070360024", "x")));

    // A request received: answered, then hidden locally for good.
    ASSERT_TRUE(awaitTask(provider().registerLibrary(lendingRegistration(own_))));
    // The roles change: atelier borrows and this library lends, under the lending registration
    // made just before.
    const auto created = atelier().post(
        atelier().nodePath() + "/borrow-requests",
        {{"lender_node_id", own_}, {"isbn", "9782070413119"}, {"title", "La Peste"}}, 201);
    awaitTask(provider().loadIncomingHubRequests());
    ASSERT_EQ(provider().incomingHubRequests().size(), 1u);
    const auto received = provider().incomingHubRequests().front().id;
    // Accepting lends a copy: without one the request waits.
    EXPECT_FALSE(awaitTask(provider().resolveHubBorrowRequest(received, "accept")));
    EXPECT_EQ(provider().incomingHubRequests().front().status, "pending");
    ASSERT_TRUE(awaitTask(api_->setup("Moulin des Livres")).isSuccess());
    const auto book = awaitTask(
        api_->createBook({{"title", "La Peste"}, {"isbn", "9782070413119"}, {"owned", true}}));
    // The new id may stand at the top level of the answer or inside a book object; both forms are
    // read.
    const auto bookId =
        (book.data.contains("id") ? book.data["id"] : book.data["book"]["id"]).get<std::int64_t>();
    ASSERT_TRUE(
        awaitTask(api_->createCopy({{"book_id", bookId}, {"status", "available"}})).isSuccess());
    // The same request as before: the refused attempt left it pending, so it can be accepted once
    // there is an available copy.
    EXPECT_TRUE(awaitTask(provider().resolveHubBorrowRequest(received, "accept")));
    EXPECT_EQ(provider().incomingHubRequests().front().status, "accepted");
    // An answered request cannot be answered a second time, not even with the opposite decision.
    EXPECT_FALSE(awaitTask(provider().resolveHubBorrowRequest(received, "reject")));
    EXPECT_TRUE(provider().actionError().has_value());
    provider().dismissHubRequest(received);
    // The list is fetched again on purpose: a dismissed request has to stay hidden after a reload,
    // not just vanish from the list in memory.
    awaitTask(provider().loadIncomingHubRequests());
    EXPECT_TRUE(provider().incomingHubRequests().empty());
    (void)created;
}

// The provider reads the time from clock_, so the hour passes without waiting. Each lookup leaves
// one log line, and counting those lines shows whether a call went out or was held back.
TEST_F(HubFollowsTest, AnUnknownLibraryIsNotLookedUpAgainForAnHour)
{
    awaitTask(provider().refreshName("ghost"));
    awaitTask(provider().refreshName("ghost"));
    EXPECT_EQ(log.startingWith("HubDirectoryProvider refreshName(ghost)").size(), 1);
    clock_ = clock_.addSecs(59 * 60);
    // resolveNames() is a second way to a lookup, with a log line of its own, and it has to
    // respect the same hour.
    provider().resolveNames({"ghost"});
    awaitTask(provider().refreshName("ghost"));
    EXPECT_EQ(log.startingWith("HubDirectoryProvider refreshName(ghost)").size(), 1);
    EXPECT_TRUE(log.startingWith("HubDirectoryProvider _resolveNames(ghost)").isEmpty());
    // 59 minutes and 61 seconds make 3601 seconds since the first lookup, one second past the
    // hour, so the next call goes out.
    clock_ = clock_.addSecs(61);
    awaitTask(provider().refreshName("ghost"));
    EXPECT_EQ(log.startingWith("HubDirectoryProvider refreshName(ghost)").size(), 2);
    EXPECT_EQ(provider().displayNameFor("ghost"), std::nullopt);
}
