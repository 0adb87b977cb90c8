// The look-up and the online search over the real core with every outside catalogue at a port
// nothing listens on: both say that no catalogue could be reached instead of finding nothing.

#include "app/services/api/api_core_fixture.h"
#include "app/support/outside_catalogues.h"

#include "services/app_exception.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CataloguesOfflineTest : public ApiCoreTest
{
protected:
    // Before the core starts: its program reads the addresses when it starts.
    UnreachableCatalogues offline;
};

INSTANTIATE_TEST_SUITE_P(BothModes, CataloguesOfflineTest, kBothModes, modeName);

TEST_P(CataloguesOfflineTest, LookupAndSearchRaiseOfflineInTheCoresWords)
{
    const auto offlineText = [](auto task) {
        try {
            awaitTask(std::move(task));
        } catch (const CataloguesOffline& e) {
            return e.message();
        }
        return QStringLiteral("<no offline error>");
    };
    const QString said = QStringLiteral("You seem to be offline: no catalogue could be reached");
    EXPECT_EQ(offlineText(api->lookupBook(QStringLiteral("9782070368228"))), said);
    EXPECT_EQ(offlineText(api->searchBooks(QStringLiteral("en"), {.query = "camus"})), said);
}

} // namespace
