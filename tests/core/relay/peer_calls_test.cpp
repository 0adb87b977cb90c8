// The stored copies of peers' catalogues and profiles behind the peer calls: delta outcomes,
// cursors, library UUIDs, avatar pulls, and the catalogue and profile change streams.

#include "relay/relay_fixture.h"

#include "core/base/stream_sinks.h"
#include "core/core_context.h"
#include "core/peers/peer_catalog_store.h"
#include "core/peers/peer_profile_store.h"
#include "core/peers/peer_store.h"
#include "protocol/calls/relay_calls.h"

#include <gmock/gmock.h>

using namespace vellumora;
using core::peers::CatalogOperation;
using core::peers::Json;
using ::testing::HasSubstr;

namespace {

// The tests play both sides: they write a peer's data straight into the stores, as if it had
// arrived, and then make the calls the application makes.
class PeerCalls : public vellumora::testing::CoreFixture
{
protected:
    // The sinks belong to the process and not to one core, so a subscription left open would reach
    // into the next test. They are closed before the base class takes the core down.
    void TearDown() override
    {
        for (const auto id : {protocol::SubscribeCatalogChanges::functionId,
                              protocol::SubscribeProfileChanges::functionId})
            core::StreamSinks::instance().close(id);
        CoreFixture::TearDown();
    }

    std::int64_t addPeer(const std::string& name, std::optional<std::string> uuid = std::nullopt)
    {
        core::peers::NewPeer peer;
        peer.name = name;
        peer.url = "http://192.168.1.20:8000";
        peer.libraryUuid = std::move(uuid);
        return core::peers::PeerStore(store()).add(peer);
    }

    core::peers::PeerCatalogStore catalogs() { return core::peers::PeerCatalogStore(store()); }

    static Json book(std::int64_t id, const std::string& title)
    {
        return Json{{"id", id}, {"title", title}};
    }
    static CatalogOperation upsert(std::int64_t id, const std::string& title)
    {
        return {CatalogOperation::Kind::Upsert, id, book(id, title)};
    }
    static CatalogOperation remove(std::int64_t id)
    {
        // A delete needs the id alone, so its book is null.
        return {CatalogOperation::Kind::Delete, id, nullptr};
    }

    // The outcome is text: "applied:" with the number of changes, "reset_required" with or without
    // a cursor, or "error:" with a message. Ids are 64 bits wide in the store and 32 in the call,
    // hence the cast.
    std::string tryDelta(std::int64_t peerId)
    {
        return core.call<protocol::TryPeerCatalogDeltaDetailed>(static_cast<std::int32_t>(peerId));
    }

    // Keeps the order in which the store lists the books, so a comparison checks their places as
    // well as their titles.
    std::vector<std::string> titles(std::int64_t peerId)
    {
        std::vector<std::string> out;
        for (const auto& b : catalogs().books(peerId))
            out.push_back(b.at("title"));
        return out;
    }

    // Returns the port that events() later reads. Subscribe before the action under test, so that
    // its events have a port to go to.
    template <class Event, class C> std::int64_t subscribe()
    {
        const auto port = core.openCollector();
        core.call<C>(protocol::StreamSinkPort{port});
        return port;
    }
    template <class Event> std::vector<Event> events(std::int64_t port, std::size_t count)
    {
        std::vector<Event> out;
        for (const auto& m : core.collected(port, count)) {
            wire::Reader r(m);
            // Each message starts with a byte 0 ahead of the event. It must be read first, or the
            // event would be decoded one byte off.
            EXPECT_EQ(r.byte(), 0);
            out.push_back(protocol::decode<Event>(r));
        }
        return out;
    }

    // Looked up on each call, so that after restartCore() the stores work on the database now
    // open.
    core::store::Database& store() const { return *core::CoreContext::instance().database(); }
};

} // namespace

// A delta covers the changes from one cursor to the next and can be applied where the copy's
// cursor meets its start. The test walks one peer through the cases: no copy, a chain, a gap, and
// recovery.
TEST_F(PeerCalls, DeltaOutcomesFollowTheCopysCursor)
{
    const auto peer = addPeer("Atelier");
    // Never fully copied: a full sync is needed, with no cursor to keep.
    EXPECT_EQ(tryDelta(peer), "reset_required");
    catalogs().receiveDelta(peer, 5, 9, {upsert(1, "A")});
    // Changes came, but there is nothing to apply them to: keep their cursor for after the sync.
    EXPECT_EQ(tryDelta(peer), "reset_required:9");

    // The full copy stands at cursor 5, and the entry without an id is left out, which leaves two
    // books.
    catalogs().receiveFullCopy(peer, {book(1, "One"), book(2, "Two"), Json{{"title", "no id"}}}, 5);
    EXPECT_EQ(titles(peer), (std::vector<std::string>{"One", "Two"}));
    // The delta from 5 to 9 is still waiting, and this one goes on from 9 to 12. Both are applied
    // in one call: book 1 becomes "A", then book 2 is deleted, which makes two changes.
    catalogs().receiveDelta(peer, 9, 12, {remove(2)});
    EXPECT_EQ(tryDelta(peer), "applied:2");
    // An upsert of a known book keeps its place; the delete applied after it.
    EXPECT_EQ(titles(peer), (std::vector<std::string>{"A"}));
    EXPECT_EQ(catalogs().cursor(peer), 12);
    // Applied changes are used up, so a second call finds none and the copy stays the same.
    EXPECT_EQ(tryDelta(peer), "applied:0");

    catalogs().receiveDelta(peer, 12, 13, {upsert(3, "Three"), upsert(1, "A2")});
    EXPECT_EQ(tryDelta(peer), "applied:2");
    EXPECT_EQ(titles(peer), (std::vector<std::string>{"A2", "Three"}));

    // A gap: the change from 14 cannot follow the copy at 13; nothing is applied.
    catalogs().receiveDelta(peer, 14, 20, {remove(1)});
    EXPECT_EQ(tryDelta(peer), "reset_required:20");
    EXPECT_EQ(titles(peer), (std::vector<std::string>{"A2", "Three"}));

    // After the full sync the application records the stashed cursor; the old change is covered.
    core.call<protocol::SetPeerDeltaCursor>(static_cast<std::int32_t>(peer), std::int64_t{20});
    // With the cursor at 20, the waiting delta from 14 to 20 counts as covered. Its delete of book
    // 1 is not applied, so "A2" is still there below.
    EXPECT_EQ(catalogs().cursor(peer), 20);
    EXPECT_EQ(tryDelta(peer), "applied:0");
    EXPECT_EQ(titles(peer), (std::vector<std::string>{"A2", "Three"}));
}

TEST_F(PeerCalls, DeltaAndAvatarCallsAnswerFailuresAsResults)
{
    // These two have no error form: the application cannot read an error reply for them.
    EXPECT_EQ(tryDelta(99), "error:Peer 99 does not exist");
    EXPECT_FALSE(core.call<protocol::TryPeerAvatarPull>(std::int32_t{99}));
    // Without a context there is no database to ask, and both calls must still answer with a
    // result.
    core::CoreContext::instance().reset();
    EXPECT_THAT(tryDelta(1), HasSubstr("error:"));
    EXPECT_FALSE(core.call<protocol::TryPeerAvatarPull>(std::int32_t{1}));
}

TEST_F(PeerCalls, CursorAndLibraryUuidWritesCheckThePeerAndTheValue)
{
    const auto peer = static_cast<std::int32_t>(addPeer("Atelier", "uuid-old"));
    EXPECT_EQ(errorOf<protocol::SetPeerDeltaCursor>(std::int32_t{7}, std::int64_t{1000}),
              "Peer 7 does not exist");
    EXPECT_THAT(errorOf<protocol::SetPeerDeltaCursor>(peer, std::int64_t{-1}),
                HasSubstr("0 or more"));

    EXPECT_TRUE(core.call<protocol::UpdatePeerLibraryUuid>(peer, std::string("uuid-new")));
    // The answer tells whether the value changed, so the same UUID a second time gives false.
    EXPECT_FALSE(core.call<protocol::UpdatePeerLibraryUuid>(peer, std::string("uuid-new")));
    EXPECT_EQ(core::peers::PeerStore(store()).require(peer).libraryUuid, "uuid-new");
    EXPECT_EQ(errorOf<protocol::UpdatePeerLibraryUuid>(std::int32_t{42}, std::string("x")),
              "Peer 42 does not exist");
    EXPECT_THAT(errorOf<protocol::UpdatePeerLibraryUuid>(peer, std::string()),
                HasSubstr("1 to 128"));
    EXPECT_THAT(errorOf<protocol::UpdatePeerLibraryUuid>(peer, std::string("a\nb")),
                HasSubstr("control"));
}

// Each event carries the UUID the peer had when its data arrived, the peer's id, and true for a
// full copy or false for a delta. That is why the third event names uuid-b.
TEST_F(PeerCalls, CatalogueEventsComeFromThePeersDataNotFromApplyingIt)
{
    const auto peer = addPeer("Atelier", "uuid-a");
    const auto listener =
        subscribe<protocol::CoreCatalogChangedEvent, protocol::SubscribeCatalogChanges>();

    catalogs().receiveFullCopy(peer, {book(1, "One")}, 1);
    catalogs().receiveDelta(peer, 1, 2, {upsert(2, "Two")});
    EXPECT_EQ(tryDelta(peer), "applied:1");
    core.call<protocol::UpdatePeerLibraryUuid>(static_cast<std::int32_t>(peer),
                                               std::string("uuid-b"));
    catalogs().receiveDelta(peer, 2, 3, {remove(1)});

    // Applying the delta sent nothing: the third event is the next change from the peer.
    const auto received = events<protocol::CoreCatalogChangedEvent>(listener, 3);
    const auto id = static_cast<std::int32_t>(peer);
    EXPECT_EQ(received, (std::vector<protocol::CoreCatalogChangedEvent>{
                            {"uuid-a", id, true}, {"uuid-a", id, false}, {"uuid-b", id, false}}));
}

// The profile store holds what the peer sent, and the peer's own row holds the avatar in use. A
// pull copies the first to the second and answers true when the row changed.
TEST_F(PeerCalls, AvatarIsPulledFromTheStoredProfileOnlyWhenItChanged)
{
    const auto peer = addPeer("Atelier");
    const auto id = static_cast<std::int32_t>(peer);
    const auto listener =
        subscribe<protocol::CoreProfileChangedEvent, protocol::SubscribeProfileChanges>();
    core::peers::PeerProfileStore profiles(store());

    EXPECT_FALSE(core.call<protocol::TryPeerAvatarPull>(id)); // no profile yet

    const auto changed = profiles.receiveProfile(
        peer, nlohmann::json{{"display_name", "Atelier"}, {"avatar_config", {{"seed", "x"}}}});
    EXPECT_EQ(changed, (std::vector<std::string>{"avatar_config", "display_name"}));
    EXPECT_TRUE(core.call<protocol::TryPeerAvatarPull>(id));
    EXPECT_EQ(core::peers::PeerStore(store()).require(peer).avatarConfig, R"({"seed":"x"})");
    EXPECT_FALSE(core.call<protocol::TryPeerAvatarPull>(id));

    // The same profile again changes nothing and tells nobody; the avatar as JSON text is the
    // same avatar.
    EXPECT_TRUE(profiles
                    .receiveProfile(peer, nlohmann::json{{"display_name", "Atelier"},
                                                         {"avatar_config", {{"seed", "x"}}}})
                    .empty());
    // The stored profile does change here, from an object to a string, so an event is sent. The
    // pull compares the avatars themselves and finds nothing new.
    profiles.receiveProfile(
        peer, nlohmann::json{{"display_name", "Atelier"}, {"avatar_config", R"({"seed":"x"})"}});
    EXPECT_FALSE(core.call<protocol::TryPeerAvatarPull>(id));
    // A profile without avatar_config means that the peer has no avatar any more, so the pull
    // clears the stored one.
    profiles.receiveProfile(peer, nlohmann::json{{"display_name", "L'Atelier"}});
    EXPECT_TRUE(core.call<protocol::TryPeerAvatarPull>(id)); // the avatar was removed
    EXPECT_EQ(core::peers::PeerStore(store()).require(peer).avatarConfig, std::nullopt);

    // Four profiles arrived but three events are expected, since the identical second one is
    // silent. The middle event comes from the avatar sent as text.
    EXPECT_EQ(
        events<protocol::CoreProfileChangedEvent>(listener, 3),
        (std::vector<protocol::CoreProfileChangedEvent>{{id, {"avatar_config", "display_name"}},
                                                        {id, {"avatar_config"}},
                                                        {id, {"avatar_config", "display_name"}}}));
}

TEST_F(PeerCalls, APeersRelayWriteTokenIsStoredSealed)
{
    core::peers::NewPeer peer;
    peer.name = "Atelier";
    peer.relayUrl = "http://127.0.0.1:1";
    peer.mailboxId = "6f0c1e1a-0000-4000-8000-000000000000";
    const std::string token = "peer-write-token-8d1f0c2b7a";
    peer.relayWriteToken = core::peers::SecretText(token);
    const auto id = core::peers::PeerStore(store()).add(peer);

    EXPECT_TRUE(core::peers::PeerStore(store()).require(id).hasRelayWriteToken);
    EXPECT_EQ(core::peers::PeerStore(store()).relayWriteToken(id)->reveal(), token);

    // The restart comes before the files are read, and it also shows that the sealed token can
    // still be opened by a newly started core.
    restartCore();
    const auto bytes = vellumora::testing::bytesOnDisk(dir.path());
    // The peer's name has to be found first. It proves that the search reads the stored rows,
    // without which the missing token would prove nothing.
    EXPECT_THAT(bytes, HasSubstr("Atelier"));
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_EQ(core::peers::PeerStore(store()).relayWriteToken(id)->reveal(), token);
}

// The tuple gives the literals their declared widths: 7 takes four bytes and 1000, which is 0x3E8,
// takes eight, both with the lowest byte first. That makes 12 bytes, the peer id ahead of the
// cursor.
TEST(PeerCallWire, ArgumentsGoInWireOrder)
{
    wire::VectorWriter w;
    std::apply([&w](const auto&... v) { protocol::encodeAll(w, v...); },
               protocol::SetPeerDeltaCursor::args_type{7, 1000});
    EXPECT_EQ(w.take(), (std::vector<std::uint8_t>{7, 0, 0, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0}));
}
