/*
 * Turns search results into the maps that the cards draw, so a view has no rules of its own to
 * apply. workCard builds one page for each edition of a work and borrows a sibling's cover where
 * an edition has none; resultCard builds a flat entry for a single record. Badges, tile colours
 * and language labels come from edition_style, which keeps them alike across the screens that use
 * it. The functions hold no state and leave their input unchanged.
 */
#include "ui/catalogue/search/external_search_cards.h"

#include "ui/catalogue/search/edition_style.h"

#include <QHash>

#include <array>
#include <cmath>
#include <initializer_list>
#include <random>

namespace vellumora::external_search {

namespace {

// Missing and null values both read as an empty text, so callers need not test for the key.
QString textField(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// An empty text still counts as present here, unlike in edition_style::has.
bool present(const QVariantMap& map, const char* key)
{
    const auto it = map.constFind(QLatin1String(key));
    return it != map.constEnd() && it->isValid() && !it->isNull();
}

QString yearText(const QVariantMap& map)
{
    if (!present(map, "publication_year"))
        return {};
    const QVariant year = map.value(QStringLiteral("publication_year"));
    // JSON numbers may arrive as doubles: 1965.0 reads as 1965.
    if (year.typeId() == QMetaType::Double && year.toDouble() == std::floor(year.toDouble()))
        return QString::number(qint64(year.toDouble()));
    return year.toString();
}

QString firstLetter(const QString& title)
{
    return title.isEmpty() ? QString() : title.left(1).toUpper();
}

} // namespace

SourceBadge sourceBadge(const QString& source)
{
    return {edition_style::sourceLabel(source), edition_style::sourceColor(source)};
}

QColor coverTileColor(const QString& title)
{
    return edition_style::coverColor(title);
}

// Takes the low 24 bits as red, green and blue and forces full opacity: a hash of 0x12345678 gives
// 0xFF345678.
QColor titleHashColor(const QString& title)
{
    const quint32 bits = quint32(qHash(title)) & 0xFFFFFFu;
    return QColor::fromRgb(QRgb(0xFF000000u | bits));
}

QString languageLabel(const QString& language)
{
    return edition_style::languageLabel(language);
}

// Summaries of up to 120 characters come back unchanged. A longer one is cut at 120, then
// shortened to the last space if that lies beyond index 84: a space at 110 leaves 110 characters,
// one at 60 is ignored. The three dots come on top, so the text can reach 123.
QString truncateSummary(const QString& summary)
{
    constexpr qsizetype kLimit = 120;
    if (summary.size() <= kLimit)
        return summary;
    QString cut = summary.left(kLimit);
    const qsizetype space = cut.lastIndexOf(u' ');
    if (space > qsizetype(kLimit * 0.7))
        cut.truncate(space);
    return cut + QStringLiteral("...");
}

// Scores each other edition that has a cover: 10 for the same language plus 5 for the same
// publisher. Language alone therefore beats publisher alone, and 15 beats both.
std::optional<QString> fallbackCover(const QVariantList& editions, qsizetype index)
{
    const QVariantMap own = editions.value(index).toMap();
    // Languages are compared by label, so "fre" and "fr" match.
    const QString ownLanguage = languageLabel(textField(own, "language"));
    const QString ownPublisher = textField(own, "publisher").toLower();
    std::optional<QString> best;
    // Starting below 0 lets a cover that matches in nothing still be taken when there is no better
    // one.
    int bestScore = -1;
    for (qsizetype i = 0; i < editions.size(); ++i) {
        if (i == index)
            continue;
        const QVariantMap other = editions[i].toMap();
        const QString cover = textField(other, "cover_url");
        if (cover.isEmpty())
            continue;
        int score = 0;
        // An unknown language or publisher earns no points, or two editions that both lack it
        // would pass for a match.
        if (!ownLanguage.isEmpty() && languageLabel(textField(other, "language")) == ownLanguage)
            score += 10;
        if (!ownPublisher.isEmpty() && textField(other, "publisher").toLower() == ownPublisher)
            score += 5;
        // Strictly greater, so the earlier edition wins a tie.
        if (score > bestScore) {
            best = cover;
            bestScore = score;
        }
    }
    return best;
}

// Adds exactly one page per edition, in the same order. The position of a page thus serves as the
// edition index when one is added to the library; skipping or sorting pages here would break that.
QVariantMap workCard(const QVariantMap& work)
{
    const QString title = textField(work, "title");
    const QVariantList editions = work.value(QStringLiteral("editions")).toList();
    QVariantList pages;
    pages.reserve(editions.size());
    for (qsizetype i = 0; i < editions.size(); ++i) {
        const QVariantMap edition = editions[i].toMap();
        QString cover = textField(edition, "cover_url");
        if (cover.isEmpty())
            cover = fallbackCover(editions, i).value_or(QString());
        QVariantMap page{
            {QStringLiteral("coverUrl"), cover},
            {QStringLiteral("publisher"), textField(edition, "publisher")},
            {QStringLiteral("year"), yearText(edition)},
            {QStringLiteral("language"), languageLabel(textField(edition, "language"))},
            {QStringLiteral("hasIsbn"), present(edition, "isbn")},
            {QStringLiteral("summary"), truncateSummary(textField(edition, "summary"))},
            {QStringLiteral("badge"), QString()},
        };
        // Guarded because sourceBadge names a catalogue even for an empty source. Without a source
        // the label stays empty and the map has no badgeColor.
        if (present(edition, "source")) {
            const SourceBadge badge = sourceBadge(textField(edition, "source"));
            page[QStringLiteral("badge")] = badge.label;
            page[QStringLiteral("badgeColor")] = badge.color;
        }
        pages.append(page);
    }
    return {{QStringLiteral("title"), title},
            {QStringLiteral("author"), textField(work, "author")},
            {QStringLiteral("tileColor"), coverTileColor(title)},
            {QStringLiteral("letter"), firstLetter(title)},
            {QStringLiteral("editions"), pages}};
}

// The placeholders replace a title or author that is missing or null, and they also feed the
// letter, the colour and the cover label.
QVariantMap resultCard(const QVariantMap& item, const QString& unknownTitle,
                       const QString& unknownAuthor)
{
    const QString title = present(item, "title") ? textField(item, "title") : unknownTitle;
    const QString author = present(item, "author") ? textField(item, "author") : unknownAuthor;
    // Collected as a list so that the separator appears only when both year and publisher are
    // there.
    QStringList meta;
    if (present(item, "publication_year"))
        meta << yearText(item);
    if (present(item, "publisher"))
        meta << textField(item, "publisher");
    const SourceBadge badge = sourceBadge(textField(item, "source"));
    return {{QStringLiteral("title"), title},
            {QStringLiteral("author"), author.toUpper()},
            {QStringLiteral("coverUrl"), textField(item, "cover_url")},
            {QStringLiteral("letter"), firstLetter(title)},
            {QStringLiteral("errorColor"), titleHashColor(title)},
            {QStringLiteral("coverLabel"),
             author.isEmpty() ? title : title + QStringLiteral(", ") + author},
            {QStringLiteral("meta"), meta.join(QStringLiteral(" • "))},
            {QStringLiteral("badge"), badge.label},
            {QStringLiteral("badgeColor"), badge.color},
            {QStringLiteral("language"),
             present(item, "language") ? textField(item, "language").toUpper() : QString()}};
}

} // namespace vellumora::external_search
