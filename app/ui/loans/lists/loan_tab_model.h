#pragma once

#include <QAbstractListModel>
#include <QLocale>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vellumora {

// The list of one tab of the loans screen (lent or borrowed) with its filters: a status chip, a
// month and a search text. Each row's keys (lower-cased texts, month, overdue) are made once when
// the rows are set, so a keystroke only walks them. Rows keep their order unless the subclass
// orders them; a new set of rows that shows the same rows in the same order changes their data
// in place instead of resetting the view.
class LoanTabModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the loans screen")
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY filtersChanged)
    // "" for all months, else YYYY-MM.
    Q_PROPERTY(QString monthFilter READ monthFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY filtersChanged)
    // [{value, label, selected}] in the tab's order.
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY filtersChanged)
    // [{value, label}]: all months first (value ""), then the months newest first.
    Q_PROPERTY(QVariantList monthOptions READ monthOptions NOTIFY monthsChanged)
    // Two months at least among all rows.
    Q_PROPERTY(bool showMonthFilter READ showMonthFilter NOTIFY monthsChanged)
    // The option of the month filter shown (0: all months).
    Q_PROPERTY(int monthIndex READ monthIndex NOTIFY filtersChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int total READ total NOTIFY countChanged)

public:
    using Translate = std::function<QString(const QString&)>;

    // `chipValues` are the status values offered, in order.
    LoanTabModel(QStringList chipValues, QString statusFilter, QObject* parent = nullptr);

    // The texts and the locale of the interface; rows show them from now on.
    void setLanguage(Translate translate, QLocale locale);

    const QString& statusFilter() const { return statusFilter_; }
    const QString& monthFilter() const { return monthFilter_; }
    const QString& searchText() const { return searchText_; }
    QVariantList statusChips() const;
    QVariantList monthOptions() const;
    bool showMonthFilter() const { return months_.size() >= 2; }
    int monthIndex() const;
    int count() const { return int(visible_.size()); }
    int total() const { return allCount(); }
    const QStringList& months() const { return months_; }

    Q_INVOKABLE void setStatusFilter(const QString& value);
    Q_INVOKABLE void setMonthFilter(const QString& month);
    Q_INVOKABLE void setSearchText(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;

    // The distinct months (first seven characters) of the texts of seven characters or more,
    // newest first.
    static QStringList monthsOf(const std::vector<QString>& dates);

signals:
    void filtersChanged();
    void monthsChanged();
    void countChanged();

protected:
    virtual int allCount() const = 0;
    // The identity of a row, telling whether a new set of rows shows the same ones.
    virtual qint64 rowKey(int row) const = 0;
    virtual bool passesStatus(int row, const QString& status) const = 0;
    // The date text the month filter reads.
    virtual const QString& monthSource(int row) const = 0;
    // `needle` is lower-cased and not empty.
    virtual bool matchesSearch(int row, const QString& needle) const = 0;
    // Puts the visible rows in the order the tab shows them.
    virtual void orderVisible(std::vector<int>& visible) const { Q_UNUSED(visible); }

    // Called by the subclass once its rows changed (`changed`: their data did): months and the
    // visible rows are made again.
    void rowsReplaced(const std::vector<QString>& monthTexts, bool changed);
    // Takes `fresh` as the subclass's rows unless they equal `rows`; the month filter reads the
    // field `month` of each.
    template <class Row>
    void replaceRows(std::vector<Row>& rows, std::vector<Row> fresh, QString Row::*month)
    {
        if (fresh == rows)
            return;
        rows = std::move(fresh);
        std::vector<QString> dates;
        dates.reserve(rows.size());
        for (const Row& row : rows)
            dates.push_back(row.*month);
        rowsReplaced(dates, true);
    }
    // The row of the subclass shown at `index`, or -1.
    int sourceRow(const QModelIndex& index) const;
    // The start of a row's dates line: the first date shown, then " - " when a due date follows.
    QString datesLead(const QString& first, const QString& due) const;
    // A date text as the rows show it ("" stays "").
    QString shownDate(const QString& date) const;

    QString text(const char* key) const;
    const QLocale& locale() const { return locale_; }
    // A row's text as shown: "unknown" in the interface language in place of an empty one.
    QString orUnknown(const QString& value) const;
    // Whether the lower-cased `key` of a row's text holds `needle`; an empty text is searched as
    // the "unknown" shown in its place.
    bool shownHolds(const QString& key, const QString& needle) const;

private:
    void refilter(bool dataChanged);

    QStringList chipValues_;
    QString statusFilter_;
    QString monthFilter_;
    QString searchText_;
    QString needle_;
    QStringList months_;
    QStringList monthLabels_;
    std::vector<int> visible_;
    std::vector<qint64> visibleKeys_;
    Translate translate_;
    QLocale locale_;
    QString unknownKey_;
};

} // namespace vellumora
