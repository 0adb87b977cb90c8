/*
 * Turns notification records into what the user reads: an age, an icon with a target page, a title
 * line and a badge label. The functions keep no state beyond constant tables. Translation, the
 * current time and the locale are passed in by the caller, so the same input gives the same text
 * as long as the translations do.
 */
#include "ui/shell/navigation/notification_texts.h"

#include "utils/locale/display_format.h"
#include "utils/locale/number_format.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <utility>

namespace vellumora::notification_texts {

// Each unit is a whole-number division of the one before, so ages round down: 119 seconds is 1
// minute, 5400 seconds is 1 hour, and 604799 seconds is still 6 days. A negative value falls under
// the first test.
std::optional<QString> ageWithinWeek(qint64 seconds, const Translate& translate)
{
    const auto inUnit = [&](const char* key, qint64 count) {
        return translate(QString::fromLatin1(key))
            .replace(QStringLiteral("{count}"), QString::number(count));
    };
    if (seconds < 60)
        return translate(QStringLiteral("time_just_now"));
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return inUnit("time_minutes_short", minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return inUnit("time_hours_short", hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return inUnit("time_days_short", days);
    return std::nullopt;
}

QString relativeTime(const QString& createdAt, const QDateTime& now, const Translate& translate)
{
    const QDateTime time = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // secsTo(now) is positive for a past time.
    if (auto age = ageWithinWeek(time.secsTo(now), translate))
        return *std::move(age);
    const QDate date = time.toLocalTime().date();
    return DisplayFormat::dayMonth(date);
}

// The table is built on the first call. The routes may carry a query that picks a tab, so they are
// for navigating, not for comparing with a bare path.
EventStyle styleFor(const QString& eventType)
{
    static const QHash<QString, EventStyle> styles{
        {"connection_request", {"person_add", "/network"}},
        {"connection_accepted", {"how_to_reg", "/network"}},
        {"peer_connected", {"how_to_reg", "/network"}},
        {"new_follower", {"notifications", "/network"}},
        {"follow_request", {"notifications", "/network"}},
        {"borrow_request", {"import_contacts", "/requests?tab=requests"}},
        {"borrow_accepted", {"check_circle", "/requests?tab=borrowed"}},
        {"borrow_rejected", {"highlight_off", "/requests?tab=requests"}},
        {"book_returned", {"assignment_returned", "/requests?tab=lent&status=returned"}},
        {"book_reclaimed", {"replay", "/requests?tab=borrowed"}},
        {"loan_offer", {"import_contacts", "/notifications"}},
        {"wishlist_match", {"favorite", "/notifications"}},
        {"welcome", {"waving_hand", "/notifications"}},
    };
    return styles.value(eventType,
                        {QStringLiteral("notifications"), QStringLiteral("/notifications")});
}

// Fills the placeholders in one pass, so a name that itself reads "{book}" stays as it is.
QString fillPlaceholders(const QString& text, const QList<std::pair<QString, QString>>& values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // The first placeholder in the list that fits at position i wins, and the scan resumes
        // behind it in the source text, never in the inserted value. Placeholders must not be
        // empty: an empty one would match everywhere without moving i.
        for (const auto& [placeholder, value] : values) {
            if (QStringView(text).mid(i).startsWith(placeholder)) {
                out += value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

namespace {

bool isLoanEvent(const QString& eventType)
{
    static const QStringList loans{"borrow_request", "borrow_accepted", "borrow_rejected",
                                   "book_returned",  "book_reclaimed",  "loan_offer"};
    return loans.contains(eventType);
}

} // namespace

// The subject's role depends on the event: it fills "{name}" for connections and follows, but
// "{book}" for loans and wishlist matches, where the actor fills "{name}" or "{source}". A missing
// actor leaves that place empty.
QString formatTitle(const QString& eventType, const QString& subject,
                    const std::optional<QString>& actor,
                    const std::function<QString(const QString&)>& translate)
{
    const QString name = actor.value_or(QString());
    // Translation keys follow the event types, so "borrow_request" reads "notif_borrow_request"; a
    // renamed type needs its key renamed too.
    const QString key = QStringLiteral("notif_") + eventType;
    if (eventType == QLatin1String("connection_request") ||
        eventType == QLatin1String("connection_accepted") ||
        eventType == QLatin1String("peer_connected") ||
        eventType == QLatin1String("new_follower") || eventType == QLatin1String("follow_request"))
        return fillPlaceholders(translate(key), {{"{name}", subject}});
    if (isLoanEvent(eventType))
        return fillPlaceholders(translate(key), {{"{name}", name}, {"{book}", subject}});
    if (eventType == QLatin1String("wishlist_match"))
        return fillPlaceholders(translate("notif_wishlist_match"),
                                {{"{book}", subject}, {"{source}", name}});
    if (eventType == QLatin1String("welcome"))
        return translate("notif_welcome");
    // An unknown type shows its record's title untranslated, so no key is looked up that might not
    // exist.
    return subject;
}

QString badgeText(int count, bool capped, const AppLocale& locale)
{
    if (count <= 0)
        return {};
    // 99 is still written out, 100 becomes "99+", and an uncapped 150 goes on to the locale's
    // number format.
    if (capped && count >= 100)
        return QStringLiteral("99+");
    return NumberFormat::count(count, locale);
}

} // namespace vellumora::notification_texts
