// The quick actions: the registry's search, the sheet's flows through the real router, the
// configurable tiles' stored choices, and the shelf dialogs against the real core.

#include "app/services/api/api_core_fixture.h"
#include "app/support/wait_until.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/theme_provider.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "ui/shell/quick_actions/quick_action_registry.h"
#include "ui/shell/quick_actions/quick_actions_controller.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Keeps order and duplicates, so a comparison also checks the sequence of the matches.
QStringList idsOf(const std::vector<QuickActionDef>& defs)
{
    QStringList ids;
    for (const auto& d : defs)
        ids << d.id;
    return ids;
}

TEST(QuickActionRegistry, SearchMatchesIdsAndKeywordsEitherWayInRegistryOrder)
{
    // Each query is held against two results, since the registry finds more than the sheet offers.
    struct Case
    {
        QString query;
        QStringList registry;  // every match
        QStringList searchBar; // what the sheet's search offers
    };
    const QStringList imports{"import_csv", "import_gleeph", "import_goodreads"};
    // The row for "re" shows how the two columns relate. Nine actions match; the sheet passes over
    // inventory and create_shelf and stops after four, so share_library, my_contacts and
    // find_network_book no longer fit. "reseau" shows that the last two are offered when there is
    // room. For "shelf" nothing remains, as both matches are among those passed over.
    const Case cases[] = {
        {"sc", {"scan_barcode", "batch_scan"}, {"scan_barcode", "batch_scan"}},
        {"SCAN", {"scan_barcode", "batch_scan"}, {"scan_barcode", "batch_scan"}},
        // The query holds both keywords: matched because it contains them.
        {"scan isbn", {"scan_barcode", "batch_scan"}, {"scan_barcode", "batch_scan"}},
        {"import", imports, imports},
        // "shelves" does not contain "shelf": plain substrings, no stemming.
        {"shelf", {"inventory", "create_shelf"}, {}},
        {"shelves", {"manage_shelves"}, {"manage_shelves"}},
        {"re",
         {"scan_barcode", "search_online", "inventory", "create_shelf", "manage_shelves",
          "import_goodreads", "share_library", "my_contacts", "find_network_book"},
         {"scan_barcode", "search_online", "manage_shelves", "import_goodreads"}},
        // No accent folding.
        {"réseau", {}, {}},
        {"reseau", {"my_contacts", "find_network_book"}, {"my_contacts", "find_network_book"}},
        // The other libraries' searches.
        {"find", {"find_library", "find_network_book"}, {"find_library", "find_network_book"}},
        {"libraries", {"find_library"}, {"find_library"}},
        {"zzz", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(idsOf(QuickActionRegistry::search(c.query)), c.registry);
        EXPECT_EQ(QuickActionsController::resultIdsFor(c.query), c.searchBar);
    }
    // One letter offers nothing, however much it matches.
    EXPECT_GT(QuickActionRegistry::search("s").size(), 4u);
    // The minimum is two letters, as "sc" above already gives results. The limit belongs to the
    // sheet; the registry itself answers a single letter.
    EXPECT_TRUE(QuickActionsController::resultIdsFor("s").isEmpty());
    // An empty query matches the whole registry, as every text contains the empty string.
    EXPECT_EQ(QuickActionRegistry::search("").size(), 14u);
    // Unknown ids are dropped without a gap, and the order is the one asked for, not that of the
    // registry.
    EXPECT_EQ(idsOf(QuickActionRegistry::byIds({"my_contacts", "nope", "scan_barcode"})),
              QStringList({"my_contacts", "scan_barcode"}));
    // Looking up an id is case sensitive, unlike the search, and a miss gives a null pointer that
    // callers have to check.
    EXPECT_EQ(QuickActionRegistry::byId("Scan_barcode"), nullptr);
}

// The controller over the real core (through the local API), the frame's routes and a router
// without guards.
class QuickActionsTest : public ApiCoreTest
{
protected:
    // The base comes first because it provides the preferences and the API used below. Settings,
    // router and tags follow before the controller, which is constructed from all three.
    void SetUp() override
    {
        ApiCoreTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        // Module switches stay in this process: no core of another address is asked.
        settings = std::make_unique<ThemeProvider>(prefs(), systemLocale(),
                                                   std::make_unique<QuietSettingsLink>());
        RouteTable table;
        registerFrameRoutes(table, *settings);
        // The guard answers with no redirect, so a location seen in a test is the one the action
        // asked for.
        router = std::make_unique<AppRouter>(
            std::move(table), ScreenRegistry(),
            [](QUrl) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        tags = std::make_unique<TagRepositoryImpl>(*api);
        // Both callbacks capture the fixture, so a test can change hierarchical after the
        // controller exists and read how often an invitation was shared.
        controller = std::make_unique<QuickActionsController>(
            *router, *tags, prefs(), snackBars, *settings, [this] { return hierarchical; },
            [this] { ++inviteShares; });
        // Gives the flows a page to open over; returning to the statistics screen is how the tests
        // see that a flow has unwound.
        awaitTask(router->go("/statistics"));
    }
    void TearDown() override
    {
        // Taken down in reverse order, the controller before what it was built on, and all of it
        // before the base. Left to the destructors, these objects would outlive the base's
        // TearDown.
        controller.reset();
        router.reset();
        tags.reset();
        settings.reset();
        ApiCoreTest::TearDown();
    }

    // Flows run asynchronously and go on after the call that started them returns, so the tests
    // pause before reading the router or the core.
    static void settle(int ms = 30) { vellumora::testing::pauseFor(ms); }
    QString screen() const { return router->currentPage()->screen(); }
    QVariantMap args() const { return router->currentPage()->args(); }
    // Closes the top page with a value, which the flow waiting for that page receives; an empty
    // value stands for a cancelled page. A failed assertion leaves just this helper, and the
    // calling test goes on.
    void popWith(const QVariant& value)
    {
        ASSERT_TRUE(router->pop(value));
        settle();
    }
    // Asks the repository afresh instead of the controller's loaded list, so it shows what was
    // really stored. Nested shelves appear with their full path.
    QStringList shelfNames()
    {
        QStringList names;
        for (const Tag& t : awaitTask(tags->getTags()))
            names << t.fullPath();
        return names;
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<TagRepository> tags;
    SnackBarHost snackBars;
    std::unique_ptr<QuickActionsController> controller;
    bool hierarchical = false;
    int inviteShares = 0;
};

// Without this the parameterised tests below would not run; the single value gives them the suffix
// Http.
INSTANTIATE_TEST_SUITE_P(LocalApi, QuickActionsTest, ::testing::Values(false),
                         [](const auto&) { return "Http"; });

TEST_P(QuickActionsTest, SearchResultsAndSubmittingTheField)
{
    QSignalSpy closes(controller.get(), &QuickActionsController::closeRequested);
    controller->searchChanged("re");
    // Four actions first, then the screens.
    ASSERT_EQ(controller->results().size(), 4 + QuickActionsController::kMaxScreens);
    // Position 3 holds the last of the four actions, so the screens start at 4 and are told apart
    // by their go_ prefix.
    EXPECT_EQ(controller->results().at(3).toMap().value("id"), "import_goodreads");
    EXPECT_TRUE(controller->results().at(4).toMap().value("id").toString().startsWith("go_"));
    controller->searchChanged("r");
    // Shortening the query to one letter must also clear the results of the previous one.
    EXPECT_TRUE(controller->results().isEmpty());

    controller->submitSearch("");
    // Submitting an empty field does nothing and leaves the sheet open.
    EXPECT_EQ(closes.count(), 0);
    controller->submitSearch("hello world");
    settle();
    EXPECT_EQ(closes.count(), 1);
    // The text goes into the query percent-encoded, so the space becomes %20.
    EXPECT_EQ(router->location(), "/books?q=hello%20world");

    controller->runFound("share_library");
    EXPECT_EQ(inviteShares, 1);
    controller->runFound("inventory"); // never offered by the search
    // One close for the submitted search and one for sharing; an id the search does not offer is
    // ignored and leaves the count alone.
    EXPECT_EQ(closes.count(), 2);

    // The other libraries' searches, found or chosen for the third tile, open over this page.
    for (const auto& [id, route] : {std::pair{"find_library", "/peers/search"},
                                    std::pair{"find_network_book", "/network-search"}}) {
        controller->runFound(id);
        settle();
        EXPECT_EQ(router->location(), route);
        // Closing the page brings the router back, so the next way starts from the same place.
        popWith({});
        controller->runSlot(id);
        settle();
        EXPECT_EQ(router->location(), route);
        popWith({});
    }
    // Two closes from before plus two ids run in two ways: 2 + 2 * 2 = 6.
    EXPECT_EQ(closes.count(), 6);
}

// Every main screen is found, by its keywords or by its title in the interface language, while
// the modules it belongs to are on; a search that finds nothing says so.
TEST_P(QuickActionsTest, TheSearchLeadsToEveryScreenOfTheModulesOnAndSaysWhenNothingMatches)
{
    // Searches through the controller and leaves the query in place, so nothingFound() afterwards
    // speaks about this same query.
    const auto found = [&](const QString& query) {
        controller->searchChanged(query);
        QStringList ids;
        for (const QVariant& result : controller->results())
            ids << result.toMap().value("id").toString();
        return ids;
    };
    // The same query is run with the module on and off, so the switch alone decides whether its
    // screen is found.
    awaitTask(settings->setCollectionsEnabled(true));
    EXPECT_EQ(found("collection"), QStringList({"go_collections"}));
    awaitTask(settings->setCollectionsEnabled(false));
    EXPECT_TRUE(found("collection").isEmpty());
    EXPECT_TRUE(controller->nothingFound());
    EXPECT_TRUE(found("zzz").isEmpty());
    EXPECT_TRUE(controller->nothingFound());
    // The results are empty here too, yet it must not count as a failed search, as the query is
    // below the two-letter minimum.
    found("z");
    EXPECT_FALSE(controller->nothingFound()) << "one letter is no search yet";

    // A title in the interface language that no keyword holds.
    awaitTask(settings->setLocale(AppLocale{QStringLiteral("de"), {}}));
    // Part of the German title is enough. Back in English the same query finds nothing, so titles
    // are matched in the current language.
    EXPECT_EQ(found("einstellung"), QStringList({"go_settings"}));
    awaitTask(settings->setLocale(AppLocale{QStringLiteral("en"), {}}));
    EXPECT_TRUE(found("einstellung").isEmpty());

    // Every screen offered is a route of the application.
    awaitTask(settings->setOperationLogViewerEnabled(true));
    for (const QuickScreenDef& screen : QuickActionRegistry::screens()) {
        // A screen without an availability check is always offered; one whose check refuses is
        // skipped, as the search would not lead there.
        if (screen.available && !screen.available(*settings))
            continue;
        awaitTask(router->go(screen.route));
        // The exact route must come back, so an unknown path or a redirect would fail.
        EXPECT_EQ(router->location(), screen.route);
    }
    controller->runFound("go_statistics");
    settle();
    EXPECT_EQ(router->location(), "/statistics");
    controller->runFound("go_settings");
    settle();
    EXPECT_EQ(router->location(), "/settings");
}

TEST_P(QuickActionsTest, AddAndScanCarryThePagesShelfAndOpenTheNewBook)
{
    // Counts the signal that separates the two flows: adding through the button leaves it silent,
    // adding after a scan emits it.
    QSignalSpy added(controller.get(), &QuickActionsController::bookAdded);
    // No shelf and no collection: the add page gets no extra at all.
    controller->addBook();
    settle();
    ASSERT_EQ(screen(), "AddBookScreen");
    // An absent argument gives an invalid value, which differs from an empty shelf id.
    EXPECT_FALSE(args().value("shelfId").isValid());
    popWith({});
    EXPECT_EQ(screen(), "StatisticsScreen");

    // The context stays until it is replaced, so the scan further down carries this shelf as well.
    controller->setContext({{"shelfId", "Thrillers"}, {"shelfName", "Crime > Thrillers"}});
    EXPECT_TRUE(controller->addButtonText().endsWith(" Crime > Thrillers"));
    controller->addBook();
    settle();
    EXPECT_EQ(args().value("shelfId"), "Thrillers");
    // The id has to be a 64-bit integer; the flow takes it as the new book and opens /books/7.
    popWith(qint64(7));
    EXPECT_EQ(router->location(), "/books/7");
    EXPECT_EQ(added.count(), 0) << "the add button tells nobody";
    popWith({});

    controller->scan();
    settle();
    ASSERT_EQ(screen(), "ScanScreen");
    popWith(QStringLiteral("9780141439518"));
    // The scanned code ends the first page and opens the next without another call: the flow waits
    // for the scanner, then passes the code on as isbn.
    ASSERT_EQ(screen(), "AddBookScreen");
    EXPECT_EQ(args().value("isbn"), "9780141439518");
    EXPECT_EQ(args().value("shelfName"), "Crime > Thrillers");
    popWith(qint64(12));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(router->location(), "/books/12");
    popWith({});

    // A cancelled scan ends the flow.
    controller->scan();
    settle();
    // An empty value stands for a cancelled scan, so no add page may follow and the count stays at
    // 1.
    popWith({});
    EXPECT_EQ(screen(), "StatisticsScreen");
    EXPECT_EQ(added.count(), 1);

    // A collection's page: the add button names the collection, which the add page files into.
    controller->setContext({{"collectionId", "c-1"}, {"collectionName", "Summer"}});
    EXPECT_TRUE(controller->addButtonText().endsWith(" Summer"));
    controller->addBook();
    settle();
    ASSERT_EQ(screen(), "AddBookScreen");
    EXPECT_EQ(args().value("collectionId"), "c-1");
    EXPECT_EQ(args().value("collectionName"), "Summer");
    popWith({});
}

// Every way the sheet adds a book ends on that book's page, opened once: one step back is the page
// the sheet was opened over. A form left without a book, or closed with true, opens nothing.
TEST_P(QuickActionsTest, EveryWayOfAddingOpensTheNewBookOnce)
{
    // The last field marks the flows that pass through the scanner and need one more page closed
    // before the add page shows.
    struct Case
    {
        const char* name;
        std::function<void()> start;
        bool scans;
    };
    const Case cases[] = {
        {"add button", [this] { controller->addBook(); }, false},
        {"scan tile", [this] { controller->scan(); }, true},
        {"found add_manual", [this] { controller->runFound("add_manual"); }, false},
        {"found scan_barcode", [this] { controller->runFound("scan_barcode"); }, true},
        {"tile add_manual", [this] { controller->runSlot("add_manual"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three ways to leave the form: with a new id, with true and with nothing. Only the id may
        // open a book page.
        for (const QVariant& result : {QVariant(qint64(31)), QVariant(true), QVariant()}) {
            c.start();
            settle();
            if (c.scans)
                popWith(QStringLiteral("9780141439518"));
            ASSERT_EQ(screen(), "AddBookScreen");
            popWith(result);
            // The type is checked, not the value: true could be converted to 1, but it is no book
            // id and must not lead to /books/1.
            if (result.typeId() == QMetaType::LongLong) {
                EXPECT_EQ(router->location(), "/books/31");
                popWith({});
            }
            // After an id one page has been closed on top of the form, so arriving here shows that
            // the book page was opened once. After the other results it shows that nothing was
            // opened.
            EXPECT_EQ(screen(), "StatisticsScreen");
        }
    }
}

TEST_P(QuickActionsTest, SharedHandlersReportWhenTheirPageCloses)
{
    struct Case
    {
        QString id;
        QString screen;
        bool batch;
    };
    // The batch column matters for the two scanner rows alone; it is what tells batch_scan and
    // scan_barcode apart on the same screen.
    const Case cases[] = {{"batch_scan", "ScanScreen", true},
                          {"scan_barcode", "ScanScreen", false},
                          {"import_goodreads", "MigrationWizardScreen", false},
                          {"manage_shelves", "ShelfManagementScreen", false},
                          {"find_library", "SearchPeerScreen", false},
                          {"find_network_book", "NetworkSearchScreen", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        int done = 0;
        controller->runCommon(c.id, [&done] { ++done; });
        settle();
        EXPECT_EQ(screen(), c.screen);
        if (c.screen == "ScanScreen")
            EXPECT_EQ(args().value("batch").toBool(), c.batch);
        // The callback must wait for the page to close; reporting on opening would come too early
        // for the caller.
        EXPECT_EQ(done, 0);
        popWith({});
        EXPECT_EQ(done, 1);
    }
    int done = 0;
    controller->runCommon("share_library", [&done] { ++done; });
    EXPECT_EQ(inviteShares, 1);
    // Sharing opens no page, so there is no close to report and the callback stays unused.
    EXPECT_EQ(done, 0);
}

TEST_P(QuickActionsTest, ConfigurableTilesKeepOnlyAllowedChoices)
{
    const QStringList allowed{"share_library", "inventory", "create_shelf", "add_manual"};
    const char* key = QuickActionsController::kCustomSlotKey;
    // Nothing is stored yet, so the default passed as the second argument comes back.
    EXPECT_EQ(controller->storedChoice(key, "share_library", allowed), "share_library");
    prefs().set(key, QStringLiteral("my_contacts"));
    // The stored id is a real action but not in the allowed list for this tile, so the default is
    // used.
    EXPECT_EQ(controller->storedChoice(key, "share_library", allowed), "share_library");
    EXPECT_EQ(prefs().getString(key), "my_contacts") << "an unusable choice is left in place";
    // A value of another type under the same key must fall back to the default as well.
    prefs().set(key, true);
    EXPECT_EQ(controller->storedChoice(key, "share_library", allowed), "share_library");

    controller->storeChoice(key, "inventory");
    // What a restart reads: the file itself.
    PreferenceStore reread(prefs().filePath());
    // Read by a second store right after the call, so the choice has to reach the file without
    // delay and not just the memory of the first.
    EXPECT_EQ(reread.getString(key), "inventory");
    EXPECT_EQ(controller->storedChoice(key, "share_library", allowed), "inventory");
}

TEST_P(QuickActionsTest, CreatingAShelfChecksTheNameAndStoresItInTheCore)
{
    QSignalSpy asked(controller.get(), &QuickActionsController::createShelfRequested);
    QSignalSpy created(controller.get(), &QuickActionsController::shelfCreated);
    // The tile itself creates nothing: it asks for the dialog through a signal and starts loading
    // the shelves that could be parents.
    controller->runSlot("create_shelf");
    EXPECT_EQ(asked.count(), 1);
    settle(200);
    EXPECT_FALSE(controller->shelvesLoading());
    EXPECT_FALSE(controller->parentChoiceShown()) << "no shelves yet";

    EXPECT_EQ(controller->shelfNameError("   "),
              TranslationService::translate(settings->locale(), "field_required"));
    // The same rule as the field's error: a name of blanks is refused, with false as the answer.
    // The exact list of names below shows that it stored nothing.
    EXPECT_FALSE(controller->createShelf("  ", 0));
    // A parent of 0 means a shelf at the top. The true answer says the name was accepted; storing
    // it goes on asynchronously, hence the pause before the checks.
    EXPECT_TRUE(controller->createShelf("  Poetry ", 0));
    settle(300);
    EXPECT_EQ(shelfNames(), QStringList({"Poetry"}));
    EXPECT_EQ(snackBars.kind(), "success");
    EXPECT_EQ(snackBars.message(),
              TranslationService::translate(settings->locale(), "shelf_created"));
    EXPECT_EQ(created.count(), 1);

    // With nesting on, a parent can be chosen among the loaded shelves.
    hierarchical = true;
    int done = 0;
    controller->runCommon("create_shelf", [&done] { ++done; });
    settle(200);
    // An assertion, as the next line reads the first shelf and needs the list to hold one.
    ASSERT_TRUE(controller->parentChoiceShown());
    const qint64 poetry = controller->shelves().at(0).toMap().value("id").toLongLong();
    EXPECT_TRUE(controller->createShelf("Sonnets", poetry));
    settle(300);
    EXPECT_EQ(shelfNames().size(), 2);
    // The parent's id was applied: the child's full path starts with Poetry. The parent itself
    // stays, which makes two shelves.
    EXPECT_TRUE(shelfNames().contains("Poetry > Sonnets"));
    EXPECT_EQ(done, 1);
}

TEST_P(QuickActionsTest, InventoryScansTheChosenShelfThenShowsIt)
{
    int done = 0;
    // Without shelves the flow stops at the dialog. The callback shares its counter with the
    // second run, and the final count of 1 shows that this run reported nothing.
    controller->runCommon("inventory", [&done] { ++done; });
    settle(200);
    EXPECT_TRUE(controller->shelves().isEmpty()) << "the dialog shows no_shelves_for_inventory";
    EXPECT_EQ(screen(), "StatisticsScreen") << "the scanner never opens";

    // Created behind the controller's back, so the next run must load the shelves again to see it.
    awaitTask(tags->createTag("Poetry"));
    controller->runCommon("inventory", [&done] { ++done; });
    settle(200);
    ASSERT_EQ(controller->shelves().size(), 1);
    // Takes a position in the loaded list, not a shelf id.
    controller->inventoryShelfChosen(0);
    settle();
    ASSERT_EQ(screen(), "ScanScreen");
    // The scanner receives the shelf's name as its id, with batch mode on, so several books can be
    // scanned in one visit.
    EXPECT_EQ(args().value("shelfId"), "Poetry");
    EXPECT_TRUE(args().value("batch").toBool());
    // Closing the scanner with true ends the flow: the callback runs once and the shelves page
    // opens filtered by the scanned shelf.
    popWith(true);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(router->location(), "/shelves?tag=Poetry");
}

} // namespace
