#pragma once

#include "utils/locale/language_tags.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vellumora {

// A reading or inventory status: the value stored in a book's reading status, its label (a
// translation key in the fixed tables, the translated text in the lists handed out), the Material
// icon name and the colour (the Material swatch's primary shade).
struct BookStatus
{
    QString value;
    QString label;
    QString icon;
    QColor color;
};

// The fixed tables, labels as translation keys. Inventory statuses are used when the setting
// inventoryStatusesEnabled is on, reading statuses otherwise.
const QList<BookStatus>& inventoryStatuses();
const QList<BookStatus>& readingStatuses();

// A new list of the active table, in table order, each label translated for `locale`.
QList<BookStatus> getStatusOptions(const AppLocale& locale, bool inventoryEnabled);

// The first status of that list with this value; none for a value outside the active list (the
// caller then shows grey). A book without status passes the empty text.
std::optional<BookStatus> getStatusFromValue(const AppLocale& locale, const QString& value,
                                             bool inventoryEnabled);

// What the reading-status picker sheet shows: the translated title, one entry per status of
// getStatusOptions with a check mark on the current value (none counts as the empty text). The
// sheet closes with chosen(i); dismissing it answers none.
class ReadingStatusPickerModel
{
public:
    struct Entry
    {
        BookStatus status;
        bool selected = false;
    };

    ReadingStatusPickerModel(const AppLocale& locale, const std::optional<QString>& current,
                             bool inventoryEnabled);

    const QString& title() const { return title_; }
    const QList<Entry>& entries() const { return entries_; }
    // The value of entry `index`.
    QString chosen(qsizetype index) const { return entries_.at(index).status.value; }

private:
    QString title_;
    QList<Entry> entries_;
};

} // namespace vellumora
