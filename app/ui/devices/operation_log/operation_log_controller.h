#pragma once

#include "ui/devices/operation_log/operation_log_list_model.h"
#include "utils/locale/language_tags.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class OperationLogProvider;
class TimerScheduler;

// The operation log screen: counters, the three filter chips, the search with its 300 ms pause,
// one card per entry and the page row. The page, filters and search belong to
// OperationLogProvider (they outlive the screen); the search mode, its field and the expanded
// cards are the screen's own and start empty each time.
class OperationLogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString todayText READ todayText NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool showPagination READ showPagination NOTIFY changed)
    Q_PROPERTY(QString pageInfo READ pageInfo NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(QStringList entityTypes READ entityTypes NOTIFY changed)
    Q_PROPERTY(QStringList operations READ operations CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)
    // Each filter value (type, operation, status) → its words in the interface language.
    Q_PROPERTY(QVariantMap words READ words NOTIFY changed)
    Q_PROPERTY(QString entityTypeFilter READ entityTypeFilter NOTIFY changed)
    Q_PROPERTY(QString operationFilter READ operationFilter NOTIFY changed)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(bool hasFilters READ hasFilters NOTIFY changed)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY searchChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
    Q_PROPERTY(vellumora::OperationLogListModel* entries READ entries CONSTANT)

public:
    using Translate = std::function<QString(const QString&)>;
    static constexpr int kSearchPauseMs = 300;

    OperationLogController(OperationLogProvider& provider, TimerScheduler& timers,
                           Translate translate, QObject* parent = nullptr);
    ~OperationLogController() override;

    // The interface language, for the counters and page numbers (none: English).
    void setLocale(std::function<AppLocale()> locale) { locale_ = std::move(locale); }

    // The screen is shown: reads everything once, however often the view asks.
    Q_INVOKABLE void open();
    // Pulled down: counters, types and the page again.
    Q_INVOKABLE void refresh();
    // Off clears the field and the search.
    Q_INVOKABLE void toggleSearch();
    // The field changed: the search runs 300 ms after the last change.
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void clearSearch();
    // An empty value is "All": that filter only is cleared.
    Q_INVOKABLE void chooseEntityType(const QString& value);
    Q_INVOKABLE void chooseOperation(const QString& value);
    Q_INVOKABLE void chooseStatus(const QString& value);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void toggleExpanded(int entryId);

    QString totalText() const;
    QString todayText() const;
    QString pendingText() const;
    QString failedText() const;
    bool isLoading() const;
    bool isEmpty() const;
    bool showPagination() const;
    QString pageInfo() const;
    bool canPrevious() const;
    bool canNext() const;
    QStringList entityTypes() const;
    QStringList operations() const;
    QVariantMap words() const;
    QStringList statuses() const;
    QString entityTypeFilter() const;
    QString operationFilter() const;
    QString statusFilter() const;
    bool hasFilters() const;
    bool searchMode() const { return searchMode_; }
    QString searchText() const { return searchText_; }
    OperationLogListModel* entries() { return &entries_; }

signals:
    void changed();
    void searchChanged();

private:
    void rebuild();
    void cancelSearchTimer();
    QString counter(std::uint64_t protocol::CoreOperationLogStats::*field) const;
    QString number(qint64 value) const;

    QPointer<OperationLogProvider> provider_;
    TimerScheduler& timers_;
    Translate translate_;
    std::function<AppLocale()> locale_;
    OperationLogListModel entries_;
    // The page the cards show: a new one only when the provider's differs.
    std::vector<protocol::CoreOperationLogEntry> shown_;
    bool opened_ = false;
    bool searchMode_ = false;
    QString searchText_;
    int searchTimer_ = -1;
};

} // namespace vellumora
