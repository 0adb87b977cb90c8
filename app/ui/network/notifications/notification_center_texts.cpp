/*
 * Turns raw notification fields into what a tile shows: title, icon, route, accent role and age.
 * One table, keyed by event type, drives both the icon and route look-up and the choice of
 * placeholders for the title. An unlisted type falls back to a general icon, no route and its own
 * title. The functions keep no state besides that constant table, and translation is passed in by
 * the caller.
 */
#include "ui/network/notifications/notification_center_texts.h"

#include "ui/shell/navigation/notification_texts.h"
#include "utils/locale/display_format.h"

#include <QHash>
#include <QList>

#include <utility>

namespace vellumora::notification_center {

namespace {

// Says what an event's title and body stand for, and so which placeholders of its translated text
// they fill.
enum class Placeholders { Name, NameAndBook, BookAndSource, None, Reminder };

struct Row
{
    Placeholders placeholders;
    EventEntry entry;
};

const QHash<QString, Row>& table()
{
    // Built on the first call and then shared. A row with {} as its route opens nothing directly;
    // a new event type also needs a "notif_" translation unless it is a Reminder.
    static const QHash<QString, Row> rows{
        {"connection_request", {Placeholders::Name, {"person_add", "/network"}}},
        {"connection_accepted", {Placeholders::Name, {"how_to_reg", "/network"}}},
        {"peer_connected", {Placeholders::Name, {"how_to_reg", "/network"}}},
        {"new_follower", {Placeholders::Name, {"person_add", "/network"}}},
        {"follow_request", {Placeholders::Name, {"person_add_alt", "/network"}}},
        {"borrow_request", {Placeholders::NameAndBook, {"menu_book", "/requests?tab=requests"}}},
        {"borrow_accepted",
         {Placeholders::NameAndBook, {"check_circle_outline", "/requests?tab=borrowed"}}},
        {"borrow_rejected",
         {Placeholders::NameAndBook, {"highlight_off", "/requests?tab=requests"}}},
        {"book_returned",
         {Placeholders::NameAndBook, {"assignment_return", "/requests?tab=lent&status=returned"}}},
        {"book_reclaimed", {Placeholders::NameAndBook, {"replay", "/requests?tab=borrowed"}}},
        {"loan_offer", {Placeholders::NameAndBook, {"menu_book", {}}}},
        {"wishlist_match", {Placeholders::BookAndSource, {"favorite", {}}}},
        {"loan_due_reminder", {Placeholders::Reminder, {"notifications", {}}}},
        {"loan_due_today", {Placeholders::Reminder, {"notifications", {}}}},
        {"welcome", {Placeholders::None, {"notifications", {}}}},
    };
    return rows;
}

} // namespace

QString relativeTime(const QString& createdAt, const QDateTime& now, const Translate& translate)
{
    const QDateTime time = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // secsTo(now) is positive for a past time and negative for a future one. An empty result means
    // the age is outside the helper's range, so the date is used.
    if (auto age = notification_texts::ageWithinWeek(time.secsTo(now), translate))
        return *std::move(age);
    const QDate date = time.date();
    return DisplayFormat::dayMonth(date);
}

EventEntry eventEntry(const QString& eventType)
{
    const auto it = table().constFind(eventType);
    if (it == table().constEnd())
        return {QStringLiteral("notifications"), {}};
    return it->entry;
}

QString displayTitle(const QString& eventType, const QString& title,
                     const std::optional<QString>& body, const Translate& translate)
{
    const auto it = table().constFind(eventType);
    if (it == table().constEnd())
        return title;
    // The key comes from the event type: "borrow_request" gives "notif_borrow_request". Unlisted
    // types have already returned, so no key is made up for them.
    const QString key = QStringLiteral("notif_") + eventType;
    const QString other = body.value_or(QString());
    switch (it->placeholders) {
    case Placeholders::Name:
        return notification_texts::fillPlaceholders(translate(key), {{"{name}", title}});
    // In loan events the title is the book and the body the person: title "Dune" with body "Ana"
    // fills {book} with "Dune" and {name} with "Ana".
    case Placeholders::NameAndBook:
        return notification_texts::fillPlaceholders(translate(key),
                                                    {{"{name}", other}, {"{book}", title}});
    case Placeholders::BookAndSource:
        return notification_texts::fillPlaceholders(translate(key),
                                                    {{"{book}", title}, {"{source}", other}});
    case Placeholders::None:
        return translate(key);
    // Only an absent body falls back to the title; a body that is present but empty gives an empty
    // title.
    case Placeholders::Reminder:
        return body.value_or(title);
    }
    return title;
}

QString accentRole(const QString& category)
{
    if (category == QLatin1String("connections"))
        return QStringLiteral("primary");
    if (category == QLatin1String("loans"))
        return QStringLiteral("tertiary");
    if (category == QLatin1String("discoveries"))
        return QStringLiteral("secondary");
    return QStringLiteral("outline");
}

std::optional<qint64> wishlistPeerId(const std::optional<QString>& sourceType,
                                     const std::optional<QString>& sourceRef)
{
    if (!sourceType || *sourceType != QLatin1String("peer") || !sourceRef)
        return std::nullopt;
    // The id is the text before the first colon: "12:abc" gives 12. Without a colon there is no
    // id, and ":abc" leaves an empty string, which fails the number conversion below.
    const auto colon = sourceRef->indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 id = sourceRef->left(colon).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace vellumora::notification_center
