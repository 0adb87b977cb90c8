// Sync between two linked installations: operations pushed and pulled over the device listener,
// reviewed on the receiving side, and requests that do not come from a linked device refused.

#include "devices/device_listener_fixture.h"

#include "core/core_context.h"
#include "core/devices/linked_device_repository.h"
#include "core/devices/sync/sync_queue.h"
#include "core/devices/sync/sync_review.h"
#include "core/devices/sync_signature.h"
#include "core/store/books/book_repository.h"
#include "core/store/books/note_repository.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::LinkedDeviceRepository;
using core::devices::SyncQueue;
using core::devices::SyncReview;
using core::devices::SyncSignature;
using ::testing::HasSubstr;

namespace {

// Pairs this process's core, the office, with a second installation, the laptop, which has its own
// database and listener in the same process. The tests start syncs from the office through its
// HTTP API and approve or reject what arrived through core calls; on the laptop they use its
// repositories, SyncQueue and SyncReview directly on its database. An operation therefore goes
// from a library change into a queue, over the listener into the other side's review, and into
// that library only on approval.
class DeviceSync : public DeviceListenerFixture
{
protected:
    void SetUp() override
    {
        DeviceListenerFixture::SetUp();
        // The two ids belong to different databases: laptopId is the laptop's row in the office's
        // list, used in sync URLs here, and officeId is the office's row in the laptop's list,
        // used to read the laptop's outgoing queue. Swapping them would query the wrong device.
        std::tie(laptopId, officeId) = pairConfirmed(laptop);
        // Zero is also what sync() takes to mean "use the laptop", so a failed pairing has to stop
        // here; a fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(laptopId, 0);
    }

    // A deviceId of 0 stands for the linked laptop. Without a peerUrl the key is left out of the
    // body altogether, so the core has to fall back on an address it already knows or refuse.
    std::pair<int, nlohmann::json> sync(const std::string& direction,
                                        std::optional<std::string> peerUrl, int deviceId = 0)
    {
        nlohmann::json body = {{"direction", direction}};
        if (peerUrl)
            body["peer_url"] = *peerUrl;
        return postJson(
            localPort, "/api/devices/sync/" + std::to_string(deviceId ? deviceId : laptopId), body);
    }

    // Syncs with the laptop at its address and expects success; answers the three counts.
    std::array<std::int64_t, 3> syncWithLaptop(const std::string& direction)
    {
        const auto [status, answer] = sync(direction, laptop.baseUrl());
        EXPECT_EQ(status, 200) << answer.dump();
        // The order is sent, received, pending. The pending count is the office's own: a push of
        // one book gives {1, 0, 0} even though the laptop now has one operation to review. The
        // default of -1 keeps a missing field from passing as a real zero.
        return {answer.value("sent_count", -1), answer.value("received_count", -1),
                answer.value("pending_review_count", -1)};
    }

    std::vector<std::string> laptopTitles()
    {
        std::vector<std::string> titles;
        for (const auto& book : core::store::BookRepository(*laptop.database).list())
            titles.push_back(book.title);
        return titles;
    }

    // Goes through the core's own call, unlike laptopTitles(), which reads the laptop's repository
    // because that side has no core to call.
    std::vector<std::string> officeTitles()
    {
        std::vector<std::string> titles;
        for (const auto& book :
             core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt))
            titles.push_back(book.title);
        return titles;
    }

    // Keeps the order of the review list, which the tests rely on when they take ids[0] for the
    // first change pulled and ids[1] for the second.
    std::vector<std::int32_t> pendingIds()
    {
        std::vector<std::int32_t> ids;
        for (const auto& op : core.call<protocol::DeviceSyncPendingReview>())
            ids.push_back(op.id);
        return ids;
    }

    SecondInstallation laptop{"library-1"};
    std::int32_t laptopId = 0;
    std::int32_t officeId = 0;
};

using Counts = std::array<std::int64_t, 3>;

} // namespace

TEST_F(DeviceSync, PushMovesABookIntoTheOtherDevicesReview)
{
    createBook("Dune", R"(["Science fiction"])");
    EXPECT_EQ(syncWithLaptop("push"), (Counts{1, 0, 0}));

    SyncQueue laptopQueue(*laptop.database);
    const auto pending = laptopQueue.pendingReview();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].operation, "INSERT");
    EXPECT_EQ(pending[0].entityType, "book");
    EXPECT_EQ(pending[0].source, "device:Office PC");
    EXPECT_THAT(*pending[0].payload, HasSubstr("Dune"));
    EXPECT_TRUE(laptopTitles().empty()) << "nothing applies before the review";

    // The return value counts the operations that were applied, not the ids that were passed in.
    EXPECT_EQ(SyncReview(*laptop.database).approve({pending[0].id}), 1u);
    EXPECT_THAT(laptopTitles(), ::testing::ElementsAre("Dune"));
    // The subject index came along, so the shelf filter finds the book.
    core::store::BookQuery shelf;
    shelf.tag = "science fiction";
    EXPECT_EQ(core::store::BookRepository(*laptop.database).list(shelf).size(), 1u);
    // Applying it did not queue it back to where it came from.
    EXPECT_TRUE(laptopQueue.outgoing(officeId, 10).empty());

    // The operation was delivered by the first push, so a repeat finds nothing left to send.
    EXPECT_EQ(syncWithLaptop("push"), (Counts{0, 0, 0}));
    const auto device = core.call<protocol::DeviceListLinked>().at(0);
    EXPECT_TRUE(device.lastSyncedAt.has_value());
    // The address came in as peer_url; it is remembered because the sync through it succeeded.
    EXPECT_EQ(device.lastAddress, laptop.baseUrl());
}

TEST_F(DeviceSync, PullBringsTheOtherDevicesChangesForReviewOnce)
{
    core::store::BookRepository laptopBooks(*laptop.database);
    protocol::CoreBook book;
    book.title = "Solaris";
    const auto created = laptopBooks.create(book);
    // The note is written after its book and refers to it by id, which gives two operations that
    // depend on each other: book first, note second.
    core::store::NoteRepository(*laptop.database).create(*created.id, "a note", 12);

    EXPECT_EQ(syncWithLaptop("pull"), (Counts{0, 2, 2}));
    const auto pending = core.call<protocol::DeviceSyncPendingReview>();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].entityType, "book");
    EXPECT_EQ(pending[1].entityType, "note");
    EXPECT_EQ(pending[0].source, "device:Laptop");

    // Nothing comes twice, and the second pull tells the laptop what already arrived.
    EXPECT_EQ(syncWithLaptop("pull"), (Counts{0, 0, 2}));
    EXPECT_TRUE(SyncQueue(*laptop.database).outgoing(officeId, 10).empty());

    // The note cannot apply before its book: it stays for review; then both apply.
    EXPECT_EQ(core.call<protocol::DeviceSyncApprove>(std::vector<std::int32_t>{pending[1].id}), 0u);
    // The failed approval must not use up the note or touch the book, so both are still listed.
    EXPECT_EQ(pendingIds().size(), 2u);
    EXPECT_EQ(core.call<protocol::DeviceSyncApproveAll>(), 2u);
    EXPECT_THAT(officeTitles(), ::testing::ElementsAre("Solaris"));
    // The laptop's id can be used here because the office library was empty: Solaris kept its
    // number. With that number already taken, the lookup would need the id given on this side.
    EXPECT_EQ(core.call<protocol::GetBookNotes>(*created.id).size(), 1u);
    EXPECT_TRUE(pendingIds().empty());
    // Nothing to send back.
    EXPECT_EQ(syncWithLaptop("push"), (Counts{0, 0, 0}));
}

TEST_F(DeviceSync, ApproveRejectResetAndBackfillCount)
{
    // Books made before the laptop was linked are not in its queue until a backfill.
    createBook("Before 1");
    createBook("Before 2");
    // Unlinking and pairing again makes both books older than the link. The new pairing may hand
    // out other ids, so both stored ids are replaced; sync() would otherwise ask for a device that
    // was removed.
    LinkedDeviceRepository(*core::CoreContext::instance().database()).remove(laptopId);
    std::tie(laptopId, officeId) = pairConfirmed(laptop);

    EXPECT_EQ(core.call<protocol::DeviceSyncBackfill>(), 2u);
    EXPECT_EQ(core.call<protocol::DeviceSyncBackfill>(), 0u) << "already queued";
    createBook("After");
    // Three are the two backfilled books plus "After", which was queued as it was made because the
    // link already existed.
    EXPECT_EQ(syncWithLaptop("push"), (Counts{3, 0, 0}));
    // The laptop takes them, so the books it makes next get numbers of their own.
    EXPECT_EQ(SyncReview(*laptop.database).approveAll(), 3u);

    // Three books from the laptop to review.
    core::store::BookRepository laptopBooks(*laptop.database);
    for (const auto* title : {"L1", "L2", "L3"}) {
        protocol::CoreBook book;
        book.title = title;
        laptopBooks.create(book);
    }
    EXPECT_EQ(syncWithLaptop("pull"), (Counts{0, 3, 3}));
    auto ids = pendingIds();
    // Unknown ids are passed over and not counted, so {L1, 999} gives 1. From the three pending
    // books, L1 is rejected here, L2 is approved below, and L3 is left for the reject-all, after
    // which approve-all finds 0.
    EXPECT_EQ(core.call<protocol::DeviceSyncReject>(std::vector<std::int32_t>{ids[0], 999}), 1u);
    EXPECT_EQ(core.call<protocol::DeviceSyncApprove>(std::vector<std::int32_t>{999}), 0u);
    EXPECT_EQ(core.call<protocol::DeviceSyncApprove>(std::vector<std::int32_t>{ids[1]}), 1u);
    EXPECT_EQ(core.call<protocol::DeviceSyncRejectAll>(), 1u);
    EXPECT_EQ(core.call<protocol::DeviceSyncApproveAll>(), 0u);
    EXPECT_THAT(officeTitles(), ::testing::Contains("L2"));
    EXPECT_THAT(officeTitles(), ::testing::Not(::testing::Contains("L1")));

    // Reset drops what waits on either side and makes the next backfill queue everything again.
    createBook("Unsent");
    for (const auto* title : {"L4", "L5"}) {
        protocol::CoreBook book;
        book.title = title;
        laptopBooks.create(book);
    }
    syncWithLaptop("pull");
    // Three is the sum of both kinds of waiting work: "Unsent" in the outgoing queue, and L4 and
    // L5 pulled but not reviewed.
    EXPECT_EQ(core.call<protocol::DeviceSyncReset>(), 3u);
    EXPECT_TRUE(pendingIds().empty());
    // The backfill covers the whole office library, five books here: "Before 1", "Before 2",
    // "After", "L2" and "Unsent". L2 counts too, although it came from the laptop.
    EXPECT_EQ(core.call<protocol::DeviceSyncBackfill>(), officeTitles().size());
}

TEST_F(DeviceSync, MoreThanOneBatchTravelsInOneSync)
{
    // 501 books on each side, written the way a bulk import would, in one statement.
    const std::string insert =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
        "INSERT INTO books (title, shelf_position, created_at, updated_at) "
        "SELECT '{side} ' || i, i, 'c', 'u' FROM n";
    // Each call works on its own copy of the statement, so the placeholder is still there for the
    // second side. The 6 is the length of "{side}". The name lands inside a quoted SQL literal, so
    // it must not contain a single quote.
    const auto write = [&](core::store::Database& db, const std::string& side) {
        auto sql = insert;
        sql.replace(sql.find("{side}"), 6, side);
        // These rows do not pass through BookRepository, so the counts below hold only if plain
        // inserts into the table are queued as well.
        db.write([&](SQLite::Database& connection) { connection.exec(sql); });
    };
    write(*core::CoreContext::instance().database(), "Office");
    write(*laptop.database, "Laptop");

    EXPECT_EQ(syncWithLaptop("both"), (Counts{501, 501, 501}));
    EXPECT_EQ(SyncQueue(*laptop.database).pendingCount(), 501);
    // Nothing travels again in either direction, but the 501 received operations still wait, since
    // nobody has reviewed them.
    EXPECT_EQ(syncWithLaptop("both"), (Counts{0, 0, 501}));
}

TEST_F(DeviceSync, ErrorsOfTheSyncRequest)
{
    // One request and the refusal expected for it. A deviceId of 0 means the laptop, and error is
    // only a part of the message to look for.
    struct Case
    {
        const char* what;
        std::string direction;
        std::optional<std::string> peerUrl;
        int deviceId;
        int status;
        const char* error;
    };
    // Each row spoils one thing in an otherwise valid request. The order matters: "no address
    // known yet" needs a laptop that has not been synced with, so no row may succeed before it,
    // and "nobody listening" comes last so that its error is the one found on the device
    // afterwards.
    const std::vector<Case> cases = {
        {"unknown device", "both", laptop.baseUrl(), 999, 404, "not found"},
        {"bad direction", "sideways", laptop.baseUrl(), 0, 400, "direction"},
        {"not http", "both", "ftp://127.0.0.1:1", 0, 400, "peer_url"},
        {"no port", "both", "http://127.0.0.1", 0, 400, "peer_url"},
        {"a path", "both", laptop.baseUrl() + "/api", 0, 400, "peer_url"},
        {"no address known yet", "both", std::nullopt, 0, 400, "No address"},
        {"nobody listening", "both", "http://127.0.0.1:1", 0, 502, "cannot be reached"},
    };
    for (const auto& c : cases) {
        const auto [status, answer] = sync(c.direction, c.peerUrl, c.deviceId);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_THAT(answer.value("error", ""), HasSubstr(c.error)) << c.what;
    }
    EXPECT_THAT(core.call<protocol::DeviceListLinked>().at(0).lastSyncError.value_or(""),
                HasSubstr("cannot be reached"));

    // Once the device answered at an address, a sync without one goes there.
    syncWithLaptop("both");
    // The same request without an address got 400 in the table above; now the address remembered
    // from the successful sync is used.
    const auto [status, answer] = sync("both", std::nullopt);
    EXPECT_EQ(status, 200) << answer.dump();
    // A successful sync also clears the error left by the unreachable address.
    EXPECT_FALSE(core.call<protocol::DeviceListLinked>().at(0).lastSyncError.has_value());
}

TEST_F(DeviceSync, AnImpostorAtTheAddressIsNotTakenForTheDevice)
{
    // Another installation that even knows our key answers at the address we were given.
    SecondInstallation impostor{"library-1"};
    const auto office = core::devices::LocalInstallation::current();
    // The impostor lists the office as a linked device, so it has no reason to turn the request
    // away as coming from a stranger. What fails is the check of its own answer, which it cannot
    // sign with the laptop's key.
    LinkedDeviceRepository(*impostor.database)
        .link("Office PC", office.keys->ed25519(), office.keys->x25519());
    createBook("Secret");

    const auto [status, answer] = sync("both", impostor.baseUrl());
    EXPECT_EQ(status, 502);
    EXPECT_THAT(answer.value("error", ""), HasSubstr("bad signature"));
    const auto device = core.call<protocol::DeviceListLinked>().at(0);
    // An address is stored only once the device has proved itself there, so the impostor's must
    // not be kept for later syncs.
    EXPECT_FALSE(device.lastAddress.has_value());
    // Nothing of the library went out before the answer proved the device: the book is still
    // queued for the real one.
    EXPECT_EQ(SyncQueue(*impostor.database).pendingCount(), 0);

    // Both announce the laptop's key: each address is tried until one proves it, and that one
    // is kept. A stale address named later still finds the laptop where it last proved itself.
    const auto both =
        postJson(localPort, "/api/devices/sync/" + std::to_string(laptopId),
                 {{"direction", "push"}, {"peer_urls", {impostor.baseUrl(), laptop.baseUrl()}}});
    EXPECT_EQ(both.first, 200) << both.second.dump();
    // The one operation is "Secret", still queued after the failed attempt. It reaches the laptop
    // although the impostor was tried first, and the impostor's queue stays empty.
    EXPECT_EQ(both.second["sent_count"], 1);
    EXPECT_EQ(core.call<protocol::DeviceListLinked>().at(0).lastAddress, laptop.baseUrl());
    EXPECT_EQ(SyncQueue(*impostor.database).pendingCount(), 0);
    const auto stale = postJson(localPort, "/api/devices/sync/" + std::to_string(laptopId),
                                {{"direction", "push"}, {"peer_urls", {impostor.baseUrl()}}});
    EXPECT_EQ(stale.first, 200) << stale.second.dump();
}

TEST_F(DeviceSync, OnlySignedFreshSealedRequestsOfALinkedDeviceAreServed)
{
    const auto office = core::devices::LocalInstallation::current();
    SecondInstallation stranger{"library-2"};
    const std::string path = "/api/devices/sync";
    const auto officeKeys = office.keys->unlock();
    // Sealing takes the sender's unlocked keys and the receiver's x25519 key, so a body made here
    // opens only for the laptop.
    const auto sealed = [&](const std::string& plain) {
        return officeKeys.seal(laptop.keys->x25519(), plain);
    };
    const std::string body = sealed(R"({"ack":0})");
    const auto now = SyncSignature::unixNow();

    // A request described in two halves: what is signed (path, receiver, body, timestamp) and what
    // is sent. Requests always go to the real path, so a different signedPath or a filled sentBody
    // makes the two disagree.
    struct Case
    {
        const char* what;
        const core::devices::DeviceKeys* signer;
        std::string signedPath;
        std::span<const std::uint8_t> receiver;
        std::string signedBody;
        std::int64_t timestamp;
        int status;
        std::string sentBody; // the signed body when empty
    };
    const auto laptopKey = laptop.keys->ed25519();
    // The first row is fully valid and the others change one thing each. A signature that is
    // wrong, out of date or from an unlinked device gives 401; the two 400 rows are signed
    // correctly but carry a body the laptop cannot open. The timestamps 600 off, one in each
    // direction, show that the accepted window is bounded on both sides.
    const std::vector<Case> cases = {
        {"a linked device", &*office.keys, path, laptopKey, body, now, 200, {}},
        {"an unlinked device", &*stranger.keys, path, laptopKey, body, now, 401, {}},
        {"the body changed after signing", &*office.keys, path, laptopKey, sealed(R"({"ack":5})"),
         now, 401, body},
        {"signed for another path",
         &*office.keys,
         "/api/devices/other",
         laptopKey,
         body,
         now,
         401,
         {}},
        {"signed for another device",
         &*office.keys,
         path,
         stranger.keys->ed25519(),
         body,
         now,
         401,
         {}},
        {"an old request", &*office.keys, path, laptopKey, body, now - 600, 401, {}},
        {"a request from the future", &*office.keys, path, laptopKey, body, now + 600, 401, {}},
        {"a clear body", &*office.keys, path, laptopKey, R"({"ack":0})", now, 400, {}},
        {"sealed for another key",
         &*office.keys,
         path,
         laptopKey,
         officeKeys.seal(stranger.keys->x25519(), R"({"ack":0})"),
         now,
         400,
         {}},
    };
    const auto send = [&](const httplib::Headers& headers, const std::string& sent) {
        httplib::Client client("127.0.0.1", laptop.port);
        return client.Post(path, headers, sent, "application/octet-stream");
    };
    // Checks the answer against the laptop's key together with the signature of the request it
    // replies to, so an answer made for a different request would not pass.
    const auto signedAnswer = [&](const httplib::Result& response, const std::string& signature) {
        return SyncSignature::verifyResponse(
            laptopKey, signature, response->status,
            response->get_header_value(SyncSignature::kTimestampHeader), response->body,
            response->get_header_value(SyncSignature::kSignatureHeader));
    };

    for (const auto& c : cases) {
        // The nonce is made here, once per row. The replay further down reuses these same headers,
        // so it repeats the nonce as well.
        const auto h = SyncSignature::signRequest(*c.signer, "POST", c.signedPath, c.receiver,
                                                  c.signedBody, c.timestamp);
        const httplib::Headers headers = {{SyncSignature::kDeviceHeader, h.device},
                                          {SyncSignature::kTimestampHeader, h.timestamp},
                                          {SyncSignature::kNonceHeader, h.nonce},
                                          {SyncSignature::kSignatureHeader, h.signature}};
        const auto& sent = c.sentBody.empty() ? c.signedBody : c.sentBody;
        const auto response = send(headers, sent);
        ASSERT_TRUE(response) << c.what;
        EXPECT_EQ(response->status, c.status) << c.what << ": " << response->body;
        // Holds for refusals too: the laptop signs its 400 and 401 answers, so the caller can tell
        // they come from it.
        EXPECT_TRUE(signedAnswer(response, h.signature)) << c.what;
        if (c.status == 400) {
            EXPECT_THAT(response->body, HasSubstr("sealed body required")) << c.what;
        }
        if (c.status == 200) {
            // The answer opens only with our key, to what the laptop holds for us.
            const auto opened = officeKeys.open(laptop.keys->x25519(), response->body);
            ASSERT_TRUE(opened.has_value());
            EXPECT_TRUE(nlohmann::json::parse(*opened).contains("operations")) << *opened;
            EXPECT_FALSE(stranger.keys->unlock().open(office.keys->x25519(), response->body));
            // The same request again is a replay.
            const auto replay = send(headers, sent);
            // The signature and timestamp are still good at this point; only the repeat makes the
            // laptop refuse.
            EXPECT_EQ(replay->status, 401);
            EXPECT_THAT(replay->body, HasSubstr("already received"));
        }
    }

    // With no headers there is no request signature to tie an answer to, so only the status and
    // the message are checked here.
    const auto unsignedAnswer = send({}, body);
    EXPECT_EQ(unsignedAnswer->status, 401);
    EXPECT_THAT(unsignedAnswer->body, HasSubstr("not signed"));
}

TEST_F(DeviceSync, BooksOfTheSameNumberOnBothDevicesStayApart)
{
    createBook("Dune"); // number 1 here
    core::store::BookRepository laptopBooks(*laptop.database);
    protocol::CoreBook book;
    book.title = "Solaris"; // number 1 on the laptop too
    auto solaris = laptopBooks.create(book);
    solaris.title = "Solaris (2nd ed.)";
    laptopBooks.update(*solaris.id, solaris);

    // The laptop's new book and its later change come to one new book here.
    EXPECT_EQ(syncWithLaptop("both"), (Counts{1, 2, 1}));
    // One approval covers the insert and the later title change, which is why two operations were
    // received but only one is pending.
    EXPECT_EQ(core.call<protocol::DeviceSyncApproveAll>(), 1u);
    EXPECT_THAT(officeTitles(), ::testing::UnorderedElementsAre("Dune", "Solaris (2nd ed.)"));
    EXPECT_EQ(SyncReview(*laptop.database).approveAll(), 1u);
    EXPECT_THAT(laptopTitles(), ::testing::UnorderedElementsAre("Dune", "Solaris (2nd ed.)"));

    // Each device's edit and delete of its own book number 1 reaches that book on the other.
    auto dune = core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt);
    // Looked up by title because the number no longer tells the books apart at a glance: both
    // devices called their first book number 1.
    const auto ownDune = std::find_if(
        dune.begin(), dune.end(), [](const protocol::CoreBook& b) { return b.title == "Dune"; });
    ASSERT_NE(ownDune, dune.end());
    ownDune->title = "Dune Messiah";
    core.call<protocol::UpdateBook>(*ownDune->id, *ownDune);
    // On the laptop this number is Solaris, while the office's number 1 is Dune. Applied by bare
    // number, the delete would remove the wrong book there.
    laptopBooks.remove(*solaris.id);
    EXPECT_EQ(syncWithLaptop("both"), (Counts{1, 1, 1}));
    EXPECT_EQ(SyncReview(*laptop.database).approveAll(), 1u);
    EXPECT_EQ(core.call<protocol::DeviceSyncApproveAll>(), 1u);
    // Both libraries end with the renamed Dune alone: the edit reached the laptop's copy of it,
    // and the delete reached the office's copy of Solaris.
    EXPECT_THAT(officeTitles(), ::testing::ElementsAre("Dune Messiah"));
    EXPECT_THAT(laptopTitles(), ::testing::ElementsAre("Dune Messiah"));
}
