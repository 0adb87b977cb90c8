#pragma once

#include "protocol/records/hub_records.h"
#include "protocol/records/relay_records.h"
#include "src/native/core_stream.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loans_tabs.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class LibraryChangeFeed;

class ApiService;
class BorrowedCopyModel;
class FfiService;
class HubDirectoryProvider;
class LoanRepository;
class LoanRowsModel;
class SnackBarHost;
class ThemeProvider;
class TimerScheduler;
class ViewPrompts;

// The loans screen: borrow and connection requests, the books lent to contacts and the copies
// borrowed from others. It keeps the lists of one fetch (the local server's requests, the hub's
// borrow requests, the loans and the borrowed copies), fetches them again every 30 seconds and on
// every relay nudge without a word, and loudly from the refresh button, a pull and after each
// change the user makes. The tabs follow the module switches while the screen is open.
class LoansController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // No tab exists under the module switches: the page says so and offers the settings.
    Q_PROPERTY(bool disabled READ disabled NOTIFY tabsChanged)
    // "requests", "lent", "borrowed", those that exist, and their labels.
    Q_PROPERTY(QStringList tabKeys READ tabKeys NOTIFY tabsChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY tabsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY tabsChanged)
    // "received", "sent", "connections", those that exist, and their labels with counts.
    Q_PROPERTY(QStringList requestTabKeys READ requestTabKeys NOTIFY requestsChanged)
    Q_PROPERTY(QStringList requestTabLabels READ requestTabLabels NOTIFY requestsChanged)
    Q_PROPERTY(int requestIndex READ requestIndex NOTIFY requestsChanged)
    // The cleaning button of each direction: shown while the server lists peer requests of it or
    // the hub lists requests of it (the cleaning covers both kinds).
    Q_PROPERTY(bool canCleanReceived READ canCleanReceived NOTIFY requestsChanged)
    Q_PROPERTY(bool canCleanSent READ canCleanSent NOTIFY requestsChanged)
    // A fetch the user asked for runs; `hasLoaded`: one fetch ended.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY loadingChanged)
    // The fetch a pull started runs (the pull's indicator stays until it ends).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY loadingChanged)
    Q_PROPERTY(vellumora::LentLoanModel* lent READ lent CONSTANT)
    Q_PROPERTY(vellumora::BorrowedCopyModel* borrowed READ borrowed CONSTANT)
    Q_PROPERTY(vellumora::LoanRowsModel* received READ received CONSTANT)
    Q_PROPERTY(vellumora::LoanRowsModel* sent READ sent CONSTANT)
    Q_PROPERTY(vellumora::LoanRowsModel* connections READ connections CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_MOC_INCLUDE("ui/catalogue/view_prompts.h")
    Q_MOC_INCLUDE("ui/loans/lists/borrowed_copy_model.h")
    Q_MOC_INCLUDE("ui/loans/lists/lent_loan_model.h")
    Q_MOC_INCLUDE("ui/loans/lists/loan_rows_model.h")

public:
    using Json = nlohmann::ordered_json;
    using Translate = std::function<QString(const QString&)>;
    using NudgeStream = std::optional<native::CoreStream<protocol::CoreNudgeEvent>>;
    // Subscribes `owner` to the relay nudges into `stream`; `onNudge` runs for each.
    using SubscribeNudges =
        std::function<void(NudgeStream& stream, QObject* owner, std::function<void()> onNudge)>;
    static constexpr std::chrono::milliseconds kRefreshPeriod{30000};

    struct Deps
    {
        ThemeProvider& settings;
        ApiService& api;
        LoanRepository& loans;
        FfiService& core;
        // The hub directory; none while it was never made (then no hub request is shown).
        HubDirectoryProvider* hub;
        SnackBarHost& snackBars;
        TimerScheduler& timers;
        Translate translate;
        // Replaces the current location / opens one on top.
        std::function<void(QString location, QVariant extra)> go;
        std::function<void(QString location)> push;
        SubscribeNudges subscribeNudges;
        std::function<QDateTime()> now;
        // The peer library page is part of this build: peer names lead there.
        bool peerLibraryShown = false;
        // The core's reports of changes made elsewhere (a book handed back, reclaimed or
        // returned through another library): the lists follow them. None: the timer only.
        LibraryChangeFeed* changesElsewhere = nullptr;
    };

    // `tab` and `status` come from the route's query.
    LoansController(Deps deps, std::optional<QString> tab, std::optional<QString> status,
                    QObject* parent = nullptr);
    ~LoansController() override;

    bool disabled() const { return tabs_.isEmpty(); }
    const QStringList& tabKeys() const { return tabs_; }
    QStringList tabLabels() const;
    int currentIndex() const { return int(std::max<qsizetype>(0, tabs_.indexOf(currentTab_))); }
    const QString& currentTab() const { return currentTab_; }
    const QStringList& requestTabKeys() const { return requestTabs_; }
    const QStringList& requestTabLabels() const { return requestTabLabels_; }
    int requestIndex() const
    {
        return int(std::max<qsizetype>(0, requestTabs_.indexOf(currentRequestTab_)));
    }
    bool canCleanReceived() const { return !incoming_.empty() || hubListed(true); }
    bool canCleanSent() const { return !outgoing_.empty() || hubListed(false); }
    bool isLoading() const { return loadingRuns_ > 0; }
    bool hasLoaded() const { return hasLoaded_; }
    bool refreshing() const { return pulledRuns_ > 0; }
    LentLoanModel* lent() const { return lent_; }
    BorrowedCopyModel* borrowed() const { return borrowed_; }
    LoanRowsModel* received() const { return received_; }
    LoanRowsModel* sent() const { return sent_; }
    LoanRowsModel* connections() const { return connections_; }
    ViewPrompts* prompts() const { return prompts_; }
    const QHash<QString, qint64>& hubBookIds() const { return hubBookIds_; }
    const QSet<QString>& updatingRequestIds() const { return updatingIds_; }
    const std::vector<Json>& incomingRequests() const { return incoming_; }
    const std::vector<Json>& outgoingRequests() const { return outgoing_; }
    // How many fetches ran to their end or their failure (tests follow the refreshes with it).
    int fetchCount() const { return fetchCount_; }
    bool fetching() const { return running_ > 0; }

    // --- The frame ---
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void selectRequestTab(int index);
    // The refresh button: a fetch that shows its progress and its failure.
    Q_INVOKABLE void refresh();
    // A pull on a list: the same, with the pull's indicator until it ends.
    Q_INVOKABLE void pullRefresh();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void goToLibrary();
    // Reloads everything; a silent fetch shows neither progress nor failure. The last fetch
    // started wins: an older one still running stops at its next step.
    QCoro::Task<void> fetchAllData(bool silent = false, bool pulled = false);
    // The timer and the nudges: a silent fetch, or, while one runs, one more after it (at most).
    void refreshSilently();

    // --- The lent and borrowed tabs (loans_lending_actions.cpp) ---
    Q_INVOKABLE void returnLoan(qint64 loanId);
    // A tap on a loan (its row in the lent list): its book.
    Q_INVOKABLE void openLoan(int row);
    Q_INVOKABLE void cleanReturnedLoans();
    Q_INVOKABLE void openBorrowed(int row);
    Q_INVOKABLE void returnBorrowed(int row);
    QCoro::Task<void> returnLoanNow(qint64 loanId);
    QCoro::Task<void> openLoanBookByTitle(QString title);
    QCoro::Task<void> cleanReturnedLoansNow();
    QCoro::Task<void> returnBorrowedNow(std::optional<qint64> copyId);

    // --- The requests tab (loans_request_actions.cpp); rows are named by their "key" ---
    Q_INVOKABLE void openRequest(const QString& key);
    // A swipe towards the start edge: asks, then deletes.
    Q_INVOKABLE void swipeRequest(const QString& key);
    Q_INVOKABLE void openRequestPeer(const QString& key);
    Q_INVOKABLE void cleanClosedRequests(bool received);
    Q_INVOKABLE void acceptConnection(const QString& key);
    Q_INVOKABLE void rejectConnection(const QString& key);
    QCoro::Task<void> showRequestActions(QString key);
    // `loanDurationDays`: how long the loan an acceptance opens lasts (the default without it).
    QCoro::Task<void> updateRequestStatus(QString id, QString status,
                                          std::optional<int> loanDurationDays = {});
    QCoro::Task<void> deleteRequest(QString id, bool received);
    QCoro::Task<void> confirmAndDelete(QString key);
    QCoro::Task<void> deleteHubRequest(protocol::CoreHubBorrowRequest request, bool received);
    QCoro::Task<void> resolveHubRequest(std::int64_t id, QString decision,
                                        std::optional<int> loanDurationDays = {});
    QCoro::Task<void> cleanClosedRequestsNow(bool received);
    QCoro::Task<void> updateConnection(QString key, QString status);

signals:
    void tabsChanged();
    void requestsChanged();
    void loadingChanged();

private:
    struct RequestRef
    {
        bool hub = false;
        bool received = false;
        // A peer request: its record; a hub request: the request.
        Json record;
        protocol::CoreHubBorrowRequest hubRequest;
    };

    // The loan an approval opens: the days the user chose for it where the loan card lets each
    // loan have its own duration (none: the default duration), or no approval at all when the
    // user closed the question.
    struct LoanDuration
    {
        bool approved = true;
        std::optional<int> days;
    };
    QCoro::Task<LoanDuration> askLoanDuration(QString title);

    QString text(const char* key) const;
    QString textOf(const QString& key) const;
    LoansTabs::Switches switches() const;
    // The tab sets under the switches as they are now; the current tabs stay when they exist.
    void updateTabs();
    void onDirectoryChanged();
    void applyLanguage();
    void armTimer();
    void startFetch(bool silent, bool pulled = false);
    QCoro::Task<void> fetchSteps(bool silent, quint64 generation);
    // The reads of a fetch; they touch nothing of the screen, which may go meanwhile.
    struct RequestLists
    {
        std::vector<Json> incoming;
        std::vector<Json> outgoing;
        std::vector<Json> pending;
    };
    static QCoro::Task<RequestLists> readRequestLists(ApiService& api, bool silent);
    // The "loans" of the borrowed copies; none when they cannot be read (logged).
    static QCoro::Task<Json> readBorrowedCopies(ApiService& api);
    static QCoro::Task<Json> noBorrowedCopies();
    static QCoro::Task<void> noHubRequests();
    static QCoro::Task<std::vector<LentLoanModel::Row>> lentRowsOf(QList<Loan> loans, QDate today);
    QCoro::Task<void> loadHubRequests(quint64 generation);
    // The rows of the requests tab from the lists held (and the hub's), without `hiddenKey`.
    void rebuildRequests();
    QVariantMap peerRow(const Json& record, bool received) const;
    QVariantMap hubRow(const protocol::CoreHubBorrowRequest& request, bool received) const;
    std::optional<RequestRef> requestFor(const QString& key) const;
    // The title a request shows: the book's, or a hub request's ISBN when it has none.
    QString requestTitle(const RequestRef& ref) const;
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmText,
                              bool destructive);
    void showError(std::exception_ptr error);
    // The end of a change the user made: its failure, or the reload and `done`.
    void afterChange(std::exception_ptr failure, const QString& done);
    // Removing the returned loans or the closed requests of a direction: the count, a
    // question, the removal. Texts translated, "%d" standing for the count.
    // The confirmation and the success message are counted texts, by key.
    struct Cleaning
    {
        QString title;
        const char* confirmKey;
        const char* successKey;
        QString empty;
        QCoro::Task<std::int64_t> (FfiService::*count)();
        QCoro::Task<std::int64_t> (FfiService::*remove)();
    };
    QCoro::Task<void> clean(Cleaning cleaning);
    // The hub lists requests of this direction for this library.
    bool hubListed(bool received) const;

    Deps deps_;
    QPointer<HubDirectoryProvider> hub_;
    // The hub held this library's registration when the directory last changed.
    bool hubRegistered_ = false;
    ViewPrompts* prompts_;
    LentLoanModel* lent_;
    BorrowedCopyModel* borrowed_;
    LoanRowsModel* received_;
    LoanRowsModel* sent_;
    LoanRowsModel* connections_;
    std::optional<QString> tabArg_;

    QStringList tabs_;
    QString currentTab_;
    QStringList requestTabs_;
    QStringList requestTabLabels_;
    QString currentRequestTab_;

    std::vector<Json> incoming_;
    std::vector<Json> outgoing_;
    std::vector<Json> pendingConnections_;
    QSet<QString> updatingIds_;
    QHash<QString, qint64> hubBookIds_;
    // A swiped row leaves the list until the next rebuild.
    QString hiddenKey_;

    quint64 generation_ = 0;
    int running_ = 0;
    bool queued_ = false;
    int loadingRuns_ = 0;
    int pulledRuns_ = 0;
    bool hasLoaded_ = false;
    int fetchCount_ = 0;
    int timerId_ = 0;
    NudgeStream nudges_;
};

} // namespace vellumora
