/*
 * Runs the life of the statistics: it loads the library's lists, has the figures computed on the
 * thread pool, puts the result in place and tells the views which properties moved. A load goes
 * through fetchData() to apply(), which replaces `snapshot_` and `dated_`, starts the midnight
 * timer and sends the signals. At midnight takeDatedFigures() replaces `dated_` alone. Each load
 * takes a number from `started_`, and a finished build is applied only if no later load has begun.
 * Work that resumes after a wait first checks that the controller still exists.
 */
#include "ui/home/statistics/statistics_controller.h"

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/home/dashboard/section_layout_model.h"
#include "utils/async/detached.h"
#include "utils/async/off_loop.h"
#include "utils/locale/display_format.h"
#include "utils/locale/number_format.h"

#include <QLocale>

#include <cmath>

namespace vellumora {

namespace {

// The snapshot built on the thread pool. The closure is made here, in a plain function, and the
// task is bound to a local before it is awaited: g++ 12 destroys the captures of a lambda written
// inside an awaited expression once more than it made them, which freed the loaded lists while the
// worker still read them.
QCoro::Task<std::shared_ptr<const StatisticsSnapshot>>
buildSnapshotOffLoop(StatisticsData data, StatisticsSnapshot::Options options)
{
    // The lists are moved into a shared object, so copying the closure copies a pointer and not
    // the library. The worker owns all it reads and needs nothing from the controller, which may
    // be gone before the build ends.
    return runOffLoop<std::shared_ptr<const StatisticsSnapshot>>(
        [data = std::make_shared<const StatisticsData>(std::move(data)),
         options = std::move(options)] {
            return std::make_shared<const StatisticsSnapshot>(
                StatisticsSnapshot::build(*data, options));
        });
}

// The date-dependent figures of `books`, on the thread pool (made in a plain function, as above).
QCoro::Task<std::shared_ptr<const DatedReadingFigures>>
buildDatedOffLoop(std::shared_ptr<const StatisticsSnapshot> snapshot, QDateTime now)
{
    // Holding the snapshot by shared pointer keeps its books alive for the worker even if a load
    // replaces the controller's snapshot meanwhile.
    return runOffLoop<std::shared_ptr<const DatedReadingFigures>>(
        [snapshot = std::move(snapshot), now = std::move(now)] {
            return std::make_shared<const DatedReadingFigures>(
                DatedReadingFigures::build(snapshot->books, now));
        });
}

// A property of the views and its change signal.
struct AnnouncedFigure
{
    // Plain functions rather than a member-function pointer: g++ 12's bounds sanitizer misreads a
    // call through a member-function pointer taken from an array as an index out of bounds.
    QVariant (*read)(const StatisticsController&);
    void (*changed)(StatisticsController&);
};

// Both members are template arguments, so the lambdas capture nothing and can convert to the plain
// function pointers of the struct. The getter's result is wrapped in a QVariant so that lists and
// maps can be compared in one loop.
template <auto Read, auto Changed> AnnouncedFigure announced()
{
    return {[](const StatisticsController& c) { return QVariant((c.*Read)()); },
            [](StatisticsController& c) { (c.*Changed)(); }};
}

} // namespace

// `translate_` keeps a reference to the settings and asks for the locale at every call, so a
// language change needs no new translator. The settings therefore have to outlive the controller.
StatisticsController::StatisticsController(Scope scope, StatisticsLoader::Services services,
                                           const ThemeProvider& settings, PreferenceStore& prefs,
                                           Navigate push, Environment environment, QObject* parent)
    : QObject(parent), scope_(scope), loader_(std::move(services)), settings_(settings),
      push_(std::move(push)), translate_([&settings](const QString& key) {
          return TranslationService::translate(settings.locale(), key);
      }),
      now_(std::move(environment.now)),
      timers_(environment.timers ? *environment.timers : TimerScheduler::system())
{
    collectionProgress_ = new CollectionProgressModel(this);
    // Only the page has a goal celebration; on the tab the pointer stays null, and apply() tests
    // it.
    if (!tab())
        goalCelebration_ = std::make_unique<YearlyGoalCelebration>(
            prefs, timers_, std::move(environment.celebrateGoal));
    // The layout models exist on the tab alone. On the page all three pointers stay null, which
    // the methods used by both scopes have to allow for.
    if (tab()) {
        summaryLayout_ =
            new SectionLayoutModel(prefs, QStringLiteral("statistics_summary_order"),
                                   QStringLiteral("statistics_summary_hidden"), summaryIds(), this);
        sectionLayout_ =
            new SectionLayoutModel(prefs, QStringLiteral("statistics_section_order"),
                                   QStringLiteral("statistics_hidden_sections"), {}, this);
        connect(summaryLayout_, &SectionLayoutModel::layoutChanged, this,
                &StatisticsController::announceFigures);
        connect(sectionLayout_, &SectionLayoutModel::layoutChanged, this,
                &StatisticsController::announceSections);
        // Resetting the sections resets the cards with them.
        connect(sectionLayout_, &SectionLayoutModel::resetDone, summaryLayout_,
                &SectionLayoutModel::reset);
        offerSections();
        // Stored by earlier versions' arranging; read only.
        insightLayout_ =
            new SectionLayoutModel(prefs, QStringLiteral("statistics_insight_order"),
                                   QStringLiteral("statistics_insight_hidden"), insightIds(), this);
        connect(insightLayout_, &SectionLayoutModel::layoutChanged, this,
                &StatisticsController::announceFigures);
    }
    // Labels follow the language, sections the module switches.
    connect(&settings, &ThemeProvider::changed, this, [this] {
        // The sections offered are brought up to date before they are announced below, because the
        // announcement compares the current lists with the last ones.
        offerSections();
        // The progress rows were given their text and locale when they were set, so they have to
        // be set again to change language.
        if (snapshot_)
            collectionProgress_->setRows(snapshot_->collectionFigures.byCompletion,
                                         text("stat_collection_read"), settings_.locale());
        announceFigures();
        announceSections();
    });
    if (!environment.startLater)
        runDetached(fetchData());
}

StatisticsController::~StatisticsController()
{
    // The timer's callback captures `this`, so a timer still pending must not outlive the
    // controller.
    if (midnight_)
        timers_.cancel(*midnight_);
}

const QStringList& StatisticsController::insightIds()
{
    static const QStringList ids{"avg_reading_time", "total_pages", "books_finished_year",
                                 "days_since_last"};
    return ids;
}

// Time is read through here rather than from the system directly, so that a clock given in the
// environment governs the figures and the midnight timer alike.
QDateTime StatisticsController::now() const
{
    return now_ ? now_() : QDateTime::currentDateTime();
}

QString StatisticsController::text(const char* key) const
{
    return translate_(QString::fromLatin1(key));
}

const QStringList& StatisticsController::summaryIds()
{
    static const QStringList ids{"total_books",    "read_books", "borrowed_books",
                                 "unique_authors", "completion", "oldest_book"};
    return ids;
}

// `wideChanged` is sent only when the width crosses the limit: going from 900 to 901 sends it,
// going from 901 to 1200 does not. On the tab wide() is constantly false, so no width sends it.
void StatisticsController::setWindowWidth(double width)
{
    if (width == windowWidth_)
        return;
    const bool wasWide = wide();
    windowWidth_ = width;
    if (wide() != wasWide)
        emit wideChanged();
}

bool StatisticsController::wide() const
{
    return !tab() && windowWidth_ > 900;
}

void StatisticsController::start(std::optional<QList<Book>> books)
{
    // fetchData() raises `started_` before its first wait, so a second call made right after this
    // one already finds the controller started.
    if (!started())
        runDetached(fetchData(std::move(books)));
}

// The number taken here settles overlapping loads. If load 2 starts while load 1 is running, load
// 1 finds 1 != 2 when its build is done and drops its result, whichever finishes first. The
// controller can be destroyed during either wait, so `self` is tested after each one before a
// member is touched.
QCoro::Task<void> StatisticsController::fetchData(std::optional<QList<Book>> books)
{
    QPointer<StatisticsController> self(this);
    const int load = ++started_;
    // The loader keeps what it needs for the whole load; a copy outlives this controller.
    const StatisticsLoader loader = loader_;
    std::optional<StatisticsData> data = co_await loader.load(scope_, std::move(books));
    if (!self)
        co_return;
    if (!data) {
        // Nothing to apply: the figures already shown stay.
        if (load == started_ && loading_) {
            // Reached when the newest load fails before anything was shown. The loading state has
            // to end here, since any older load still running will be dropped; `applied` is sent
            // so that whoever waits for it goes on. An older load that fails leaves the state to
            // the newer one, and a failed later refresh sends nothing.
            loading_ = false;
            emit loadingChanged();
            emit applied();
        }
        co_return;
    }
    // The translated name and the time are taken now, on the controller's side, because the worker
    // gets only values.
    StatisticsSnapshot::Options options;
    options.unknownContact = translate_(QStringLiteral("stat_unknown_contact"));
    options.now = now();
    QCoro::Task<std::shared_ptr<const StatisticsSnapshot>> build =
        buildSnapshotOffLoop(std::move(*data), std::move(options));
    std::shared_ptr<const StatisticsSnapshot> snapshot = co_await std::move(build);
    if (!self || load != started_)
        co_return;
    self->apply(std::move(snapshot));
}

// Needs a snapshot that is not null. The members are all replaced before the first signal goes
// out, so a view reading from its handler sees the new figures together and `loading` already off.
void StatisticsController::apply(std::shared_ptr<const StatisticsSnapshot> snapshot)
{
    snapshot_ = std::move(snapshot);
    // The snapshot's own date-dependent figures, kept apart so that midnight replaces them alone.
    dated_ = std::shared_ptr<const DatedReadingFigures>(snapshot_, &snapshot_->dated);
    // The aliasing pointer just made shares ownership of the whole snapshot while pointing at its
    // `dated` part, so the snapshot lives as long as either pointer does.
    collectionProgress_->setRows(snapshot_->collectionFigures.byCompletion,
                                 text("stat_collection_read"), settings_.locale());
    scheduleMidnight();
    const bool wasLoading = loading_;
    loading_ = false;
    {
        // One change: the sections offered follow the new figures without a change of their own.
        const QSignalBlocker blocker(sectionLayout_);
        // On the page there is no section layout, and QSignalBlocker accepts the null pointer. On
        // the tab the block ends with this scope, and announceSections() below reports the result
        // once.
        offerSections();
    }
    emit snapshotChanged();
    announceFigures();
    announceSections();
    if (wasLoading)
        emit loadingChanged();
    emit applied();
    if (goalCelebration_)
        goalCelebration_->check(snapshot_->goalYearly, snapshot_->goalProgress, dated_->year,
                                text("yearly_goal_reached"));
}

void StatisticsController::announceSections()
{
    QVariantList shown = sections();
    QVariantList rows = sectionEditRows();
    if (shown == announcedSections_ && rows == announcedEditRows_)
        return;
    // The new lists are stored before the signal, so a handler that leads back here compares with
    // the current state and does not announce it again.
    announcedSections_ = std::move(shown);
    announcedEditRows_ = std::move(rows);
    emit sectionsChanged();
}

// Reads every listed property and compares it with the value last announced. A new figure property
// has to be added to this table, or its views will not hear of changes.
void StatisticsController::announceFigures()
{
    using C = StatisticsController;
    static const AnnouncedFigure figures[] = {
        announced<&C::summaryCards, &C::summaryCardsChanged>(),
        announced<&C::summaryEditRows, &C::summaryEditRowsChanged>(),
        announced<&C::opLog, &C::opLogChanged>(),
        announced<&C::loanTiles, &C::loanTilesChanged>(),
        announced<&C::topBorrowers, &C::topBorrowersChanged>(),
        announced<&C::mostLent, &C::mostLentChanged>(),
        announced<&C::borrowedTile, &C::borrowedTileChanged>(),
        announced<&C::borrowedRows, &C::borrowedRowsChanged>(),
        announced<&C::salesCards, &C::salesCardsChanged>(),
        announced<&C::statusChart, &C::statusChartChanged>(),
        announced<&C::topAuthors, &C::topAuthorsChanged>(),
        announced<&C::timeline, &C::timelineChanged>(),
        announced<&C::ratingGroups, &C::ratingGroupsChanged>(),
        announced<&C::shelfStats, &C::shelfStatsChanged>(),
        announced<&C::collectionStats, &C::collectionStatsChanged>(),
        announced<&C::insights, &C::insightsChanged>(),
        announced<&C::records, &C::recordsChanged>(),
        announced<&C::monthly, &C::monthlyChanged>(),
        announced<&C::yearlyGoal, &C::yearlyGoalChanged>(),
    };
    // The first call fills the list with invalid QVariants, which equal no list or map, so every
    // figure is announced once even when it is empty.
    announcedFigures_.resize(std::size(figures));
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        QVariant value = figures[i].read(*this);
        if (value == announcedFigures_[i])
            continue;
        announcedFigures_[i] = std::move(value);
        figures[i].changed(*this);
    }
}

// Replaces any pending timer, so at most one is waiting however many loads and rebuilds call this.
void StatisticsController::scheduleMidnight()
{
    if (midnight_)
        timers_.cancel(*midnight_);
    const QDateTime current = now();
    // The next local midnight; a day whose midnight does not exist starts when its clock does.
    QDateTime next(current.date().addDays(1), QTime(0, 0));
    // The wait is at least a second. At 23:59:59.800 only 200 ms are left, but the timer is set to
    // 1000 ms; this also keeps a timer that fires early from being set again and again without
    // pause.
    const qint64 wait = std::max<qint64>(current.msecsTo(next), 1000);
    midnight_ = timers_.start(std::chrono::milliseconds(wait), [this] {
        // This timer has fired, so its id is dropped first; otherwise scheduleMidnight() would
        // cancel a timer that is already spent.
        midnight_.reset();
        // Long timers may fire a little early: then only wait again.
        if (dated_ && now().date() == dated_->now.date())
            scheduleMidnight();
        else
            runDetached(takeDatedFigures());
    });
}

QCoro::Task<void> StatisticsController::takeDatedFigures()
{
    if (!snapshot_)
        co_return;
    QPointer<StatisticsController> self(this);
    // Serves as the mark to compare with after the wait. Holding it also keeps the old snapshot
    // alive, so a new one cannot appear at the same address and pass for it.
    const std::shared_ptr<const StatisticsSnapshot> shown = snapshot_;
    QCoro::Task<std::shared_ptr<const DatedReadingFigures>> build = buildDatedOffLoop(shown, now());
    std::shared_ptr<const DatedReadingFigures> dated = co_await std::move(build);
    if (!self)
        co_return;
    // A load applied meanwhile brought figures of its own.
    if (self->snapshot_ == shown) {
        self->dated_ = std::move(dated);
        self->announceFigures();
    }
    // Runs even when the new figures were dropped, so that the next midnight is always waited for.
    self->scheduleMidnight();
}

void StatisticsController::refresh()
{
    runDetached(fetchData());
}

// `loading_` is on from construction until the first load ends, so on a controller made to start
// later this does nothing before start(). During a later refresh it is off, and a further load may
// begin; the load numbers sort out the overlap.
void StatisticsController::refreshRequested()
{
    if (!loading_)
        refresh();
}

void StatisticsController::openOperationLog()
{
    if (push_)
        push_(QStringLiteral("/operation-log"));
}

// Without a navigator the call does nothing. Book 42 opens "/books/42".
void StatisticsController::openBook(qint64 id)
{
    if (push_)
        push_(QStringLiteral("/books/") + QString::number(id));
}

// Has no effect on the page, which has no layout to arrange.
void StatisticsController::setEditing(bool editing)
{
    if (sectionLayout_)
        sectionLayout_->setEditing(editing);
}

QString StatisticsController::formatCurrency(double amount) const
{
    return DisplayFormat(settings_.locale()).money(amount, settings_.currency());
}

QString StatisticsController::countText(std::int64_t value) const
{
    return NumberFormat::count(value, settings_.locale());
}

QString StatisticsController::countedText(const char* key, std::int64_t count,
                                          const TranslationParams& params) const
{
    return TranslationService::plural(settings_.locale(), QString::fromLatin1(key), count, params);
}

// Takes a value already in percent, not a share: the ring passes `share * 100`.
QString StatisticsController::percentText(double value, int decimals) const
{
    return NumberFormat::percent(value, settings_.locale(), decimals);
}

QString StatisticsController::oneDecimalText(double value) const
{
    // Rounds halves up before formatting: 3.25 gives floor(33.0) / 10, shown as 3.3.
    return NumberFormat::decimal(std::floor(value * 10.0 + 0.5) / 10.0, 1, settings_.locale());
}

// Goes through the same steps as a language change, because the progress rows and the announced
// values still hold text from the former translator.
void StatisticsController::setTranslateForTests(Translate translate)
{
    translate_ = std::move(translate);
    if (snapshot_)
        collectionProgress_->setRows(snapshot_->collectionFigures.byCompletion,
                                     text("stat_collection_read"), settings_.locale());
    announceFigures();
    announceSections();
}

} // namespace vellumora
