// The public profile fields: contact text rules, and values that wait as pending preferences until
// a start-up with a registration replays them, through the real core and hub.

#include "hub_directory_support.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The hub refuses this installation's credentials on every registration.
class RefusingFacade : public FfiService
{
public:
    QCoro::Task<protocol::CoreDirectoryConfig>
    hubDirectoryRegister(protocol::CoreRegisterParams) override
    {
        throw std::runtime_error("Hub error 401: invalid write token");
        // Never reached, but co_return makes this function a coroutine, so the exception is kept
        // in the task and raised where the task is awaited, not at the call.
        co_return {};
    }
};

class HubProfileTest : public HubProviderTest
{
protected:
    // What the hub lists for this library.
    nlohmann::json published()
    {
        // The reading library joins the hub at the first call and is kept for later ones. The
        // provider must be registered by then, because its node id is taken from the
        // configuration.
        if (!reader_)
            reader_ = std::make_unique<OtherLibrary>(hubUrl(), "reader", "127.0.0.30",
                                                     nlohmann::json::object());
        return reader_->get("/api/directory/nodes/" + provider().config()->nodeId().toStdString());
    }
    // A provider in the 401 cool-down, as after a refused start.
    std::unique_ptr<HubDirectoryProvider> refused()
    {
        // It shares the preferences with provider(), so the values it leaves pending are found
        // there at the next start.
        auto p = std::make_unique<HubDirectoryProvider>(*api_, refusing_, *prefs_, dependencies());
        awaitTask(p->ensureRegistered());
        return p;
    }

private:
    // Belongs to the fixture because the provider returned by refused() is built on it and lives
    // on after that call.
    RefusingFacade refusing_;
    std::unique_ptr<OtherLibrary> reader_;
};

} // namespace

// Only the tags go, not the text between them, so the script case keeps alert(1) as plain words.
// Line breaks and tabs survive although they are control characters, and 600 characters are cut to
// 500.
TEST(HubContactTextTest, MarkupAndControlCharactersGoBlanksAreTrimmedLengthIsCapped)
{
    const std::pair<QString, QString> cases[] = {
        {"Call <b>Marie</b>", "Call Marie"},
        {"  line one\nline two\tend  ", "line one\nline two\tend"},
        {QString("bell") + QChar(7) + QChar(0x1F) + QChar(0x7F) + "!", "bell!"},
        {QString(600, 'x'), QString(500, 'x')},
        {"<script>alert(1)</script>", "alert(1)"},
    };
    for (const auto& [input, kept] : cases)
        EXPECT_EQ(HubDirectoryProvider::sanitizeContact(input), kept) << input.toStdString();
}

TEST_F(HubProfileTest, ValuesChangedWhileRefusedWaitAndAreReplayedAtTheNextStart)
{
    prefs_->setString("libraryName", "Moulin du Bourg"); // the settings store keeps the new name
    auto waiting = refused();
    // A blank name is not a change: it is neither sent nor kept for later.
    EXPECT_FALSE(awaitTask(waiting->syncDisplayName("   ")));
    EXPECT_FALSE(prefs_->contains("hub_pending_display_name"));
    EXPECT_FALSE(awaitTask(waiting->syncDisplayName(" Moulin du Bourg ")));
    EXPECT_FALSE(awaitTask(waiting->syncLocationCountry(" fr")));
    // False means that nothing reached the hub. The value is not lost: it waits in the
    // preferences, already trimmed and in upper case where that applies.
    EXPECT_FALSE(awaitTask(waiting->syncLocationCityId(kLyon)));
    EXPECT_EQ(prefs_->getString("hub_pending_display_name"), "Moulin du Bourg");
    EXPECT_EQ(prefs_->getString("hub_pending_location_country"), "FR");
    EXPECT_EQ(prefs_->getString("hub_pending_location_city_id"), "2996944");
    EXPECT_EQ(prefs_->getString("hub_pending_location_city_country"), "FR")
        << "the country comes from the city data";
    EXPECT_EQ(awaitTask(waiting->sealContactFor("key")), std::nullopt) << "no contact text";
    // The refused provider ends before the next one starts, as at a restart, so only the
    // preferences carry the values over.
    waiting.reset();

    // This start registers with the working facade and then replays what was waiting.
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(provider().isRegistered());
    const auto entry = published();
    EXPECT_EQ(entry["display_name"], "Moulin du Bourg");
    EXPECT_EQ(entry["location_city_id"], kLyon);
    EXPECT_EQ(entry["location_country"], "FR");
    // Replayed values are removed, otherwise every later start would send them again over newer
    // ones.
    for (const char* key : {"hub_pending_display_name", "hub_pending_location_country",
                            "hub_pending_location_city_id", "hub_pending_location_city_country"})
        EXPECT_FALSE(prefs_->contains(key)) << key;
    EXPECT_EQ(prefs_->getInt("hub_last_pushed_location_city_id"), kLyon);
    EXPECT_EQ(prefs_->getString("hub_last_pushed_location_city_country"), "FR");

    // The local city matches what was pushed: the next start repairs nothing.
    awaitTask(provider().setLocalCityId(kLyon, QString("FR")));
    EXPECT_FALSE(awaitTask(provider().ensureLocationCityCountryConsistency()));
    // With half of the record of the last push gone, the city no longer counts as consistent, so
    // the check pushes it again and writes the record anew.
    prefs_->remove("hub_last_pushed_location_city_country");
    EXPECT_TRUE(awaitTask(provider().ensureLocationCityCountryConsistency()));
    EXPECT_EQ(prefs_->getString("hub_last_pushed_location_city_country"), "FR");
}

TEST_F(HubProfileTest, APendingClearRemovesTheCityAndACorruptPendingIdIsDropped)
{
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(awaitTask(provider().syncLocationCityId(kLyon, QString("fr"))));
    EXPECT_EQ(published()["location_city_id"], kLyon);

    prefs_->setString("hub_pending_location_city_id", "");
    // A clear has to reach the hub as a null city. The record of the last push goes with it, so
    // that it does not name a city the hub no longer lists.
    awaitTask(provider().consumePendingLocationCityId());
    EXPECT_TRUE(published()["location_city_id"].is_null());
    EXPECT_FALSE(prefs_->contains("hub_pending_location_city_id"));
    EXPECT_FALSE(prefs_->contains("hub_last_pushed_location_city_id"));

    // The whole text must be a number above zero: "12a" fails in spite of its leading digits, and
    // 0 and -4 are numbers but not city ids.
    for (const QString corrupt : {"abc", "0", "-4", "12a"}) {
        prefs_->setString("hub_pending_location_city_id", corrupt);
        prefs_->setString("hub_pending_location_city_country", "FR");
        // Emptied on each round, so that the last check sees only what this value caused.
        log.clear();
        awaitTask(provider().consumePendingLocationCityId());
        EXPECT_FALSE(prefs_->contains("hub_pending_location_city_id")) << corrupt.toStdString();
        // The country belongs to the dropped id and has to go with it, or it would be left waiting
        // without a city.
        EXPECT_FALSE(prefs_->contains("hub_pending_location_city_country"));
        EXPECT_TRUE(log.startingWith("HubDirectory: replaying").isEmpty());
    }
}
