/*
 * Keeps the lent-out loans as rows and tells the base model which of them pass a status or a
 * search and in what order they are shown. Rows arrive through setLoans, which judges each loan
 * against a day with rowOf, or ready-made through setRows, where both ways meet. data and rowAt
 * translate a shown position through sourceRow, while passesStatus, matchesSearch and orderVisible
 * work on indexes of rows_.
 */
#include "ui/loans/lists/lent_loan_model.h"

#include "rules/loan_due.h"
#include "utils/locale/label_text.h"

#include <algorithm>

namespace vellumora {

LentLoanModel::LentLoanModel(QString statusFilter, QObject* parent)
    : LoanTabModel({QStringLiteral("all"), QStringLiteral("active"), QStringLiteral("overdue"),
                    QStringLiteral("returned")},
                   std::move(statusFilter), parent)
{
}

LentLoanModel::Row LentLoanModel::rowOf(const Loan& loan, QDate today)
{
    Row row;
    row.loanId = loan.id();
    row.bookId = loan.bookId();
    row.title = loan.bookTitle();
    row.contactName = loan.contactName();
    row.loanDate = loan.loanDate();
    row.dueDate = loan.dueDate();
    row.coverUrl = loan.resolvedCoverUrl().value_or(QString());
    row.returned = loan.isReturned();
    // A returned loan is not overdue, however late it was. This keeps returned, overdue and active
    // apart, so a loan falls under exactly one of these filters.
    row.overdue = !row.returned && LoanDue::isOverdue(row.dueDate, today);
    row.titleKey = row.title.toLower();
    row.contactKey = row.contactName.toLower();
    return row;
}

void LentLoanModel::setLoans(const QList<Loan>& loans, QDate today)
{
    std::vector<Row> rows;
    rows.reserve(std::size_t(loans.size()));
    for (const Loan& loan : loans)
        rows.push_back(rowOf(loan, today));
    setRows(std::move(rows));
}

// Takes the rows as they are: the overdue flag and the lowered search keys must be filled in
// already, since nothing here works them out again.
void LentLoanModel::setRows(std::vector<Row> rows)
{
    replaceRows(rows_, std::move(rows), &Row::loanDate);
}

// The pointer leads into rows_ and is good only until the rows are next replaced.
const LentLoanModel::Row* LentLoanModel::rowAt(int i) const
{
    const int row = sourceRow(index(i));
    return row < 0 ? nullptr : &rows_[std::size_t(row)];
}

bool LentLoanModel::passesStatus(int i, const QString& status) const
{
    const Row& row = rows_[std::size_t(i)];
    // A late loan is left out here and is found under "overdue" and "all".
    if (status == QLatin1String("active"))
        return !row.returned && !row.overdue;
    if (status == QLatin1String("overdue"))
        return row.overdue;
    if (status == QLatin1String("returned"))
        return row.returned;
    // "all" ends here, as does any status not named above.
    return true;
}

bool LentLoanModel::matchesSearch(int i, const QString& needle) const
{
    const Row& row = rows_[std::size_t(i)];
    // Both keys go through shownHolds, matching data, which passes both texts through orUnknown.
    return shownHolds(row.titleKey, needle) || shownHolds(row.contactKey, needle);
}

void LentLoanModel::orderVisible(std::vector<int>& visible) const
{
    // The other filters each leave rows of one kind, returned or not, so there is nothing to
    // divide.
    if (statusFilter() != QLatin1String("all"))
        return;
    // Moves indexes only; rows_ keeps its order. With loan 1 returned, 0 1 2 3 becomes 0 2 3 1. A
    // plain partition could mix up the order within each group.
    std::stable_partition(visible.begin(), visible.end(),
                          [this](int i) { return !rows_[std::size_t(i)].returned; });
}

QVariant LentLoanModel::data(const QModelIndex& index, int role) const
{
    const int i = sourceRow(index);
    if (i < 0)
        return {};
    const Row& row = rows_[std::size_t(i)];
    switch (role) {
    case LoanIdRole:
        return row.loanId;
    case BookIdRole:
        return row.bookId.value_or(-1);
    case TitleRole:
        return orUnknown(row.title);
    case ContactLineRole:
        // Unlike the title, the name is joined to a label, so the line is never empty even without
        // a contact name.
        return LabelText::join(text(LabelText::kKey), text("lent_to"), orUnknown(row.contactName));
    case DatesLeadRole:
        return datesLead(row.loanDate, row.dueDate);
    case DueDateRole:
        return shownDate(row.dueDate);
    case OverdueRole:
        return row.overdue;
    case BadgeRole:
        return row.returned  ? QStringLiteral("returned")
               : row.overdue ? QStringLiteral("overdue")
                             : QStringLiteral("active");
    // Tests the states in the same order as BadgeRole, so word and text agree; a new state has to
    // be added to both.
    case BadgeTextRole:
        return row.returned  ? text("mark_returned")
               : row.overdue ? text("filter_overdue")
                             : text("filter_active");
    case CoverUrlRole:
        return row.coverUrl;
    case ReturnedRole:
        return row.returned;
    default:
        return {};
    }
}

QHash<int, QByteArray> LentLoanModel::roleNames() const
{
    return {{LoanIdRole, "loanId"},       {BookIdRole, "bookId"},
            {TitleRole, "title"},         {ContactLineRole, "contactLine"},
            {DatesLeadRole, "datesLead"}, {DueDateRole, "dueDate"},
            {OverdueRole, "overdue"},     {BadgeRole, "badge"},
            {BadgeTextRole, "badgeText"}, {CoverUrlRole, "coverUrl"},
            {ReturnedRole, "returned"}};
}

} // namespace vellumora
