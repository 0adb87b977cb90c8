// The page of another library's catalogue: borrowing from B and what each answer shows, the
// search and the views, the offline and empty views, the age of the books and the website link.

#include "peer_library_fixture.h"
#include "providers/network/safe_website_url.h"

#include "app/support/recording_url_launcher.h"

#include "ui/network/peer_library/peer_library_texts.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Drives the controller of a peer's catalogue page while B runs as a real library that a test can
// fill, change or stop. Books are added on B and B is saved in A before the page is made, then
// openAndLoad() brings the rows in. Each test reads the outcome from the page's state, its rows
// and the messages it showed. The plain tests at the end check the age text and the website filter
// without any library.
class PeerLibraryPage : public PeerLibraryTest
{
protected:
    // A book of B with a copy free to lend.
    void addWithIsbnOnB(const std::string& title, const std::string& isbn)
    {
        const HttpResponse created = awaitTask(onB.post(
            "/api/books", ordered_json{{"title", title}, {"isbn", isbn}, {"owned", true}}));
        // The id is accepted at the top level of the reply or inside "book".
        const auto id = created.data.contains("id")
                            ? created.data["id"].get<std::int64_t>()
                            : created.data["book"]["id"].get<std::int64_t>();
        // The book alone gives B nothing to lend; the request needs a copy that is available.
        awaitTask(onB.post("/api/copies", ordered_json{{"book_id", id}, {"status", "available"}}));
    }
    PeerCatalogueSession::Args argsFor(std::int64_t id, QString url)
    {
        return {.peerId = id, .name = QStringLiteral("Library B"), .url = std::move(url)};
    }
};

INSTANTIATE_TEST_SUITE_P(Bridge, PeerLibraryPage, ::testing::Values(true));

} // namespace

TEST_P(PeerLibraryPage, BorrowingAsksBOnceAndEachAnswerSaysWhatHappened)
{
    addWithIsbnOnB("Dune", "9780441013593");
    addWithIsbnOnB("Emma", "9780141439587");
    addWithIsbnOnB("Ulysses", "9780199535675");
    const auto peerB = saveBOnLan();
    std::optional<ApiResponse> stubbed;
    makePage(argsFor(peerB, urlB), [&](PeerLibraryController::Deps& deps) {
        // While `stubbed` is empty the request goes through A's core to B; once set, its value is
        // the answer. It is captured by reference, so the test can switch between the two on the
        // same page.
        deps.requestBook = [&](QString url, QString isbn,
                               QString title) -> QCoro::Task<ApiResponse> {
            if (!stubbed)
                co_return co_await api->requestBookByUrl(url, isbn, title);
            ApiResponse answer = *stubbed;
            co_return answer;
        };
    });
    openAndLoad();
    ASSERT_TRUE(waitFor([&] { return page->books()->count() == 3; }));
    ASSERT_EQ(borrowLabelOf("Dune"), "borrow");

    // B takes the request: the book waits for its answer.
    page->borrowRow(rowOf("Dune"));
    // borrowRow() gives nothing to await, so its message marks the end of the request.
    ASSERT_TRUE(waitFor([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.last(), "success: borrow_request_sent");
    EXPECT_EQ(borrowLabelOf("Dune"), "borrow_pending");
    page->borrowRow(rowOf("Dune"));
    // Nothing should happen, so there is nothing to wait for but time; the count staying at 1
    // shows that the row refused.
    pauseFor(100);
    EXPECT_EQ(snacks.size(), 1) << "a waiting book cannot be asked for again from its row";

    // Asked again anyway (from a sheet opened before): A's core knows the request.
    awaitTask(page->requestBorrow(page->books()->positionAt(rowOf("Dune"))));
    EXPECT_EQ(snacks.last(), "success: borrow_on_loan");
    EXPECT_EQ(borrowLabelOf("Dune"), "borrow_on_loan");

    struct Case
    {
        const char* title;
        std::optional<ApiResponse> answer;
        const char* snack;
        const char* label;
    };
    // An accepted request still leaves the book waiting, while a 409 for want of a copy marks it
    // as on loan. Both are shown as "success" messages, since B did answer.
    const Case stubs[] = {
        {"Emma", ApiResponse::withData(200, {}, {{"status", "accepted"}}),
         "success: borrow_request_accepted", "borrow_pending"},
        {"Ulysses", ApiResponse::withData(409, {}, {{"error", "no_copy"}}),
         "success: borrow_request_rejected_no_copy", "borrow_on_loan"},
    };
    for (const Case& c : stubs) {
        SCOPED_TRACE(c.title);
        stubbed = c.answer;
        awaitTask(page->requestBorrow(page->books()->positionAt(rowOf(c.title))));
        EXPECT_EQ(snacks.last(), c.snack);
        EXPECT_EQ(borrowLabelOf(c.title), c.label);
    }

    // B gone: the request fails and the book can be asked for again.
    stubbed.reset();
    addWithIsbnOnB("Walden", "9780691096124");
    // Walden was added after the page had loaded, so it needs a sync, and that has to happen
    // before B is stopped.
    awaitTask(pageSession().syncBooks(false));
    ASSERT_TRUE(waitFor([&] { return rowOf("Walden") >= 0; }));
    b.reset();
    awaitTask(page->requestBorrow(page->books()->positionAt(rowOf("Walden"))));
    EXPECT_EQ(snacks.last(), "error: error_sending_request");
    EXPECT_EQ(borrowLabelOf("Walden"), "borrow");
}

TEST_P(PeerLibraryPage, TypedSearchSortsAndTheViewsFollowTheSettings)
{
    // The order of adding matters: the updates below address the books as 1, 2 and 3. Walden is
    // left without an author.
    for (const char* title : {"Persuasion", "Dubliners", "Emma", "Walden"})
        addOnB(title);
    const auto peerB = saveBOnLan();
    awaitTask(onB.put("/api/books/2", ordered_json{{"author", "James Joyce"}}));
    awaitTask(onB.put("/api/books/1", ordered_json{{"author", "Jane Austen"}}));
    awaitTask(onB.put("/api/books/3", ordered_json{{"author", "Jane Austen"}}));
    makePage(argsFor(peerB, urlB));
    openAndLoad();
    ASSERT_TRUE(waitFor([&] { return page->books()->count() == 4; }));
    EXPECT_EQ(shownTitles(), (QStringList{"Persuasion", "Dubliners", "Emma", "Walden"}))
        << "as received";

    page->toggleSearch();
    EXPECT_TRUE(page->isSearching());
    EXPECT_FALSE(page->viewSwitchShown());
    page->editSearch(QStringLiteral("JA"));
    // Only the first search waits, for the rows to be sorted; the later ones are checked right
    // after typing.
    ASSERT_TRUE(waitFor([&] { return page->books()->sorted(); }));
    EXPECT_EQ(shownTitles(), (QStringList{"Emma", "Persuasion", "Dubliners"}))
        << "Austen before Joyce, then by title";
    // Typing on narrows the rows found; erasing finds the others again.
    for (const auto& [typed, titles] :
         {std::pair{"JAN", QStringList{"Emma", "Persuasion"}},
          std::pair{"JANE AUSTEN", QStringList{"Emma", "Persuasion"}},
          std::pair{"JANEX", QStringList{}},
          std::pair{"J", QStringList{"Emma", "Persuasion", "Dubliners"}},
          std::pair{"JAMES", QStringList{"Dubliners"}}}) {
        // Each text is matched without regard to case: "JAN" leaves out James, and the shorter "J"
        // brings Joyce's book back without a new load.
        page->editSearch(QString::fromLatin1(typed));
        EXPECT_EQ(shownTitles(), titles) << typed;
    }
    page->toggleSearch();
    // Walden has no author and so sorts ahead of Austen and Joyce.
    EXPECT_EQ(shownTitles(), (QStringList{"Walden", "Emma", "Persuasion", "Dubliners"}))
        << "closing the search shows every book, sorted";

    EXPECT_EQ(page->viewMode(), "coverGrid");
    // Three steps lead back to the cover grid, so the next check starts from the view that needs
    // covers.
    for (const char* next : {"shelf", "list", "coverGrid"}) {
        page->cycleView();
        EXPECT_EQ(page->viewMode(), next);
    }
    awaitTask(settings->setPeerCoverDisplayEnabled(false));
    // Without covers the grid gives way to the shelf, and the switch between views disappears.
    EXPECT_EQ(page->viewMode(), "shelf");
    EXPECT_FALSE(page->viewSwitchShown());
}

TEST_P(PeerLibraryPage, AnUnreachableLibraryShowsTheOfflineViewOrTheEmptyOne)
{
    const auto peerB = saveBOnLan();
    // Stopped after being saved, so A knows the library but cannot reach it.
    b.reset();
    struct Case
    {
        bool caching;
        const char* body;
    };
    for (const Case c : {Case{false, "offline"}, Case{true, "content"}}) {
        SCOPED_TRACE(c.body);
        // Set before the page is made. Without caching the whole page turns into the offline view;
        // with it the normal content is shown, here with an empty list that was never synced.
        caching = c.caching;
        makePage(argsFor(peerB, urlB));
        openAndLoad();
        EXPECT_FALSE(page->isOnline());
        EXPECT_EQ(page->bodyState(), c.body);
        if (c.caching) {
            EXPECT_EQ(page->listState(), "empty");
            EXPECT_EQ(page->staleness()["label"], "Offline");
            EXPECT_EQ(page->staleness()["age"], "never_synced");
        }
        page.reset();
    }
}

TEST_P(PeerLibraryPage, TheOfflineViewSaysWhenTheLibraryLetsNothingBeKept)
{
    addOnB("Dune");
    // B's profile now enables "network" alone, and the page reports that nothing may be kept.
    awaitTask(onB.put("/api/profile", nlohmann::ordered_json{{"enabled_modules", {"network"}}}));
    const auto peerB = saveBOnLan();
    makePage(argsFor(peerB, urlB));
    openAndLoad();
    EXPECT_EQ(page->offlineReason(), "not_kept") << "learned while B answered";
    page.reset();

    // B is gone: nothing was kept, the view is the offline one and says why.
    b.reset();
    makePage(argsFor(peerB, urlB));
    openAndLoad();
    EXPECT_EQ(page->bodyState(), "offline");
    // This is a new page and B cannot answer it, so the reason outlived the page that learned it.
    EXPECT_EQ(page->offlineReason(), "not_kept");
}

TEST(PeerLibraryTexts, AgeOfTheBooksInWholeUnits)
{
    // A fixed time, so the ages in the table are exact at their limits.
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    const auto ago = [&](qint64 seconds) {
        return std::optional(now.addSecs(-seconds).toString(Qt::ISODateWithMs));
    };
    const TranslateFn keys = [](const QString& key) {
        // Only the minutes text has placeholders, one of each form, and both must be filled: 59
        // minutes gives "59 min, 59". The other keys come back bare and show which unit was
        // chosen.
        return key == QLatin1String("synced_minutes_ago") ? QStringLiteral("%d min, {count}") : key;
    };
    struct Case
    {
        std::optional<QString> synced;
        const char* text;
    };
    // The cases sit at the edges: 59 seconds is still "just now", as is a time one hour ahead; 23
    // hours 59 minutes stays in hours and 24 hours starts the days. A text that is no date is
    // shown as it stands.
    const Case cases[] = {
        {std::nullopt, "never_synced"},
        {ago(59), "synced_just_now"},
        {ago(-3600), "synced_just_now"},
        {ago(59 * 60), "59 min, 59"},
        {ago(23 * 3600 + 59 * 60), "synced_hours_ago"},
        {ago(24 * 3600), "synced_days_ago"},
        {QStringLiteral("yesterday-ish"), "yesterday-ish"},
    };
    const AppLocale en = parseLocaleTag("en");
    for (const Case& c : cases)
        EXPECT_EQ(peerStalenessText(c.synced, now, keys, en), QLatin1String(c.text))
            << c.synced.value_or(QStringLiteral("(none)")).toStdString();
    // Every key now yields the bare number, which shows the rounding down: 23 hours 59 minutes
    // gives 23.
    const TranslateFn counts = [](const QString&) { return QStringLiteral("%d"); };
    EXPECT_EQ(peerStalenessText(ago(23 * 3600 + 59 * 60), now, counts, en), "23");
    EXPECT_EQ(peerStalenessText(ago(24 * 3600), now, counts, en), "1");
    // A library not synced for years: the days as the interface language groups them.
    EXPECT_EQ(peerStalenessText(ago(1500LL * 24 * 3600), now, counts, parseLocaleTag("fr")),
              "1\u202F500");
}

TEST(PeerLibraryTexts, WebsiteLinksOnlyForAddressesWithADottedHost)
{
    // Outer spaces are dropped and https is added where no scheme is given; an explicit http
    // stays.
    EXPECT_EQ(safeWebsiteUrl(QStringLiteral(" books.example.org ")),
              QUrl(QStringLiteral("https://books.example.org")));
    EXPECT_EQ(safeWebsiteUrl(QStringLiteral("http://books.example.org/a")),
              QUrl(QStringLiteral("http://books.example.org/a")));
    for (const char* text :
         {"", "localhost", "javascript:alert(1)", "file:///etc/passwd", "https://intranet"})
        EXPECT_EQ(safeWebsiteUrl(QString::fromLatin1(text)), std::nullopt) << text;
}
