#include "models/network/hub_follow.h"
#include "models/network/library_relation.h"
#include "models/network/network_member.h"

#include "protocol/records/hub_records.h"
#include "utils/json/json_errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using Json = nlohmann::ordered_json;

namespace {

Json peer(Json extra = Json::object())
{
    Json p = {{"id", 3}, {"name", "City Library"}};
    p.update(extra);
    return p;
}

TEST(NetworkMember, PeerStatus)
{
    const struct
    {
        Json extra;
        const char* expected;
    } cases[] = {
        {{{"connection_status", "pending"}, {"status", "connected"}}, "pending"},
        {{{"connection_status", "accepted"}, {"status", "offline"}}, "offline"},
        {{{"connection_status", nullptr}}, "connected"},
        {Json::object(), "connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        const NetworkMember m = NetworkMember::fromPeer(peer(c.extra));
        EXPECT_EQ(m.status(), QString::fromLatin1(c.expected));
        EXPECT_EQ(m.type(), NetworkMemberType::library);
        EXPECT_EQ(m.source(), NetworkMemberSource::network);
    }
}

TEST(NetworkMember, KeyExchangeAndRelayCredentials)
{
    const struct
    {
        Json value;
        bool expected;
    } keyCases[] = {{1, true},  {true, true},   {1.0, true},     {"1", false},
                    {0, false}, {false, false}, {nullptr, false}};
    for (const auto& c : keyCases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(NetworkMember::fromPeer(peer({{"key_exchange_done", c.value}})).keyExchangeDone(),
                  c.expected);
    }

    const struct
    {
        Json extra;
        bool expected;
    } relayCases[] = {
        {{{"relay_url", "https://r"}, {"mailbox_id", "m"}, {"relay_write_token", "t"}}, true},
        {{{"relay_url", "https://r"}, {"mailbox_id", "m"}, {"relay_write_token", ""}}, false},
        {{{"relay_url", "https://r"}, {"mailbox_id", "m"}}, false},
        // The core's own peer records say only whether it keeps a token.
        {{{"relay_url", "https://r"}, {"mailbox_id", "m"}, {"has_relay_write_token", true}}, true},
        {{{"relay_url", "https://r"}, {"mailbox_id", "m"}, {"has_relay_write_token", false}},
         false},
        // A later key is not looked at once an earlier one is empty.
        {{{"relay_url", ""}, {"mailbox_id", 5}}, false},
    };
    for (const auto& c : relayCases) {
        SCOPED_TRACE(c.extra.dump());
        EXPECT_EQ(NetworkMember::fromPeer(peer(c.extra)).hasRelayCredentials(), c.expected);
    }
    EXPECT_THROW(NetworkMember::fromPeer(peer({{"relay_url", "r"}, {"mailbox_id", 5}})),
                 JsonTypeError);
}

TEST(NetworkMember, AvatarSettingsThatCannotBeReadAreDropped)
{
    const Json avatar = {{"style", "bottts"}, {"seed", "s1"}};
    const struct
    {
        Json value;
        std::optional<QString> style;
    } cases[] = {
        {avatar, QStringLiteral("bottts")},
        {avatar.dump(), QStringLiteral("bottts")},
        {"{not json", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"({"style":5})", std::nullopt},
        {42, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto m = NetworkMember::fromPeer(peer({{"avatar_config", c.value}}));
        EXPECT_EQ(m.avatarConfig().has_value(), c.style.has_value());
        if (c.style && m.avatarConfig()) {
            EXPECT_EQ(m.avatarConfig()->style(), *c.style);
        }
    }
}

TEST(NetworkMember, PeerFieldsAndFailures)
{
    const NetworkMember m = NetworkMember::fromPeer(peer({{"url", "http://h:8000"},
                                                          {"display_name", "Mum's"},
                                                          {"library_uuid", "u-1"},
                                                          {"relay_write_token_invalid_at", "x"}}));
    EXPECT_EQ(m.caption(), QStringLiteral("Mum's"));
    EXPECT_EQ(m.url(), QStringLiteral("http://h:8000"));
    EXPECT_TRUE(m.hasStaleConnection());
    EXPECT_FALSE(
        NetworkMember::fromPeer(peer({{"relay_write_token_invalid_at", ""}})).hasStaleConnection());
    EXPECT_EQ(m.withCaption(std::nullopt).caption(), std::nullopt);
    EXPECT_EQ(m.caption(), QStringLiteral("Mum's"));

    for (const char* bad : {R"({"name":"x"})", R"({"id":1})", R"({"id":"1","name":"x"})",
                            R"({"id":1,"name":"x","url":3})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(NetworkMember::fromPeer(Json::parse(bad)), JsonTypeError);
    }
}

TEST(NetworkMember, ContactConversionsBothWays)
{
    const Contact contact(Contact::Fields{.type = "borrower",
                                          .name = "Lee",
                                          .firstName = "Ann",
                                          .city = "Paris",
                                          .latitude = 1.5,
                                          .isActive = false});
    const NetworkMember m = NetworkMember::fromContact(contact);
    EXPECT_EQ(m.id(), 0);
    EXPECT_EQ(m.type(), NetworkMemberType::borrower);
    EXPECT_EQ(m.source(), NetworkMemberSource::local);
    EXPECT_EQ(m.displayName(), "Ann Lee");
    EXPECT_EQ(m.isActive(), false);
    EXPECT_FALSE(m.keyExchangeDone());

    const Contact back = m.toContact();
    EXPECT_EQ(back.id(), 0);
    EXPECT_EQ(back.type(), "borrower");
    EXPECT_EQ(back.city(), QStringLiteral("Paris"));
    EXPECT_EQ(back.latitude(), 1.5);
    EXPECT_FALSE(back.isActive());
    EXPECT_FALSE(back.userId() || back.libraryOwnerId() || back.hasBook());

    const NetworkMember library = NetworkMember::fromContact(
        Contact(Contact::Fields{.id = 5, .type = "library", .name = "L"}));
    EXPECT_EQ(library.type(), NetworkMemberType::library);
    EXPECT_EQ(library.toContact().type(), "library");
    EXPECT_TRUE(NetworkMember::fromPeer(peer()).toContact().isActive()); // none reads as true

    EXPECT_EQ(toString(NetworkMemberType::borrower), "NetworkMemberType.borrower");
    EXPECT_EQ(toString(NetworkMemberSource::network), "NetworkMemberSource.network");
}

HubFollow follow(const char* status)
{
    protocol::CoreHubFollow record;
    record.id = 5'000'000'000;
    record.followerNodeId = "me";
    record.followedNodeId = "them";
    record.status = status;
    record.createdAt = "2024-01-01";
    record.encryptedContact = "sealed";
    return HubFollow::fromCore(record);
}

TEST(HubFollow, FromCoreKeepsTheRecordsFields)
{
    const HubFollow f = follow("pending");
    EXPECT_EQ(f.id(), 5'000'000'000);
    EXPECT_EQ(f.followedNodeId(), "them");
    EXPECT_EQ(f.encryptedContact(), QStringLiteral("sealed"));
    EXPECT_FALSE(f.followerDisplayName());
    EXPECT_TRUE(f.isPending());
    EXPECT_FALSE(follow("active").isPending());
}

TEST(LibraryRelation, NameFallsBackToAShortenedNodeId)
{
    const auto member = NetworkMember::fromPeer(peer());
    const struct
    {
        LibraryRelation::Fields fields;
        QString expected;
    } cases[] = {
        {{.nodeId = "ABCDEFG"}, "ABCDEFG"},
        {{.nodeId = "ABCDEFGHIJKL"}, QChar(0x2026) + QStringLiteral("EFGHIJKL")},
        {{.nodeId = "ABCDEFGH"}, QChar(0x2026) + QStringLiteral("ABCDEFGH")},
        {{.nodeId = "ABCDEFGHIJKL", .member = member}, "City Library"},
        {{.nodeId = "ABCDEFGHIJKL", .displayName = "", .member = member}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(LibraryRelation(c.fields).name(), c.expected);
    }
    const LibraryRelation renamed = LibraryRelation({.nodeId = "n"}).withDisplayName("Home");
    EXPECT_EQ(renamed.name(), "Home");
    EXPECT_EQ(renamed.withDisplayName(std::nullopt).name(), "n");
}

TEST(LibraryRelation, BrowsingFollowAndCaption)
{
    const auto member = NetworkMember::fromPeer(peer({{"display_name", "Mum"}}));
    const LibraryRelation pending({.nodeId = "n", .follow = follow("pending")});
    EXPECT_FALSE(pending.canBrowseCatalog());
    EXPECT_TRUE(pending.followPending());
    EXPECT_TRUE(LibraryRelation({.nodeId = "n", .follow = follow("active")}).canBrowseCatalog());
    EXPECT_FALSE(LibraryRelation({.nodeId = "n", .follow = follow("active")}).followPending());
    EXPECT_FALSE(LibraryRelation({.nodeId = "n", .follow = follow("blocked")}).canBrowseCatalog());

    const LibraryRelation direct({.nodeId = "n", .member = member, .follow = follow("pending")});
    EXPECT_TRUE(direct.canBrowseCatalog());
    EXPECT_EQ(direct.caption(), QStringLiteral("Mum"));
    EXPECT_TRUE(direct.hasCaption());
    EXPECT_FALSE(pending.caption());
    EXPECT_FALSE(pending.hasCaption());
    EXPECT_FALSE(LibraryRelation({.nodeId = "n", .member = member.withCaption("")}).hasCaption());

    const auto withAvatar = pending.withHubAvatarConfig(AvatarConfig::defaultConfig());
    EXPECT_EQ(withAvatar.hubAvatarConfig()->style(), "initials");
    EXPECT_FALSE(pending.hubAvatarConfig());
}

} // namespace
