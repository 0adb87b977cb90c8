// The directory section against the real core and hub: the first listing, unlisting (asked
// first), the advanced switches, a refused registration, the published website and the texts the
// page fills after its first frame.

#include "app/ui/settings/settings_groups_fixture.h"

#include "src/native/api/core_system.h"
#include "ui/settings/network/directory_settings_controller.h"

#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Pairs the section under test with a view from outside: ownListing asks the hub as another
// library, so a test can tell what was really published from what the section believes.
class DirectorySettingsTest : public SettingsGroupsTest
{
protected:
    // Each call gives a new controller over the shared settings and provider, so values a test
    // stores beforehand are already there when it opens.
    std::unique_ptr<DirectorySettingsController> open()
    {
        return std::make_unique<DirectorySettingsController>(
            DirectorySettingsController::Services{*settings, provider(), ffi, snacks, prompts, {}});
    }
    // This library as the reader lists it, or null when it is not listed.
    nlohmann::json ownListing(OtherLibrary& reader)
    {
        // Fetched anew on each call, so a result describes the hub at that moment only.
        const nlohmann::json listing = reader.get("/api/directory/nodes");
        for (const auto& node : listing["nodes"])
            if (node["node_id"] == ownNode.toStdString())
                return node;
        return nullptr;
    }
    void SetUp() override
    {
        SettingsGroupsTest::SetUp();
        // Taken after the base set-up and created if absent; the registration must then use the
        // same identifier, which is how ownListing finds the entry.
        ownNode = awaitTask(AuthService().getOrCreateLibraryUuid());
    }
    QString ownNode;
};

TEST_F(DirectorySettingsTest, AFirstListingRegistersOpensBorrowingPushesTheCatalogueAndCaches)
{
    // Both switches start off, so finding them on later shows that listing turned them on.
    awaitTask(settings->setPeerOfflineCachingEnabled(false));
    awaitTask(settings->setAllowLibraryCaching(false));
    auto reader = other("reader", 1);
    provider().setHubEnabled(true);
    auto section = open();
    ASSERT_FALSE(provider().isRegistered());
    QSignalSpy pushed(&provider(), &HubDirectoryProvider::catalogPushed);

    awaitTask(section->toggleListing(true));
    ASSERT_TRUE(section->listed()) << provider().error().value_or("").toStdString();
    const DirectoryConfig& config = *provider().config();
    EXPECT_EQ(config.nodeId(), ownNode);
    EXPECT_EQ(config.acceptFrom(), "everyone");
    EXPECT_FALSE(config.requiresApproval());
    EXPECT_TRUE(config.allowBorrowing());
    // Stops the test here if nothing was pushed, since the next line indexes the first signal.
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_GE(pushed[0][0].toInt(), 0);
    // The two settings may change after toggleListing has finished, hence a wait and not a direct
    // check.
    EXPECT_TRUE(waitFor(
        [&] { return settings->peerOfflineCachingEnabled() && settings->allowLibraryCaching(); }));
    const auto listed = ownListing(reader);
    ASSERT_FALSE(listed.is_null());
    EXPECT_EQ(listed["display_name"], "Moulin des Livres");
    EXPECT_FALSE(section->registering());

    // The advanced switches re-register with the registration's other values.
    awaitTask(section->updateConfig(std::nullopt, true));
    EXPECT_TRUE(section->requiresApproval());
    EXPECT_TRUE(section->allowBorrowing());
    // An empty optional keeps the current value. Borrowing and approval go from (true, false) to
    // (true, true) with the call above, then to (false, true) here.
    awaitTask(section->updateConfig(false, std::nullopt));
    EXPECT_FALSE(section->allowBorrowing());
    EXPECT_TRUE(section->requiresApproval());

    // Unlisting asks first: cancelled, nothing is sent.
    answer.reset();
    // With answer empty the prompt is cancelled; setting it to true below confirms the same
    // request.
    awaitTask(section->toggleListing(false));
    EXPECT_EQ(asked.last(), "confirmDestructive:confirm_directory_unlist_title");
    EXPECT_TRUE(section->listed());
    EXPECT_FALSE(ownListing(reader).is_null());
    answer = true;
    awaitTask(section->toggleListing(false));
    EXPECT_FALSE(section->listed());
    EXPECT_TRUE(ownListing(reader).is_null());
    EXPECT_TRUE(settings->peerOfflineCachingEnabled()) << "nothing turns caching off again";

    // Switching the directory off leaves the registration as it is.
    awaitTask(section->toggleListing(true));
    section->setHubEnabled(false);
    EXPECT_FALSE(section->hubEnabled());
    EXPECT_FALSE(ownListing(reader).is_null());
}

TEST_F(DirectorySettingsTest, ARefusedRegistrationSaysWhyAndTheSwitchKeepsTheStoredValue)
{
    provider().setHubEnabled(true);
    auto section = open();
    // Redirects the core to a port where nothing listens, so the registration fails on the
    // connection.
    awaitTask(native::setHubUrlFfi(
        QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toStdString()));
    awaitTask(section->toggleListing(true));
    EXPECT_FALSE(section->listed());
    EXPECT_FALSE(section->registering());
    EXPECT_EQ(snacks.kind(), "error");
    ASSERT_TRUE(provider().error().has_value());
    // The reader sees the provider's own reason, not a general message.
    EXPECT_EQ(snacks.message(), *provider().error());
}

TEST_F(DirectorySettingsTest, OnlyAnOpenableWebsiteIsPublished)
{
    auto reader = other("reader", 1);
    provider().setHubEnabled(true);
    auto section = open();
    section->editWebsite("javascript:alert(1)");
    EXPECT_TRUE(section->websiteRejected());
    // A rejected website does not block the listing; the entry is published with a null website.
    awaitTask(section->toggleListing(true));
    ASSERT_TRUE(section->listed());
    ASSERT_FALSE(ownListing(reader).is_null());
    EXPECT_TRUE(ownListing(reader)["website"].is_null());

    // In turn: a local file, a web scheme without a host, and a complete address whose scheme is
    // not a web one.
    for (const char* refused : {"file:///etc/passwd", "https://", "ftp://example.org"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(HubDirectoryProvider::publishableWebsite(QString::fromLatin1(refused)));
    }
    // The prefix has 20 characters, so the address has 210: well formed, but too long.
    EXPECT_FALSE(
        HubDirectoryProvider::publishableWebsite("https://example.org/" + QString(190, 'a')));

    section->editWebsite("  https://example.org ");
    EXPECT_FALSE(section->websiteRejected());
    // The edited address reaches the hub with this new registration, without the spaces typed
    // around it.
    awaitTask(section->updateConfig(std::nullopt, false));
    EXPECT_EQ(ownListing(reader)["website"], "https://example.org");
}

TEST_F(DirectorySettingsTest, TheFirstLoadFillsOnlyTheFieldsStillEmpty)
{
    prefs_->setString("hub_contact_info", "Mardi 14h-18h");
    prefs_->setString("hub_website", "https://moulin.example");
    prefs_->setBool("hub_directory_enabled", true);
    auto section = open();
    // Typed before load() runs, so the contact is no longer empty and the stored "Mardi 14h-18h"
    // must not replace it. The website is untouched and takes its stored value.
    section->editContact("Le samedi");
    awaitTask(section->load());
    EXPECT_EQ(section->contactText(), "Le samedi");
    EXPECT_EQ(section->websiteText(), "https://moulin.example");
    EXPECT_TRUE(section->hubEnabled());
}

} // namespace
