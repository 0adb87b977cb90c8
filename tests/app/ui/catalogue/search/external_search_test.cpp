// The online search over the real core, whose outside catalogues are loopback stand-ins: what a
// search asks for, how slow, failing and oversized catalogues show, and what adding a record or
// opening its page does.

#include "app/support/log_capture.h"
#include "app/ui/catalogue/search/external_search_fixture.h"

#include "services/bridge/ffi_service.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

TEST_P(ExternalSearchTest, RouteQuerySearchesOnceAndGroupsTheWorks)
{
    ExternalSearchController& c = open(QStringLiteral("Dune"));
    EXPECT_EQ(c.title(), "Dune");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.hasResults() && !c.searching(); }, 10000));
    // A change of the screen's dependencies takes the query over no second time.
    emit settings->changed();
    QTest::qWait(100);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second.title, "Dune");
    EXPECT_EQ(asked[0].first, QStringLiteral("fr,en"));
    ASSERT_EQ(outside().seen("/ol/search.json").size(), 1u);
    EXPECT_EQ(outside().seen("/ol/search.json")[0].find("title")->second, "Dune");

    // "Dune" and "Dune Messiah" by one author are one work; the encyclopedia by another author
    // and Inventaire's record without an author stay apart.
    EXPECT_EQ(c.results().size(), 4);
    ASSERT_EQ(c.works().size(), 3);
    int herbert = 0;
    for (const QVariant& work : c.works()) {
        const QVariantMap w = work.toMap();
        if (w["author"] == "Frank Herbert") {
            ++herbert;
            EXPECT_EQ(w["editions"].toList().size(), 2);
        }
    }
    EXPECT_EQ(herbert, 1);
    EXPECT_EQ(c.workCards().size(), 3);
    EXPECT_EQ(c.resultCards().size(), 4);
    EXPECT_EQ(c.worksHeader(), "3 " + tr("works"));
    EXPECT_TRUE(c.errorText().isEmpty());

    // An empty query searches nothing.
    asked.clear();
    ExternalSearchController& empty = open(QString());
    QTest::qWait(100);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(empty.title().isEmpty());
}

TEST_P(ExternalSearchTest, FiltersShapeTheRequest)
{
    ExternalSearchController& c = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.sourceChipsShown(); }, 5000));

    // Nothing typed: a hint, no request.
    search(c);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(snackLog.last(), "info: " + tr("enter_search_term"));

    // Spaces count as a criterion and go as typed; the reading languages go joined.
    c.setAuthor(QStringLiteral("  "));
    search(c);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second.author, "  ");
    EXPECT_EQ(asked[0].first, QStringLiteral("fr,en"));

    // A language from the list, then all languages (none sent).
    const QVariantList languages = c.languageOptions();
    ASSERT_EQ(languages.size(), 4); // mine, Français, English, all
    EXPECT_EQ(languages[1].toMap()["label"], QString::fromUtf8("Français"));
    c.selectLanguage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2 && !c.searching(); }, 10000));
    EXPECT_EQ(asked[1].first, QStringLiteral("en"));
    c.selectLanguage(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 3 && !c.searching(); }, 10000));
    EXPECT_FALSE(asked[2].first.has_value());
    // The reading language that was chosen goes from the settings: back to "my languages".
    c.selectLanguage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 4 && !c.searching(); }, 10000));
    awaitTask(settings->setUserLanguages({"fr"}));
    EXPECT_FALSE(c.languageFilter().has_value());
    EXPECT_EQ(c.languageIndex(), 0);
}

std::string param(const httplib::Params& params, const std::string& name)
{
    const auto it = params.find(name);
    return it == params.end() ? "<absent>" : it->second;
}

TEST_P(ExternalSearchTest, GoogleBooksWithoutKeyWarnsAndStillSearches)
{
    // The switch reaches the screen in both modes (HTTP mode through the user status).
    ExternalSearchController& c = openWithGoogleBooks();
    const int index = googleChip(c);
    ASSERT_GE(index, 0) << "Google Books is not offered";
    EXPECT_EQ(c.sourceOptions()[index].toMap()["warning"], true);

    c.setTitle(QStringLiteral("Dune"));
    c.selectSource(index);
    EXPECT_EQ(c.selectedSource(), QStringLiteral("google_books"));
    EXPECT_EQ(snacks.message(), tr("google_books_no_api_key_snackbar"));
    EXPECT_EQ(snacks.deadline() - QDateTime::currentMSecsSinceEpoch() > 4000, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.hasResults() && !c.searching(); }, 10000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second.source, "google_books");
    ASSERT_EQ(outside().seen("/gb/books/v1/volumes").size(), 1u);
    EXPECT_EQ(param(outside().seen("/gb/books/v1/volumes")[0], "key"), "<absent>");
    EXPECT_TRUE(outside().seen("/ol/search.json").empty());
}

TEST_P(ExternalSearchTest, AStoredGoogleKeyGoesWithTheSearchAndNowhereElse)
{
    const std::string key = "AIza-loopback-stand-in-key";
    LogCapture log;
    // Saved once: the key goes to the core, sealed there.
    ExternalSearchController& c = openWithGoogleBooks({{"api_keys", {{"google_books", key}}}});
    const int index = googleChip(c);
    ASSERT_GE(index, 0) << "Google Books is not offered";
    EXPECT_EQ(c.sourceOptions()[index].toMap()["warning"], false);

    c.setTitle(QStringLiteral("Dune"));
    c.selectSource(index);
    EXPECT_NE(snacks.message(), tr("google_books_no_api_key_snackbar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.hasResults() && !c.searching(); }, 10000));
    ASSERT_EQ(outside().seen("/gb/books/v1/volumes").size(), 1u);
    EXPECT_EQ(param(outside().seen("/gb/books/v1/volumes")[0], "key"), key);

    // A search of every source gives the key to Google Books alone.
    c.selectSource(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2 && !c.searching(); }, 10000));
    ASSERT_EQ(outside().seen("/gb/books/v1/volumes").size(), 2u);
    EXPECT_EQ(param(outside().seen("/gb/books/v1/volumes")[1], "key"), key);
    ASSERT_FALSE(outside().seen("/ol/search.json").empty());
    EXPECT_EQ(param(outside().seen("/ol/search.json")[0], "key"), "<absent>");

    // Nothing brings it back: not the user status, not the bridge's record, not this side's
    // stores, not a log line.
    const HttpResponse status = awaitTask(server.get("/api/user/status"));
    EXPECT_EQ(status.data.dump().find(key), std::string::npos);
    EXPECT_EQ(status.data["config"]["api_keys"]["google_books"], true);
    if (bridgeMode()) {
        const auto settings = awaitTask(FfiService::instance().getSearchSettings());
        EXPECT_EQ(protocol::recordToString(settings).find(key), std::string::npos);
    }
    EXPECT_FALSE(store->peek("ffi_api_keys").has_value());
    EXPECT_FALSE(prefs().contains("ffi_api_keys"));
    EXPECT_EQ(log.count(QString::fromStdString(key)), 0) << log.lines().join('\n').toStdString();
}

TEST_P(ExternalSearchTest, SlowFailingAndOversizedCataloguesLeaveTheOthers)
{
    ExternalSearchController& c = open();
    c.setTitle(QStringLiteral("Dune"));

    // Open Library answers too late, Inventaire in time.
    outside().hold();
    outside().on("/ol/search.json", kOpenLibrary, OutsideCatalogues::Mode::Slow);
    search(c);
    ASSERT_EQ(c.results().size(), 1);
    EXPECT_EQ(c.results()[0].toMap()["source"], "Inventaire");
    outside().reset();

    // A catalogue that answers more than the core reads is left out like a failing one.
    std::string huge = R"({"numFound": 1, "docs": [{"key": "/works/OL9W", "title": "Dune",
        "author_name": ["Frank Herbert"]}], "padding": ")";
    huge += std::string(5 * 1024 * 1024, 'x') + "\"}";
    outside().on("/ol/search.json", huge);
    outside().on("/inv/api/search", kInventaire);
    search(c);
    ASSERT_EQ(c.results().size(), 1);
    EXPECT_EQ(c.results()[0].toMap()["source"], "Inventaire");

    // Every catalogue failing: the empty state, no error line, and a new search may start.
    outside().on("/ol/search.json", "", OutsideCatalogues::Mode::ServerError);
    outside().on("/inv/api/search", "", OutsideCatalogues::Mode::Garbage);
    search(c);
    EXPECT_FALSE(c.hasResults());
    EXPECT_TRUE(c.errorText().isEmpty());
    EXPECT_FALSE(c.searching());
}

TEST_P(ExternalSearchTest, OneSearchAtATime)
{
    ExternalSearchController& c = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.sourceChipsShown(); }, 5000));
    c.setTitle(QStringLiteral("Dune"));
    outside().hold();
    outside().on("/ol/search.json", kOpenLibrary, OutsideCatalogues::Mode::Slow);
    c.search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outside().seen("/ol/search.json").empty(); }, 5000));
    EXPECT_TRUE(c.searching());
    // A source chosen meanwhile is kept for the next search but starts none now.
    c.selectSource(2);
    EXPECT_EQ(c.selectedSource(), QStringLiteral("openlibrary"));
    outside().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.searching(); }, 10000));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_P(ExternalSearchTest, AddingARecordAndItsDuplicate)
{
    ExternalSearchController& c = open();
    const QVariantMap dune{{"title", "Dune"},
                           {"author", "Frank Herbert"},
                           {"isbn", "978-0-441-17271-9"},
                           {"publication_year", qint64(1965)},
                           {"source", "Open Library"}};
    awaitTask(c.addBook(dune));
    EXPECT_TRUE(c.added());
    EXPECT_EQ(titles(), QStringList({"Dune"}));
    EXPECT_EQ(snackLog.last(), "success: \"Dune\" " + tr("added_to_library"));
    EXPECT_EQ(refresh.refreshCount(), 1);
    EXPECT_EQ(hubMarks, 1);
    EXPECT_EQ(hasBooks, 1);
    EXPECT_EQ(celebrations.celebrated, QVariantList({QVariant(1)}));
    EXPECT_EQ(celebrations.pills, QStringList({"+1"}));
    const HttpResponse books = awaitTask(server.get("/api/books"));
    const auto& stored = books.data["books"][0];
    EXPECT_EQ(stored["publication_year"], 1965);
    EXPECT_EQ(stored["reading_status"], "to_read");
    const std::int64_t id = stored["id"].get<std::int64_t>();
    const int before = copiesOf(id);

    // The same record again: the dialog, and never a second book.
    const struct
    {
        std::optional<QString> answer; // none: dismissed
        int copies;
        QStringList pushed;
    } choices[] = {
        {std::nullopt, 0, {}},
        {QStringLiteral("cancel"), 0, {}},
        {QStringLiteral("view"), 0, {QStringLiteral("/books/%1").arg(id)}},
        {QStringLiteral("copy"), 1, {}},
    };
    for (const auto& choice : choices) {
        pushed.clear();
        auto adding = c.addBook(dune);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.prompts()->open().isEmpty(); }, 5000));
        const auto question = c.prompts()->open().first();
        EXPECT_EQ(question.kind, "duplicate");
        EXPECT_EQ(question.args["title"], "Dune");
        EXPECT_EQ(question.args["author"], "Frank Herbert");
        if (choice.answer)
            c.prompts()->answer(question.serial, *choice.answer);
        else
            c.prompts()->dismiss(question.serial);
        awaitTask(std::move(adding));
        QTest::qWait(10);
        EXPECT_EQ(copiesOf(id), before + choice.copies);
        EXPECT_EQ(pushed, choice.pushed);
    }
    EXPECT_EQ(snackLog.last(), "success: " + tr("copy_added"));
    EXPECT_EQ(titles(), QStringList({"Dune"}));

    // A record without an ISBN is added at once; back closes with true.
    awaitTask(c.addBook({{"title", "Untitled draft"}}));
    EXPECT_EQ(titles(), QStringList({"Dune", "Untitled draft"}));
    c.back();
    c.back();
    EXPECT_EQ(closedWith, QVariantList({true}));
}

TEST_P(ExternalSearchTest, RecordPages)
{
    ExternalSearchController& c = open();
    const QVariantMap record{
        {"title", "Dune"},
        {"source_data", QVariantMap{{"source", "openlibrary"}, {"key", "/works/OL1W"}}}};
    awaitTask(c.openUrl(record));
    EXPECT_EQ(pages, QStringList({"WebViewScreen https://openlibrary.org/works/OL1W Dune"}));

    // Without a title, offline, or without an address.
    pages.clear();
    awaitTask(c.openUrl({{"source_data", R"({"source": "bnf", "bnf_uri": "https://b/1"})"}}));
    EXPECT_EQ(pages, QStringList({"WebViewScreen https://b/1 Book Details"}));
    pages.clear();
    online = false;
    awaitTask(c.openUrl(record));
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(snackLog.last(), "info: " + tr("no_internet_connection"));
    snackLog.clear();
    awaitTask(c.openUrl({{"title", "No address"}}));
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_TRUE(snackLog.isEmpty());

    c.back();
    EXPECT_EQ(closedWith, QVariantList({false}));
}

INSTANTIATE_TEST_SUITE_P(Core, ExternalSearchTest, kBothModes, modeName);

// Replies the real core never gives: a failing creation, and a year that cannot be ordered.
class ExternalSearchRepliesTest : public ApiServiceTest
{
};

TEST_F(ExternalSearchRepliesTest, FailuresShowTheirTexts)
{
    LoopbackServer local([](httplib::Server& s) {
        s.Post("/api/books", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"error": "database is locked"})", "application/json");
        });
    });
    ApiService api(AuthService(), local.base());
    ThemeProvider settings(prefs());
    awaitTask(settings.loadSettings());
    CopyRepositoryImpl copies(api);
    SnackBarHost snacks;
    BookRefreshNotifier refresh;
    BookCelebrations celebrations;
    QList<ordered_json> answer = {
        ordered_json{{"title", "A"}, {"author", "X"}, {"publication_year", "1999"}},
        ordered_json{{"title", "A"}, {"author", "X"}, {"publication_year", 2001}}};
    ExternalSearchServices services{
        api,
        copies,
        settings,
        snacks,
        refresh,
        celebrations,
        [&answer](std::optional<QString>, BookSearch) {
            return [](QList<ordered_json> found) -> QCoro::Task<QList<ordered_json>> {
                co_return found;
            }(answer);
        },
        {},
        {},
        {},
        {},
        {},
        {},
        {},
    };
    ExternalSearchController c(std::move(services), std::nullopt);
    c.setTitle(QStringLiteral("A"));
    awaitTask(c.runSearch());
    const QString failed =
        TranslationService::translate(settings.locale(), QStringLiteral("search_failed"));
    EXPECT_TRUE(c.errorText().startsWith(failed + ": Exception: ")) << c.errorText().toStdString();
    EXPECT_FALSE(c.searching());

    awaitTask(c.addBook({{"title", "A"}}));
    EXPECT_FALSE(c.added());
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_TRUE(snacks.message().startsWith(
        TranslationService::translate(settings.locale(), QStringLiteral("failed_add_book")) + ": "))
        << snacks.message().toStdString();
    EXPECT_TRUE(snacks.message().contains("500")) << snacks.message().toStdString();
    EXPECT_EQ(refresh.refreshCount(), 0);
}

} // namespace
