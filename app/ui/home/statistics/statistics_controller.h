#pragma once

#include "platform/timer_scheduler.h"
#include "providers/statistics/statistics_loader.h"
#include "providers/statistics/statistics_snapshot.h"
#include "ui/home/dashboard/collection_progress_model.h"
#include "ui/home/dashboard/section_layout_model.h"
#include "ui/home/dashboard/yearly_goal_celebration.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellumora {

class PreferenceStore;
class ThemeProvider;

// What the statistics take from their surroundings beyond the data.
struct StatisticsEnvironment
{
    // The local time; the system's when empty.
    std::function<QDateTime()> now;
    // The midnight and celebration timers; the system's when null.
    TimerScheduler* timers = nullptr;
    // Lays the yearly goal's celebration over the page (books read, message).
    YearlyGoalCelebration::Show celebrateGoal;
    // For a tab that may never be shown: nothing is read before start().
    bool startLater = false;
};

// The statistics, as the dashboard's tab (`StatisticsContent`: summary cards and sections the user
// arranges) or as the statistics page (`StatisticsScreen`: fixed cards and sections).
//
// A load collects the library's lists (StatisticsLoader), turns them into one StatisticsSnapshot
// on the thread pool and applies it in one change; the views only read what the snapshot holds.
// The first load runs at once, or, for a controller made to start later, when start() is called.
// Until the first load ends `loading` is on; later loads keep the old figures on screen until the
// new ones replace them. When loads overlap, only the one started last is applied. A load whose
// book list fails applies nothing.
class StatisticsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(bool tab READ tab CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY snapshotChanged)
    // The page's window width; above 900 the page is wide (the tab never is).
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY wideChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged)
    // {id, label, value, icon, color1, color2}: the page's six, or the tab's shown ones in order.
    Q_PROPERTY(QVariantList summaryCards READ summaryCards NOTIFY summaryCardsChanged)
    // The tab's edit rows of the cards: {id, title, icon, color1, hidden}, hidden ones included.
    Q_PROPERTY(QVariantList summaryEditRows READ summaryEditRows NOTIFY summaryEditRowsChanged)
    // {id, title, icon, color1, color2, diagonal, help, subtitle} of the sections shown, in order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // The tab's edit rows of the sections: {id, title, icon, color1, color2, hidden, offered}; a
    // section with nothing to show yet is a row that is not offered (it keeps its stored place).
    Q_PROPERTY(QVariantList sectionEditRows READ sectionEditRows NOTIFY sectionsChanged)
    Q_PROPERTY(vellumora::SectionLayoutModel* sectionLayout READ sectionLayout CONSTANT)
    Q_PROPERTY(vellumora::SectionLayoutModel* summaryLayout READ summaryLayout CONSTANT)
    // Operation-log health: {color, text, dot, tiles, typesLine}.
    Q_PROPERTY(QVariantMap opLog READ opLog NOTIFY opLogChanged)
    // Loans: four tiles {label, value, icon, color}, rankings of {name, pill}.
    Q_PROPERTY(QVariantList loanTiles READ loanTiles NOTIFY loanTilesChanged)
    Q_PROPERTY(QVariantList topBorrowers READ topBorrowers NOTIFY topBorrowersChanged)
    Q_PROPERTY(QVariantList mostLent READ mostLent NOTIFY mostLentChanged)
    // Borrowed books: the tile and the first five {title, author}.
    Q_PROPERTY(QVariantMap borrowedTile READ borrowedTile NOTIFY borrowedTileChanged)
    Q_PROPERTY(QVariantList borrowedRows READ borrowedRows NOTIFY borrowedRowsChanged)
    // Sales: three cards {label, value, icon, color1, color2}; empty without sales figures.
    Q_PROPERTY(QVariantList salesCards READ salesCards NOTIFY salesCardsChanged)

    // The catalogue's sections (statistics_catalogue_views.cpp).
    // {slices: [{label, count, percent, color, titled}], legend texts in `slices`, a11y}
    Q_PROPERTY(QVariantMap statusChart READ statusChart NOTIFY statusChartChanged)
    // {rows: [{rank, name, count, fraction, medal}], a11y}; no rows: "no_author_data".
    Q_PROPERTY(QVariantMap topAuthors READ topAuthors NOTIFY topAuthorsChanged)
    // {points: [{x, y, label, tip, tipCount}], dots, curve, labels, top, gridStep, empty, a11y};
    // heights in grid steps.
    Q_PROPERTY(QVariantMap timeline READ timeline NOTIFY timelineChanged)
    // {shelves: [row], collections: [row]}; row {name, stars: [icon names], number, rated, a11y}
    Q_PROPERTY(QVariantMap ratingGroups READ ratingGroups NOTIFY ratingGroupsChanged)
    // {tiles: [2 tiles], top: [{name, pill}]}
    Q_PROPERTY(QVariantMap shelfStats READ shelfStats NOTIFY shelfStatsChanged)
    // Tab: {cards: [3 cards]} over `collectionProgress`; page: {tiles: [2], top: [{name,
    // secondLine, pill}]}.
    Q_PROPERTY(QVariantMap collectionStats READ collectionStats NOTIFY collectionStatsChanged)
    Q_PROPERTY(
        vellumora::CollectionProgressModel* collectionProgress READ collectionProgress CONSTANT)

    // The reading sections (statistics_reading_views.cpp).
    // The tab's insight cards in the stored order, hidden ones left out; an id that names no card
    // is {id, empty: true}. Card: {id, icon, value, label, suffix, accent, description}.
    Q_PROPERTY(QVariantList insights READ insights NOTIFY insightsChanged)
    // {cards: [fastest read, streak], mention: {title, bookId, linked, label, a11y} or empty}
    Q_PROPERTY(QVariantMap records READ records NOTIFY recordsChanged)
    // {earlier: [12 counts, this month 0], current: [this month's count only], labels, tips, max,
    // a11y}
    Q_PROPERTY(QVariantMap monthly READ monthly NOTIFY monthlyChanged)
    // {year, fraction, percent, completed, countLine, remaining, a11y}
    Q_PROPERTY(QVariantMap yearlyGoal READ yearlyGoal NOTIFY yearlyGoalChanged)

public:
    using Translate = std::function<QString(const QString&)>;
    using Navigate = std::function<void(const QString&)>;
    using Scope = StatisticsLoader::Scope;

    using Environment = StatisticsEnvironment;

    // The tab stores its layout in `prefs`; `push` opens a location over the statistics.
    StatisticsController(Scope scope, StatisticsLoader::Services services,
                         const ThemeProvider& settings, PreferenceStore& prefs, Navigate push,
                         Environment environment = {}, QObject* parent = nullptr);
    ~StatisticsController() override;

    static const QStringList& summaryIds();
    static const QStringList& insightIds();

    bool tab() const { return scope_ == Scope::Tab; }
    bool loading() const { return loading_; }
    bool empty() const { return !snapshot_ || snapshot_->totalBooks == 0; }
    double windowWidth() const { return windowWidth_; }
    void setWindowWidth(double width);
    bool wide() const;
    SectionLayoutModel* sectionLayout() const { return sectionLayout_; }
    SectionLayoutModel* summaryLayout() const { return summaryLayout_; }
    // The figures applied last; null before the first load ends.
    std::shared_ptr<const StatisticsSnapshot> snapshot() const { return snapshot_; }

    QVariantList summaryCards() const;
    QVariantList summaryEditRows() const;
    QVariantList sections() const;
    QVariantList sectionEditRows() const;
    QVariantMap opLog() const;
    QVariantList loanTiles() const;
    QVariantList topBorrowers() const;
    QVariantList mostLent() const;
    QVariantMap borrowedTile() const;
    QVariantList borrowedRows() const;
    QVariantList salesCards() const;

    QVariantMap statusChart() const;
    QVariantMap topAuthors() const;
    QVariantMap timeline() const;
    QVariantMap ratingGroups() const;
    QVariantMap shelfStats() const;
    QVariantMap collectionStats() const;
    CollectionProgressModel* collectionProgress() const { return collectionProgress_; }
    QVariantList insights() const;
    QVariantMap records() const;
    QVariantMap monthly() const;
    QVariantMap yearlyGoal() const;
    // The order and hidden set of the insight cards as stored (nothing here writes them).
    SectionLayoutModel* insightLayout() const { return insightLayout_; }
    // The date-dependent figures shown.
    const DatedReadingFigures* dated() const { return dated_.get(); }

    // Loads again (pull to refresh); completes when applied or dropped. With `books` (the
    // catalogue list the screen already holds) the catalogue is not read again.
    QCoro::Task<void> fetchData(std::optional<QList<Book>> books = std::nullopt);
    // The first load of a controller made to start later, over `books` when given; only the
    // first call does anything, and none on a controller that started at once.
    void start(std::optional<QList<Book>> books = std::nullopt);
    bool started() const { return started_ > 0; }
    Q_INVOKABLE void refresh();
    // The dashboard's trigger: a load unless the first one is still running.
    Q_INVOKABLE void refreshRequested();
    Q_INVOKABLE void openOperationLog();
    // The fastest read's book.
    Q_INVOKABLE void openBook(qint64 id);
    Q_INVOKABLE void setEditing(bool editing);

    // Shows `snapshot` in one change (what the end of a load does), then (page) checks the goal.
    void apply(std::shared_ptr<const StatisticsSnapshot> snapshot);
    // Takes the date-dependent figures again now (what the midnight timer does); completes when
    // they are shown.
    QCoro::Task<void> takeDatedFigures();

    // "1 234,50 €" whatever the interface language.
    static QString formatCurrency(double amount);

    void setTranslateForTests(Translate translate);

signals:
    void loadingChanged();
    void snapshotChanged();
    // The sections shown or listed for arranging changed. Like the signals of the figures below,
    // it is sent only when what it announces changed: a view rebuilds only the parts whose
    // figures moved, and keeps its sections and charts.
    void sectionsChanged();
    void summaryCardsChanged();
    void summaryEditRowsChanged();
    void opLogChanged();
    void loanTilesChanged();
    void topBorrowersChanged();
    void mostLentChanged();
    void borrowedTileChanged();
    void borrowedRowsChanged();
    void salesCardsChanged();
    void statusChartChanged();
    void topAuthorsChanged();
    void timelineChanged();
    void ratingGroupsChanged();
    void shelfStatsChanged();
    void collectionStatsChanged();
    void insightsChanged();
    void recordsChanged();
    void monthlyChanged();
    void yearlyGoalChanged();
    void wideChanged();
    // A load was applied (tests and benchmarks wait for it).
    void applied();

private:
    struct SectionInfo;
    // The sections the current figures and switches offer, in default order.
    QList<SectionInfo> offeredSections() const;
    QVariantMap sectionItem(const SectionInfo& info) const;
    QVariantMap summaryCard(const QString& id) const;
    void offerSections();
    // sectionsChanged() when the sections or their edit rows differ from those last announced.
    void announceSections();
    // The signal of every figure property whose value differs from the one last announced.
    void announceFigures();
    QDateTime now() const;
    void scheduleMidnight();
    QString text(const char* key) const;
    QVariantMap collectionTile(const char* key, std::int64_t value, const char* icon,
                               const char* color) const;

    Scope scope_;
    StatisticsLoader loader_;
    const ThemeProvider& settings_;
    Navigate push_;
    Translate translate_;
    SectionLayoutModel* sectionLayout_ = nullptr;
    SectionLayoutModel* summaryLayout_ = nullptr;
    SectionLayoutModel* insightLayout_ = nullptr;
    CollectionProgressModel* collectionProgress_ = nullptr;
    std::shared_ptr<const StatisticsSnapshot> snapshot_;
    std::shared_ptr<const DatedReadingFigures> dated_;
    QVariantList announcedSections_;
    QVariantList announcedEditRows_;
    std::vector<QVariant> announcedFigures_;
    std::function<QDateTime()> now_;
    TimerScheduler& timers_;
    std::optional<TimerScheduler::Id> midnight_;
    std::unique_ptr<YearlyGoalCelebration> goalCelebration_;
    bool loading_ = true;
    double windowWidth_ = 0;
    // Loads started; only the newest is applied.
    int started_ = 0;
};

} // namespace vellumora
