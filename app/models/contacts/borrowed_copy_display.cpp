#include "models/contacts/borrowed_copy_display.h"

#include "utils/json/json_object_reader.h"

#include <QRegularExpression>

namespace vellumora {
namespace {

// "." must not cross a line end and the end anchor means the end of the whole text (\z), as the
// notes are free text that may hold several lines.
const QRegularExpression& lenderPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(?:Emprunté de|Borrowed from|Emprunté à)[:\\s]*"
                       "([^\\n\\r\\x{2028}\\x{2029}]+?)(?:\\s+jusqu|\\z)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& dueDatePattern()
{
    static const QRegularExpression re(QStringLiteral("jusqu'au\\s+(\\S+)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

BorrowedCopyDisplay BorrowedCopyDisplay::fromBookMap(const Json& book)
{
    const JsonObjectReader r(book, "borrowed copy");
    QString lender = r.textOr("lender_display_name", QString());
    QString dueDate = r.textOr("borrow_due_date", QString());
    const QString notes = r.textOr("notes", QString());

    if (lender.isEmpty() && !notes.isEmpty()) {
        const auto match = lenderPattern().match(notes);
        if (match.hasMatch()) {
            lender = match.captured(1).trimmed();
        }
    }
    if (dueDate.isEmpty() && !notes.isEmpty()) {
        const auto match = dueDatePattern().match(notes);
        if (match.hasMatch()) {
            dueDate = match.captured(1).trimmed();
        }
    }
    return BorrowedCopyDisplay(std::move(lender), std::move(dueDate));
}

} // namespace vellumora
