#include "ui/home/statistics_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/home/section_layout_model.h"
#include "utils/detached.h"
#include "utils/off_loop.h"

#include <QLocale>

namespace vellumora {

namespace {

// The snapshot built on the thread pool. The closure is made here, in a plain function, and the
// task is bound to a local before it is awaited: g++ 12 destroys the captures of a lambda written
// inside an awaited expression once more than it made them, which freed the loaded lists while the
// worker still read them.
QCoro::Task<std::shared_ptr<const StatisticsSnapshot>>
buildSnapshotOffLoop(StatisticsData data, StatisticsSnapshot::Options options)
{
    return runOffLoop<std::shared_ptr<const StatisticsSnapshot>>(
        [data = std::make_shared<const StatisticsData>(std::move(data)),
         options = std::move(options)] {
            return std::make_shared<const StatisticsSnapshot>(
                StatisticsSnapshot::build(*data, options));
        });
}

} // namespace

StatisticsController::StatisticsController(Scope scope, StatisticsLoader::Services services,
                                           const ThemeProvider& settings, PreferenceStore& prefs,
                                           Navigate push, QObject* parent)
    : QObject(parent), scope_(scope), loader_(std::move(services)), settings_(settings),
      push_(std::move(push)), translate_([&settings](const QString& key) {
          return TranslationService::translate(settings.locale(), key);
      })
{
    if (tab()) {
        summaryLayout_ =
            new SectionLayoutModel(prefs, QStringLiteral("statistics_summary_order"),
                                   QStringLiteral("statistics_summary_hidden"), summaryIds(), this);
        sectionLayout_ =
            new SectionLayoutModel(prefs, QStringLiteral("statistics_section_order"),
                                   QStringLiteral("statistics_hidden_sections"), {}, this);
        for (SectionLayoutModel* layout : {summaryLayout_, sectionLayout_})
            connect(layout, &SectionLayoutModel::layoutChanged, this,
                    &StatisticsController::viewChanged);
        // Resetting the sections resets the cards with them.
        connect(sectionLayout_, &SectionLayoutModel::resetDone, summaryLayout_,
                &SectionLayoutModel::reset);
        offerSections();
    }
    // Labels follow the language, sections the module switches.
    connect(&settings, &ThemeProvider::changed, this, [this] {
        offerSections();
        emit viewChanged();
    });
    runDetached(fetchData());
}

StatisticsController::~StatisticsController() = default;

const QStringList& StatisticsController::summaryIds()
{
    static const QStringList ids{"total_books",    "read_books", "borrowed_books",
                                 "unique_authors", "completion", "oldest_book"};
    return ids;
}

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

QCoro::Task<void> StatisticsController::fetchData()
{
    QPointer<StatisticsController> self(this);
    const int load = ++started_;
    // The loader keeps what it needs for the whole load; a copy outlives this controller.
    const StatisticsLoader loader = loader_;
    std::optional<StatisticsData> data = co_await loader.load(scope_);
    if (!self)
        co_return;
    if (!data) {
        // Nothing to apply: the figures already shown stay.
        if (load == started_ && loading_) {
            loading_ = false;
            emit loadingChanged();
            emit applied();
        }
        co_return;
    }
    StatisticsSnapshot::Options options;
    options.unknownContact = translate_(QStringLiteral("stat_unknown_contact"));
    QCoro::Task<std::shared_ptr<const StatisticsSnapshot>> build =
        buildSnapshotOffLoop(std::move(*data), std::move(options));
    std::shared_ptr<const StatisticsSnapshot> snapshot = co_await std::move(build);
    if (!self || load != started_)
        co_return;
    self->apply(std::move(snapshot));
}

void StatisticsController::apply(std::shared_ptr<const StatisticsSnapshot> snapshot)
{
    snapshot_ = std::move(snapshot);
    const bool wasLoading = loading_;
    loading_ = false;
    {
        // One change: the sections offered follow the new figures without a change of their own.
        const QSignalBlocker blocker(sectionLayout_);
        offerSections();
    }
    emit snapshotChanged();
    emit viewChanged();
    if (wasLoading)
        emit loadingChanged();
    emit applied();
}

void StatisticsController::refresh()
{
    runDetached(fetchData());
}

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

void StatisticsController::setEditing(bool editing)
{
    if (sectionLayout_)
        sectionLayout_->setEditing(editing);
}

QString StatisticsController::formatCurrency(double amount)
{
    return QLocale(QLocale::French, QLocale::France)
        .toCurrencyString(amount, QStringLiteral("€"), 2);
}

void StatisticsController::setTranslateForTests(Translate translate)
{
    translate_ = std::move(translate);
    emit viewChanged();
}

} // namespace vellumora
