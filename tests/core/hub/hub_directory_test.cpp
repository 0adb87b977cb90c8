// The directory through the core: pages, profiles, follows with approval and sealed contacts,
// and catalogues published by one library and read by the other.

#include "hub/support/hub_core_fixture.h"

#include "core/crypto/sodium_support.h"

#include <gmock/gmock.h>
#include <sodium.h>

using namespace vellumora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vellumora::testing::Json;

namespace {

using OptText = std::optional<std::string>;
using OptId = std::optional<std::int64_t>;

// Checks what a library sees and publishes in the directory, with the core acting for this library
// and plain HTTP calls acting for the others on the same hub. Listing tests fill the hub with
// generated libraries and compare pages and filters with counts that follow from the loop index. A
// follow goes from a request to a decision by the other side, and an approval may carry a contact
// sealed for the follower's public key, which only the matching secret key opens. Catalogue tests
// send books through the core and read the result back from the hub, then do the reverse for
// another library.
class HubDirectory : public vellumora::testing::HubCoreTest
{
protected:
    // Keeps the order of the page, so comparing the names with ElementsAre checks the sorting as
    // well as the selection.
    std::vector<std::string> namesOf(const std::vector<protocol::CoreHubProfile>& page)
    {
        std::vector<std::string> names;
        for (const auto& p : page)
            names.push_back(p.displayName);
        return names;
    }
};

// Another library's key pair, as its own core would hold it.
struct KeyPair
{
    // Raw key bytes in the sizes libsodium's crypto_box expects. The hub and the core exchange the
    // public key as hex text, which publicHex() produces.
    unsigned char publicKey[crypto_box_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_box_SECRETKEYBYTES];
    KeyPair() { crypto_box_keypair(publicKey, secretKey); }
    std::string publicHex() const { return core::crypto::toHex(publicKey, sizeof publicKey); }
    // Reverses a sealed box: base64 text to bytes, then bytes to plain text. Opening needs both
    // halves of the pair, although sealing needs only the public one.
    std::string open(const std::string& sealedBase64) const
    {
        const auto sealed = core::crypto::fromBase64(sealedBase64).value();
        // A sealed box is longer than its text by crypto_box_SEALBYTES, which is 48: a 17-byte
        // contact travels as 65 bytes, so 48 are taken off to size the result.
        std::string plain(sealed.size() - crypto_box_SEALBYTES, '\0');
        // A wrong key or altered bytes make this non-zero. The marker text returned then makes the
        // caller's comparison fail with a readable message.
        if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(plain.data()), sealed.data(),
                                 sealed.size(), publicKey, secretKey) != 0)
            return "<not sealed for this key>";
        return plain;
    }
};

TEST_F(HubDirectory, PagesOfTwentyWithCountryCitySearchAndProfiles)
{
    // The remainders fix the counts checked below: of the indexes 0 to 24, five are multiples of 5
    // (Moulin), 13 are even (FR) and eight leave remainder 1 when divided by 3 (city 1001).
    for (int i = 0; i < 25; ++i) {
        // Starting at 100 keeps the numbers at three digits, so sorting the names as text gives
        // the same order as sorting by number.
        const auto n = std::to_string(100 + i);
        registerOther("lib-" + n, (i % 5 == 0 ? "Moulin " : "Librairie ") + n, [i](Json& r) {
            r["location_country"] = i % 2 == 0 ? "FR" : "DE";
            r["location_city_id"] = 1000 + i % 3;
        });
    }
    // Were this unlisted library shown, the second page would have six entries and end with its
    // name, because "Moulin secret" sorts after "Moulin 120".
    registerOther("hidden", "Moulin secret", [](Json& r) { r["is_listed"] = false; });

    const auto first = core.call<protocol::HubDirectoryList>(std::int64_t{20}, std::int64_t{0},
                                                             OptText{}, OptText{}, OptId{});
    const auto second = core.call<protocol::HubDirectoryList>(std::int64_t{20}, std::int64_t{20},
                                                              OptText{}, OptText{}, OptId{});
    ASSERT_EQ(first.size(), 20u); // a full page: more may follow
    ASSERT_EQ(second.size(), 5u); // a short page: the end
    // Names are sorted across pages. Index 0 is a Moulin, so the first Librairie is number 101,
    // and the Moulins fill the end of the second page.
    EXPECT_EQ(first.front().displayName, "Librairie 101");
    EXPECT_EQ(second.back().displayName, "Moulin 120");

    const auto fr = core.call<protocol::HubDirectoryList>(std::int64_t{20}, std::int64_t{0},
                                                          OptText{"FR"}, OptText{}, OptId{});
    EXPECT_EQ(fr.size(), 13u);
    for (const auto& p : fr)
        EXPECT_EQ(p.locationCountry, "FR");

    // The filters combine: the Moulins are 100, 105, 110, 115 and 120, and only those with an even
    // index are in FR. The lower-case search text also shows that case is ignored.
    EXPECT_THAT(namesOf(core.call<protocol::HubDirectoryList>(
                    std::int64_t{20}, std::int64_t{0}, OptText{"FR"}, OptText{"moulin"}, OptId{})),
                ElementsAre("Moulin 100", "Moulin 110", "Moulin 120"));

    // Indexes 1, 4, 7, 10, 13, 16, 19 and 22 have this city. The limit of 11 is above those eight,
    // so the page does not cut the result.
    const auto city = core.call<protocol::HubDirectoryList>(std::int64_t{11}, std::int64_t{0},
                                                            OptText{}, OptText{}, OptId{1001});
    EXPECT_EQ(city.size(), 8u);
    for (const auto& p : city)
        EXPECT_EQ(p.locationCityId, 1001);

    const auto profile = core.call<protocol::HubDirectoryGetProfile>(std::string("lib-100"));
    EXPECT_EQ(profile.displayName, "Moulin 100");
    EXPECT_EQ(profile.bookCount, 7);
    EXPECT_EQ(profile.allowBorrowing, true);
    EXPECT_TRUE(profile.lastSeenAt.has_value());
    EXPECT_THAT(errorOf<protocol::HubDirectoryGetProfile>(std::string("nobody")),
                HasSubstr("Hub error 404"));
    // Ids that are no node ids never become another path on the hub.
    EXPECT_THAT(errorOf<protocol::HubDirectoryGetProfile>(std::string("../nodes?x=1")),
                HasSubstr("Hub error 404"));
}

TEST_F(HubDirectory, FollowsWithApprovalAndSealedContacts)
{
    // The identity must exist before its public key can be read, and the key must be in the
    // registration before we follow anyone, because B takes it from the follow request to seal its
    // contact.
    core.call<protocol::InitIdentityFfi>(std::string(kLibraryUuid));
    const auto myKey = core.call<protocol::GetLocalX25519PublicKey>().value();
    auto params = registration();
    params.x25519PublicKey = myKey;
    core.call<protocol::HubDirectoryRegister>(params);

    const KeyPair bKeys;
    const auto b = registerOther("lib-b", "Bücherstube", [&](Json& r) {
        // This makes our follow start as pending, so B has something to resolve.
        r["requires_approval"] = true;
        r["x25519_public_key"] = bKeys.publicHex();
    });

    // We follow B, which approves with a contact sealed for us.
    const auto asked = core.call<protocol::HubDirectoryFollow>(std::string("lib-b"));
    EXPECT_EQ(asked.status, "pending");
    EXPECT_EQ(asked.followerNodeId, kLibraryUuid);
    EXPECT_EQ(asked.followedNodeId, "lib-b");
    const auto requests = get(b.path() + "/follow-requests", b.token).body["follows"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["follower_x25519_public_key"], myKey);
    EXPECT_EQ(requests[0]["follower_display_name"], "Ma Bibliothèque");
    // Our own core stands in for B here. That works because sealing needs nothing but the
    // recipient's public key.
    const auto sealedForUs = core.call<protocol::SealBlob>(myKey, std::string("B: 12 rue Haute"));
    ASSERT_EQ(post(b.path() + "/follows/" + std::to_string(asked.id) + "/resolve",
                   Json{{"decision", "approve"}, {"sealed_contact", sealedForUs}}, b.token)
                  .status,
              200);
    const auto following = core.call<protocol::HubDirectoryListFollowing>();
    ASSERT_EQ(following.size(), 1u);
    EXPECT_EQ(following[0].status, "active");
    // Checked with ASSERT because the next line dereferences the contact.
    ASSERT_TRUE(following[0].encryptedContact.has_value());
    EXPECT_EQ(core.call<protocol::OpenBlob>(*following[0].encryptedContact), "B: 12 rue Haute");

    // B follows us; we approve with our contact sealed for B's key.
    ASSERT_EQ(post(b.path() + "/following", Json{{"node_id", kLibraryUuid}}, b.token).status, 201);
    const auto pending = core.call<protocol::HubDirectoryPendingRequests>();
    ASSERT_EQ(pending.size(), 1u);
    // The pending entry carries the key B registered, which is the one our contact has to be
    // sealed for.
    EXPECT_EQ(pending[0].followerX25519PublicKey, bKeys.publicHex());
    const auto sealedForB =
        core.call<protocol::SealBlob>(bKeys.publicHex(), std::string("Nous: 3 place du Marché"));
    const auto approved = core.call<protocol::HubDirectoryResolveFollow>(
        pending[0].id, std::string("approve"), OptText{sealedForB});
    EXPECT_EQ(approved.status, "active");
    EXPECT_TRUE(core.call<protocol::HubDirectoryPendingRequests>().empty());
    ASSERT_EQ(core.call<protocol::HubDirectoryListFollowers>().size(), 1u);
    // Read from B's side: its list of followed libraries holds our contact in sealed form, and B's
    // secret key opens it.
    auto bFollowing = get(b.path() + "/following", b.token).body["follows"];
    EXPECT_EQ(bKeys.open(bFollowing[0]["encrypted_contact"].get<std::string>()),
              "Nous: 3 place du Marché");

    // A new contact text reaches every active follower in one batch.
    const auto resealed =
        core.call<protocol::SealBlob>(bKeys.publicHex(), std::string("Nous: 5 quai Neuf"));
    // Ids and sealed texts travel as two lists of equal length. One follower is updated here, so
    // the result is 1.
    EXPECT_EQ(core.call<protocol::HubDirectorySyncContacts>(std::vector<std::int64_t>{approved.id},
                                                            std::vector<std::string>{resealed}),
              1);
    bFollowing = get(b.path() + "/following", b.token).body["follows"];
    EXPECT_EQ(bKeys.open(bFollowing[0]["encrypted_contact"].get<std::string>()),
              "Nous: 5 quai Neuf");
    // Two ids with one text are refused, since one follower would be left without a contact.
    EXPECT_THAT(errorOf<protocol::HubDirectorySyncContacts>(
                    std::vector<std::int64_t>{approved.id, approved.id},
                    std::vector<std::string>{resealed}),
                HasSubstr("as many"));

    core.call<protocol::HubDirectoryUnfollow>(std::string("lib-b"));
    EXPECT_TRUE(core.call<protocol::HubDirectoryListFollowing>().empty());
    // The follow is already gone, so ending it again is reported as not found and does not pass
    // silently.
    EXPECT_THAT(errorOf<protocol::HubDirectoryUnfollow>(std::string("lib-b")),
                HasSubstr("Hub error 404"));
}

TEST_F(HubDirectory, RejectedFollowerMayAskAgainABlockedOneMayNot)
{
    registerLibrary();
    const auto c = registerOther("lib-c", "Cabinet de lecture");
    // Returns just the status, because the same request must succeed in both rounds of the loop
    // and be refused after it.
    const auto ask = [&] {
        return post(c.path() + "/following", Json{{"node_id", kLibraryUuid}}, c.token).status;
    };
    // The order matters: the second round's request can succeed only because a rejection leaves
    // the way open, and after the block no further request gets through.
    for (const char* decision : {"reject", "block"}) {
        SCOPED_TRACE(decision);
        ASSERT_EQ(ask(), 201);
        const auto pending = core.call<protocol::HubDirectoryPendingRequests>();
        ASSERT_EQ(pending.size(), 1u);
        core.call<protocol::HubDirectoryResolveFollow>(pending[0].id, std::string(decision),
                                                       OptText{});
        EXPECT_TRUE(core.call<protocol::HubDirectoryPendingRequests>().empty());
        // Neither decision turns the asking library into a follower.
        EXPECT_TRUE(core.call<protocol::HubDirectoryListFollowers>().empty());
    }
    EXPECT_EQ(ask(), 403);
}

TEST_F(HubDirectory, FollowsNeedARegistrationAndAreEmptyWithoutOne)
{
    // The library to follow exists, so the refusal below is due to our missing registration and
    // not to an unknown node.
    registerOther("lib-b", "Bücherstube");
    EXPECT_THAT(errorOf<protocol::HubDirectoryFollow>(std::string("lib-b")),
                HasSubstr("not registered"));
    EXPECT_THAT(errorOf<protocol::HubDirectorySyncCatalog>(), HasSubstr("not registered"));
    // Reading lists without a registration gives empty lists, unlike the two actions above, which
    // fail.
    EXPECT_TRUE(core.call<protocol::HubDirectoryListFollowers>().empty());
    EXPECT_TRUE(core.call<protocol::HubDirectoryListFollowing>().empty());
    EXPECT_TRUE(core.call<protocol::HubDirectoryPendingRequests>().empty());
}

TEST_F(HubDirectory, OwnCatalogueIsPublishedAndAnotherIsRead)
{
    registerLibrary();
    EXPECT_EQ(core.call<protocol::HubDirectorySyncCatalog>(), 0); // an empty catalogue

    const auto book = [&](const std::string& title, OptText isbn, OptText cover, bool isPrivate) {
        auto b = bookNamed(title);
        b.isbn = std::move(isbn);
        b.author = "Autrice";
        b.coverUrl = std::move(cover);
        b.isPrivate = isPrivate;
        core.call<protocol::CreateBook>(b);
    };
    book("Le Petit Prince", "9782070612758", "https://covers.example/pp.jpg", false);
    book("Journal intime", "9780000000001", std::nullopt, true);           // private: stays home
    book("Sans ISBN", std::nullopt, std::nullopt, false);                  // nothing to publish
    book("Vendredi", " 9782070360512 ", "covers/local-7.jpg", false);      // local cover stays home
    book("Le Petit Prince (poche)", "9782070612758", std::nullopt, false); // same ISBN
    book(std::string(1500, 'x'), "9781234567897", std::nullopt, false);    // longer than kept

    // Of six books, the private one and the one without an ISBN are left out, and the two sharing
    // an ISBN become one entry: 6 - 1 - 1 - 1 = 3.
    EXPECT_EQ(core.call<protocol::HubDirectorySyncCatalog>(), 3);
    // This library approves its followers: the hub shows its catalogue to them and to itself.
    const std::string own = std::string("/api/directory/nodes/") + kLibraryUuid + "/catalog";
    EXPECT_EQ(get(own).status, 403);
    // A missing token becomes an empty string, so the test would stop at the status check below
    // and not with an exception here.
    const auto published =
        get(own + "?viewer=" + kLibraryUuid,
            core.call<protocol::HubDirectoryExportWriteToken>().value_or(std::string()));
    ASSERT_EQ(published.status, 200);
    const auto& entries = published.body["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["isbn"], "9782070612758");
    // Of the two books with this ISBN the one created first is published, with its own title and
    // cover.
    EXPECT_EQ(entries[0]["title"], "Le Petit Prince");
    EXPECT_EQ(entries[0]["author"], "Autrice");
    EXPECT_EQ(entries[0]["cover_url"], "https://covers.example/pp.jpg");
    EXPECT_TRUE(entries[0]["added_at"].is_string());
    // The spaces around the stored ISBN are gone in the published entry.
    EXPECT_EQ(entries[1]["isbn"], "9782070360512");
    EXPECT_TRUE(entries[1]["cover_url"].is_null());
    // The title of 1500 characters is cut to 1000 and the entry is still published.
    EXPECT_EQ(entries[2]["title"].get<std::string>().size(), 1000u);

    // The other library's catalogue, read as a registered viewer: the view is counted.
    const auto b = registerOther("lib-b", "Bücherstube");
    // In these nested braces a list of pairs that each start with a string becomes a JSON object,
    // and the list holding the two books becomes an array.
    const Json publication{{"entries",
                            {{{"isbn", "9783125600000"}, {"title", "Faust"}},
                             {{"isbn", ""}, {"title", "Ohne ISBN"}, {"author", "Anonym"}}}}};
    ASSERT_EQ(http("PUT", b.path() + "/catalog", &publication, b.token).status, 200);
    const auto catalog = core.call<protocol::HubDirectoryGetCatalog>(std::string("lib-b"));
    ASSERT_EQ(catalog.size(), 2u);
    // Fields that the publisher left out arrive as empty optionals, not as empty strings.
    EXPECT_EQ(catalog[0], (protocol::CoreCatalogEntry{"9783125600000", "Faust", std::nullopt,
                                                      std::nullopt, std::nullopt}));
    EXPECT_EQ(catalog[1].author, "Anonym");
    // Exactly one view is counted, the core's read just above; B's own upload adds none.
    EXPECT_EQ(get(b.path() + "/stats", b.token).body["total"], 1);
    EXPECT_THAT(errorOf<protocol::HubDirectoryGetCatalog>(std::string("nobody")),
                HasSubstr("Hub error 404"));
}

} // namespace
