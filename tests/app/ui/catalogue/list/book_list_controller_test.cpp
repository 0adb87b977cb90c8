// The library page's controllers over an in-memory catalogue: loading, the toolbar's texts and
// menus, reloads, the manual order of a shelf, status changes and the library search.

#include "app/services/api/api_service_fixture.h"
#include "app/support/log_capture.h"
#include "app/ui/frame/frame_fixture.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/tag_repository.h"
#include "data/repositories_impl/book_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/sort_preference_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "support/sample_book.h"
#include "ui/catalogue/list/library_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPromise>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs the book list and library controllers on real timers and a real event loop, with
// repositories that live in memory. The fixture bundles the fakes, the settings, the sort
// preference and a small config server into the services that a controller takes. A test then
// loads a list, acts on it and polls until the effect shows. FakeBooks records reads and accepted
// writes and can refuse writes, while HeldCatalogue feeds the real BookRepositoryImpl with reads
// that stay open until released. Controllers are locals of the tests, so they are gone before
// TearDown releases the services.
Book book(std::int64_t id, QString title, QString author, QString status, bool owned = true,
          QStringList subjects = {})
{
    return sampleBook(id, std::move(title), std::move(author), std::move(status), owned,
                      std::move(subjects));
}

class FakeBooks : public BookRepository
{
public:
    QList<Book> books;
    int reads = 0;
    QList<QList<std::int64_t>> reorders;
    // Changes are kept as dumped JSON, so a test can compare the exact fields sent as one string.
    QList<std::pair<std::int64_t, std::string>> updates;
    bool failWrites = false;

    QCoro::Task<QList<Book>> getBooks(std::optional<QString>) override
    {
        ++reads;
        QList<Book> copy = books; // a member given to co_return would be moved out
        co_return copy;
    }
    QCoro::Task<Book> updateBook(std::int64_t id, nlohmann::ordered_json changes) override
    {
        // Refuses before recording, so `updates` holds accepted writes only. The same goes for
        // `reorders`.
        if (failWrites)
            throw AppException(QStringLiteral("refused"));
        updates.append({id, changes.dump()});
        // Returns the first book whatever the id, so `books` must not be empty. The change is not
        // applied to the list, and a reload reads the old status again.
        co_return books.first();
    }
    QCoro::Task<void> reorderBooks(QList<std::int64_t> ids) override
    {
        if (failWrites)
            throw AppException(QStringLiteral("refused"));
        reorders.append(ids);
        co_return;
    }
    // Calls that these tests do not expect throw, so a controller that starts making them does not
    // pass unnoticed.
    QCoro::Task<Book> getBook(std::int64_t) override { throw AppException("unused"); }
    QCoro::Task<Book> createBook(nlohmann::ordered_json) override { throw AppException("unused"); }
    QCoro::Task<void> deleteBook(std::int64_t) override { throw AppException("unused"); }
    QCoro::Task<std::optional<Book>> findBookByIsbn(QString) override { co_return std::nullopt; }
    QCoro::Task<QStringList> getAllAuthors() override { co_return QStringList(); }
};

// With no shelves in the repository, the shelf filters in these tests match the subjects of the
// books alone.
class NoShelves : public TagRepository
{
public:
    QCoro::Task<QList<Tag>> getTags() override { co_return QList<Tag>(); }
    QCoro::Task<Tag> createTag(QString, std::optional<std::int64_t>) override
    {
        throw AppException("unused");
    }
    QCoro::Task<Tag> updateTag(std::int64_t, QString, std::optional<std::int64_t>) override
    {
        throw AppException("unused");
    }
    QCoro::Task<void> deleteTag(std::int64_t) override { co_return; }
};

// A whole-catalogue read of the core held until the test lets it answer: `books`, or a
// failure; the watermark stays as set.
class HeldCatalogue
{
public:
    QList<Book> books;
    bool fail = false;
    std::string watermark = "w1";
    int reads = 0;

    // Only hands out the callable; a read is counted when it is invoked. The callable keeps a
    // pointer to this object, which must therefore outlive the repository using it.
    BookRepositoryImpl::CatalogueRead read()
    {
        return [this] { return answer(); };
    }
    // The watermark answers without a gate, so a repository can ask whether anything changed while
    // a read is held.
    BookRepositoryImpl::Watermark mark()
    {
        return [this]() -> QCoro::Task<std::optional<std::string>> { co_return watermark; };
    }
    void release()
    {
        // Polling calls this again and again, so having no read under way must be harmless.
        if (gate_) {
            gate_->finish();
            gate_.reset();
        }
    }

private:
    QCoro::Task<BookCatalogue> answer()
    {
        ++reads;
        // Each read gets a fresh promise, because one that has finished could not hold the next
        // read back.
        gate_ = std::make_shared<QPromise<void>>();
        gate_->start();
        // The local future shares the promise's state and stays usable when release() drops
        // `gate_`.
        QFuture<void> opened = gate_->future();
        co_await opened;
        // The failure flag, the books and the watermark are looked at after the gate opens, so a
        // test can still change them while the read is held.
        if (fail)
            throw AppException(QStringLiteral("core closed"));
        co_return BookCatalogue{books, watermark};
    }
    std::shared_ptr<QPromise<void>> gate_;
};

class BookListControllerTest : public FrameTest
{
protected:
    BookListControllerTest()
        : config_([](httplib::Server& s) {
              s.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(R"({"show_borrowed_books":true})", "application/json");
              });
          })
    {
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        // The tests compare labels as displayed text, so the translations have to be loaded before
        // any controller is asked for one.
        awaitTask(TranslationService::loadTranslations());
        build();
        api_ = std::make_unique<ApiService>(AuthService(), config_.base());
        sort_ = std::make_unique<SortPreferenceProvider>(prefs());
        // Emma is the odd one out: she is not owned, has no subject and is on the wishlist, so the
        // default view shows three of the four books.
        books_.books = {book(1, "Dune", "Frank Herbert", "reading", true, {"SF"}),
                        book(2, "Solaris", "Stanisław Lem", "to_read", true, {"SF"}),
                        book(3, "Emma", "Jane Austen", "wanting", false),
                        book(4, "Kindred", "Octavia Butler", "read", true, {"SF"})};
    }
    void TearDown() override
    {
        // The sort preference was built on the prefs of the base fixture, so it goes before the
        // base is torn down.
        sort_.reset();
        api_.reset();
        FrameTest::TearDown();
    }
    // Without an argument the list reads from FakeBooks; the catalogue tests pass a
    // BookRepositoryImpl instead. BookRepository is abstract, so the bundle refers to the caller's
    // object, which must outlive the controller.
    BookListController::Services services(BookRepository* books = nullptr)
    {
        return {books ? *books : books_,
                shelves_,
                *api_,
                notifier_,
                *sort_,
                *settings_,
                snackBars_,
                router_.get()};
    }
    // Returns once the first load is over, so tests can count reads and loads from one. A timeout
    // is reported as a failure, but the list is still returned.
    std::unique_ptr<BookListController> loadedList(std::optional<QString> tag = std::nullopt,
                                                   bool fromShelf = false)
    {
        auto list = std::make_unique<BookListController>(services(), tag, fromShelf, QString());
        list->start(std::nullopt, std::nullopt);
        EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
        return list;
    }
    // A list over `books`, asking for them now.
    std::unique_ptr<BookListController> startedList(BookRepository& books)
    {
        // Returns while the load is still running. Held reads need this, since loadedList() would
        // wait for an answer that nobody releases.
        auto list =
            std::make_unique<BookListController>(services(&books), std::nullopt, false, QString());
        list->start(std::nullopt, std::nullopt);
        return list;
    }
    // Waits for `done`, letting the held catalogue answer every read made meanwhile.
    static bool answeredUntil(HeldCatalogue& core, const std::function<bool()>& done);
    // Sleeps in steps of 10 ms inside the event loop, which lets coroutines and timers proceed.
    // `ms` adds up the sleeps and is not measured time, so 5000 means at most 500 steps. The
    // condition is asked once more at the end.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 10)
            awaitTask(QCoro::sleepFor(std::chrono::milliseconds(10)));
        return done();
    }
    // Reads one field of each menu entry as text, so booleans come out as "true" and "false" and a
    // missing field as an empty string.
    static QStringList values(const QVariantList& menu, const char* field)
    {
        QStringList out;
        for (const QVariant& item : menu)
            out << item.toMap().value(field).toString();
        return out;
    }

    LoopbackServer config_;
    FakeBooks books_;
    NoShelves shelves_;
    BookRefreshNotifier notifier_;
    SnackBarHost snackBars_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<SortPreferenceProvider> sort_;
};

TEST_F(BookListControllerTest, TheToolbarFollowsTheFiltersAndTheSettings)
{
    auto list = loadedList();
    // The default order is by surname: Butler (4), Herbert (1), Lem (2). By first name Dune would
    // lead.
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2})) << "Emma is not owned";
    EXPECT_EQ(list->countLabel(), "3 books");
    EXPECT_EQ(list->statusLabel(), "All");
    EXPECT_EQ(values(list->sortMenu(), "action"),
              QStringList({"authorAsc", "authorDesc", "titleAsc", "titleDesc"}));
    // Same order as the actions above, so the single "true" marks authorAsc as the current choice.
    EXPECT_EQ(values(list->sortMenu(), "checked"),
              QStringList({"true", "false", "false", "false"}));

    list->chooseStatus("wanting");
    // The wishlist does show Emma, although the default view hides books that are not owned.
    EXPECT_EQ(list->books()->shownIds(), QList<std::int64_t>{3});
    EXPECT_EQ(list->countLabel(), "1 book");
    EXPECT_EQ(list->statusLabel(), "Wishlist");
    list->chooseStatus("mystery"); // a value from the location outside the table
    EXPECT_EQ(list->statusLabel(), "All");
    // The unknown status still filters, and no book has it, so nothing is shown even though the
    // label falls back to "All".
    EXPECT_EQ(list->shownCount(), 0);
    EXPECT_TRUE(list->showsEmptyState());
    // The catalogue has books that the filter hides, which is a different state from having none
    // to show at all.
    EXPECT_FALSE(list->isZeroState());
    list->chooseStatus("clear");

    awaitTask(settings_->setCanBorrowBooks(false));
    awaitTask(settings_->setCanLendBooks(false));
    EXPECT_EQ(
        values(list->statusMenu(), "value"),
        QStringList({"header", "clear", "reading", "to_read", "read", "uncategorized", "wanting"}));
    // Turning lending back on adds its entry at the end of the menu, after the fixed ones.
    awaitTask(settings_->setCanLendBooks(true));
    EXPECT_EQ(values(list->statusMenu(), "value").last(), "lent");

    // The shelf is given in lower case and still matches the subject "SF", which all three owned
    // books carry.
    list->checkLocation(QStringLiteral("sf"), std::nullopt);
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2}));
    // Manual ordering joins the four plain orders only while a shelf is chosen.
    EXPECT_EQ(values(list->sortMenu(), "action").last(), "manualReorder");
    list->tapShelfPill();
    EXPECT_EQ(list->selectedTag(), "");
    EXPECT_FALSE(list->hasFilters());
}

TEST_F(BookListControllerTest, TheCountIsWrittenAsTheInterfaceLanguageWritesNumbers)
{
    books_.books.clear();
    for (int id = 1; id <= 100000; ++id)
        books_.books << book(id, "Book", "Author", "read", true);
    auto list = loadedList();
    // One count in three languages: grouped with a comma, a narrow no-break space (U+202F) and a
    // dot.
    const struct
    {
        const char* language;
        QString expected;
    } cases[] = {{"en", "100,000 books"},
                 {"fr", QString::fromUtf8("100\u202F000 livres")},
                 {"de", QString::fromUtf8("100.000 Bücher")}};
    for (const auto& c : cases) {
        // The list is not loaded again, so the label has to follow the language by itself.
        awaitTask(settings_->setLocale(parseLocaleTag(QString::fromLatin1(c.language))));
        EXPECT_EQ(list->countLabel(), c.expected) << c.language;
    }
}

TEST_F(BookListControllerTest, AnOrderChoiceSetsKeyAndDirectionAndIsKept)
{
    auto list = loadedList();
    list->chooseSort("titleDesc");
    // chooseSort() does not hand back a task, so the test polls until the new direction has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return sort_->sortDir() == SortDir::desc; }));
    EXPECT_EQ(sort_->sortBy(), SortBy::title);
    // Titles in descending order: Solaris (2), Kindred (4), Dune (1).
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{2, 4, 1}));
    EXPECT_EQ(list->sortFieldLabel(), "Title");
    EXPECT_FALSE(list->sortAscending());
    EXPECT_EQ(list->sortTooltip(), "Sort by: Title - descending");
    EXPECT_EQ(prefs().getString(SortPreferenceProvider::kSortByKey), "title");
    EXPECT_EQ(prefs().getString(SortPreferenceProvider::kSortDirKey), "desc");
}

TEST_F(BookListControllerTest, ACatalogueChangeReloadsAtOnceAndSilentlyASecondLater)
{
    auto list = loadedList();
    ASSERT_EQ(books_.reads, 1);
    int loadingShown = 0;
    // Counts the change signals sent while the list says it is loading, which tells a visible
    // reload from a silent one.
    QObject::connect(list.get(), &BookListController::changed,
                     [&] { loadingShown += list->isLoading() ? 1 : 0; });
    books_.books.append(book(5, "Beloved", "Toni Morrison", "read"));
    notifier_.refresh();
    ASSERT_TRUE(waitFor([&] { return books_.reads == 2 && !list->isLoading(); }));
    EXPECT_EQ(list->shownCount(), 4);
    // Taken after the immediate reload and before the delayed one, so any later increase would
    // come from the second load.
    const int loudLoads = loadingShown;
    // Three loads: the first one, the immediate reload and the one a second later.
    ASSERT_TRUE(waitFor([&] { return list->loadsDone() == 3; }, 3000));
    EXPECT_EQ(books_.reads, 3);
    EXPECT_EQ(loadingShown, loudLoads) << "the second load is silent";
}

bool BookListControllerTest::answeredUntil(HeldCatalogue& core, const std::function<bool()>& done)
{
    // Releases on every step, because a new read may have begun since the last one and would
    // otherwise stay held until the timeout.
    return waitFor([&] {
        core.release();
        return done();
    });
}

TEST_F(BookListControllerTest, ThePageTakesTheCatalogueReadBegunAtStartUp)
{
    HeldCatalogue core;
    core.books = books_.books;
    // The read begins before the repository exists and is then moved into it. Both get their reads
    // from the same `core`, so its counter shows whether a second one was made.
    auto begun = BookRepositoryImpl::beginCatalogueRead(core.read());
    BookRepositoryImpl books(*api_, &notifier_, core.mark(), core.read(), std::move(begun));

    // The page asks while the read still runs: it waits for that one.
    auto list = startedList(books);
    // Long enough for a read that is not held to finish, so a list still loading shows that it
    // waits for the gate.
    awaitTask(QCoro::sleepFor(std::chrono::milliseconds(20)));
    EXPECT_TRUE(list->isLoading());
    ASSERT_TRUE(answeredUntil(core, [&] { return !list->isLoading(); }));
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2}));
    EXPECT_EQ(core.reads, 1);

    // A second list while nothing changed reuses the finished read.
    auto other = startedList(books);
    // Waits without releasing anything. A new read would stay held and this would time out, so
    // success means the finished one was reused.
    ASSERT_TRUE(waitFor([&] { return other->loadsDone() == 1; }));
    EXPECT_EQ(core.reads, 1);

    // A change reads again and shows what the core holds now.
    core.books.append(book(5, "Beloved", "Toni Morrison", "read"));
    // The watermark moves together with the books, as it is what tells the repository that its
    // finished read is out of date.
    core.watermark = "w2";
    notifier_.refresh();
    ASSERT_TRUE(answeredUntil(core, [&] { return list->loadsDone() == 2; }));
    // Not an exact number, since both lists hear the change and each reloads again a second later.
    EXPECT_GE(core.reads, 2);
    EXPECT_EQ(list->shownCount(), 4);
}

TEST_F(BookListControllerTest, AFailedStartUpReadFailsThePageThatWaitedForIt)
{
    HeldCatalogue core;
    core.books = books_.books;
    core.fail = true;
    auto begun = BookRepositoryImpl::beginCatalogueRead(core.read());
    BookRepositoryImpl books(*api_, &notifier_, core.mark(), core.read(), std::move(begun));

    LogCapture log;
    auto list = startedList(books);
    ASSERT_TRUE(answeredUntil(core, [&] { return !list->isLoading(); }));
    // A failed load ends the loading state without counting as done.
    EXPECT_EQ(list->loadsDone(), 0);
    EXPECT_TRUE(list->isZeroState());
    EXPECT_EQ(log.count("Error loading books: "), 1);
    EXPECT_EQ(core.reads, 1) << "the waiting page shares the read, failure included";

    // A read that failed before anyone asked is not kept: the next page reads for itself.
    core.fail = false;
    auto later = startedList(books);
    ASSERT_TRUE(answeredUntil(core, [&] { return later->loadsDone() == 1; }));
    EXPECT_EQ(core.reads, 2);
    EXPECT_EQ(later->shownCount(), 3);
}

TEST_F(BookListControllerTest, AShelfOrderSavesTheShownIdsInTheShownOrder)
{
    // Owned but on another shelf, so its id must not turn up in the saved order.
    books_.books.append(book(6, "Other shelf", "Someone", "read", true, {"Poetry"}));
    auto list = loadedList(QStringLiteral("SF"), true);
    ASSERT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2}));
    list->chooseSort("manualReorder");
    EXPECT_TRUE(list->isReordering());
    EXPECT_EQ(list->viewMode(), "list");
    // Moves row 2 to row 0, which turns 4, 1, 2 into 2, 4, 1.
    list->moveBook(2, 0);
    awaitTask(list->saveOrderNow());
    ASSERT_EQ(books_.reorders.size(), 1);
    EXPECT_EQ(books_.reorders[0], (QList<std::int64_t>{2, 4, 1}));
    EXPECT_FALSE(list->isReordering());

    list->chooseSort("manualReorder");
    // Undoes the manual order within the reorder mode: back to Butler, Herbert, Lem.
    list->autoSortByAuthor();
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2}));
    books_.failWrites = true;
    awaitTask(list->saveOrderNow());
    EXPECT_TRUE(list->isReordering()) << "a failed save keeps the order and the mode";
    EXPECT_TRUE(snackBars_.message().startsWith("Could not save the order: "));
    EXPECT_EQ(list->books()->shownIds(), (QList<std::int64_t>{4, 1, 2}));

    list->resetAllFilters(); // a shelf list leaves for the shelves instead
    EXPECT_EQ(list->selectedTag(), "SF");
}

TEST_F(BookListControllerTest, TheStatusBadgeSavesOnlyAChangedStatus)
{
    auto list = loadedList();
    // The picker takes a row and not an id, and rows depend on the sort order. Dune is in row 1
    // here, behind Kindred.
    const int dune = list->books()->rowOfId(1);
    list->pickStatus(dune);
    ASSERT_TRUE(waitFor([&] { return list->statusPicker()->isOpen(); }));
    EXPECT_EQ(values(list->statusPicker()->entries(), "selected").at(1), "true") << "reading";
    list->statusPicker()->choose("reading");
    // Nothing signals that no write was made, so the test gives a wrong one 50 ms to appear.
    awaitTask(QCoro::sleepFor(std::chrono::milliseconds(50)));
    EXPECT_TRUE(books_.updates.isEmpty());

    list->pickStatus(dune);
    ASSERT_TRUE(waitFor([&] { return list->statusPicker()->isOpen(); }));
    list->statusPicker()->choose("read");
    // A saved status makes the list read again, so the second read also shows that the write is
    // through.
    ASSERT_TRUE(waitFor([&] { return books_.reads == 2; }));
    ASSERT_EQ(books_.updates.size(), 1);
    EXPECT_EQ(books_.updates[0].first, 1);
    EXPECT_EQ(books_.updates[0].second, R"({"reading_status":"read"})");

    books_.failWrites = true;
    // Called directly and not through the picker, so that the refused write can be awaited before
    // the message is checked.
    awaitTask(list->changeStatus(dune, "to_read"));
    EXPECT_EQ(snackBars_.message(), "Could not save the change");
}

TEST_F(BookListControllerTest, TheLibrarySearchIsPublishedAfterThePauseAndClearedAtOnce)
{
    LibraryController library(services(), 0, std::nullopt, std::nullopt, std::nullopt);
    BookListController* list = library.booksList();
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    // Attached after the first load, whose own replacement of the rows must not be counted.
    QSignalSpy replaced(list->books(), &BookListModel::rowsReplaced);
    library.openSearch();
    for (const char* text : {"e", "em", "emm"}) {
        library.editSearch(QString::fromLatin1(text));
        awaitTask(QCoro::sleepFor(std::chrono::milliseconds(100)));
    }
    // At least 300 ms have passed since the first letter, but only about 100 since the last. Each
    // edit has to restart the pause for the text to be still unpublished.
    EXPECT_EQ(list->searchText(), "");
    ASSERT_TRUE(waitFor([&] { return list->searchText() == "emm"; }));
    EXPECT_EQ(replaced.size(), 1) << "one filter, for the last text";
    EXPECT_EQ(list->shownCount(), 0) << "Emma is not owned";
    library.closeSearch();
    // Checked without waiting: closing must not go through the pause.
    EXPECT_EQ(list->searchText(), "");
    EXPECT_FALSE(library.isSearchOpen());
    EXPECT_EQ(list->shownCount(), 3);
}

TEST_F(BookListControllerTest, TabsFollowTheCollectionsSwitchAndTheShelf)
{
    awaitTask(settings_->setCollectionsEnabled(false));
    // Asks for tab 2, which does not exist while collections are off, so the first tab is shown
    // instead.
    LibraryController books(services(), 2, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(books.tabs(), QStringList({"Books", "Shelves"}));
    EXPECT_EQ(books.currentTab(), 0);
    EXPECT_TRUE(books.showsFloatingButtons());
    EXPECT_EQ(books.shelfList(), nullptr);

    awaitTask(settings_->setCollectionsEnabled(true));
    LibraryController shelves(services(), 1, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(shelves.tabs().size(), 3);
    EXPECT_FALSE(shelves.showsFloatingButtons()) << "the shelves screen has no add button";
    // The same tab index as above, but with a shelf given: the tab then holds that shelf's book
    // list, and the add buttons return.
    LibraryController shelf(services(), 1, QStringLiteral("SF"), std::nullopt, std::nullopt);
    ASSERT_NE(shelf.shelfList(), nullptr);
    EXPECT_TRUE(shelf.shelfList()->fromShelf());
    EXPECT_TRUE(shelf.showsFloatingButtons());
    awaitTask(settings_->setCollectionsEnabled(false));
    // The fallback to the first tab also holds when collections had been on before and were
    // switched off again.
    LibraryController collections(services(), 2, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(collections.currentTab(), 0);
}

} // namespace
