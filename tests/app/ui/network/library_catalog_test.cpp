// A hub library's page over the real core and a real hub: the follow states, the order and the
// search of its catalogue, its sealed contact, a failed reload, and a book's sheet (one look-up
// per page, adding, borrowing); the rules of the rows and of the website; one scene.

#include "app/providers/hub_directory_support.h"
#include "app/services/closed_port.h"
#include "app/ui/support/view_scene.h"
#include "providers/book_refresh_notifier.h"
#include "providers/network/safe_website_url.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "src/native/api/core_system.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/network/catalog/hub_catalog_rows.h"
#include "ui/network/catalog/library_catalog_controller.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Tests a hub library's catalogue page against a real hub and core, followed by the plain rules it
// rests on. Other libraries publish their entries to the hub, open() loads one of them into a
// LibraryCatalogController, and the tests then follow, search, open a book's sheet, add it or ask
// to borrow it. The facade is real except where a test needs a failing profile or scripted book
// metadata. The page's clock is fixed at 2026-03-02 09:00 UTC, and hoursBefore() counts back from
// the same instant, so which books are new does not depend on the day of the run. Rule tests need
// no hub and call the sorting, searching, date and website functions directly.
void waitCatalogueMs(int ms)
{
    awaitTask([](int wait) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
    }(ms));
}

// The real facade; profile look-ups fail on demand and book look-ups are scripted and counted.
class CatalogueFacade : public FfiService
{
public:
    QCoro::Task<std::optional<protocol::CoreHubProfile>>
    hubDirectoryGetProfile(QString nodeId) override
    {
        // Fails before the hub is asked, so a test can make one load fail and the next succeed by
        // flipping the flag. The text after the throw is what the page shows as its error.
        if (failProfile)
            throw std::runtime_error("Hub error 500: the hub is down");
        auto profile = co_await FfiService::hubDirectoryGetProfile(nodeId);
        co_return profile;
    }
    QCoro::Task<std::optional<nlohmann::ordered_json>>
    lookupBookMetadata(QString isbn, std::optional<QString>) override
    {
        // Counted before the search, so a look-up that finds nothing is counted as well.
        lookups.append(isbn);
        const auto found = metadata.find(isbn);
        // An ISBN that a test has not scripted is a miss, not an error.
        co_return found == metadata.end() ? std::nullopt
                                          : std::optional<nlohmann::ordered_json>(found->second);
    }
    bool failProfile = false;
    QStringList lookups;
    std::map<QString, nlohmann::ordered_json> metadata;
};

// "2026-03-02T09:00:00Z" less the given hours, as the hub stores it.
std::string hoursBefore(int hours)
{
    // Must stay the same instant as the clock given to the controller in open(). For example, 2
    // hours give 07:00 on that day, and 6 * 24 + 23 = 167 hours fall one hour short of seven days.
    return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)
        .addSecs(-3600LL * hours)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

nlohmann::json catalogueEntry(const std::string& isbn, const std::string& title,
                              const std::string& author, const std::optional<std::string>& addedAt)
{
    nlohmann::json entry{
        {"isbn", isbn}, {"title", title}, {"author", author}, {"cover_url", nullptr}};
    // An undated entry carries an explicit null instead of leaving the key out.
    entry["added_at"] = addedAt ? nlohmann::json(*addedAt) : nlohmann::json(nullptr);
    return entry;
}

// 30 books: two new ones (one of them 6 days 23 hours old), one exactly 7 days old, the rest
// older or undated.
nlohmann::json thirtyBooks()
{
    nlohmann::json entries = nlohmann::json::array();
    entries.push_back(
        catalogueEntry("9780000000011", "zebra days", "Lou", hoursBefore(6 * 24 + 23)));
    entries.push_back(catalogueEntry("9780000000012", "Zebra Nights", "Lou", hoursBefore(2)));
    entries.push_back(catalogueEntry("9780000000013", "Aardvark", "Ann", hoursBefore(7 * 24)));
    entries.push_back(
        catalogueEntry("9780000000014", "Dune Messiah", "Frank HERBERT", std::nullopt));
    entries.push_back(catalogueEntry("9780000000015", "Dune", "Frank Herbert", hoursBefore(900)));
    // Numbering from 10 to 34 keeps two digits throughout, so each ISBN has 13 digits and the
    // titles sort in text order as they do by number. The shared prefix lets one search find
    // exactly these 25.
    for (int i = 0; i < 25; ++i)
        entries.push_back(catalogueEntry("97811111111" + std::to_string(10 + i),
                                         "Volume " + std::to_string(10 + i), "Anon", std::nullopt));
    return entries;
}

class LibraryCatalogTest : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // Our key pair: the contacts other libraries seal for us are opened with it.
        awaitTask(native::initIdentityFfi("moulin-uuid"));
        provider_ = std::make_unique<HubDirectoryProvider>(*api_, facade_, *prefs_, dependencies());
        // Our own library has to be registered at the hub before it can follow others, so the
        // fixture stops here if that did not work.
        awaitTask(provider().enableAndPublish("Moulin des Livres", QString("FR")));
        ASSERT_TRUE(provider().isRegistered());
        settings_ = std::make_unique<ThemeProvider>(*prefs_);
        awaitTask(settings_->loadSettings());
        // City look-ups go to a local port where nothing listens, so they fail without reaching a
        // network, and their cache lies in a temporary directory.
        const QString offline = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        ASSERT_TRUE(cache_.isValid());
        cities_ = std::make_unique<CityRepository>(
            std::make_shared<HubCityDataSource>([offline] { return offline; }),
            [this] { return cache_.path(); });
    }
    void TearDown() override
    {
        // The controller uses the directory provider and the API object of the base fixture, so it
        // has to go before the base tears those down.
        controller_.reset();
        settings_.reset();
        HubProviderTest::TearDown();
    }

    OtherLibrary publishing(const std::string& nodeId, int address, nlohmann::json fields,
                            const nlohmann::json& entries)
    {
        // The returned handle speaks to the hub as that other library, which lets a test approve a
        // follow or read the requests it received.
        OtherLibrary library = other(nodeId, address, std::move(fields));
        library.send("PUT", library.nodePath() + "/catalog", {{"entries", entries}}, 200);
        return library;
    }

    LibraryCatalogController& open(const QString& nodeId)
    {
        // Calling open() again replaces the page, so references obtained from the earlier
        // controller or its sheet must not be used afterwards. Translations return their keys,
        // which is why the tests compare keys and not sentences.
        controller_ = std::make_unique<LibraryCatalogController>(
            LibraryCatalogController::Deps{
                .directory = provider(),
                .ffi = facade_,
                .api = *api_,
                .snackBars = snackBars_,
                .cities = *cities_,
                .notifier = &notifier_,
                .launcher = nullptr,
                .canBorrowBooks = [this] { return settings_->canBorrowBooks(); },
                .language = [] { return QStringLiteral("en"); },
                .translate = [](const QString& key) { return key; },
                .clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC); },
                .log = [this](const QString& line) { log_.append(line); },
            },
            nodeId);
        awaitTask(controller_->load());
        return *controller_;
    }
    LibraryCatalogController& page() { return *controller_; }
    QStringList shownTitles() const
    {
        QStringList titles;
        // Walks the rows as shown, after sorting and filtering, not in the order the hub delivered
        // them.
        for (int i = 0; i < controller_->books()->count(); ++i)
            titles << controller_->books()->shownRow(i)->shownTitle().toString();
        return titles;
    }
    HubBookSheetController& openSheet(int position)
    {
        // The position counts shown rows, so an active search changes which book it means.
        page().openBook(position);
        EXPECT_NE(page().sheet(), nullptr);
        // Waits for the look-up to end, hit or miss, because title, author and the unavailable
        // notice depend on it. A successful runAdd() closes the sheet, so a new reference is
        // needed after it.
        awaitTask(page().sheet()->metadataSettled());
        return *page().sheet();
    }

    CatalogueFacade facade_;
    SnackBarHost snackBars_;
    BookRefreshNotifier notifier_;
    QStringList log_;
    QTemporaryDir cache_;
    std::unique_ptr<CityRepository> cities_;
    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<LibraryCatalogController> controller_;
};

} // namespace

TEST_F(LibraryCatalogTest, NotFollowingLocksThenFollowingShowsNewBooksFirstInCodeUnitOrder)
{
    publishing("lib-l", 1, {{"display_name", "Lumière"}}, thirtyBooks());
    open("lib-l");
    // The hub serves this catalogue to anyone: the prompt is the page's state, not a protection.
    EXPECT_EQ(page().state(), "locked");
    // The 30 books are already loaded behind the prompt, which is why following can show them at
    // once.
    EXPECT_EQ(page().books()->count(), 30);
    EXPECT_EQ(page().followKey(), "directory_follow");

    awaitTask(page().runFollow());
    EXPECT_EQ(snackBars_.message(), "directory_follow_success");
    EXPECT_EQ(page().state(), "list") << "the follow turns the page without a reload";
    const QStringList titles = shownTitles();
    // Both new titles lead although they start with Z. "Zebra" precedes "zebra" because capital Z
    // is 0x5A and small z 0x7A, and "Dune" precedes "Dune Messiah" as its beginning.
    EXPECT_EQ(titles.mid(0, 5),
              (QStringList{"Zebra Nights", "zebra days", "Aardvark", "Dune", "Dune Messiah"}))
        << "new first (6 d 23 h is new, 7 d is not), then capitals before small letters";

    // One query reaches the ISBN, another the author in different case. The trailing blank in
    // "dune " counts, so it matches "Dune Messiah" but not "Dune".
    const struct
    {
        const char* query;
        int matches;
    } searches[] = {{"978111", 25}, {"HERBERT", 2}, {"dune ", 1}, {"zzz", 0}};
    for (const auto& search : searches) {
        page().setSearchQuery(search.query);
        EXPECT_EQ(page().matchCount(), search.matches) << search.query;
    }
    page().setSearchQuery("herbert");
    EXPECT_EQ(shownTitles(), (QStringList{"Dune", "Dune Messiah"})) << "filtering keeps the order";
    page().clearSearch();
    // Clearing the search brings back the full list in its earlier order.
    EXPECT_EQ(shownTitles(), titles);
}

TEST_F(LibraryCatalogTest, ARequestWaitsThenTheApprovedFollowerSeesTheCatalogueAndItsContact)
{
    OtherLibrary strict = publishing("lib-s", 2,
                                     {{"display_name", "Strict"},
                                      {"requires_approval", true},
                                      {"website", "javascript:alert(1)"}},
                                     thirtyBooks());
    open("lib-s");
    EXPECT_EQ(page().state(), "locked");
    EXPECT_EQ(page().books()->count(), 0) << "the hub keeps the catalogue locked";
    EXPECT_EQ(page().followKey(), "directory_request");
    // A website with a scheme other than http or https is shown as nothing.
    EXPECT_EQ(page().website(), "");

    // With approval required the same action sends a request, so the page goes to "pending"
    // instead of the list.
    awaitTask(page().runFollow());
    EXPECT_EQ(snackBars_.message(), "directory_follow_request_sent");
    EXPECT_EQ(page().state(), "pending");

    // The library approves with a contact sealed for us that looks like markup.
    const auto requests = strict.get(strict.nodePath() + "/follow-requests").at("follows");
    ASSERT_EQ(requests.size(), 1u);
    // Sealing takes our public key from the request, as the other library would receive it;
    // opening it later uses the key pair made in SetUp().
    const std::optional<QString> sealed = awaitTask(facade_.sealBlob(
        QString::fromStdString(requests[0].at("follower_x25519_public_key").get<std::string>()),
        QStringLiteral("<b>x</b>")));
    ASSERT_TRUE(sealed.has_value());
    strict.post(strict.nodePath() + "/follows/" +
                    std::to_string(requests[0].at("id").get<std::int64_t>()) + "/resolve",
                {{"decision", "approve"}, {"sealed_contact", sealed->toStdString()}});
    // This refreshes the follow state alone. The books were fetched while the catalogue was
    // locked, so an active follow still meets an empty list until load() runs again.
    awaitTask(provider().loadFollowing());
    EXPECT_EQ(page().state(), "empty") << "active, but loaded while locked";
    awaitTask(page().load());
    // The contact is opened in a task of its own, which load() does not wait for.
    awaitTask(page().contactSettled());
    EXPECT_EQ(page().state(), "list");
    EXPECT_EQ(page().books()->count(), 30);
    EXPECT_TRUE(page().hasContactSection());
    EXPECT_EQ(page().contactText(), "<b>x</b>") << "as sent, shown as plain text";
    // The log may say that decryption worked, but the text itself must not appear in any line.
    for (const QString& line : log_)
        EXPECT_FALSE(line.contains(page().contactText())) << "the contact text reaches no log";
    EXPECT_TRUE(log_.join('\n').contains("[CONTACT-READ] decrypted: OK ("));
}

TEST_F(LibraryCatalogTest, AFailedFirstLoadOffersARetryAndAFailedReloadKeepsTheBooks)
{
    publishing("lib-l", 1, {}, thirtyBooks());
    // Set before open(), because open() already awaits the first load.
    facade_.failProfile = true;
    open("lib-l");
    EXPECT_EQ(page().state(), "error");
    EXPECT_EQ(page().errorText(), "Hub error 500: the hub is down");
    facade_.failProfile = false;
    awaitTask(page().load());
    EXPECT_EQ(page().books()->count(), 30);
    facade_.failProfile = true;
    awaitTask(page().load());
    EXPECT_EQ(page().books()->count(), 30);
    // The failed reload leaves no error text, since the page still has the books from the load
    // before.
    EXPECT_EQ(page().errorText(), "");
}

TEST_F(LibraryCatalogTest, TheSheetLooksUpOncePerPageAddsWithEntryTextsAndBorrows)
{
    publishing("lib-l", 1, {{"allow_borrowing", true}},
               nlohmann::json::array(
                   {catalogueEntry("9780000000021", "Entry Title", "Entry Author", std::nullopt),
                    catalogueEntry("9780000000022", "Second", "Two", std::nullopt)}));
    // Metadata is scripted for the second book alone, so the first one is a miss. The null author
    // and the unreadable year test how gaps are filled.
    facade_.metadata[QStringLiteral("9780000000022")] = {
        {"title", "Found Title"},    {"author", nullptr},    {"publisher", "Pub"},
        {"publication_year", "n/a"}, {"cover_url", nullptr}, {"summary", nullptr}};
    awaitTask(provider().follow("lib-l"));
    open("lib-l");

    HubBookSheetController& first = openSheet(0);
    EXPECT_TRUE(first.detailsUnavailable());
    page().closeSheet();
    HubBookSheetController& again = openSheet(0);
    EXPECT_FALSE(again.loadingMetadata()) << "the miss was kept";
    // Two openings, one look-up: the page remembers that nothing was found and does not ask again.
    EXPECT_EQ(facade_.lookups, QStringList{"9780000000021"});
    EXPECT_TRUE(again.showBorrow());
    // With no metadata the book is made from the catalogue entry, hence "Entry Title" and "Entry
    // Author" further down.
    awaitTask(again.runAdd());
    EXPECT_EQ(snackBars_.message(), "catalog_added_success");
    EXPECT_EQ(page().sheet(), nullptr) << "the sheet closed";
    // Adding has effects beyond the sheet: lists are told to refresh and the provider marks our
    // own catalogue as dirty.
    EXPECT_EQ(notifier_.refreshCount(), 1);
    EXPECT_TRUE(provider().catalogDirty());
    const QList<Book> books = awaitTask(facade_.getBooks());
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].title(), "Entry Title");
    EXPECT_EQ(books[0].author(), QString("Entry Author"));
    EXPECT_FALSE(books[0].hasPersistedCover());
    HubBookSheetController& owned = openSheet(0);
    EXPECT_TRUE(owned.alreadyOwned());
    // The library allows borrowing, yet a book we already own is not offered for it.
    EXPECT_FALSE(owned.showBorrow());

    HubBookSheetController& second = openSheet(1);
    EXPECT_EQ(second.title(), "Found Title");
    // Found metadata wins over the entry, but a null field falls back to it: the title is the
    // found one, the author the entry's.
    EXPECT_EQ(second.author(), "Two");
    // The sheet shows the year text as received, although the stored book will have no year.
    EXPECT_EQ(second.publisherLine(), "Pub - n/a");
    awaitTask(second.runAdd());
    const QList<Book> both = awaitTask(facade_.getBooks());
    ASSERT_EQ(both.size(), 2);
    // Searching by ISBN avoids relying on the order in which getBooks() returns the two books.
    for (const Book& book : both)
        if (book.isbn() == QString("9780000000022")) {
            EXPECT_EQ(book.title(), "Found Title");
            EXPECT_FALSE(book.publicationYear().has_value()) << "\"n/a\" is no year";
        }

    OtherLibrary lender = publishing(
        "lib-b", 3, {{"allow_borrowing", true}},
        nlohmann::json::array({catalogueEntry("9780000000031", "Lend me", "L", std::nullopt)}));
    awaitTask(provider().follow("lib-b"));
    // This replaces the page for "lib-l", together with its sheet and its remembered look-ups.
    open("lib-b");
    HubBookSheetController& lend = openSheet(0);
    // The look-up for this ISBN is a miss as well; borrowing does not depend on metadata.
    ASSERT_TRUE(lend.showBorrow());
    awaitTask(lend.runBorrow());
    EXPECT_EQ(snackBars_.message(), "borrow_request_sent");
    // The success message alone would not prove delivery, so the request is read back from the hub
    // as the lender sees it.
    const auto incoming =
        lender.get(lender.nodePath() + "/borrow-requests/incoming").at("requests");
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].at("isbn"), "9780000000031");
}

TEST(HubCatalogRules, WebsitesAreCheckedAndNormalised)
{
    // A bare domain gets https, outer blanks are removed, and scheme and host become lower case.
    // Refused are a name without a dot, schemes other than http and https, blank text and an
    // address carrying a user and password.
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"livros.example.pt", "https://livros.example.pt"},
        {"  http://old.example.org/path ", "http://old.example.org/path"},
        {"HTTPS://Caps.Example.com", "https://caps.example.com"},
        {"localhost", ""},
        {"javascript:alert(1)", ""},
        {"ftp://files.example.com", ""},
        {"   ", ""},
        {"https://user:pw@example.com", ""},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = safeWebsiteUrl(QString::fromUtf8(c.text));
        // A refused address comes back as no value, which the table writes as an empty string.
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST(HubCatalogRules, DatesDecideNewAndTheInstantReaderRefusesWhatIsNoDate)
{
    const std::int64_t now = *hubCatalogInstant("2026-03-02T09:00:00Z");
    EXPECT_EQ(now, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
    // 11:00 at +02:00 is 09:00 UTC, so just the 250 ms remain; the result counts milliseconds.
    EXPECT_EQ(hubCatalogInstant("2026-03-02T11:00:00.250+02:00"), now + 250);
    // An impossible month and a stray character after a valid date are refused, not repaired.
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-03-02T09:00:00Zx"})
        EXPECT_FALSE(hubCatalogInstant(bad).has_value()) << bad;
    EXPECT_TRUE(hubCatalogEntryIsNew(std::string("2026-02-23T10:00:00Z"), now)) << "6 d 23 h";
    // February 2026 has 28 days, so 23 February 09:00 lies exactly seven days back and is no
    // longer new.
    EXPECT_FALSE(hubCatalogEntryIsNew(std::string("2026-02-23T09:00:00Z"), now)) << "7 d";
    EXPECT_TRUE(hubCatalogEntryIsNew(std::string("2026-04-01T00:00:00Z"), now)) << "future";
    // A missing or unreadable date makes a book old, so it cannot climb to the top.
    EXPECT_FALSE(hubCatalogEntryIsNew(std::nullopt, now));
    EXPECT_FALSE(hubCatalogEntryIsNew(std::string("soon"), now));
}

// Titles that agree past their first sixteen code units, one that begins another, a character
// beyond the BMP (its surrogates sort before U+FF21 in code-unit order, after it by code point),
// equal titles, texts beyond ASCII to fold, and ISBNs written two ways.
TEST(HubCatalogRules, RowsSortFoldAndKeyTheWholeTitleAndEveryText)
{
    const std::int64_t now = *hubCatalogInstant("2026-03-02T09:00:00Z");
    const auto book = [](const char* isbn, const char* title, const char* author, bool fresh) {
        protocol::CoreCatalogEntry entry;
        entry.isbn = isbn;
        entry.title = title;
        // An empty author is left unset, as for an entry published without one.
        if (*author)
            entry.author = author;
        // One day before now is new; more than a year before is not.
        entry.addedAt = fresh ? "2026-03-01T09:00:00Z" : "2025-01-01T09:00:00Z";
        return entry;
    };
    const std::vector<protocol::CoreCatalogEntry> entries{
        book("1", "A Long Shared Beginning, part 2", "ÉMILE Zola", false),
        book("2", "\uFF21 wide", "", false),
        book("978-0-00-000003-1", "A Long Shared Beginning, part 10", "", false),
        book("4", "\U0001F600 smile", "", false),
        book("5", "Same", "First", true),
        book("9780000000031", "A Long Shared Beginning", "DUPLICATE KEY", false),
        book("7", "Same", "Second", true),
        book("no key", "", "ÄRGER", false),
        book("9", "Same", "Third", false),
    };
    const HubCatalogArrival arrival = prepareHubCatalog(entries, now);
    QStringList order;
    for (const HubCatalogRow& row : arrival.rows)
        order << row.isbn.toString();
    // Books 5 and 7 are the new ones. Among the others the empty title comes first, "part 10"
    // precedes "part 2" because 1 sorts before 2, and the emoji's first surrogate, 0xD83D, sorts
    // before U+FF21.
    EXPECT_EQ(order, (QStringList{"5", "7", "no key", "9780000000031", "978-0-00-000003-1", "1",
                                  "9", "4", "2"}))
        << "new first, then by every code unit of the title, equal titles in catalogue order";
    // The ISBN stands in for display alone: the row was sorted by its empty title, otherwise it
    // would come after "Same".
    EXPECT_EQ(arrival.rows[2].shownTitle(), u"no key") << "no title: its ISBN";

    // Case is folded beyond ASCII, and title, author and ISBN are all searched. The ISBN is
    // matched as written, hyphens included.
    const struct
    {
        const char* query;
        QStringList isbns;
    } searches[] = {
        {"émile zola", {"1"}},
        {"ÄRGER", {"no key"}},
        {"duplicate", {"9780000000031"}},
        {"WIDE", {"2"}},
        {"-000003", {"978-0-00-000003-1"}},
    };
    for (const auto& search : searches) {
        QStringList found;
        for (std::uint32_t at :
             matchHubCatalogRows(arrival.rows.rows(), QString::fromUtf8(search.query)))
            found << arrival.rows[at].isbn.toString();
        EXPECT_EQ(found, search.isbns) << search.query;
    }

    // Nine entries give seven keys: "978-0-00-000003-1" and "9780000000031" become one, and "no
    // key" has no digits. The keys are sorted here so that the test does not depend on their
    // order.
    QStringList keys = arrival.keys;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"1", "2", "4", "5", "7", "9", "9780000000031"}))
        << "each key once, written with hyphens or not; none for an ISBN without digits";
    // Index 5 is the row with ISBN "1" in the order above. Its texts keep their capitals, so
    // folding for the search does not alter what is stored.
    const protocol::CoreCatalogEntry entry = arrival.rows[5].entry();
    EXPECT_EQ(entry.title, "A Long Shared Beginning, part 2");
    EXPECT_EQ(entry.author, "ÉMILE Zola") << "the sheet gets the texts as published";
}

TEST_F(LibraryCatalogTest, TheSceneShowsMarkupAsTextAndOpensTheSheet)
{
    // Both the library's name and the book's title contain markup, and an age of one hour makes
    // the book new, which the badge check needs.
    publishing(
        "lib-l", 1, {{"display_name", "<b>Bold</b> shelf"}},
        nlohmann::json::array({catalogueEntry("9780000000041", "<i>x</i>", "A", hoursBefore(1))}));
    // Followed before the page opens, so the first load already ends in the list.
    awaitTask(provider().follow("lib-l"));
    open("lib-l");
    ViewScene scene(*settings_);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("LibraryCatalogScreen");
    RoutePage route(contents);
    route.setController(controller_.get());
    // The page is the fixture's: the route gives it back before it goes.
    struct GiveBack
    {
        QObject* page;
        // Declared after route and so destroyed before it. Without this the route would delete the
        // controller as its child, and the fixture's unique_ptr would delete it a second time.
        ~GiveBack() { page->setParent(nullptr); }
    } giveBack{controller_.get()};
    QString error;
    auto window = scene.showPage("LibraryCatalogScreen", &route,
                                 QUrl::fromLocalFile(cache_.filePath("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    QTest::qWait(150);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(page().hasProfile());
    ASSERT_EQ(page().state(), "list");
    QQuickItem* name = ViewScene::findShown(root, "hubProfileName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "<b>Bold</b> shelf");
    // The unchanged text is not enough, since a rich text item would hold the same string; the
    // format decides whether the tags are drawn as characters.
    EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_NE(ViewScene::findShown(root, "hubCatalogNew"), nullptr);
    QQuickItem* cell = ViewScene::findShown(root, "hubCatalogCell_0");
    ASSERT_NE(cell, nullptr);
    QMetaObject::invokeMethod(cell, "clicked");
    // The click creates the sheet's controller at once; the visible sheet may follow later.
    ASSERT_NE(page().sheet(), nullptr);
    awaitTask(page().sheet()->metadataSettled());
    // Gives the QML side time to open the sheet once the look-up has settled.
    QTest::qWait(300);
    bool sheetShown = false;
    // Several objects may carry this name, so one that is opened or visible is enough.
    for (QObject* o : window->findChildren<QObject*>(QStringLiteral("hubBookSheet")))
        sheetShown =
            sheetShown || o->property("opened").toBool() || o->property("visible").toBool();
    EXPECT_TRUE(sheetShown);
}
