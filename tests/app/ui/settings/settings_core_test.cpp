// The settings page over the real core: the loan rules it edits and the search sources and
// Google Books key it hands over, in both modes of the API client.

#include "app/data/core_modes_fixture.h"
#include "app/support/log_capture.h"
#include "app/support/outside_catalogues.h"
#include "app/support/recording_url_launcher.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "app/services/closed_port.h"
#include "providers/hub_directory_provider.h"
#include "services/bridge/ffi_service.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/modules/loan_settings_editor.h"
#include "ui/settings/modules/search_sources_editor.h"
#include "ui/settings/page/settings_controller.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// The facade the page holds, apart from the process-wide one a test may replace.
struct PageFacade : FfiService
{
};

// Refuses loan updates while `refuse` holds; the rest is the real core.
struct RefusingLoans : FfiService
{
    QCoro::Task<protocol::CoreLoanSettings> updateLoanSettings(std::int64_t days, bool perBook,
                                                               std::int64_t reminder) override
    {
        // The core answers from its own threads, never at once.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (refuse)
            throw std::runtime_error("the core refused the loan rules");
        co_return co_await FfiService::updateLoanSettings(days, perBook, reminder);
    }
    bool refuse = false;
};

// A server that cannot be started again: what the page meets once the core's server is gone.
struct NoServerRestart : FfiService
{
    QCoro::Task<std::optional<int>> startServer(int) override { co_return std::nullopt; }
};

class SettingsCoreTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        OutsideCatalogues::instance().reset();
        CoreModesTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = loadedQuietSettings(prefs());
    }
    void TearDown() override
    {
        OutsideCatalogues::instance().reset();
        pages.clear();
        directory.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    SettingsController& open()
    {
        if (!directory)
            directory = std::make_unique<HubDirectoryProvider>(*api, facade, prefs());
        SettingsController::Services services{*settings, *api,       facade, prefs(), snacks,
                                              launcher,  *directory, cities, nullptr, {},
                                              {},        {},         {},     nullptr, QString()};
        pages.push_back(std::make_unique<SettingsController>(std::move(services)));
        return *pages.back();
    }
    static void settle(const SearchSourcesEditor& editor)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.busy(); }, 10000));
    }
    static void settle(const LoanSettingsEditor& editor)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.busy(); }, 10000));
    }
    ordered_json coreSources()
    {
        const HttpResponse status = awaitTask(server.get("/api/user/status"));
        return status.data["config"]["fallback_preferences"];
    }
    protocol::CoreLoanSettings coreLoans()
    {
        return awaitTask(FfiService::instance().getLoanSettings());
    }
    QString tr(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }

    std::unique_ptr<ThemeProvider> settings;
    PageFacade facade;
    SnackBarHost snacks;
    RecordingUrlLauncher launcher;
    // Cities from a hub that does not answer: nothing is downloaded.
    CityRepository cities{std::make_shared<HubCityDataSource>(
        [] { return QStringLiteral("http://127.0.0.1:%1").arg(closedPort()); })};
    std::unique_ptr<HubDirectoryProvider> directory;
    std::vector<std::unique_ptr<SettingsController>> pages;
};

using SettingsLoanTest = SettingsCoreTest;

TEST_P(SettingsLoanTest, TheLoanCardEditsTheCoresRulesOneWriteAtATime)
{
    LoanSettingsEditor& loans = *open().loans();
    awaitTask(loans.load());
    ASSERT_TRUE(loans.loaded());
    EXPECT_EQ(loans.durationDays(), 21);
    EXPECT_EQ(loans.reminderDays(), coreLoans().reminderDaysBeforeDue);

    // Quick presses show at once and all land.
    loans.increaseDuration();
    loans.increaseDuration();
    loans.setPerBook(true);
    EXPECT_EQ(loans.durationDays(), 23);
    settle(loans);
    EXPECT_EQ(coreLoans().defaultLoanDurationDays, 23);
    EXPECT_TRUE(coreLoans().perBookDurationEnabled);

    // Down to 8, then a long press: a week less, never below one day.
    loans.shortenDurationByWeek();
    loans.shortenDurationByWeek();
    loans.decreaseDuration();
    EXPECT_EQ(loans.durationDays(), 8);
    loans.shortenDurationByWeek();
    EXPECT_EQ(loans.durationDays(), 1);
    EXPECT_FALSE(loans.canShortenDuration());
    loans.decreaseDuration();
    EXPECT_EQ(loans.durationDays(), 1);
    settle(loans);
    EXPECT_EQ(coreLoans().defaultLoanDurationDays, 1);

    // The next opening of the page reads the core.
    LoanSettingsEditor& again = *open().loans();
    awaitTask(again.load());
    EXPECT_EQ(again.durationText(), "1 day");

    // At the top: no more, and a long press takes a week off.
    awaitTask(FfiService::instance().updateLoanSettings(365, false, 10));
    LoanSettingsEditor& top = *open().loans();
    awaitTask(top.load());
    EXPECT_FALSE(top.canLengthenDuration());
    EXPECT_FALSE(top.canRemindEarlier());
    top.increaseReminder();
    top.shortenDurationByWeek();
    EXPECT_EQ(top.durationDays(), 358);
    settle(top);
    EXPECT_EQ(coreLoans().defaultLoanDurationDays, 358);
    EXPECT_EQ(coreLoans().reminderDaysBeforeDue, 10);
}

TEST_P(SettingsLoanTest, ARefusedWriteShowsWhatTheCoreHolds)
{
    RefusingLoans refusing;
    QStringList errors;
    LoanSettingsEditor loans(
        refusing, [](const QString& key, qint64 count) { return key + QString::number(count); },
        [&](const QString& error) { errors << error; });
    awaitTask(loans.load());
    LogCapture log;

    refusing.refuse = true;
    loans.increaseDuration();
    loans.increaseDuration(); // waits behind the first, which the core refuses
    EXPECT_EQ(loans.durationDays(), 23);
    settle(loans);
    EXPECT_EQ(loans.durationDays(), 21);
    EXPECT_EQ(errors, QStringList{"the core refused the loan rules"});
    EXPECT_EQ(log.count("Error updating loan duration: the core refused the loan rules"), 1);
    EXPECT_EQ(coreLoans().defaultLoanDurationDays, 21);

    refusing.refuse = false;
    loans.decreaseReminder();
    settle(loans);
    EXPECT_EQ(coreLoans().reminderDaysBeforeDue, loans.reminderDays());
    EXPECT_EQ(errors.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Core, SettingsLoanTest, ::testing::Values(true), modeName);

// A line, a body or a record that names the key: "abc" standing alone, not inside a hex digest.
bool namesKey(const QString& text)
{
    static const QRegularExpression key(QStringLiteral("(?<![0-9A-Za-z])abc(?![0-9A-Za-z])"));
    return key.match(text).hasMatch();
}

std::string keyParam(const httplib::Params& params)
{
    const auto it = params.find("key");
    return it == params.end() ? "<absent>" : it->second;
}

TEST_P(SettingsCoreTest, SearchSourcesShowTheCoresChoiceAndEveryChangeLands)
{
    SettingsController& c = open();
    SearchSourcesEditor& sources = *c.sources();
    QSignalSpy writes(&sources, &SearchSourcesEditor::settled);
    awaitTask(c.fetchSettings());

    // A fresh core's choice, the national library included whatever the language; nothing sent.
    EXPECT_TRUE(sources.sourceOn("inventaire"));
    EXPECT_TRUE(sources.sourceOn("bnf"));
    EXPECT_TRUE(sources.sourceOn("openlibrary"));
    EXPECT_FALSE(sources.googleBooksOn());
    EXPECT_FALSE(sources.keyWarningShown());
    QTest::qWait(50);
    EXPECT_EQ(writes.count(), 0);

    // Two quick switches: both show at once and both reach the core.
    sources.setSource("inventaire", false);
    sources.setSource("google_books", true);
    EXPECT_FALSE(sources.sourceOn("inventaire"));
    EXPECT_TRUE(sources.keyWarningShown());
    settle(sources);
    const ordered_json stored = coreSources();
    EXPECT_EQ(stored["inventaire"], false);
    EXPECT_EQ(stored["google_books"], true);
    EXPECT_EQ(stored["openlibrary"], true);

    // The page's next opening shows the same.
    SettingsController& again = open();
    awaitTask(again.fetchSettings());
    EXPECT_FALSE(again.sources()->sourceOn("inventaire"));
    EXPECT_TRUE(again.sources()->googleBooksOn());
}

TEST_P(SettingsCoreTest, TheGoogleKeyGoesToTheCoreOnceAndNeverComesBack)
{
    LogCapture log;
    SettingsController& c = open();
    SearchSourcesEditor& sources = *c.sources();
    awaitTask(c.fetchSettings());
    sources.setSource("google_books", true);
    settle(sources);
    EXPECT_TRUE(sources.keyWarningShown());
    EXPECT_TRUE(sources.keyMask().isEmpty());

    QSignalSpy writes(&sources, &SearchSourcesEditor::settled);
    sources.saveKey(" abc ");
    settle(sources);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(sources.keyPresent());
    EXPECT_FALSE(sources.keyWarningShown());
    EXPECT_EQ(sources.keyMask(), QString(16, QChar(0x2022)));
    EXPECT_EQ(snacks.message(), tr("api_key_saved"));

    // Saved unchanged (the field still holds the bullets, maybe with more typed): nothing is sent.
    sources.saveKey(sources.keyMask());
    sources.saveKey(sources.keyMask() + "x");
    EXPECT_FALSE(sources.busy());
    EXPECT_EQ(writes.count(), 1);

    // A look-up of Google Books takes the trimmed key along.
    OutsideCatalogues::instance().on("/gb/books/v1/volumes", R"({"items": []})");
    awaitTask(
        api->searchBooks(std::nullopt, BookSearch{.title = "Dune", .source = "google_books"}));
    const auto asked = OutsideCatalogues::instance().seen("/gb/books/v1/volumes");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(keyParam(asked[0]), "abc");

    // Nothing brings it back to this side: the status, the core's record, the log.
    const HttpResponse status = awaitTask(server.get("/api/user/status"));
    EXPECT_FALSE(namesKey(QString::fromStdString(status.data.dump())));
    const auto record = awaitTask(FfiService::instance().getSearchSettings());
    EXPECT_FALSE(namesKey(QString::fromStdString(protocol::recordToString(record))));
    for (const QString& line : log.lines())
        EXPECT_FALSE(namesKey(line)) << line.toStdString();

    // The next opening knows a key is stored, not which.
    SettingsController& again = open();
    awaitTask(again.fetchSettings());
    EXPECT_TRUE(again.sources()->keyPresent());
    EXPECT_EQ(again.sources()->keyMask(), QString(16, QChar(0x2022)));

    // Emptied and saved: the key goes.
    again.sources()->saveKey("   ");
    settle(*again.sources());
    EXPECT_FALSE(again.sources()->keyPresent());
    EXPECT_TRUE(again.sources()->keyWarningShown());
    EXPECT_EQ(awaitTask(server.get("/api/user/status")).data["config"]["api_keys"].dump(), R"({})");
}

TEST_P(SettingsCoreTest, AChangeThatDoesNotReachTheCoreIsTakenBack)
{
    SettingsController& c = open();
    SearchSourcesEditor& sources = *c.sources();
    awaitTask(c.fetchSettings());

    // The core's server is gone and does not come back.
    const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    if (bridgeMode()) {
        FfiService::replaceInstanceForTests(std::make_unique<NoServerRestart>());
        ApiService::setHttpPort(closedPort());
        ApiService::markServerUnhealthy();
    } else {
        api->setBaseUrl(gone);
    }
    LogCapture log;
    sources.setSource("openlibrary", false);
    EXPECT_FALSE(sources.sourceOn("openlibrary"));
    settle(sources);
    EXPECT_TRUE(sources.sourceOn("openlibrary"));
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_TRUE(snacks.message().startsWith(tr("error_update") + ": "))
        << snacks.message().toStdString();
    EXPECT_EQ(log.startingWith("Error updating search preference: ").size(), 1);

    sources.saveKey("abc");
    settle(sources);
    EXPECT_FALSE(sources.keyPresent());
    EXPECT_TRUE(snacks.message().startsWith(tr("error_update") + ": "));
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsCoreTest, kBothModes, modeName);

} // namespace
