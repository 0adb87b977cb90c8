// The operation log screen over the real core: the number of pages from the filtered count, the
// search and its pause, paging, overlapping reads, the entry texts, and the page drawn offscreen.

#include "app/data/core_modes_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/wait_until.h"
#include "app/ui/support/view_scene.h"

#include "providers/devices/operation_log_provider.h"
#include "providers/theme_provider.h"
#include "ui/devices/operation_log/operation_log_controller.h"
#include "ui/devices/operation_log/operation_log_format.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gmock/gmock.h>
#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the operation log's provider, controller and page over a core whose database file these
// tests also fill through SQLite. A core-backed test empties the log, adds rows and calls
// openScreen, which puts a controller over the one provider and waits for its reads to end. The
// page number lives in the provider and so passes from one controller to the next. Texts come back
// as keys and the search delay runs on FakeTimers, which keeps both exact. One test gives a
// provider calls of its own to set the order in which reads end, and another checks the formatting
// functions alone.
QString operationLogTestText(const QString& key)
{
    // The page info has two numbers to fill, so it gets a pattern: the second page of two reads
    // 2/2. Other keys come back unchanged, which lets an expectation name the key itself.
    if (key == QLatin1String("admin_log_page_info"))
        return QStringLiteral("%d/%d");
    return key;
}

class OperationLog : public CoreModesTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the theme settings are built on prefs() and must be loaded
        // before a scene draws with them.
        CoreModesTest::SetUp();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
    }
    void TearDown() override
    {
        // Released from the outside in: the window shows the page, the page works with the
        // controller, and the controller was built over the provider. The base class goes last,
        // after everything that used its core.
        window.reset();
        routePage.reset();
        scene.reset();
        controller.reset();
        provider.reset();
        CoreModesTest::TearDown();
    }

    // Writes `count` entries straight into the library's log (the core reads the same file).
    void addEntries(int count, const char* operation = "UPDATE", const char* type = "book",
                    const char* payload = "title=Emma")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path(QStringLiteral("vellumora.db")).toUtf8().constData(), &db),
                  SQLITE_OK);
        // The core may hold a lock on the same file. This waits up to 5000 ms for it instead of
        // failing at once.
        sqlite3_busy_timeout(db, 5000);
        // One transaction for the batch: without it each insert would commit by itself, which is
        // slow for dozens of rows and lets a reader see half of them.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // Rows differ in type, operation and payload; the entity id 7, the status and the time are
        // fixed. The screen test counts on that 7 for its "#7" label.
        sqlite3_prepare_v2(db,
                           "INSERT INTO operation_log (entity_type, entity_id, operation, payload, "
                           "status, created_at) VALUES (?, 7, ?, ?, 'applied', "
                           "'2026-03-04T05:06:07.000Z')",
                           -1, &insert, nullptr);
        for (int i = 0; i < count; ++i) {
            // SQLITE_STATIC tells SQLite to keep the pointer without copying the text. That holds
            // here because the three strings outlive the statement.
            sqlite3_bind_text(insert, 1, type, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, operation, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, payload, -1, SQLITE_STATIC);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            // A statement that has been stepped must be reset before it can be bound and run
            // again.
            sqlite3_reset(insert);
        }
        // The statement goes before the connection, since sqlite3_close refuses to close while one
        // is still open.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The log's own entries of the library's setup, if any, go first.
    void emptyLog()
    {
        sqlite3* db = nullptr;
        sqlite3_open(path(QStringLiteral("vellumora.db")).toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        // The tests compare exact totals, so a single leftover row would move a page boundary.
        sqlite3_exec(db, "DELETE FROM operation_log", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Each call replaces the controller, so a reference from an earlier call is dead afterwards;
    // the paging test takes a new one each time.
    OperationLogController& openScreen()
    {
        // One provider for the run, as the application keeps it.
        if (!provider)
            provider = std::make_unique<OperationLogProvider>();
        // The new controller is built before the assignment destroys the former one, so for a
        // moment both exist over the same provider.
        controller =
            std::make_unique<OperationLogController>(*provider, timers, operationLogTestText);
        live = controller.get();
        controller->open();
        // The screen's own read runs beside this one; the one started last holds the page.
        awaitTask(provider->loadAll());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(waitUntil([&] { return loaded(); }));
        return *controller;
    }
    // Stats stay set after their first successful read, so when a screen is opened again it is the
    // loading flag that does the waiting.
    bool loaded() const { return provider->stats().has_value() && !provider->isLoading(); }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }
    static bool waitUntil(const std::function<bool()>& done)
    {
        return vellumora::testing::waitUntil(done);
    }
    // Finds the role number by its name, as a QML delegate would. A misspelt name gives number 0,
    // which is Qt::DisplayRole, so the mistake shows up as wrong data and not as an error.
    QVariant role(int row, const char* name) const
    {
        auto* model = live->entries();
        return model->data(model->index(row, 0), model->roleNames().key(name));
    }

    std::unique_ptr<ThemeProvider> settings;
    // Given to the controller in place of real time: the search delay passes when a test calls
    // advance.
    FakeTimers timers;
    std::unique_ptr<OperationLogProvider> provider;
    std::unique_ptr<OperationLogController> controller;
    // The screen's controller, also once the page owns it.
    OperationLogController* live = nullptr;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

TEST_P(OperationLog, PagesComeFromTheEntriesTheFiltersLeave)
{
    emptyLog();
    // The edges of a page of 50: an empty log still counts one page, 50 entries fill it exactly,
    // and the 51st opens a second.
    const std::vector<std::pair<int, int>> entriesToPages = {{0, 1}, {50, 1}, {51, 2}};
    int written = 0;
    for (const auto& [entries, pages] : entriesToPages) {
        // Adds only the difference, so the three rounds write 0, 50 and 1 rows.
        addEntries(entries - written);
        written = entries;
        OperationLogController& screen = openScreen();
        EXPECT_EQ(provider->totalPages(), pages) << entries << " entries";
        EXPECT_EQ(screen.totalText(), QString::number(entries));
        EXPECT_EQ(screen.isEmpty(), entries == 0);
        EXPECT_EQ(screen.showPagination(), entries > 0);
        EXPECT_EQ(screen.canNext(), pages > 1);
    }

    // 51 entries: the second page holds one, the first button goes back.
    controller->nextPage();
    // nextPage returns before its read has ended, so the entries can be compared only after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    EXPECT_EQ(controller->pageInfo(), "2/2");
    EXPECT_EQ(controller->entries()->count(), 1);
    EXPECT_TRUE(controller->canPrevious());
    EXPECT_FALSE(controller->canNext());
    controller->nextPage(); // already on the last page
    // The provider counts pages from 0: 1 here is the page shown as 2/2.
    EXPECT_EQ(provider->page(), 1);

    // 3 DELETE entries of 120: one page, not three, and no way onto an empty one.
    addEntries(66);
    addEntries(3, "DELETE", "contact", "name=Ada");
    OperationLogController& screen = openScreen();
    EXPECT_EQ(screen.totalText(), "120");
    EXPECT_EQ(provider->page(), 1) << "the page outlives the screen";
    screen.chooseOperation(QStringLiteral("DELETE"));
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    // A new filter goes back to the first page. Had page 1 been kept, the three matches would all
    // lie before it and the list would be empty.
    EXPECT_EQ(provider->page(), 0);
    EXPECT_EQ(screen.pageInfo(), "1/1");
    EXPECT_FALSE(screen.canNext());
    EXPECT_EQ(screen.entries()->count(), 3);
    EXPECT_EQ(role(0, "entityType"), "contact");
    EXPECT_TRUE(screen.hasFilters());
    EXPECT_EQ(screen.operationFilter(), "DELETE");

    // "All" clears that chip only.
    screen.chooseEntityType(QStringLiteral("contact"));
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    screen.chooseOperation(QString());
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    EXPECT_EQ(screen.operationFilter(), "");
    EXPECT_EQ(screen.entityTypeFilter(), "contact");
    // The three contact entries are the same rows as the three DELETE ones, so the count is 3
    // under either filter. The two checks above are what tell the filters apart.
    EXPECT_EQ(screen.entries()->count(), 3);
    screen.clearFilters();
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    EXPECT_FALSE(screen.hasFilters());
    // Back to 120 rows: two full pages and one of 20.
    EXPECT_EQ(screen.pageInfo(), "1/3");
}

TEST_P(OperationLog, TheSearchRunsOncePausedAndBlankIsNoSearch)
{
    emptyLog();
    // Four rows contain Emma and the next two Middlemarch, so the counts 2 and 6 below tell a
    // search from none.
    addEntries(4);
    addEntries(2, "INSERT", "book", "title=Middlemarch");
    OperationLogController& screen = openScreen();
    screen.toggleSearch();
    ASSERT_TRUE(screen.searchMode());

    screen.setSearchText(QStringLiteral("m"));
    timers.advance(200);
    screen.setSearchText(QStringLiteral("middle"));
    // 499 ms have now passed since the first key but only 299 since the second, which started the
    // wait anew.
    timers.advance(299);
    EXPECT_FALSE(provider->searchQuery()) << "the search waits for 300 ms after the last key";
    // One timer, not two: the first key's wait was replaced and will not fire with the outdated
    // "m".
    EXPECT_EQ(timers.pendingCount(), 1u);
    timers.advance(1);
    // The query is set while the clock advances, so it can be read at once; only the read it
    // starts has to be waited for.
    EXPECT_EQ(provider->searchQuery(), std::optional<std::string>("middle"));
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    EXPECT_EQ(screen.entries()->count(), 2);
    EXPECT_EQ(screen.pageInfo(), "1/1");

    // Three spaces go through the same 300 ms pause and then count as no query, which brings back
    // all 4 + 2 rows.
    screen.setSearchText(QStringLiteral("   "));
    timers.advance(300);
    EXPECT_FALSE(provider->searchQuery());
    ASSERT_TRUE(waitUntil([&] { return !provider->isLoading(); }));
    EXPECT_EQ(screen.entries()->count(), 6);

    // Leaving search mode clears the field and the search at once, with nothing left pending.
    screen.setSearchText(QStringLiteral("emma"));
    // The clock has not moved since "emma" was typed. Its wait must be cancelled here, or the
    // query would be set after the search was left.
    screen.toggleSearch();
    EXPECT_EQ(screen.searchText(), "");
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_FALSE(provider->searchQuery());
}

TEST_P(OperationLog, AnOlderReadThatEndsLastNeverReplacesTheNewerPage)
{
    // One entry whose id tells which read delivered it: 1 for the slow read without a search, 2
    // for the quick one with it.
    auto page = [](std::int32_t id) {
        protocol::CoreOperationLogEntry entry;
        entry.id = id;
        entry.entityType = "book";
        entry.operation = "INSERT";
        entry.status = "applied";
        entry.createdAt = "2026-01-01T00:00:00Z";
        return std::vector{entry};
    };
    // The stats call holds this by reference, so setting it later makes the same provider fail.
    int failing = 0;
    OperationLogProvider::Calls calls{
        .list = [page](OperationLogProvider::Filter, OperationLogProvider::Filter,
                       OperationLogProvider::Filter, OperationLogProvider::Filter search,
                       std::uint64_t,
                       std::uint64_t) -> QCoro::Task<std::vector<protocol::CoreOperationLogEntry>> {
            // The read without a search is the slow one.
            const bool slow = !search.has_value();
            // 300 ms against 10 ms: the read started first ends last, which is the order this test
            // is about.
            co_await QCoro::sleepFor(std::chrono::milliseconds(slow ? 300 : 10));
            co_return page(slow ? 1 : 2);
        },
        .count = [](OperationLogProvider::Filter, OperationLogProvider::Filter,
                    OperationLogProvider::Filter,
                    OperationLogProvider::Filter) -> QCoro::Task<std::uint64_t> {
            co_return std::uint64_t{1};
        },
        .stats = [&failing]() -> QCoro::Task<protocol::CoreOperationLogStats> {
            if (failing)
                throw std::runtime_error("database is locked");
            co_return protocol::CoreOperationLogStats{1, 1, 0, 0};
        },
        .entityTypes = []() -> QCoro::Task<std::vector<std::string>> { co_return {}; },
    };
    OperationLogProvider overlapping(calls);
    // A QCoro task runs as soon as it is called, so this read is already sleeping when the search
    // below starts the second one. The task is kept in order to be awaited later.
    auto older = overlapping.loadEntries();
    overlapping.setSearchQuery(QStringLiteral("emma"));
    // Loading ends with the newer read, after about 10 ms, while the older one still sleeps.
    ASSERT_TRUE(waitUntil([&] { return !overlapping.isLoading(); }));
    EXPECT_EQ(overlapping.entries().at(0).id, 2);
    // The older read now delivers id 1. The provider drops it, and the list keeps the entry with
    // id 2.
    awaitTask(std::move(older));
    EXPECT_EQ(overlapping.entries().at(0).id, 2);
    EXPECT_FALSE(overlapping.isLoading());

    // A failing read keeps what was there.
    awaitTask(overlapping.loadStats());
    failing = 1;
    // The exception does not leave loadStats: the task ends normally and the total of 1 from the
    // read before stays.
    awaitTask(overlapping.loadStats());
    ASSERT_TRUE(overlapping.stats().has_value());
    EXPECT_EQ(overlapping.stats()->total, 1u);
}

TEST(OperationLogTexts, EntityLabelsPayloadsAndTimes)
{
    namespace format = operation_log_format;
    const QString uuid = QStringLiteral("{\"_str_id\":\"1b4e28ba-2fa1-11d2-883f-0016d3cca427\"}");
    // An id other than 0 wins: 42 gives "#42" whatever the payload holds. With id 0 the label is
    // the first eight characters of the _str_id text. A text of five characters, a number, a
    // payload that is no JSON and no payload at all fall back to "#0".
    const struct
    {
        std::int32_t id;
        std::optional<QString> payload;
        const char* label;
    } labels[] = {
        {0, uuid, "1b4e28ba"},
        {0, QStringLiteral("{\"_str_id\":\"ab12c\"}"), "#0"},
        {0, QStringLiteral("{\"_str_id\":12345678}"), "#0"},
        {0, QStringLiteral("not json"), "#0"},
        {0, std::nullopt, "#0"},
        {42, uuid, "#42"},
    };
    for (const auto& c : labels)
        EXPECT_EQ(format::entityLabel(c.id, c.payload), c.label) << c.label;

    // Percent escapes are decoded when they give whole UTF-8 characters: %C3%89 becomes É, while
    // %C3 alone stays as written. So does a percent sign with no hex digits after it, and a plus
    // sign is not turned into a space.
    const std::pair<const char*, const char*> payloads[] = {
        {"%41", "A"},           {"title=%C3%89mile%20Zola", "title=Émile Zola"},
        {"50% off", "50% off"}, {"ends with %", "ends with %"},
        {"%C3", "%C3"}, // no whole UTF-8 character
        {"a+b", "a+b"},
    };
    for (const auto& [raw, shown] : payloads)
        EXPECT_EQ(format::payload(QString::fromUtf8(raw)), QString::fromUtf8(shown)) << raw;

    // The clock time is shown as written, without conversion: 23:06:07+02:00 stays 23:06:07. Text
    // that is no time comes back unchanged.
    EXPECT_EQ(format::time(QStringLiteral("2026-03-04T05:06:07.000Z")), "04/03/2026 05:06:07");
    EXPECT_EQ(format::time(QStringLiteral("2026-03-04T23:06:07+02:00")), "04/03/2026 23:06:07");
    EXPECT_EQ(format::time(QStringLiteral("yesterday")), "yesterday");
}

TEST_P(OperationLog, TheScreenShowsCountersCardsAndPages)
{
    emptyLog();
    addEntries(51, "INSERT", "book", "title=Emma%20Woodhouse");
    OperationLogController& screen = openScreen();
    // The page takes the controller over, so the unique_ptr lets go of it first; otherwise both
    // would delete it. `screen` and `live` still point to it.
    controller.release();
    scene = std::make_unique<ViewScene>(*settings);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("OperationLogScreen");
    routePage = std::make_unique<RoutePage>(contents);
    routePage->setController(&screen);
    QString error;
    window = scene->showPage("OperationLogScreen", routePage.get(),
                             QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    // Searches the window anew at each call, because items appear and vanish as the screen
    // changes.
    const auto shown = [&](const QString& name) {
        return ViewScene::findShown(window->contentItem(), name.toLatin1().constData());
    };
    // The checks for absent items below mean something only once the page is laid out; before that
    // nothing would be found at all.
    ASSERT_TRUE(waitUntil([&] { return shown("logPageInfo") != nullptr; }));
    EXPECT_EQ(shown("logPageInfo")->property("text"), "1/2");
    EXPECT_NE(shown("logStatTotal"), nullptr);
    EXPECT_EQ(shown("operationLogEmpty"), nullptr);
    EXPECT_EQ(shown("logSearchField"), nullptr);
    EXPECT_EQ(shown("logClearFilters"), nullptr);

    // The database hands out the ids, so the card's object name has to be built from the first
    // row's.
    const int first = role(0, "entryId").toInt();
    // The card names the operation, the type and the status in words.
    EXPECT_EQ(role(0, "accessibleLabel"),
              "sync_op_insert sync_entity_book #7, admin_log_status_word admin_log_status_applied");
    EXPECT_EQ(role(0, "operation"), "INSERT");
    EXPECT_EQ(role(0, "operationWord"), "sync_op_insert");
    // The cards are laid out after the page's counters.
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("logEntry_%1").arg(first)) != nullptr; }));
    // findChild reaches the payload item even while it is hidden, so the test can tell a collapsed
    // card from one without a payload.
    EXPECT_EQ(shown(QStringLiteral("logEntry_%1").arg(first))
                  ->findChild<QQuickItem*>(QStringLiteral("logEntryPayload"))
                  ->isVisible(),
              false);
    // Emits the button's signal by name, which needs no pointer position.
    QMetaObject::invokeMethod(shown(QStringLiteral("logEntryExpand_%1").arg(first)), "clicked");
    settle(50);
    // The stored %20 is shown as a space.
    EXPECT_EQ(role(0, "payload"), "title=Emma Woodhouse");
    EXPECT_TRUE(shown(QStringLiteral("logEntry_%1").arg(first))
                    ->findChild<QQuickItem*>(QStringLiteral("logEntryPayload"))
                    ->isVisible());

    QMetaObject::invokeMethod(shown("logSearchToggle"), "clicked");
    settle(50);
    EXPECT_NE(shown("logSearchField"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bridge, OperationLog, ::testing::Values(true), modeName);

} // namespace
