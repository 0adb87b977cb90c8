/*
 * Feeds the home screen with its data and decides when the statistics tab starts.
 * fetchDashboardData() awaits the books, contacts, status with loans, and quote steps in turn;
 * they store results in books_, stats_ and quote_ and emit signals, upon which the property
 * getters build fresh maps from that state. The controller can be destroyed while a coroutine is
 * suspended, so the coroutines hold a QPointer to it and test it after a co_await before they
 * touch a member. The list from the books step is also what the statistics tab starts on.
 */
#include "ui/home/dashboard/dashboard_controller.h"

#include "providers/library_change_feed.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/contact_repository.h"
#include "data/repositories/loan_repository.h"
#include "platform/timer_scheduler.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/translation_service.h"
#include "ui/catalogue/list/status_badge_info.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/home/statistics/statistics_controller.h"
#include "utils/async/detached.h"
#include "utils/async/off_loop.h"
#include "utils/locale/number_format.h"

#include <QDebug>
#include <QUrl>

namespace vellumora {

namespace {

// Built on the thread pool; the closure is made here (not inside the awaiting statement) so that
// g++ 12 does not destroy its captures twice.
QCoro::Task<DashboardBooks> buildDashboardBooksOffLoop(QList<Book> books, bool dropBorrowed)
{
    // `mutable` lets the closure move its captured list on into build(); in a const closure
    // std::move would yield a const list and copy it.
    return runOffLoop<DashboardBooks>([books = std::move(books), dropBorrowed]() mutable {
        return DashboardBooks::build(std::move(books), dropBorrowed);
    });
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// "Wikiquote" as an author or source counts as no label: it neither makes an attribution nor is
// searched for among the titles.
QString quoteLabel(const QString& value)
{
    return value == QLatin1String("Wikiquote") ? QString() : value;
}

} // namespace

DashboardController::DashboardController(Deps deps, int initialTab, QObject* parent)
    : QObject(parent), d_(std::move(deps)), statistics_(d_.statistics),
      prompts_(new ViewPrompts(this)), translate_([this](const QString& key) {
          return TranslationService::translate(d_.settings.locale(), key);
      }),
      currentTab_(std::clamp(initialTab, 0, 1))
{
    if (statistics_)
        statistics_->setParent(this);
    connect(&d_.settings, &ThemeProvider::changed, this, [this] {
        emit settingsChanged();
        emit countersChanged();
    });
    if (d_.changesElsewhere)
        connect(d_.changesElsewhere, &LibraryChangeFeed::changedElsewhere, this,
                [this] { runDetached(fetchDashboardData()); });
    // A QCoro task runs at once up to its first suspension, so the books step has already begun
    // when openStatistics() looks at booksStepRunning_. In the other order the tab would start
    // without a list and read the catalogue itself.
    runDetached(fetchDashboardData());
    if (currentTab_ == 1)
        openStatistics();
}

DashboardController::~DashboardController()
{
    // Ids are not removed when a timer fires, so cancel() is also handed those of celebrations
    // already shown.
    for (const int id : celebrationTimers_)
        d_.timers.cancel(id);
}

// "1" and "7" give 1, "-3" gives 0, and "abc" or an empty value gives 0 because the conversion
// fails.
int DashboardController::tabFromQuery(const QString& value)
{
    bool ok = false;
    const int tab = value.toInt(&ok);
    return ok ? std::clamp(tab, 0, 1) : 0;
}

// From a width of 400, or with at most two ids, all stay in one row; otherwise the first two form
// a row and the rest another. At 360, four ids give 2 + 2 and three give 2 + 1.
QList<QStringList> DashboardController::counterRows(double width, const QStringList& ids)
{
    if (width >= 400 || ids.size() <= 2)
        return {ids};
    return {ids.mid(0, 2), ids.mid(2)};
}

// The value is clamped before it is compared, so 5 while tab 1 is shown changes nothing and emits
// nothing.
void DashboardController::setCurrentTab(int tab)
{
    tab = std::clamp(tab, 0, 1);
    if (tab == currentTab_)
        return;
    currentTab_ = tab;
    emit currentTabChanged();
    // The first arrival on the statistics starts them; each later one asks them to load again.
    if (tab == 1) {
        // Counts each switch to the tab, the first included. Opening the screen directly on the
        // statistics does not pass here and leaves it at 0.
        ++statsRefreshTrigger_;
        emit statsRefreshTriggerChanged();
        if (!statisticsOpened_)
            openStatistics();
        else if (statistics_)
            statistics_->refreshRequested();
    }
}

void DashboardController::openStatistics()
{
    statisticsOpened_ = true;
    emit statisticsOpenedChanged();
    if (!statistics_)
        return;
    // A running step wins over an older list: even when booksRead_ is set, the tab waits for the
    // newer catalogue. With no step running it starts on the last list read, or without one if no
    // read has succeeded.
    if (booksStepRunning_)
        statisticsWaiting_ = true;
    else if (booksRead_)
        statistics_->start(books_.source);
    else
        statistics_->start();
}

void DashboardController::booksStepEnded(bool read)
{
    booksStepRunning_ = false;
    // Stays true once a read has succeeded: a later failed load leaves books_ untouched, so its
    // list can still be handed over.
    booksRead_ = booksRead_ || read;
    if (!statisticsWaiting_ || !statistics_)
        return;
    // Cleared before the start, so that the end of the next load does not start the tab again.
    statisticsWaiting_ = false;
    // A failed step leaves the tab to read (and report) the catalogue itself.
    if (read)
        statistics_->start(books_.source);
    else
        statistics_->start();
}

bool DashboardController::quotesEnabled() const
{
    return d_.settings.quotesEnabled();
}

// Empty until a step has written the key, which tells "not known yet" from a real 0. counters()
// shows both as 0.
std::optional<int> DashboardController::counter(const QString& key) const
{
    const auto found = stats_.find(key);
    if (found == stats_.end())
        return std::nullopt;
    return found->toInt();
}

QVariantMap DashboardController::quote() const
{
    if (!quote_)
        return {};
    // The filtered labels only decide whether there is an attribution; the map carries the author
    // as the quote gives it. Author "Wikiquote" with an empty source therefore has no attribution.
    const QString author = quoteLabel(quote_->author());
    const QString source = quoteLabel(quote_->source());
    return {
        {QStringLiteral("text"), quote_->text()},
        {QStringLiteral("author"), quote_->author()},
        {QStringLiteral("long"), quote_->text().size() > kLongQuote},
        {QStringLiteral("attribution"), !(author.isEmpty() && source.isEmpty())},
        {QStringLiteral("linked"), attributionBook().has_value()},
    };
}

QVariantList DashboardController::counters() const
{
    // `id` doubles as the translation key of the label, while `key` names the entry in stats_.
    // Renaming either one here must be matched where it is translated or written.
    struct Card
    {
        const char* id;
        const char* key;
        const char* icon;
        const char* route;
        bool accent;
        bool shown;
    };
    const Card cards[] = {
        {"my_books", "total_books", "menu_book", "/books", false, true},
        {"dashboard_lent", "active_loans", "north_east", "/requests?tab=lent&status=active", true,
         d_.settings.canLendBooks()},
        {"dashboard_borrowed", "borrowed_count", "south_west",
         "/requests?tab=borrowed&status=active", false, d_.settings.canBorrowBooks()},
        {"contacts", "contacts_count", "people", "/network", false, true},
    };
    QVariantList out;
    for (const Card& card : cards) {
        // The lending and borrowing cards depend on settings, which is why a settings change also
        // emits countersChanged.
        if (!card.shown)
            continue;
        const bool inProgress = QLatin1String(card.id) == QLatin1String("dashboard_lent") ||
                                QLatin1String(card.id) == QLatin1String("dashboard_borrowed");
        out.append(QVariantMap{
            {QStringLiteral("id"), QString::fromLatin1(card.id)},
            {QStringLiteral("label"), text(card.id)},
            {QStringLiteral("value"),
             NumberFormat::count(counter(QString::fromLatin1(card.key)).value_or(0),
                                 d_.settings.locale())},
            {QStringLiteral("icon"), QString::fromLatin1(card.icon)},
            {QStringLiteral("route"), QString::fromLatin1(card.route)},
            {QStringLiteral("accent"), card.accent},
            {QStringLiteral("subtitle"), inProgress ? text("stat_in_progress") : QString()},
        });
    }
    return out;
}

QVariantList DashboardController::counterRowsFor(double width, const QVariantList& cards) const
{
    QStringList ids;
    for (const QVariant& card : cards)
        ids << card.toMap().value(QStringLiteral("id")).toString();
    QVariantList rows;
    // Runs on across the rows. This relies on counterRows() keeping the order and dropping no id,
    // so that the nth id stands for the nth card.
    int next = 0;
    for (const QStringList& row : counterRows(width, ids)) {
        QVariantList items;
        for (int n = 0; n < row.size(); ++n)
            items.append(cards.at(next++));
        // The explicit QVariant keeps the row nested. Given the bare list, append() would take its
        // list overload and add the cards one by one to a flat result.
        rows.append(QVariant(items));
    }
    return rows;
}

QVariantList DashboardController::sections() const
{
    struct Section
    {
        const char* id;
        const char* title;
        const char* seeAll;
        const char* route;
        const std::vector<int>* books;
    };
    const Section all[] = {
        {"reading", "currently_reading", "see_all_reading", "/books?status=reading",
         &books_.reading},
        {"to_read", "reading_status_to_read", "see_all_to_read", "/books?status=to_read",
         &books_.toRead},
        {"recent", "recent_books", "see_all_books", "/books", &books_.recent},
    };
    QVariantList out;
    for (const Section& section : all) {
        // A strip without books gets no heading either; before the first successful books step the
        // result is an empty list.
        if (section.books->empty())
            continue;
        const QString title = text(section.title);
        // Lower case, since the tests below are case-sensitive. They run in order and the first
        // match wins: "Recent reading" gets the history icon, not the bookmark. A title with none
        // of these words gets the book, so changing a translation can change the icon.
        const QString lower = title.toLower();
        // The icon follows the translated title, as the heading reads.
        const QString icon =
            lower.contains(QLatin1String("recent")) || lower.contains(QStringLiteral("récent"))
                ? QStringLiteral("history")
            : lower.contains(QLatin1String("reading")) || lower.contains(QLatin1String("lecture"))
                ? QStringLiteral("bookmark")
            : lower.contains(QLatin1String("action")) ? QStringLiteral("bolt")
                                                      : QStringLiteral("book");
        out.append(QVariantMap{
            {QStringLiteral("id"), QString::fromLatin1(section.id)},
            {QStringLiteral("title"), title},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("seeAll"), text(section.seeAll)},
            {QStringLiteral("route"), QString::fromLatin1(section.route)},
            {QStringLiteral("books"), books_.strip(*section.books)},
        });
    }
    return out;
}

QVariantList DashboardController::games() const
{
    QVariantList out;
    // This switch overrules the three single ones: with it off, no game is listed whatever they
    // say.
    if (!d_.settings.gamesEnabled())
        return out;
    const auto add = [&](bool on, const char* id, const char* icon, const char* title,
                         const char* subtitle, const char* route) {
        if (!on)
            return;
        out.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                               {QStringLiteral("icon"), QString::fromLatin1(icon)},
                               {QStringLiteral("title"), text(title)},
                               {QStringLiteral("subtitle"), text(subtitle)},
                               {QStringLiteral("route"), QString::fromLatin1(route)}});
    };
    add(d_.settings.memoryGameEnabled(), "memory", "menu_book", "memory_game_title",
        "memory_game_dashboard_subtitle", "/memory-game");
    add(d_.settings.slidingPuzzleEnabled(), "sliding_puzzle", "grid_view", "sliding_puzzle_title",
        "sliding_puzzle_dashboard_subtitle", "/sliding-puzzle");
    add(d_.settings.hangmanEnabled(), "hangman", "text_fields", "hangman_title",
        "hangman_dashboard_subtitle", "/hangman");
    return out;
}

// Dropped while loading_ is set. The change feed and openAttributionNow() call
// fetchDashboardData() directly and are not held back by this test.
void DashboardController::refresh()
{
    if (!loading_)
        runDetached(fetchDashboardData());
}

void DashboardController::toggleQuote()
{
    // The same limit as "long" in quote(): a text of exactly 120 characters is not long and cannot
    // be expanded, one of 121 can.
    if (!quote_ || quote_->text().size() <= kLongQuote)
        return;
    quoteExpanded_ = !quoteExpanded_;
    emit quoteChanged();
}

void DashboardController::openAttribution()
{
    runDetached(openAttributionNow());
}

QVariantMap DashboardController::statusBadge(const QString& value) const
{
    return statusBadgeInfo(d_.settings, value);
}

void DashboardController::open(const QString& location)
{
    runDetached(d_.push(location));
}

void DashboardController::openBook(const QVariant& id)
{
    // bookCardItem() gives a book without an id an invalid QVariant, so opening such a card does
    // nothing.
    if (id.isValid() && !id.isNull())
        open(QStringLiteral("/books/") + QString::number(id.toLongLong()));
}

void DashboardController::firstFrameShown()
{
    if (reminderChecked_)
        return;
    // Set before the check starts, so that another call while the prompt is open does not ask a
    // second time.
    reminderChecked_ = true;
    runDetached(checkBackupReminder());
}

std::optional<std::int64_t> DashboardController::attributionBook() const
{
    return attribution_;
}

// Has to run after either quote_ or books_ is replaced, because the stored id depends on both. On
// the first load the books arrive before the quote, so the call from quoteStep() is the one that
// can find a match.
void DashboardController::findAttribution()
{
    // Cleared first, so that no id from the previous quote or list survives an early return or a
    // search without a match.
    attribution_.reset();
    if (!quote_)
        return;
    const QString source = quoteLabel(quote_->source()).toLower();
    if (source.isEmpty())
        return;
    // Every title of the catalogue is read once per quote or list: from its stored form, so that
    // none is converted and kept with its book (tens of megabytes at 100k books).
    for (const int i : books_.kept) {
        const Book& book = books_.source[i];
        const std::string_view utf8 = book.titleUtf8();
        const QString title = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toLower();
        // Any string contains the empty one, so an untitled book would otherwise match every
        // source. The empty source is ruled out above for the same reason.
        if (title.isEmpty())
            continue;
        // Either text may be the longer one: source "Dune" matches the title "Dune Messiah", and
        // source "Dune, chapter 3" matches the title "Dune".
        if (title.contains(source) || source.contains(title)) {
            attribution_ = book.id().value_or(0);
            return;
        }
    }
}

// Author and source joined by a space, or the author alone without a usable source. "Homer" and
// "Odyssey" give q=Homer%20Odyssey; the encoded text is plain ASCII, so fromLatin1 loses nothing.
QString DashboardController::attributionSearch() const
{
    if (!quote_)
        return {};
    const QString source = quoteLabel(quote_->source());
    const QString query =
        source.isEmpty() ? quote_->author() : quote_->author() + QLatin1Char(' ') + source;
    return QStringLiteral("/search/external?q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QCoro::Task<void> DashboardController::openAttributionNow()
{
    QPointer<DashboardController> self(this);
    if (const auto book = attributionBook()) {
        open(QStringLiteral("/books/") + QString::number(*book));
        co_return;
    }
    const QVariant result = co_await d_.push(attributionSearch());
    if (!self)
        co_return;
    // The type is tested first because toBool() also turns other values, such as a non-zero
    // number, into true. Only a page that hands back a real true causes a reload.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_await fetchDashboardData();
}

QCoro::Task<void> DashboardController::fetchDashboardData()
{
    QPointer<DashboardController> self(this);
    setLoading(true);
    try {
        co_await booksStep();
        if (!self)
            co_return;
        co_await contactsStep();
        if (!self)
            co_return;
        co_await statusAndLoansStep();
        if (!self)
            co_return;
        if (d_.settings.quotesEnabled()) {
            co_await quoteStep();
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        // The steps catch their own exceptions, so this is the net for what is thrown outside
        // their guards.
        qDebug().noquote() << "Error fetching dashboard data: " + errorText(e);
        if (!self)
            co_return;
    }
    // Reached after a caught exception too, so a failed load still ends the loading state and
    // emits loaded().
    setLoading(false);
    emit loaded();
}

QCoro::Task<void> DashboardController::booksStep()
{
    QPointer<DashboardController> self(this);
    booksStepRunning_ = true;
    bool read = false;
    try {
        qDebug().noquote() << "Dashboard: Fetching books...";
        QList<Book> books = co_await d_.books.getBooks();
        if (!self)
            co_return;
        qDebug().noquote() << "Dashboard: Books fetched. Count: " + QString::number(books.size());
        QCoro::Task<ApiResponse> configRead =
            d_.libraryConfig ? d_.libraryConfig() : d_.api.getLibraryConfig();
        const ApiResponse config = co_await std::move(configRead);
        if (!self)
            co_return;
        // Each test protects the next: [] on a const JSON object needs the key to be there, and
        // get<bool>() throws on another type. A missing or non-boolean flag counts as false.
        const bool showBorrowed = config.data.is_object() &&
                                  config.data.contains("show_borrowed_books") &&
                                  config.data["show_borrowed_books"].is_boolean() &&
                                  config.data["show_borrowed_books"].get<bool>();
        // Only a 200 answer can hide books. A 200 without the flag drops the borrowed ones; any
        // other status keeps them all, whatever the body says.
        const bool dropBorrowed = config.hasStatus(200) && !showBorrowed;
        QCoro::Task<DashboardBooks> building =
            buildDashboardBooksOffLoop(std::move(books), dropBorrowed);
        DashboardBooks built = co_await std::move(building);
        if (!self)
            co_return;
        // Nothing of the old state is touched until the new lists are complete. findAttribution()
        // must follow at once, since quoteChanged makes the view read "linked" from its result.
        books_ = std::move(built);
        findAttribution();
        read = true;
        stats_.insert(QStringLiteral("total_books"), books_.total());
        emit booksChanged();
        emit countersChanged();
        emit quoteChanged();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error fetching books: " + errorText(e);
    }
    // Outside the try, so that it runs after a failure as well; otherwise a waiting statistics tab
    // would never start and booksStepRunning_ would stay set.
    if (self)
        booksStepEnded(read);
}

QCoro::Task<void> DashboardController::contactsStep()
{
    QPointer<DashboardController> self(this);
    try {
        const auto contacts = co_await d_.contacts.getContacts();
        if (!self)
            co_return;
        setCounter(QStringLiteral("contacts_count"), static_cast<int>(contacts.size()));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error fetching contacts: " + errorText(e);
    }
}

QCoro::Task<void> DashboardController::statusAndLoansStep()
{
    QPointer<DashboardController> self(this);
    try {
        QCoro::Task<ApiResponse> statusRead =
            d_.userStatus ? d_.userStatus() : d_.api.getUserStatus();
        const ApiResponse status = co_await std::move(statusRead);
        if (!self)
            co_return;
        // Without a 200, the setting or a "streak" entry there is no celebration, and the step
        // goes straight on to the loans.
        if (status.hasStatus(200) && d_.settings.gamificationEnabled() && status.data.is_object() &&
            status.data.contains("streak")) {
            const auto& streak = status.data["streak"];
            // A throw here leaves the outer try, so the loan counters keep their previous values
            // for this load.
            if (!streak.is_object())
                throw std::runtime_error("streak is not a map");
            // A streak object without "current" is celebrated as 0.
            int current = 0;
            if (streak.contains("current")) {
                if (!streak["current"].is_number_integer())
                    throw std::runtime_error("streak current is not an integer");
                current = streak["current"].get<int>();
            }
            // The callback runs after this coroutine has moved on, so it captures the QPointer and
            // tests it again. The inner closure carries a copy too, which lets the celebration ask
            // later whether the dashboard still exists.
            const int timer = d_.timers.start(kCelebrationDelay, [self, current] {
                if (!self || !self->d_.celebrateStreak)
                    return;
                self->d_.celebrateStreak(current, [self] { return !self.isNull(); });
            });
            celebrationTimers_.push_back(timer);
        }
        const auto loans = co_await d_.loans.getLoans(QStringLiteral("active"));
        if (!self)
            co_return;
        setCounter(QStringLiteral("active_loans"), static_cast<int>(loans.size()));
        if (d_.settings.canBorrowBooks()) {
            // Has a guard of its own, so a failure is logged as one of the borrowed copies;
            // active_loans is already stored by then. With borrowing off the old count stays in
            // stats_, but counters() does not show it.
            try {
                const auto copies = co_await d_.loans.getBorrowedCopies();
                if (!self)
                    co_return;
                setCounter(QStringLiteral("borrowed_count"), static_cast<int>(copies.size()));
            } catch (const std::exception& e) {
                qDebug().noquote() << "Could not fetch borrowed copies: " + errorText(e);
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error fetching user status: " + errorText(e);
    }
}

QCoro::Task<void> DashboardController::quoteStep()
{
    QPointer<DashboardController> self(this);
    try {
        const QString language = d_.settings.locale().languageCode;
        Quote fetched = co_await d_.quote(language);
        if (!self)
            co_return;
        quote_ = std::move(fetched);
        // Before the signal, for the same reason as in booksStep(): the view reads "linked" as
        // soon as quoteChanged arrives.
        findAttribution();
        emit quoteChanged();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error fetching quote: " + errorText(e);
    }
}

QCoro::Task<void> DashboardController::checkBackupReminder()
{
    QPointer<DashboardController> self(this);
    if (!d_.reminderDue || !d_.reminderDue())
        co_return;
    const std::optional<QVariant> answer = co_await prompts_->ask(QStringLiteral("backupReminder"));
    // Without an answer nothing is acknowledged, so a later opening of the screen can ask again;
    // this controller does not, as reminderChecked_ is set.
    if (!self || !answer)
        co_return;
    // Both answers acknowledge first, so the reminder comes once per update.
    if (d_.acknowledgeReminder)
        d_.acknowledgeReminder();
    if (answer->toString() == QLatin1String("export") && d_.exportCatalog)
        d_.exportCatalog();
}

void DashboardController::setLoading(bool loading)
{
    // loading_ starts out true, so the first load emits nothing at its start and loadingChanged
    // only when it ends.
    if (loading_ == loading)
        return;
    loading_ = loading;
    emit loadingChanged();
}

void DashboardController::setCounter(const QString& key, int value)
{
    stats_.insert(key, value);
    emit countersChanged();
}

QString DashboardController::text(const char* key) const
{
    return translate_(QString::fromLatin1(key));
}

void DashboardController::setTranslateForTests(Translate translate)
{
    translate_ = std::move(translate);
    // These two signals make the view read sections and counters again, whose texts go through
    // translate_.
    emit booksChanged();
    emit countersChanged();
}

} // namespace vellumora
