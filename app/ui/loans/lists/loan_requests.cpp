/*
 * Reads loosely typed request records and decides which are listed and how their ids, statuses and
 * colours appear. The functions keep no state; the caller passes in the current time and the
 * lists. Both isRecent() overloads pick a date text and share one cutoff test, while applyStatus()
 * finds its record through idText(), so ids compare as text whatever their JSON type.
 */
#include "ui/loans/lists/loan_requests.h"

#include "utils/locale/date_format.h"

#include <QSet>

namespace vellumora {
namespace {

// With now at 31 March 12:00 UTC the cutoff is 1 March 12:00 UTC; a date exactly on it is already
// too old, as the comparison is strict. A text that cannot be parsed counts as recent, so the
// request is not hidden.
bool recentSince(const QString& dateText, const QDateTime& now)
{
    const auto when = DateFormat::parseLenient(QStringView(dateText));
    return !when || *when > now.addSecs(-LoanRequests::kRecentSeconds);
}

} // namespace

QString LoanRequests::idText(const Json& record)
{
    if (!record.is_object())
        return {};
    const auto it = record.find("id");
    if (it == record.end() || it->is_null())
        return {};
    // Strings are taken out directly because dump() would add quotes. The number 42 and the string
    // "42" thus both give 42 and match each other.
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QString LoanRequests::textOf(const Json& record, const char* key, const QString& fallback)
{
    if (!record.is_object())
        return fallback;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

QString LoanRequests::statusOf(const Json& record)
{
    return textOf(record, "status", QStringLiteral("pending"));
}

bool LoanRequests::isRecent(const Json& request, const QDateTime& now)
{
    // A record whose status is missing or no text also passes here, since statusOf() reads it as
    // pending.
    if (statusOf(request) == QLatin1String("pending"))
        return true;
    QString when = textOf(request, "updated_at");
    // An empty "updated_at" is treated like a missing one.
    if (when.isEmpty())
        when = textOf(request, "created_at");
    return recentSince(when, now);
}

bool LoanRequests::isRecent(const protocol::CoreHubBorrowRequest& request, const QDateTime& now)
{
    if (request.status == "pending")
        return true;
    const std::string& when = request.resolvedAt && !request.resolvedAt->empty()
                                  ? *request.resolvedAt
                                  : request.createdAt;
    return recentSince(QString::fromStdString(when), now);
}

QString LoanRequests::statusColor(const QString& status)
{
    if (status == QLatin1String("accepted"))
        return QStringLiteral("#43A047");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("#E53935");
    return QStringLiteral("#FB8C00");
}

QStringList LoanRequests::hubIsbns(const std::vector<protocol::CoreHubBorrowRequest>& received,
                                   const std::vector<protocol::CoreHubBorrowRequest>& sent)
{
    QStringList out;
    // The set answers whether an ISBN was already taken, while the list keeps the order of first
    // appearance: received A, B and sent B, C give A, B, C. Texts are compared exactly, so a
    // hyphenated form counts as a different ISBN.
    QSet<QString> seen;
    for (const auto* list : {&received, &sent}) {
        for (const auto& request : *list) {
            const QString isbn = QString::fromStdString(request.isbn);
            if (isbn.isEmpty() || seen.contains(isbn))
                continue;
            seen.insert(isbn);
            out << isbn;
        }
    }
    return out;
}

bool LoanRequests::applyStatus(std::vector<Json>& received, std::vector<Json>& sent,
                               const QString& id, const QString& status)
{
    for (auto* list : {&received, &sent}) {
        for (Json& record : *list) {
            if (idText(record) == id) {
                // Adds the field when the record has none.
                record["status"] = status.toStdString();
                return true;
            }
        }
    }
    return false;
}

} // namespace vellumora
