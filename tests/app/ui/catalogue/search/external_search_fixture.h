/*
 * Builds an ExternalSearchController whose book calls go through the core's api, while the
 * services around it are replaced by lambdas and counters that write down what they are asked.
 * SetUp prepares the library, the settings and two catalogue replies; a test then calls open()
 * and, as a rule, search(), and reads the logs. Replies and profile settings that matter at the
 * start must be in place before open(), because it starts the page at once.
 */
#pragma once

// The online search over the real core, whose outside catalogues are loopback stand-ins.

#include "app/data/core_modes_fixture.h"
#include "app/support/outside_catalogues.h"

#include "data/repositories_impl/copy_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/search/external_search_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QTest>

namespace vellumora::testing {

using nlohmann::ordered_json;

// The three works differ in what they lack: only the first has ISBNs, a cover and a publisher, and
// the last has no language either.
inline const char* kOpenLibrary = R"({"numFound": 3, "docs": [
    {"key": "/works/OL1W", "title": "Dune", "author_name": ["Frank Herbert"],
     "isbn": ["0441172717", "9780441172719"], "cover_i": 11, "publisher": ["Ace Books"],
     "first_publish_year": 1965, "language": ["eng"]},
    {"key": "/works/OL2W", "title": "Dune Messiah", "author_name": ["Frank Herbert"],
     "first_publish_year": 1969, "language": ["eng"]},
    {"key": "/works/OL3W", "title": "The Dune Encyclopedia", "author_name": ["Willis McNelly"],
     "first_publish_year": 1984}]})";

// Has the same title as the first Open Library work, but names the author only inside the
// description.
inline const char* kInventaire = R"({"results": [
    {"id": "Q190192", "type": "works", "uri": "wd:Q190192", "label": "Dune",
     "description": "roman de Frank Herbert"}]})";

// Each snapshot is its own running number, so an entry in celebrated tells which snapshot was
// handed back: 1 for the first one taken.
class CountingCelebrations : public BookCelebrations
{
public:
    std::optional<QVariant> snapshot() override
    {
        ++snapshots;
        return QVariant(snapshots);
    }
    void celebrate(const std::optional<QVariant>& snapshot) override
    {
        // A missing snapshot is logged as an invalid QVariant, so the call still counts.
        celebrated.append(snapshot.value_or(QVariant()));
    }
    void plusOne(const QString& text) override { pills << text; }
    int snapshots = 0;
    QVariantList celebrated;
    QStringList pills;
};

inline QCoro::Task<bool> answerBool(bool value)
{
    co_return value;
}

inline QCoro::Task<QVariant> answerNothing()
{
    co_return QVariant();
}

class ExternalSearchTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        OutsideCatalogues::instance().reset();
        CoreModesTest::SetUp();
        setUpLibrary();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        awaitTask(settings->setUserLanguages({"fr", "en"}));
        copies = std::make_unique<CopyRepositoryImpl>(*api);
        outside().on("/ol/search.json", kOpenLibrary);
        outside().on("/inv/api/search", kInventaire);
        QObject::connect(&snacks, &SnackBarHost::changed, [this] {
            if (snacks.showing() && (snackLog.isEmpty() || snackLog.last() != snacks.message()))
                snackLog << snacks.kind() + ": " + snacks.message();
        });
    }
    void TearDown() override
    {
        OutsideCatalogues::instance().reset();
        // The page goes first, as it works with copies, settings and the api, which must all still
        // exist while it is being destroyed.
        page.reset();
        copies.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    static OutsideCatalogues& outside() { return OutsideCatalogues::instance(); }

    // Replaces the page of an earlier call, so a reference from that call is no longer valid.
    // start() is not awaited: what it loads may arrive after the return.
    ExternalSearchController& open(std::optional<QString> query = std::nullopt)
    {
        // The values are matched by position, so their order must follow the struct's. The last
        // two callbacks look alike, and swapping them would still compile.
        ExternalSearchServices services{
            *api,
            *copies,
            *settings,
            snacks,
            refresh,
            celebrations,
            [this](std::optional<QString> language, BookSearch search) {
                // Logged before the call, because the next line moves both values away.
                asked.push_back({language, search});
                return api->searchBooks(std::move(language), std::move(search));
            },
            [this](bool french) { return external_search::loadSearchSources(*api, french); },
            [this] { return answerBool(online); },
            [this](QString location) {
                pushed << location;
                return answerNothing();
            },
            [this](QString screen, QVariantMap args) {
                // One entry is the screen, the url and the title with spaces between them; a
                // missing argument leaves its part empty.
                pages << screen + " " + args.value("url").toString() + " " +
                             args.value("title").toString();
                return answerNothing();
            },
            [this](QVariant result) { closedWith.append(result); },
            [this] { ++hubMarks; },
            [this] { ++hasBooks; },
        };
        page = std::make_unique<ExternalSearchController>(std::move(services), std::move(query));
        page->start();
        return *page;
    }

    void search(ExternalSearchController& c) { awaitTask(c.runSearch()); }

    // The screen with Google Books switched on (and the rest of `profile` saved) and its
    // stand-in answering, once its source chips show.
    ExternalSearchController& openWithGoogleBooks(ordered_json profile = ordered_json::object())
    {
        // Overwrites any fallback_preferences that the caller put in the profile.
        profile["fallback_preferences"] = {{"google_books", true}};
        EXPECT_TRUE(awaitTask(api->updateProfile(profile)).isSuccess());
        outside().on("/gb/books/v1/volumes", R"({"items": [{"id": "g1", "volumeInfo":
            {"title": "Dune", "authors": ["Frank Herbert"], "language": "en"}}]})");
        ExternalSearchController& c = open();
        // The sources load in the background after open(), so this waits up to 5 seconds for the
        // chips. EXPECT is used because ASSERT cannot return from a function that gives back a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.sourceChipsShown(); }, 5000));
        return c;
    }
    // The Google Books chip's index; -1 when it is not offered.
    static int googleChip(ExternalSearchController& c)
    {
        for (int i = 0; i < c.sourceOptions().size(); ++i)
            if (c.sourceOptions()[i].toMap()["value"] == "google_books")
                return i;
        return -1;
    }

    QString tr(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }
    // Asks the server directly and not the page, so it counts what was really stored.
    int copiesOf(std::int64_t bookId)
    {
        const HttpResponse reply =
            awaitTask(server.get(QStringLiteral("/api/books/%1/copies").arg(bookId)));
        return int(reply.data["copies"].size());
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<CopyRepositoryImpl> copies;
    // Works with snacks, refresh and celebrations, which are declared below it and so would be
    // destroyed before it. The reset in TearDown ends it while they are still there.
    std::unique_ptr<ExternalSearchController> page;
    SnackBarHost snacks;
    QStringList snackLog;
    BookRefreshNotifier refresh;
    CountingCelebrations celebrations;
    std::vector<std::pair<std::optional<QString>, BookSearch>> asked;
    // Read at each check, so a test can also switch it after open().
    bool online = true;
    QStringList pushed;
    QStringList pages;
    QVariantList closedWith;
    int hubMarks = 0;
    int hasBooks = 0;
};

} // namespace vellumora::testing
