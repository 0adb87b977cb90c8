/*
 * Turns the JSON records of borrowed copies into rows and answers the base model's questions about
 * them. setCopies builds each row once through rowOf, which also settles the overdue flag and the
 * search keys, and hands the list to replaceRows. After that, data and rowAt translate a shown
 * position into an index of rows_ through sourceRow, while rowKey, passesStatus and matchesSearch
 * are given such an index directly.
 */
#include "ui/loans/lists/borrowed_copy_model.h"

#include "models/contacts/borrowed_copy_display.h"
#include "rules/loan_due.h"
#include "utils/locale/label_text.h"

namespace vellumora {
namespace {

using Json = nlohmann::ordered_json;

// A missing key, a null or a number reads as empty text. The kind is tested first because get
// throws on a mismatch.
QString borrowedText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

// Takes whole JSON numbers only: 7 is read, while 7.0 and "7" give none.
std::optional<qint64> borrowedInteger(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

BorrowedCopyModel::BorrowedCopyModel(QString statusFilter, QObject* parent)
    : LoanTabModel({QStringLiteral("all"), QStringLiteral("overdue")}, std::move(statusFilter),
                   parent)
{
}

BorrowedCopyModel::Row BorrowedCopyModel::rowOf(const Json& record, QDate today)
{
    Row row;
    // A record that is no object still gives a row, with every value empty.
    if (!record.is_object())
        return row;
    row.copyId = borrowedInteger(record, "id");
    row.bookId = borrowedInteger(record, "book_id");
    row.title = borrowedText(record, "title");
    row.acquisitionDate = borrowedText(record, "acquisition_date");
    row.cover = borrowedText(record, "cover");
    row.notes = borrowedText(record, "notes");
    // A throw leaves the values not yet set empty, so one odd record does not stop the others from
    // loading.
    try {
        const BorrowedCopyDisplay display = BorrowedCopyDisplay::fromBookMap(record);
        row.lender = display.lenderDisplayName();
        row.dueDate = display.borrowDueDate();
    } catch (const std::exception&) {
        // A lender or due date of another kind: shown as unknown.
    }
    // Has to follow the due date above. The flag is fixed for the day passed in and does not move
    // on until the copies are set again.
    row.overdue = LoanDue::isOverdue(row.dueDate, today);
    // Lowered once here, not on every search. matchesSearch does not lower its needle, so that
    // must come in lower case.
    row.titleKey = row.title.toLower();
    row.notesKey = row.notes.toLower();
    return row;
}

void BorrowedCopyModel::setCopies(const Json& records, QDate today)
{
    std::vector<Row> rows;
    // Anything but an array counts as no copies.
    if (records.is_array()) {
        rows.reserve(records.size());
        for (const Json& record : records)
            rows.push_back(rowOf(record, today));
    }
    replaceRows(rows_, std::move(rows), &Row::acquisitionDate);
}

// The pointer leads into rows_, so it must not be kept past the next setCopies.
const BorrowedCopyModel::Row* BorrowedCopyModel::rowAt(int i) const
{
    const int row = sourceRow(index(i));
    return row < 0 ? nullptr : &rows_[std::size_t(row)];
}

qint64 BorrowedCopyModel::rowKey(int i) const
{
    // Copies without an id still need distinct keys: their place, below every id.
    const Row& row = rows_[std::size_t(i)];
    // Row 0 gives -1 and row 3 gives -4; the extra 1 keeps row 0 from getting the key 0.
    return row.copyId ? *row.copyId : -1 - qint64(i);
}

bool BorrowedCopyModel::passesStatus(int i, const QString& status) const
{
    return status != QLatin1String("overdue") || rows_[std::size_t(i)].overdue;
}

bool BorrowedCopyModel::matchesSearch(int i, const QString& needle) const
{
    const Row& row = rows_[std::size_t(i)];
    // The notes have no role in data, so a match there may have no visible trace in the list.
    return shownHolds(row.titleKey, needle) || row.notesKey.contains(needle);
}

QVariant BorrowedCopyModel::data(const QModelIndex& index, int role) const
{
    const int i = sourceRow(index);
    if (i < 0)
        return {};
    const Row& row = rows_[std::size_t(i)];
    switch (role) {
    case CopyIdRole:
        return row.copyId.value_or(-1);
    case BookIdRole:
        return row.bookId.value_or(-1);
    case TitleRole:
        return orUnknown(row.title);
    case LenderLineRole:
        // An unknown lender gives no line at all, not a label with nothing behind it.
        return row.lender.isEmpty()
                   ? QString()
                   : LabelText::join(text(LabelText::kKey), text("borrowed_from"), row.lender);
    case DatesLeadRole:
        return datesLead(row.acquisitionDate, row.dueDate);
    case DueDateRole:
        return shownDate(row.dueDate);
    case OverdueRole:
        return row.overdue;
    // A fixed word the view can test; BadgeTextRole gives the translated text for the same state.
    case BadgeRole:
        return row.overdue ? QStringLiteral("overdue") : QStringLiteral("active");
    case BadgeTextRole:
        return row.overdue ? text("filter_overdue") : text("filter_active");
    case CoverUrlRole:
        return row.cover;
    default:
        return {};
    }
}

QHash<int, QByteArray> BorrowedCopyModel::roleNames() const
{
    return {{CopyIdRole, "copyId"},       {BookIdRole, "bookId"},
            {TitleRole, "title"},         {LenderLineRole, "lenderLine"},
            {DatesLeadRole, "datesLead"}, {DueDateRole, "dueDate"},
            {OverdueRole, "overdue"},     {BadgeRole, "badge"},
            {BadgeTextRole, "badgeText"}, {CoverUrlRole, "coverUrl"}};
}

} // namespace vellumora
