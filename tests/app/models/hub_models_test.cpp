#include "models/network/directory_config.h"
#include "models/network/hub_profile.h"

#include "protocol/records/hub_records.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

TEST(DirectoryConfig, FromCoreCarriesTheFiveFields)
{
    // Values that differ from the defaults, so that a field left out shows.
    const DirectoryConfig c = DirectoryConfig::fromCore(
        protocol::CoreDirectoryConfig{"0b5e7a52-3c1d-4e8f", true, true, "friends-only", true});
    EXPECT_EQ(c.nodeId(), "0b5e7a52-3c1d-4e8f");
    EXPECT_TRUE(c.isListed());
    EXPECT_TRUE(c.requiresApproval());
    EXPECT_EQ(c.acceptFrom(), "friends-only"); // an unknown value is kept as it is
    EXPECT_TRUE(c.allowBorrowing());

    const DirectoryConfig silent = DirectoryConfig::fromCore(
        protocol::CoreDirectoryConfig{"n", false, false, "anyone", false});
    EXPECT_FALSE(silent.isListed());
    EXPECT_FALSE(silent.requiresApproval());
    EXPECT_FALSE(silent.allowBorrowing());
}

TEST(HubProfile, FromCoreKeepsTheListedFieldsAndTheirAbsence)
{
    protocol::CoreHubProfile full;
    full.nodeId = "lib-1";
    full.displayName = "Bibliothèque du Moulin";
    full.description = "Romans et poésie";
    full.bookCount = 2'000'000'000;
    full.locationCountry = "FR";
    full.locationCityId = 5'000'000'000; // beyond 32 bits
    full.requiresApproval = true;
    full.allowBorrowing = false;
    full.lastSeenAt = "2026-12-01T10:00:00Z";
    full.x25519PublicKey = "abcd";
    full.website = "https://moulin.example";
    full.avatarConfig = R"({"style":"owl"})";

    const HubProfile p = HubProfile::fromCore(full);
    EXPECT_EQ(p.nodeId(), "lib-1");
    EXPECT_EQ(p.displayName(), QStringLiteral("Bibliothèque du Moulin"));
    EXPECT_EQ(p.description(), QStringLiteral("Romans et poésie"));
    EXPECT_EQ(p.bookCount(), 2'000'000'000);
    EXPECT_EQ(p.locationCountry(), "FR");
    EXPECT_EQ(p.locationCityId(), 5'000'000'000);
    EXPECT_TRUE(p.requiresApproval());
    EXPECT_EQ(p.allowBorrowing(), false); // said no, which is not "did not say"
    EXPECT_EQ(p.website(), "https://moulin.example");
    EXPECT_EQ(p.avatarConfig(), R"({"style":"owl"})");

    protocol::CoreHubProfile bare;
    bare.nodeId = "lib-2";
    bare.displayName = "";
    const HubProfile b = HubProfile::fromCore(bare);
    EXPECT_EQ(b.displayName(), "");
    EXPECT_EQ(b.description(), std::nullopt);
    EXPECT_EQ(b.locationCountry(), std::nullopt);
    EXPECT_EQ(b.locationCityId(), std::nullopt);
    EXPECT_EQ(b.allowBorrowing(), std::nullopt);
    EXPECT_EQ(b.website(), std::nullopt);
    EXPECT_EQ(b.avatarConfig(), std::nullopt);
}

} // namespace
