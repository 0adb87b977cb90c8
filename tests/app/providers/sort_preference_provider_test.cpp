/*
 * Runs the sort preference provider and the onboarding tour flag against the preference store of
 * the fixture. One test puts raw text into the store and loads it, which shows how stored names
 * turn into enum values and when the defaults stay. Another goes the other way, through the
 * setters, and checks that listeners are told before the value is stored. Where it matters that a
 * value was really stored, it is read through reopened() and not through prefs().
 */
#include "app/services/app_services_fixture.h"

#include "providers/sort_preference_provider.h"
#include "services/wizard_service.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class SortPreferenceTest : public AppServicesTest
{
};

TEST_F(SortPreferenceTest, LoadsOnlyExactMemberNames)
{
    struct Row
    {
        std::optional<QString> by;
        std::optional<QString> dir;
        SortBy expectBy;
        SortDir expectDir;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, SortBy::author, SortDir::asc},
        {"title", "desc", SortBy::title, SortDir::desc},
        {"Title", "descending", SortBy::author, SortDir::asc},
        {"author", "asc", SortBy::author, SortDir::asc},
    };
    for (const Row& row : rows) {
        // The rows share one store, so a value left by the row before would pass for this row's
        // own. After clearing, an unset member really means an absent key.
        prefs().clear();
        if (row.by)
            prefs().setString(SortPreferenceProvider::kSortByKey, *row.by);
        if (row.dir)
            prefs().setString(SortPreferenceProvider::kSortDirKey, *row.dir);
        SortPreferenceProvider provider(prefs());
        int notified = 0;
        QObject::connect(&provider, &SortPreferenceProvider::changed, [&] { ++notified; });
        awaitTask(provider.load());
        EXPECT_EQ(provider.sortBy(), row.expectBy);
        EXPECT_EQ(provider.sortDir(), row.expectDir);
        EXPECT_EQ(notified, 1) << "load notifies once, changed or not";
    }
    prefs().clear();
    prefs().setBool(SortPreferenceProvider::kSortByKey, true); // another type counts as unknown
    SortPreferenceProvider provider(prefs());
    awaitTask(provider.load());
    EXPECT_EQ(provider.sortBy(), SortBy::author);
}

TEST_F(SortPreferenceTest, SettersNotifyBeforeWritingAndIgnoreTheCurrentValue)
{
    SortPreferenceProvider provider(prefs());
    EXPECT_EQ(provider.sortBy(), SortBy::author) << "before load";
    // This starts out null and would stay null without any signal, so the null check below proves
    // the order only together with the check that notified is 1.
    std::optional<QString> storedWhenNotified;
    int notified = 0;
    QObject::connect(&provider, &SortPreferenceProvider::changed, [&] {
        ++notified;
        storedWhenNotified = prefs().getString(SortPreferenceProvider::kSortByKey);
    });
    // Both calls pass the values an unloaded provider already has, so they must neither signal nor
    // create a key.
    awaitTask(provider.setSortBy(SortBy::author));
    awaitTask(provider.setSortDir(SortDir::asc));
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(prefs().contains(SortPreferenceProvider::kSortByKey));

    awaitTask(provider.setSortBy(SortBy::title));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(storedWhenNotified, std::nullopt) << "listeners hear the change before the write";
    EXPECT_EQ(reopened().getString(SortPreferenceProvider::kSortByKey), "title");
    awaitTask(provider.setSortDir(SortDir::desc));
    EXPECT_EQ(reopened().getString(SortPreferenceProvider::kSortDirKey), "desc");
}

TEST_F(SortPreferenceTest, TheTourFlagIsSeenOnceMarked)
{
    EXPECT_FALSE(awaitTask(WizardService::hasSeenOnboardingTour(prefs())));
    awaitTask(WizardService::markOnboardingTourSeen(prefs()));
    EXPECT_TRUE(awaitTask(WizardService::hasSeenOnboardingTour(prefs())));
    EXPECT_TRUE(reopened().getBool(WizardService::kSeenKey).value_or(false));
}

} // namespace
