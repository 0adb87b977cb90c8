#pragma once

#include "providers/statistics/statistics_loader.h"
#include "providers/statistics/statistics_snapshot.h"
#include "ui/home/section_layout_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vellumora {

class PreferenceStore;
class ThemeProvider;

// The statistics, as the dashboard's tab (`StatisticsContent`: summary cards and sections the user
// arranges) or as the statistics page (`StatisticsScreen`: fixed cards and sections).
//
// A load collects the library's lists (StatisticsLoader), turns them into one StatisticsSnapshot
// on the thread pool and applies it in one change; the views only read what the snapshot holds.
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
    Q_PROPERTY(QVariantList summaryCards READ summaryCards NOTIFY viewChanged)
    // The tab's edit rows of the cards: {id, title, icon, color1, hidden}, hidden ones included.
    Q_PROPERTY(QVariantList summaryEditRows READ summaryEditRows NOTIFY viewChanged)
    // {id, title, icon, color1, color2, diagonal, help, subtitle} of the sections shown, in order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY viewChanged)
    // The tab's edit rows of the sections: {id, title, icon, color1, color2, hidden, offered}; a
    // section with nothing to show yet is a row that is not offered (it keeps its stored place).
    Q_PROPERTY(QVariantList sectionEditRows READ sectionEditRows NOTIFY viewChanged)
    Q_PROPERTY(vellumora::SectionLayoutModel* sectionLayout READ sectionLayout CONSTANT)
    Q_PROPERTY(vellumora::SectionLayoutModel* summaryLayout READ summaryLayout CONSTANT)
    // Operation-log health: {color, text, dot, tiles, typesLine}.
    Q_PROPERTY(QVariantMap opLog READ opLog NOTIFY viewChanged)
    // Loans: four tiles {label, value, icon, color}, rankings of {name, pill}.
    Q_PROPERTY(QVariantList loanTiles READ loanTiles NOTIFY viewChanged)
    Q_PROPERTY(QVariantList topBorrowers READ topBorrowers NOTIFY viewChanged)
    Q_PROPERTY(QVariantList mostLent READ mostLent NOTIFY viewChanged)
    // Borrowed books: the tile and the first five {title, author}.
    Q_PROPERTY(QVariantMap borrowedTile READ borrowedTile NOTIFY viewChanged)
    Q_PROPERTY(QVariantList borrowedRows READ borrowedRows NOTIFY viewChanged)
    // Sales: three cards {label, value, icon, color1, color2}; empty without sales figures.
    Q_PROPERTY(QVariantList salesCards READ salesCards NOTIFY viewChanged)

public:
    using Translate = std::function<QString(const QString&)>;
    using Navigate = std::function<void(const QString&)>;
    using Scope = StatisticsLoader::Scope;

    // The tab stores its layout in `prefs`; `push` opens a location over the statistics.
    StatisticsController(Scope scope, StatisticsLoader::Services services,
                         const ThemeProvider& settings, PreferenceStore& prefs, Navigate push,
                         QObject* parent = nullptr);
    ~StatisticsController() override;

    static const QStringList& summaryIds();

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

    // Loads again (pull to refresh); completes when applied or dropped.
    QCoro::Task<void> fetchData();
    Q_INVOKABLE void refresh();
    // The dashboard's trigger: a load unless the first one is still running.
    Q_INVOKABLE void refreshRequested();
    Q_INVOKABLE void openOperationLog();
    Q_INVOKABLE void setEditing(bool editing);

    // Shows `snapshot` in one change (what the end of a load does).
    void apply(std::shared_ptr<const StatisticsSnapshot> snapshot);

    // "1 234,50 €" whatever the interface language.
    static QString formatCurrency(double amount);

    void setTranslateForTests(Translate translate);

signals:
    void loadingChanged();
    void snapshotChanged();
    void viewChanged();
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

    Scope scope_;
    StatisticsLoader loader_;
    const ThemeProvider& settings_;
    Navigate push_;
    Translate translate_;
    SectionLayoutModel* sectionLayout_ = nullptr;
    SectionLayoutModel* summaryLayout_ = nullptr;
    std::shared_ptr<const StatisticsSnapshot> snapshot_;
    bool loading_ = true;
    double windowWidth_ = 0;
    // Loads started; only the newest is applied.
    int started_ = 0;
};

} // namespace vellumora
