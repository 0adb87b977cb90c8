/*
 * Filters and orders a subclass's rows for a view without copying them: visible_ holds the
 * subclass's row numbers in display order. The subclass stores its new rows first and then calls
 * rowsReplaced(), which rebuilds the months and runs refilter(); the filter setters run refilter()
 * directly. visibleKeys_ remembers the identity of the rows shown, and comparing it with the new
 * keys decides between a data change in place and a model reset.
 */
#include "ui/loans/lists/loan_tab_model.h"

#include "utils/locale/display_format.h"

#include <QSet>

#include <algorithm>

namespace vellumora {
namespace {

QString chipLabelKey(const QString& value)
{
    if (value == QLatin1String("all"))
        return QStringLiteral("filter_all");
    if (value == QLatin1String("active"))
        return QStringLiteral("filter_active");
    if (value == QLatin1String("overdue"))
        return QStringLiteral("filter_overdue");
    if (value == QLatin1String("returned"))
        return QStringLiteral("filter_returned");
    // A value without a case here serves as its own translation key.
    return value;
}

} // namespace

// Until setLanguage() is called, the translator returns each key unchanged, so text() can be
// called at once, and unknownKey_ matches what it gives for "unknown".
LoanTabModel::LoanTabModel(QStringList chipValues, QString statusFilter, QObject* parent)
    : QAbstractListModel(parent), chipValues_(std::move(chipValues)),
      statusFilter_(std::move(statusFilter)), translate_([](const QString& key) { return key; }),
      unknownKey_(QStringLiteral("unknown"))
{
}

void LoanTabModel::setLanguage(Translate translate, QLocale locale)
{
    // The translator and locale are stored first because the cached texts below are made from
    // them: unknownKey_ for searching and one label per month.
    translate_ = std::move(translate);
    locale_ = std::move(locale);
    unknownKey_ = text("unknown").toLower();
    monthLabels_.clear();
    for (const QString& month : months_)
        monthLabels_ << DisplayFormat(locale_).monthYearText(month);
    emit monthsChanged();
    emit filtersChanged();
    // A search reads the texts as shown, and those may have changed with the language.
    if (!needle_.isEmpty())
        refilter(true);
    else if (!visible_.empty())
        emit dataChanged(index(0), index(int(visible_.size()) - 1));
}

QString LoanTabModel::text(const char* key) const
{
    return translate_(QString::fromLatin1(key));
}

QString LoanTabModel::orUnknown(const QString& value) const
{
    return value.isEmpty() ? text("unknown") : value;
}

bool LoanTabModel::shownHolds(const QString& key, const QString& needle) const
{
    // Lets a search find what the user sees: in English, "unk" finds a row whose empty text is
    // shown as "Unknown".
    return (key.isEmpty() ? unknownKey_ : key).contains(needle);
}

QVariantList LoanTabModel::statusChips() const
{
    QVariantList chips;
    for (const QString& value : chipValues_)
        chips.append(QVariantMap{{QStringLiteral("value"), value},
                                 {QStringLiteral("label"), translate_(chipLabelKey(value))},
                                 {QStringLiteral("selected"), value == statusFilter_}});
    return chips;
}

QVariantList LoanTabModel::monthOptions() const
{
    QVariantList options;
    options.append(QVariantMap{{QStringLiteral("value"), QString()},
                               {QStringLiteral("label"), text("filter_all_months")}});
    for (qsizetype i = 0; i < months_.size(); ++i)
        options.append(QVariantMap{{QStringLiteral("value"), months_[i]},
                                   {QStringLiteral("label"), monthLabels_.value(i)}});
    return options;
}

int LoanTabModel::monthIndex() const
{
    // Option 0 stands for all months, so the months are shifted by one: with 2024-05 and 2024-03
    // listed, a filter of 2024-03 gives 2.
    return monthFilter_.isEmpty() ? 0 : int(months_.indexOf(monthFilter_)) + 1;
}

void LoanTabModel::setStatusFilter(const QString& value)
{
    // Tapping the chip already selected changes nothing, as any tap rebuilds the same list.
    statusFilter_ = value;
    // False because the filter changed and not the row data: if the same rows remain visible, the
    // view gets no data change.
    refilter(false);
    emit filtersChanged();
}

void LoanTabModel::setMonthFilter(const QString& month)
{
    monthFilter_ = month;
    refilter(false);
    emit filtersChanged();
}

void LoanTabModel::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    // Lower-cased once here, since the rows' search keys are lower-cased too and are compared
    // directly.
    needle_ = text.toLower();
    refilter(false);
    emit filtersChanged();
}

int LoanTabModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(visible_.size());
}

// Translates a position in the view into the subclass's own row number; the two differ as soon as
// a filter hides a row or the subclass reorders them.
int LoanTabModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(visible_.size()))
        return -1;
    return visible_[std::size_t(index.row())];
}

QString LoanTabModel::datesLead(const QString& first, const QString& due) const
{
    QString lead = shownDate(first);
    // The separator needs both dates: a first date alone stands without it, and a due date alone
    // gives an empty lead.
    if (!first.isEmpty() && !due.isEmpty())
        lead += QStringLiteral(" - ");
    return lead;
}

QString LoanTabModel::shownDate(const QString& date) const
{
    return date.isEmpty() ? QString() : DisplayFormat(locale_).dateText(date);
}

QStringList LoanTabModel::monthsOf(const std::vector<QString>& dates)
{
    // Months written YYYY-MM are kept as numbers while thousands of dates are walked; only the
    // distinct ones become texts. Other texts count by their first seven characters.
    std::vector<int> numbers;
    numbers.reserve(dates.size());
    QSet<QString> others;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (const QString& date : dates) {
        // Also guards the reads of c[0] to c[6] below.
        if (date.size() < 7)
            continue;
        const QChar* c = date.constData();
        if (digit(c[0]) && digit(c[1]) && digit(c[2]) && digit(c[3]) && c[4] == u'-' &&
            digit(c[5]) && digit(c[6])) {
            const int year = (c[0].unicode() - '0') * 1000 + (c[1].unicode() - '0') * 100 +
                             (c[2].unicode() - '0') * 10 + (c[3].unicode() - '0');
            // 2024-03 becomes 202403, so year and month come back by dividing by 100. The month's
            // range is not checked; 2024-13 passes through unchanged.
            numbers.push_back(year * 100 + (c[5].unicode() - '0') * 10 + (c[6].unicode() - '0'));
        } else {
            others.insert(date.left(7));
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // std::unique removes adjacent duplicates only, hence the sort before it.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList months(others.begin(), others.end());
    for (const int number : numbers)
        months << QStringLiteral("%1-%2")
                      .arg(number / 100, 4, 10, QLatin1Char('0'))
                      .arg(number % 100, 2, 10, QLatin1Char('0'));
    std::sort(months.begin(), months.end(), std::greater<>());
    return months;
}

void LoanTabModel::rowsReplaced(const std::vector<QString>& monthTexts, bool changed)
{
    const QStringList months = monthsOf(monthTexts);
    // Unchanged months emit nothing, which spares the month menu a rebuild when only other row
    // data changed.
    if (months != months_) {
        months_ = months;
        monthLabels_.clear();
        for (const QString& month : months_)
            monthLabels_ << DisplayFormat(locale_).monthYearText(month);
        emit monthsChanged();
        emit filtersChanged(); // the month index moved
    }
    refilter(changed);
}

void LoanTabModel::refilter(bool dataChanged)
{
    std::vector<int> visible;
    const int all = allCount();
    visible.reserve(std::size_t(all));
    for (int row = 0; row < all; ++row) {
        if (!passesStatus(row, statusFilter_))
            continue;
        // A prefix test, so 2024-03 keeps a date such as 2024-03-15.
        if (!monthFilter_.isEmpty() && !monthSource(row).startsWith(monthFilter_))
            continue;
        // The search comes last, so it runs only on rows that the other two filters let through.
        if (!needle_.isEmpty() && !matchesSearch(row, needle_))
            continue;
        visible.push_back(row);
    }
    // Must precede the keys below, which record the order as well as the rows; a mere reordering
    // then also resets the view.
    orderVisible(visible);
    std::vector<qint64> keys;
    keys.reserve(visible.size());
    for (const int row : visible)
        keys.push_back(rowKey(row));
    if (keys == visibleKeys_) {
        // The same rows in the same order: their data may have changed, the view's rows stay.
        visible_ = std::move(visible);
        if (dataChanged && !visible_.empty())
            emit this->dataChanged(index(0), index(int(visible_.size()) - 1));
        if (dataChanged)
            emit countChanged(); // the rows filtered out may have changed
        return;
    }
    beginResetModel();
    // Rows and keys are replaced together between the begin and end calls, so that the next
    // comparison is made against what the view really shows.
    visible_ = std::move(visible);
    visibleKeys_ = std::move(keys);
    endResetModel();
    emit countChanged();
}

} // namespace vellumora
