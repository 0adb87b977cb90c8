#pragma once

#include "models/network/hub_profile.h"
#include "providers/network/peer_borrow_state.h"
#include "providers/network/peer_catalogue_session.h"
#include "services/api/api_response.h"
#include "ui/catalogue/list/shelf_rows_model.h"
#include "ui/home/dashboard/recently_added_carousel_controller.h"
#include "ui/network/peer_library/peer_book_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class CityRepository;
class HubDirectoryProvider;
class LocationLabelController;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The page of another library's catalogue (/peers/<id>/books): the books its session brings, in a
// grid of covers, on a shelf or in a list with borrow buttons; the search; where the books came
// from and how old they are; the library's directory card; a book's detail sheet; and borrowing.
// Above the list, the strip of the books being read and the newest ones, chosen from every book
// loaded (before the search).
class PeerLibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(vellumora::PeerBookListModel* books READ books CONSTANT)
    Q_PROPERTY(vellumora::ShelfRowsModel* shelfRows READ shelfRows CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)
    Q_PROPERTY(vellumora::LocationLabelController* location READ location CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString viewIcon READ viewIcon NOTIFY changed)
    Q_PROPERTY(bool viewSwitchShown READ viewSwitchShown NOTIFY changed)
    Q_PROPERTY(bool canBorrowBooks READ canBorrowBooks NOTIFY changed)
    Q_PROPERTY(bool syncBusy READ syncBusy NOTIFY changed)
    // "loading", "offline" (the library cannot be shown at all) or "content".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY changed)
    // Why the offline view has nothing to show: "not_kept" when the library does not let its
    // catalogue be kept, else "".
    Q_PROPERTY(QString offlineReason READ offlineReason NOTIFY changed)
    // Under the bars: "books", "connecting" (through the relay, nothing yet) or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY changed)
    // {icon, label, age, note}: where the books came from and how old they are.
    Q_PROPERTY(QVariantMap staleness READ staleness NOTIFY changed)
    Q_PROPERTY(bool relayProgressShown READ relayProgressShown NOTIFY changed)
    Q_PROPERTY(double relayProgress READ relayProgress NOTIFY changed)
    // {shown, initial, name, bookCount, website, contact}.
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(QString shelfFooter READ shelfFooter NOTIFY changed)
    Q_PROPERTY(vellumora::RecentlyAddedCarouselController* carousel READ carousel CONSTANT)

public:
    enum class ViewMode { coverGrid, shelf, list };

    using RequestBook =
        std::function<QCoro::Task<ApiResponse>(QString url, QString isbn, QString title)>;
    using Requests = std::function<QCoro::Task<ApiResponse>()>;
    using HubProfileLookup =
        std::function<QCoro::Task<std::optional<protocol::CoreHubProfile>>(QString nodeId)>;

    struct Args
    {
        QString caption;
        QString initialSearch;
    };

    struct Deps
    {
        ApiService& api;
        ThemeProvider& settings;
        SnackBarHost& snackBars;
        CityRepository& cities;
        // Null: no directory (no card, no contact).
        HubDirectoryProvider* directory = nullptr;
        std::function<QString(const QString& key)> translate;
        // Absent: the local time.
        std::function<QDateTime()> clock;
        // Absent: the API client's.
        RequestBook requestBook;
        Requests outgoingRequests;
        Requests incomingRequests;
        // Absent: FfiService::hubDirectoryGetProfile.
        HubProfileLookup hubProfile;
        // Absent: the system's URL launcher (http and https only).
        std::function<bool(const QUrl&)> openUrl;
        // Leaves the page.
        std::function<void()> back;
    };

    // Takes `session` over.
    PeerLibraryController(Deps deps, PeerCatalogueSession* session, Args args,
                          QObject* parent = nullptr);
    ~PeerLibraryController() override;

    // The page is shown: the session's first load, the request sets, the directory card.
    Q_INVOKABLE void open();

    // --- What the user does ---
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void editSearch(const QString& text);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cycleView();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void openBook(int row);
    Q_INVOKABLE void borrowRow(int row);
    Q_INVOKABLE void reloadCover(int row);
    Q_INVOKABLE void openWebsite();
    // The list's vertical scroll position (collapses and expands the recently-added strip).
    Q_INVOKABLE void handleBodyScroll(double y);
    // The status badge of a cover.
    Q_INVOKABLE QVariantMap statusBadge(const QString& value) const;

    QCoro::Task<void> showBookDetails(std::size_t position);
    QCoro::Task<void> requestBorrow(std::size_t position);
    QCoro::Task<void> loadPendingBorrowRequests();
    QCoro::Task<void> loadHubContactInfo();

    // --- State ---
    QString title() const { return session_->args().name; }
    const QString& caption() const { return args_.caption; }
    PeerBookListModel* books() { return &model_; }
    ShelfRowsModel* shelfRows() { return &shelfRows_; }
    ViewPrompts* prompts() const { return prompts_; }
    LocationLabelController* location() const { return location_; }
    PeerCatalogueSession& session() { return *session_; }
    const PeerBorrowState& borrowState() const { return borrow_; }
    bool isSearching() const { return isSearching_; }
    const QString& searchText() const { return searchText_; }
    ViewMode mode() const;
    QString viewMode() const;
    QString viewIcon() const;
    bool viewSwitchShown() const;
    bool canBorrowBooks() const;
    bool syncBusy() const;
    QString bodyState() const;
    QString offlineReason() const;
    QString listState() const;
    bool isOnline() const { return session_->isOnline(); }
    QVariantMap staleness() const;
    bool relayProgressShown() const;
    double relayProgress() const;
    QVariantMap banner() const;
    bool hasMore() const { return session_->hasMore(); }
    bool isLoadingMore() const { return session_->isLoadingMore(); }
    QString shelfFooter() const;
    RecentlyAddedCarouselController* carousel() const { return carousel_; }
    const std::optional<HubProfile>& hubProfile() const { return hubProfile_; }
    const std::optional<QString>& hubContactInfo() const { return hubContactInfo_; }

signals:
    void changed();
    // A borrow request was answered (tests wait for it).
    void borrowSettled();
    // The request sets and the directory card were read.
    void sideLoaded();
    // The strip's books were chosen again (tests wait for it).
    void carouselSelected();

private:
    QString text(const char* key) const;
    QString queryForUpdates() const;
    void showMessage(const QString& kind, const QString& key, const QString& detail);
    QString isbnAt(std::size_t position) const;
    std::optional<std::int64_t> copiesAt(std::size_t position) const;
    // The strip's choice follows every change of the books, one pass at a time.
    void queueCarouselSelection();
    QCoro::Task<void> selectCarouselBooks();
    void openCarouselBook(int index);

    Deps deps_;
    PeerCatalogueSession* session_;
    Args args_;
    PeerBorrowState borrow_;
    PeerBookListModel model_;
    ShelfRowsModel shelfRows_;
    ViewPrompts* prompts_;
    LocationLabelController* location_;
    QPointer<HubDirectoryProvider> directory_;
    bool opened_ = false;
    bool isSearching_ = false;
    QString searchText_;
    ViewMode viewMode_ = ViewMode::coverGrid;
    std::optional<HubProfile> hubProfile_;
    std::optional<QString> hubContactInfo_;
    int sideLoads_ = 0;
    RecentlyAddedCarouselController* carousel_ = nullptr;
    // Table positions of the books the strip was given; valid while the table is the one they
    // were chosen from (appending keeps positions, replacing does not).
    std::vector<std::size_t> carouselPositions_;
    int tableSerial_ = 0;
    int carouselSerial_ = -1;
    bool carouselSelecting_ = false;
    bool carouselAgain_ = false;
};

} // namespace vellumora
