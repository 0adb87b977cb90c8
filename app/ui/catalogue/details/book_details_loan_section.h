#pragma once

#include "models/books/copy.h"
#include "models/contacts/contact.h"
#include "models/contacts/loan.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vellumora {

// The rows of a book's active loans on its details page: who holds which copy, notes about
// them, and the due date judged against the clock.
class BookLoanSection
{
public:
    // How a due date stands; the view maps these to its colours.
    enum class Urgency { None, Late, Soon, Comfortable };

    struct Row
    {
        bool lent = false; // a copy of ours out on loan (else one we hold)
        // A copy held for a loan offer to another library, which has not taken it yet.
        bool offered = false;
        std::optional<int> copyNumber;
        QString contactName;
        std::optional<QString> notes;
        std::optional<int> daysLeft;
        std::optional<QDate> dueDate;
        bool overdue = false;
        Urgency urgency = Urgency::None;
    };

    struct Input
    {
        QList<Loan> loans;  // already limited to the book's copies
        QList<Copy> copies; // in list order
        QHash<std::int64_t, QString> contactNotes;
        bool canLend = true;
        bool canBorrow = true;
    };

    // The active loans, then the copies held for an offer (while lending is on).
    static QList<Row> rows(const Input& input, const QDateTime& now);

    // Whole days from `now` to the due moment, truncated toward zero; none when the text is no
    // date. A date without a time is local midnight.
    static std::optional<int> daysLeft(const QString& dueDate, const QDateTime& now);
    static Urgency urgencyOf(std::optional<int> daysLeft);

    using Translate = std::function<QString(const QString&)>;
    // The row for the view: {lent, title, notes, hasDate, dateText, urgency, overdue,
    // overdueText, accessibleText}.
    static QVariantMap toVariant(const Row& row, const Translate& tr, const QLocale& locale);
};

} // namespace vellumora
