// The library page over the real core in bridge mode, told of catalogue changes made elsewhere by
// the core's change stream: a list imported through the local API shows up in the open list,
// quietly, and a burst of writes costs fewer reloads than writes.

#include "app/support/core_modes_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/library_change_feed.h"
#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "services/bridge/ffi_service.h"
#include "services/translation_service.h"
#include "src/native/api/core_system.h"
#include "ui/catalogue/list/book_list_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs a book list controller over repositories and a change feed wired to the core, while imports
// go in by the local server's HTTP route instead of through the controller. A change then travels
// from the core's subscription through the feed to the controller, which reads the catalogue again
// through the book repository. The tests see only the outcome: the count shown, the number of
// catalogue reads and whether a loading state ever appeared. Set-up finishes the first load before
// a test begins, so what is measured afterwards comes from later changes.
class LibraryChangesTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        sort = std::make_unique<SortPreferenceProvider>(prefs());
        books = std::make_unique<BookRepositoryImpl>(
            *api, &notifier, [] { return native::latestUserDataChangeAtFfi(); },
            [] { return FfiService::instance().getLibraryCatalogue(); });
        tags = std::make_unique<TagRepositoryImpl>(*api);
        // The second callback reads the book repository each time it is called, so the repository
        // must exist before the feed starts and must outlive it.
        feed = std::make_unique<LibraryChangeFeed>([] { return native::subscribeLibraryChanges(); },
                                                   [this] { return books->lastReadWatermark(); });
        feed->start();
        list = std::make_unique<BookListController>(BookListController::Services{*books,
                                                                                 *tags,
                                                                                 *api,
                                                                                 notifier,
                                                                                 *sort,
                                                                                 *settings,
                                                                                 snacks,
                                                                                 nullptr,
                                                                                 {},
                                                                                 nullptr,
                                                                                 {},
                                                                                 feed.get()},
                                                    std::nullopt, false, QString());
        // Connected before the start so that no change signal is missed. The flag only latches on:
        // one loading state seen at any signal keeps it true until it is cleared by hand.
        QObject::connect(list.get(), &BookListController::changed,
                         [this] { spinnerShown = spinnerShown || list->isLoading(); });
        list->start(std::nullopt, std::nullopt);
        ASSERT_TRUE(waitFor([&] { return list->loadsDone() > 0; }));
        // The first load may rightly show the spinner, so the flag is cleared once that load is
        // done.
        spinnerShown = false;
    }
    void TearDown() override
    {
        // Users go before what they use: the controller holds a plain pointer to the feed, and the
        // feed's callback reads the book repository. The base fixture is torn down last.
        list.reset();
        feed.reset();
        tags.reset();
        books.reset();
        sort.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    // Imports a list through the core's local API, as another program on this machine would.
    void importElsewhere(const QString& name, const QByteArray& csv)
    {
        HttpMultipartBody form;
        form.addFile(QStringLiteral("file"), name, csv);
        const HttpResponse reply = awaitTask(server.send(
            HttpRequest::make("POST", QStringLiteral("/api/import/file"), std::move(form))));
        // A failed assertion here leaves only this helper, and the calling test runs on.
        ASSERT_EQ(reply.statusCode, 200);
    }
    // Polls every 10 ms, so the default limit allows 800 naps. Awaiting the timer, rather than
    // blocking the thread, lets the reloads being waited for proceed. The condition is checked
    // once more at the end, so a change during the last nap still counts.
    static bool waitFor(const std::function<bool()>& done, int ms = 8000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 10)
            awaitTask(QCoro::sleepFor(std::chrono::milliseconds(10)));
        return done();
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<SortPreferenceProvider> sort;
    std::unique_ptr<BookRepositoryImpl> books;
    std::unique_ptr<TagRepositoryImpl> tags;
    std::unique_ptr<LibraryChangeFeed> feed;
    std::unique_ptr<BookListController> list;
    // Declared after the owning pointers, so these would be destroyed before them; the resets in
    // the tear-down keep the repository and the controller from outliving what they refer to.
    BookRefreshNotifier notifier;
    SnackBarHost snacks;
    bool spinnerShown = false;
};

INSTANTIATE_TEST_SUITE_P(Bridge, LibraryChangesTest, ::testing::Values(true), modeName);

TEST_P(LibraryChangesTest, AListImportedThroughTheLocalApiShowsInTheOpenList)
{
    // The catalogue starts empty, so the counts below are totals: 2 after the first import, then 2
    // + 5 = 7.
    EXPECT_EQ(list->shownCount(), 0);
    importElsewhere(QStringLiteral("list.csv"), "Title,Author\nDune,Herbert\nNadja,Breton\n");
    ASSERT_TRUE(waitFor([&] { return list->shownCount() == 2; }));
    EXPECT_FALSE(spinnerShown) << "a change made elsewhere reloads without the spinner";

    // A burst of writes becomes fewer reloads than writes.
    const int readsBefore = books->catalogueReads();
    // Each round imports one new title, "Book 1" to "Book 5", and waits for the reply before the
    // next, so these are five separate writes.
    for (int i = 1; i <= 5; ++i)
        importElsewhere(QStringLiteral("more.csv"), "Title\nBook " + QByteArray::number(i) + "\n");
    // Waiting for all seven books first matters: a low number of reads would prove nothing if some
    // writes had not reached the list yet.
    ASSERT_TRUE(waitFor([&] { return list->shownCount() == 7; }));
    // Five writes may cost at most four catalogue reads by the time the last book shows.
    EXPECT_LT(books->catalogueReads() - readsBefore, 5);
}

} // namespace
