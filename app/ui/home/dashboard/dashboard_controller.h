#pragma once

#include "models/quote.h"
#include "services/api/api_response.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/home/dashboard/dashboard_books.h"
#include "ui/home/statistics/statistics_controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class LibraryChangeFeed;

class ApiService;
class BookRepository;
class ContactRepository;
class LoanRepository;
class ThemeProvider;
class TimerScheduler;

// The home screen: the dashboard tab (quote of the day, counters, reading strips, games) and the
// statistics tab. A load runs its steps one after the other, each under its own guard, and
// applies what it got only while the screen is there; a failed step keeps the previous values.
// The counters are only ever written, never cleared.
//
// The statistics tab is built and loaded only once it is first shown, over the catalogue list
// the books step read (waiting for that step when it still runs); each later arrival on it loads
// it again.
class DashboardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(int statsRefreshTrigger READ statsRefreshTrigger NOTIFY statsRefreshTriggerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY booksChanged)
    Q_PROPERTY(bool quotesEnabled READ quotesEnabled NOTIFY settingsChanged)
    // {text, author, long, attribution, linked}; empty before the first quote.
    Q_PROPERTY(QVariantMap quote READ quote NOTIFY quoteChanged)
    Q_PROPERTY(bool quoteExpanded READ quoteExpanded NOTIFY quoteChanged)
    // {id, label, value, icon, route, accent, subtitle} in order.
    Q_PROPERTY(QVariantList counters READ counters NOTIFY countersChanged)
    // {id, title, icon, seeAll, route, books: [{id, title, author, coverUrl, readingStatus}]}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY booksChanged)
    // {id, title, subtitle, icon, route}; empty when the games are off.
    Q_PROPERTY(QVariantList games READ games NOTIFY settingsChanged)
    Q_PROPERTY(vellumora::StatisticsController* statistics READ statistics CONSTANT)
    // The statistics tab was shown: its view exists from then on.
    Q_PROPERTY(bool statisticsOpened READ statisticsOpened NOTIFY statisticsOpenedChanged)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    using Translate = std::function<QString(const QString&)>;

    struct Deps
    {
        BookRepository& books;
        ContactRepository& contacts;
        LoanRepository& loans;
        ApiService& api;
        const ThemeProvider& settings;
        TimerScheduler& timers;
        // The statistics tab (owned by the controller), made to start later.
        StatisticsController* statistics = nullptr;
        // The quotation for a locale; always answers.
        std::function<QCoro::Task<Quote>(QString locale)> quote;
        // Whether to remind of a backup (automatic backups on, their last time); acknowledging.
        std::function<bool()> reminderDue;
        std::function<void()> acknowledgeReminder;
        std::function<void()> exportCatalog;
        // The streak celebration; `stillShown` tells whether the dashboard is still there.
        std::function<void(int streak, std::function<bool()> stillShown)> celebrateStreak;
        // The library configuration and the user status; the API's own when unset.
        std::function<QCoro::Task<ApiResponse>()> libraryConfig;
        std::function<QCoro::Task<ApiResponse>()> userStatus;
        // Opens a location on top; the value the page hands back.
        std::function<QCoro::Task<QVariant>(QString location)> push;
        // The core's reports of changes made elsewhere (a loan ended through another library, a
        // linked device's sync): the counters and sections follow them. None: they do not.
        LibraryChangeFeed* changesElsewhere = nullptr;
    };

    static constexpr std::chrono::milliseconds kCelebrationDelay{800};
    static constexpr int kLongQuote = 120;

    DashboardController(Deps deps, int initialTab, QObject* parent = nullptr);
    ~DashboardController() override;

    // The route's "tab" query: 0 when missing or not a number, clamped to 0..1.
    static int tabFromQuery(const QString& value);
    // The counter ids per row for the width the block has.
    static QList<QStringList> counterRows(double width, const QStringList& ids);

    int currentTab() const { return currentTab_; }
    void setCurrentTab(int tab);
    int statsRefreshTrigger() const { return statsRefreshTrigger_; }
    bool loading() const { return loading_; }
    bool empty() const { return books_.total() == 0; }
    bool quotesEnabled() const;
    QVariantMap quote() const;
    bool quoteExpanded() const { return quoteExpanded_; }
    QVariantList counters() const;
    QVariantList sections() const;
    QVariantList games() const;
    StatisticsController* statistics() const { return statistics_; }
    bool statisticsOpened() const { return statisticsOpened_; }
    ViewPrompts* prompts() const { return prompts_; }
    const DashboardBooks& books() const { return books_; }
    std::optional<int> counter(const QString& key) const;
    const std::optional<Quote>& currentQuote() const { return quote_; }

    // The rows of `cards` (the counters) for `width`: lists of counter maps. The view hands the
    // counters over so that its binding follows them.
    Q_INVOKABLE QVariantList counterRowsFor(double width, const QVariantList& cards) const;
    // The cover badge of a reading status: {label, color, known}.
    Q_INVOKABLE QVariantMap statusBadge(const QString& value) const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleQuote();
    Q_INVOKABLE void openAttribution();
    Q_INVOKABLE void open(const QString& location);
    Q_INVOKABLE void openBook(const QVariant& id);
    // The view's first frame: the reminder check, once per opening.
    Q_INVOKABLE void firstFrameShown();

    QCoro::Task<void> fetchDashboardData();
    QCoro::Task<void> openAttributionNow();
    QCoro::Task<void> checkBackupReminder();
    // The book of the list the quote's source names, in list order.
    std::optional<std::int64_t> attributionBook() const;
    // The external search the attribution opens without a book.
    QString attributionSearch() const;

    void setTranslateForTests(Translate translate);

signals:
    void currentTabChanged();
    void statsRefreshTriggerChanged();
    void loadingChanged();
    void booksChanged();
    void quoteChanged();
    void countersChanged();
    void settingsChanged();
    void statisticsOpenedChanged();
    // A load ended (tests wait for it).
    void loaded();

private:
    QCoro::Task<void> booksStep();
    QCoro::Task<void> contactsStep();
    QCoro::Task<void> statusAndLoansStep();
    QCoro::Task<void> quoteStep();
    void setLoading(bool loading);
    void openStatistics();
    // Hands the books step's outcome to a statistics tab waiting for it.
    void booksStepEnded(bool read);
    void setCounter(const QString& key, int value);
    QString text(const char* key) const;
    // Looks for attributionBook() once the quote or the list changed.
    void findAttribution();

    Deps d_;
    StatisticsController* statistics_ = nullptr;
    ViewPrompts* prompts_ = nullptr;
    Translate translate_;
    int currentTab_ = 0;
    int statsRefreshTrigger_ = 0;
    bool loading_ = true;
    bool statisticsOpened_ = false;
    // The tab was shown while the books step ran: it starts when the step ends.
    bool statisticsWaiting_ = false;
    bool booksStepRunning_ = false;
    // The books step read the catalogue at least once (books_ holds its list).
    bool booksRead_ = false;
    bool reminderChecked_ = false;
    std::optional<Quote> quote_;
    std::optional<std::int64_t> attribution_;
    bool quoteExpanded_ = false;
    DashboardBooks books_;
    QVariantMap stats_;
    std::vector<int> celebrationTimers_;
};

} // namespace vellumora
