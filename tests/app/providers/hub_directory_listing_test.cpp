// The directory listing through the real core and hub: paging without the own library, filters,
// a listing that replaces one still loading, and the same-city highlight.

#include "hub_directory_support.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Keeps the order of the listing, so comparisons with it check the sorting as well as the
// contents.
QStringList names(const std::vector<HubProfile>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.displayName());
    return out;
}

// The real facade, with the listing of one country held back: the page of a listing that was
// replaced arrives after the page of the one that replaced it.
class SlowCountryFacade : public FfiService
{
public:
    QCoro::Task<std::vector<protocol::CoreHubProfile>>
    hubDirectoryPage(std::optional<std::int64_t> cityId, std::int64_t limit, std::int64_t offset,
                     std::optional<QString> country, std::optional<QString> search) override
    {
        // An absent country does not equal "FR", so unfiltered listings and those of other
        // countries pass without delay.
        if (country == QString("FR")) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        }
        auto page = co_await FfiService::hubDirectoryPage(cityId, limit, offset, country, search);
        co_return page;
    }
};

// Forty-four other libraries and the own one make 45 entries on the hub. The page sizes and
// offsets in these tests are worked out from that number.
class HubListingTest : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        others_ = fortyFourOthers();
        awaitTask(provider().enableAndPublish("Moulin des Livres", QString("FR")));
        ASSERT_TRUE(provider().isRegistered());
        // Published without an earlier registration: open to everyone, with approval.
        ASSERT_EQ(provider().config()->acceptFrom(), "everyone");
        ASSERT_TRUE(provider().config()->requiresApproval());
        ASSERT_FALSE(provider().config()->allowBorrowing());
    }

    std::vector<OtherLibrary> others_;
};

} // namespace

// The 45 entries come as pages of 20, 20 and 5. The own entry is on the first page and is left
// out, so the list grows to 19, 39 and 44 while the offset goes 20, 40, 45. An offset taken from
// the visible entries would fetch one library twice.
TEST_F(HubListingTest, PagesLeaveOutTheOwnLibraryAndStopAtAShortPage)
{
    awaitTask(provider().loadDirectory());
    EXPECT_EQ(provider().directoryEntries().size(), 19u);
    EXPECT_EQ(provider().directoryOffset(), 20) << "the own entry counts for the offset";
    EXPECT_TRUE(provider().hasMoreDirectory());
    awaitTask(provider().loadMoreDirectory());
    EXPECT_EQ(provider().directoryEntries().size(), 39u);
    awaitTask(provider().loadMoreDirectory());
    EXPECT_EQ(provider().directoryEntries().size(), 44u);
    EXPECT_FALSE(provider().hasMoreDirectory());
    awaitTask(provider().loadMoreDirectory());
    EXPECT_EQ(provider().directoryOffset(), 45) << "no request after the short page";
    EXPECT_FALSE(names(provider().directoryEntries()).contains("Moulin des Livres"));
}

TEST_F(HubListingTest, FiltersAreNormalisedAndKeptUntilReplaced)
{
    using Filter = HubDirectoryProvider::DirectoryFilter;
    // The country is trimmed and put in upper case before it is used, so " be " finds the Belgian
    // libraries.
    awaitTask(provider().loadDirectory(Filter{.country = QString(" be ")}));
    EXPECT_EQ(provider().directoryCountry(), "BE");
    EXPECT_EQ(names(provider().directoryEntries()),
              (QStringList{"Relais 40", "Relais 41", "Relais 42", "Relais 43"}));

    awaitTask(provider().loadDirectory(Filter{.country = QString("fr"), .cityId = kLyon}));
    EXPECT_EQ(provider().directoryEntries().size(), 11u);
    // Only the search is given, so the country and the city of the previous call still apply, and
    // the eleven libraries in Lyon narrow to the ten whose names match.
    awaitTask(provider().loadDirectory(Filter{.search = QString("  Relais 0 ")}));
    EXPECT_EQ(provider().directorySearch(), "Relais 0");
    EXPECT_EQ(provider().directoryCityId(), kLyon) << "a search keeps the location filters";
    EXPECT_EQ(provider().directoryEntries().size(), 10u);
    // A city of 0 removes the city filter but not the country. The search does not carry over: a
    // call without one clears it.
    awaitTask(provider().loadDirectory(Filter{.cityId = 0}));
    EXPECT_EQ(provider().directoryCityId(), std::nullopt);
    EXPECT_EQ(provider().directoryCountry(), "FR");
    EXPECT_EQ(provider().directorySearch(), std::nullopt);
    // Clearing the location wins over a country given in the same filter, so this is the
    // unfiltered first page again: 20 entries less the own one.
    awaitTask(
        provider().loadDirectory(Filter{.country = QString("BE"), .clearLocationFilter = true}));
    EXPECT_EQ(provider().directoryCountry(), std::nullopt);
    EXPECT_EQ(provider().directoryEntries().size(), 19u);
}

TEST_F(HubListingTest, ASlowListingNeverAddsToTheOneThatReplacedIt)
{
    SlowCountryFacade slow;
    HubDirectoryProvider listing(*api_, slow, *prefs_, dependencies());
    using Filter = HubDirectoryProvider::DirectoryFilter;
    // Both listings are started before either is awaited. The French one sleeps for 400 ms, so the
    // Belgian one, started later, finishes first.
    auto france = listing.loadDirectory(Filter{.country = QString("FR")});
    auto belgium = listing.loadDirectory(Filter{.country = QString("BE")});
    awaitTask(std::move(belgium));
    // The replaced listing is awaited too, so its late page has already arrived when the checks
    // run.
    awaitTask(std::move(france));
    EXPECT_EQ(names(listing.directoryEntries()),
              (QStringList{"Relais 40", "Relais 41", "Relais 42", "Relais 43"}));
    // Four is the Belgian page alone; a late French page that still counted would have moved the
    // offset on.
    EXPECT_EQ(listing.directoryOffset(), 4);
    EXPECT_FALSE(listing.isLoadingDirectory());
}

TEST_F(HubListingTest, SameCityHighlightShowsTenAndHidesWhileFilteredOnTheCity)
{
    awaitTask(provider().loadSameCityHighlight());
    // No value is not the same as a count of 0: without an own city nothing was counted.
    EXPECT_EQ(provider().sameCityCount(), std::nullopt) << "no own city";
    awaitTask(provider().setLocalCityId(kLyon, QString("fr")));
    EXPECT_EQ(prefs_->getString("hub_local_location_city_country"), "FR");
    // The count stops at the ten shown, and the eleventh library appears only through
    // sameCityHasMore().
    EXPECT_EQ(provider().sameCityCount(), 10);
    EXPECT_TRUE(provider().sameCityHasMore()) << "eleven others live in Lyon";
    EXPECT_EQ(provider().sameCityCountryHint(), "FR");
    awaitTask(provider().loadDirectory());
    EXPECT_TRUE(provider().shouldShowSameCityBanner());
    // With the directory filtered on the own city, the banner would only repeat the entries listed
    // below it.
    awaitTask(
        provider().loadDirectory({.country = provider().sameCityCountryHint(), .cityId = kLyon}));
    EXPECT_FALSE(provider().shouldShowSameCityBanner());
    // A city of 0 means none: the stored id is removed rather than written as 0, and the highlight
    // is emptied.
    awaitTask(provider().setLocalCityId(0));
    EXPECT_EQ(provider().sameCityEntries().size(), 0u);
    EXPECT_FALSE(prefs_->contains("hub_local_location_city_id"));
}
