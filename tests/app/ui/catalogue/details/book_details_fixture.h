/*
 * Builds a BookDetailsController whose outside effects end up in plain members, so a test can
 * script answers, drive the page and then read what it asked for. deps() ties the collaborators
 * and callbacks to this fixture, and open() creates the page, answers its prompts and pumps events
 * until its loads end. The scripted values and the clock are read at the moment of the call, so a
 * test may change them between steps. Because the callbacks capture the fixture, the page has to
 * go before the objects it was built from.
 */
#pragma once

// A book's details page over the real core of this build (bridge mode, or HTTP mode against the
// core's own server), with the real repositories, a fixed clock, a recording router and scripted
// answers for the sheets and dialogs the page opens. Texts stay keys (no translation tables).

#include "app/data/catalogue_services_fixture.h"
#include "app/ui/support/snack_messages.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "platform/camera/camera.h"
#include "providers/book_refresh_notifier.h"
#include "providers/hub_catalog_sync.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/covers/cover_source.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <functional>

namespace vellumora::testing {

// Counts requests, not real work: synced goes up even when nothing was marked dirty before, so it
// tells how often the page asked.
class RecordingHub : public HubCatalogSync
{
public:
    void markCatalogDirty() override { ++marked; }
    void syncCatalogIfDirty() override { ++synced; }
    int marked = 0;
    int synced = 0;
};

class RecordingCelebrations : public BookCelebrations
{
public:
    std::optional<QVariant> snapshot() override
    {
        ++snapshots;
        // The running number identifies the snapshot: the first call gives 1, the second 2. A test
        // can then see in celebrated which one was handed back.
        return QVariant(snapshots);
    }
    void celebrate(const std::optional<QVariant>& snapshot) override
    {
        // An empty optional is stored as well, so a celebration without a snapshot still counts as
        // an entry.
        celebrated.append(snapshot);
    }
    void plusOne(const QString& text) override { pills << text; }
    int snapshots = 0;
    QList<std::optional<QVariant>> celebrated;
    QStringList pills;
};

class BookDetailsTest : public CatalogueServicesTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the repositories below dereference api as they are built.
        CatalogueServicesTest::SetUp();
        loans = std::make_unique<LoanRepositoryImpl>(*api);
        contacts = std::make_unique<ContactRepositoryImpl>(*api);
        snackBars = std::make_unique<SnackBarHost>();
        // Recording starts before a page exists, so messages from its first load are caught too.
        connect(snackBars.get());
        // This is a static setting that outlives the fixture, hence the second call in TearDown.
        CoverSource::setCoversFolder(path("covers"));
    }
    void TearDown() override
    {
        // Destroys the page while the repositories, snack bars and recorders it was given still
        // exist. If a test has released the page to another owner, this does nothing, and that
        // owner must be gone by now.
        page.reset();
        CoverSource::setCoversFolder(QString());
        CatalogueServicesTest::TearDown();
    }

    // Every message shown, in order, as "kind: text".
    void connect(SnackBarHost* host) { recordSnackMessages(*host, messages); }

    BookDetailsController::Deps deps()
    {
        // The values are matched by position, so their order must follow the declaration of Deps;
        // two callbacks of a like shape could otherwise swap places unnoticed.
        return BookDetailsController::Deps{
            *books,
            *copies,
            *collections,
            *loans,
            *contacts,
            *api,
            *settings,
            refresh,
            hub,
            *snackBars,
            prefs(),
            NoCamera::instance(),
            CoverSearch{[this](QString isbn) -> QCoro::Task<QList<CoverCandidate>> {
                            // The search is noted before the answer is given, so it leaves an
                            // entry even when byIsbn is empty.
                            searches.append("isbn:" + isbn);
                            QList<CoverCandidate> found = byIsbn;
                            co_return found;
                        },
                        [this](QString title, std::optional<QString> author,
                               bool google) -> QCoro::Task<QList<CoverCandidate>> {
                            // A search for "Dune" without an author and with google set is noted
                            // as "title:Dune/-/1".
                            searches.append(QStringLiteral("title:%1/%2/%3")
                                                .arg(title, author.value_or("-"))
                                                .arg(google));
                            QList<CoverCandidate> found = byTitle;
                            co_return found;
                        }},
            [this](QString isbn, QString) -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
                lookups.append(isbn);
                // An empty metadata stands for a lookup that found nothing. The second argument is
                // not recorded.
                std::optional<nlohmann::ordered_json> found = metadata;
                co_return found;
            },
            celebrations,
            BookDetailsController::Navigation{
                [this](QString location, QVariant) -> QCoro::Task<QVariant> {
                    // Keeps the location and drops the extra argument. The push finishes at once
                    // with pushResult, as if the opened page had already closed.
                    pushed.append(location);
                    QVariant result = pushResult;
                    co_return result;
                },
                [this](QString location) { replaced.append(location); },
                [this](QVariant result) { closedWith.append(result); }},
            [](const QString& key) { return key; },
            [this](const QString& a) { evicted.append(a); },
            [this] { return now; },
            nullptr};
    }

    // Opens the page and waits for its first load.
    void open(std::int64_t id, std::optional<Book> book = std::nullopt)
    {
        page = std::make_unique<BookDetailsController>(deps(), id, std::move(book));
        // Qualified because the fixture's own connect() would be found first. Prompts requested
        // before this line get no answer.
        QObject::connect(page->prompts(), &ViewPrompts::requested,
                         [this](int serial, const QString& kind, const QVariantMap& args) {
                             asked.append(kind);
                             lastArgs = args;
                             // Without a script the prompt is answered with an invalid QVariant,
                             // so the page is not left waiting.
                             const QVariant value = answer ? answer(kind, args) : QVariant();
                             ViewPrompts* prompts = page->prompts();
                             // Queued so that the answer comes after requested() has returned; a
                             // direct call would answer while the page is still asking. With
                             // prompts as the context object, Qt drops the call if prompts is
                             // destroyed first.
                             QMetaObject::invokeMethod(
                                 prompts, [=] { prompts->answer(serial, value); },
                                 Qt::QueuedConnection);
                         });
        // The page's own first load, so that it cannot land after what the test does next.
        QElapsedTimer waited;
        waited.start();
        // Events must be pumped here because the load finishes through this thread's event loop.
        // The limit of 10 seconds keeps a stuck load from hanging the run.
        while (page->loadsRunning() > 0 && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }
    void reload() { awaitTask(page->fetchBookDetails()); }

    Book stored(std::int64_t id) { return awaitTask(books->getBook(id)); }
    QVariant metadataValue(const QString& key) const
    {
        for (const QVariant& item : page->metadata()) {
            if (item.toMap().value("key") == key)
                return item.toMap().value("value");
        }
        // An unknown key gives an invalid QVariant, the same as a row that has no "value" entry.
        return {};
    }

    // Held by pointer because these need api, which is ready after the base SetUp() and not when
    // the fixture is constructed.
    std::unique_ptr<LoanRepositoryImpl> loans;
    std::unique_ptr<ContactRepositoryImpl> contacts;
    std::unique_ptr<SnackBarHost> snackBars;
    BookRefreshNotifier refresh;
    RecordingHub hub;
    RecordingCelebrations celebrations;
    std::unique_ptr<BookDetailsController> page;

    QDateTime now = QDateTime(QDate(2025, 1, 31), QTime(15, 30));
    QList<CoverCandidate> byIsbn, byTitle;
    std::optional<nlohmann::ordered_json> metadata;
    QStringList searches, lookups, pushed, replaced, evicted, asked, messages;
    QVariantMap lastArgs;
    QVariant pushResult;
    QVariantList closedWith;
    // Gets the prompt's kind and arguments and returns the reply; it may stay empty.
    std::function<QVariant(const QString&, const QVariantMap&)> answer;
};

} // namespace vellumora::testing
