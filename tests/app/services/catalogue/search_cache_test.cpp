/*
 * Exercises the process-wide search cache with a clock the test moves by hand, so expiry is
 * checked without waiting. Queries that differ only in case or outer spaces share an entry, and an
 * environment setting switches storing and reading off. As the cache outlives each test, the
 * fixture empties it before and after.
 */
#include "app/services/app_services_fixture.h"

#include "services/catalogue/search_cache.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class SearchCacheTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        cache.clearForTests();
        cache.setClockForTests([this] { return now; });
    }
    void TearDown() override
    {
        // The installed clock captures this fixture, so it must be removed before the fixture is
        // destroyed.
        cache.setClockForTests(nullptr);
        cache.clearForTests();
        AppServicesTest::TearDown();
    }

    SearchCache& cache = SearchCache::instance();
    QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);
    const nlohmann::ordered_json results = nlohmann::ordered_json::array({{{"title", "Dune"}}});
};

TEST_F(SearchCacheTest, EntryLivesFiveMinutesAndIsSharedByNormalisedQueries)
{
    cache.set(QStringLiteral("  Dune "), results);
    now = now.addSecs(299);
    EXPECT_EQ(cache.get(QStringLiteral("dune")), results);
    EXPECT_EQ(cache.get(QStringLiteral("DUNE\t")), results);
    // Exactly 300 seconds after storing: the entry is already expired at the limit itself.
    now = now.addSecs(1);
    EXPECT_FALSE(cache.get(QStringLiteral("dune")));
    // Back to 200 seconds of age, where a surviving entry would be valid again.
    now = now.addSecs(-100);
    EXPECT_FALSE(cache.get(QStringLiteral("dune"))) << "an expired entry was removed when read";

    cache.set(QStringLiteral("dune"), results);
    cache.set(QStringLiteral("Dune"), nlohmann::ordered_json::array());
    // An empty result list is a stored answer, distinct from a miss, and it replaced the earlier
    // one.
    EXPECT_EQ(cache.get(QStringLiteral("dune")), nlohmann::ordered_json::array());
}

TEST_F(SearchCacheTest, SwitchedOffByTheEnvironment)
{
    EnvConfig::setValuesForTests(
        {{QStringLiteral("ENABLE_SEARCH_CACHE"), QStringLiteral("FALSE")}});
    cache.set(QStringLiteral("dune"), results);
    // Switched on again before reading, since a get while off finds nothing in either case.
    EnvConfig::setValuesForTests({});
    EXPECT_FALSE(cache.get(QStringLiteral("dune"))) << "nothing was stored while off";
    cache.set(QStringLiteral("dune"), results);
    EnvConfig::setValuesForTests({{QStringLiteral("ENABLE_SEARCH_CACHE"), QStringLiteral("no")}});
    EXPECT_FALSE(cache.get(QStringLiteral("dune")));
    EnvConfig::setValuesForTests({{QStringLiteral("ENABLE_SEARCH_CACHE"), QStringLiteral("True")}});
    // Switching off hides entries without deleting them: this one was stored before the "no".
    EXPECT_EQ(cache.get(QStringLiteral("dune")), results);
}

} // namespace
