/*
 * Turns a book's loans and copies into rows, and a row into the map its view reads. rows() pairs
 * loans with copies by id, drops those the lending and borrowing switches rule out, and fills the
 * date fields through daysLeft() and urgencyOf(). Copies with the status "offered" follow after
 * the loans. The current time is passed in, so one call judges its rows against the same moment.
 */
#include "ui/catalogue/details/book_details_loan_section.h"

#include "rules/loan_due.h"
#include "utils/locale/date_display.h"
#include "utils/locale/date_format.h"

namespace vellumora {

std::optional<int> BookLoanSection::daysLeft(const QString& dueDate, const QDateTime& now)
{
    const auto due = DateFormat::parseLenient(QStringView(dueDate));
    if (!due)
        return std::nullopt;
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // A loan due in 36 hours gives 1, and one due 12 hours ago gives 0. Zero therefore does not
    // tell which side of the due moment we are on, and rows() sets overdue separately.
    return int(now.msecsTo(*due) / kDayMs); // integer division truncates toward zero
}

BookLoanSection::Urgency BookLoanSection::urgencyOf(std::optional<int> days)
{
    if (!days)
        return Urgency::None;
    // Negative counts land here too. Counts from 4 to 7 fall through to Soon, and 8 or more is
    // Comfortable.
    if (*days <= 3)
        return Urgency::Late;
    if (*days > 7)
        return Urgency::Comfortable;
    return Urgency::Soon;
}

QList<BookLoanSection::Row> BookLoanSection::rows(const Input& input, const QDateTime& now)
{
    QList<Row> out;
    for (const Loan& loan : input.loans) {
        qsizetype position = -1;
        for (qsizetype i = 0; i < input.copies.size(); ++i) {
            if (input.copies[i].id() == loan.copyId()) {
                position = i;
                break;
            }
        }
        // A loan whose copy is not in the list gets no row.
        if (position < 0)
            continue;
        Row row;
        row.lent = input.copies[position].status() == QLatin1String("loaned");
        // Any status other than "loaned" counts as borrowed here and depends on canBorrow.
        if (row.lent ? !input.canLend : !input.canBorrow)
            continue;
        // The number is the place in the full copy list, counted from 1, so the third copy stays 3
        // even when the first two have no row.
        if (input.copies.size() > 1)
            row.copyNumber = int(position) + 1;
        row.contactName = loan.contactName();
        if (const auto it = input.contactNotes.find(loan.contactId());
            it != input.contactNotes.end())
            row.notes = *it;
        row.daysLeft = daysLeft(loan.dueDate(), now);
        // A value means this same text has already parsed, so the second parse is dereferenced
        // without a check.
        if (row.daysLeft) {
            row.dueDate = DateFormat::parseLenient(QStringView(loan.dueDate()))->date();
            row.overdue = LoanDue::isOverdue(loan.dueDate(), now.date());
        }
        row.urgency = urgencyOf(row.daysLeft);
        out.append(row);
    }
    for (qsizetype i = 0; input.canLend && i < input.copies.size(); ++i) {
        if (input.copies[i].status() != QLatin1String("offered"))
            continue;
        // Contact, date and urgency keep their defaults, as no loan stands behind this row.
        Row row;
        row.lent = true;
        row.offered = true;
        if (input.copies.size() > 1)
            row.copyNumber = int(i) + 1;
        out.append(row);
    }
    return out;
}

QVariantMap BookLoanSection::toVariant(const Row& row, const Translate& tr, const QLocale& locale)
{
    QString title;
    if (row.copyNumber)
        title = tr(QStringLiteral("copy_number")) + ' ' + QString::number(*row.copyNumber) +
                QStringLiteral(" · ");
    if (row.offered)
        title += tr(QStringLiteral("copy_offered_waiting"));
    else
        title += tr(row.lent ? QStringLiteral("lent_to") : QStringLiteral("borrowed_from")) + ' ' +
                 row.contactName;
    QString dateText;
    if (row.dueDate)
        dateText =
            tr(QStringLiteral("due_on_date"))
                .replace(QStringLiteral("{date}"), DateDisplay::mediumDate(*row.dueDate, locale));
    // Sent with each row, overdue or not, so the view must look at "overdue" before showing it.
    const QString overdueText = tr(QStringLiteral("loan_overdue"));
    QString accessible = title;
    if (row.notes)
        accessible += QStringLiteral(". ") + *row.notes;
    if (!dateText.isEmpty())
        accessible += QStringLiteral(". ") + dateText;
    if (row.overdue)
        accessible += QStringLiteral(". ") + overdueText;
    // Indexed by the enum's value, so the order must follow Urgency.
    static const char* const kUrgency[] = {"none", "late", "soon", "comfortable"};
    return {{"lent", row.lent},
            {"title", title},
            {"notes", row.notes.value_or(QString())},
            {"hasDate", row.dueDate.has_value()},
            {"dateText", dateText},
            {"urgency", QString::fromLatin1(kUrgency[int(row.urgency)])},
            {"overdue", row.overdue},
            {"overdueText", overdueText},
            {"accessibleText", accessible}};
}

} // namespace vellumora
