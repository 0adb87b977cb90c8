/*
 * Turns loosely typed search answers into flat maps ready for display. workCard makes one card for
 * a work with a page per edition, while resultCard makes one card for a single hit; both read
 * fields through the same null-tolerant helpers and share the badge rules. Fallback colours are
 * computed from the title alone, so a card keeps its colour when it is rebuilt. Nothing is stored
 * between calls except a constant language table.
 */
#include "ui/catalogue/external_search_cards.h"

#include <QHash>

#include <array>
#include <initializer_list>
#include <cmath>
#include <random>

namespace vellumora::external_search {

namespace {

QString textField(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// An empty string counts as present, so resultCard replaces a null title with its default text but
// leaves an empty one empty.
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

// The first match wins. The "bnf" test ignores case, the other two do not, and a source that
// matches none of them gets the last badge.
SourceBadge sourceBadge(const QString& source)
{
    // The same colours as the cover picker's badges.
    if (source.contains(QLatin1String("Inventaire")))
        return {QStringLiteral("INV"), QColor(0x4C, 0xAF, 0x50)};
    if (source.toLower().contains(QLatin1String("bnf")))
        return {QStringLiteral("BNF"), QColor(0xFF, 0x98, 0x00)};
    if (source.contains(QLatin1String("Google")))
        return {QStringLiteral("GB"), QColor(0xF4, 0x43, 0x36)};
    return {QStringLiteral("OL"), QColor(0x21, 0x96, 0xF3)};
}

QColor coverTileColor(const QString& title)
{
    if (title.isEmpty())
        return QColor(0x9E, 0x9E, 0x9E);
    // The hash seeds the generator, so equal titles give equal colours. Channels stop at 199 of
    // 255, which keeps the tile away from white.
    std::mt19937 random(quint32(qHash(title)));
    std::uniform_int_distribution<int> channel(0, 199);
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    const int r = channel(random);
    const int g = channel(random);
    const int b = channel(random);
    return QColor(r, g, b);
}

QColor titleHashColor(const QString& title)
{
    // The low 24 bits serve directly as red, green and blue: 0x123456 gives 0x12, 0x34 and 0x56.
    // Unlike the tile colour there is no upper limit, so light colours can occur.
    const quint32 bits = quint32(qHash(title)) & 0xFFFFFFu;
    return QColor::fromRgb(QRgb(0xFF000000u | bits));
}

QString languageLabel(const QString& language)
{
    if (language.isEmpty())
        return {};
    struct Row
    {
        const char* label;
        std::initializer_list<const char*> keys;
    };
    static const std::array<Row, 10> rows{{
        {"FR", {"fr", "fre", "fra", "french"}},
        {"EN", {"en", "eng", "english"}},
        {"ES", {"es", "spa", "spanish"}},
        {"DE", {"de", "ger", "deu", "german"}},
        {"IT", {"it", "ita", "italian"}},
        {"PT", {"pt", "por", "portuguese"}},
        {"NL", {"nl", "dut", "nld", "dutch"}},
        {"RU", {"ru", "rus", "russian"}},
        {"JA", {"ja", "jpn", "japanese"}},
        {"ZH", {"zh", "chi", "zho", "chinese"}},
    }};
    const QString lower = language.toLower();
    for (const Row& row : rows)
        for (const char* key : row.keys)
            if (lower == QLatin1String(key))
                return QString::fromLatin1(row.label);
    // Keys match only as a whole, so unlisted values and regional tags are cut to two letters:
    // "pt-br" becomes "PT" and "sv" becomes "SV".
    return lower.toUpper().left(2);
}

QString truncateSummary(const QString& summary)
{
    constexpr qsizetype kLimit = 120;
    if (summary.size() <= kLimit)
        return summary;
    QString cut = summary.left(kLimit);
    const qsizetype space = cut.lastIndexOf(u' ');
    // A cut at a space is taken only if it keeps more than about 70 percent of the limit. With the
    // last space at 100 the text ends there; with it at 50, or with none (-1), all 120 characters
    // stay.
    if (space > qsizetype(kLimit * 0.7))
        cut.truncate(space);
    return cut + QStringLiteral("...");
}

// Looks among the other editions for a cover to lend to this one: the same language scores 10 and
// the same publisher 5, so language outweighs publisher. Gives nullopt when no other edition has a
// cover.
std::optional<QString> fallbackCover(const QVariantList& editions, qsizetype index)
{
    const QVariantMap own = editions.value(index).toMap();
    const QString ownLanguage = languageLabel(textField(own, "language"));
    const QString ownPublisher = textField(own, "publisher").toLower();
    std::optional<QString> best;
    // Starting below zero lets a cover with score 0 be taken when nothing matches better.
    int bestScore = -1;
    for (qsizetype i = 0; i < editions.size(); ++i) {
        if (i == index)
            continue;
        const QVariantMap other = editions[i].toMap();
        const QString cover = textField(other, "cover_url");
        if (cover.isEmpty())
            continue;
        int score = 0;
        // Labels are compared, not raw codes, so "fre" and "French" agree. Two empty languages do
        // not count as a match.
        if (!ownLanguage.isEmpty() && languageLabel(textField(other, "language")) == ownLanguage)
            score += 10;
        if (!ownPublisher.isEmpty() && textField(other, "publisher").toLower() == ownPublisher)
            score += 5;
        // Strictly greater, so the earliest edition wins a tie.
        if (score > bestScore) {
            best = cover;
            bestScore = score;
        }
    }
    return best;
}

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
        // An edition without a source keeps the empty badge text and has no badgeColor key at all.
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

QVariantMap resultCard(const QVariantMap& item)
{
    const QString title =
        present(item, "title") ? textField(item, "title") : QStringLiteral("Unknown Title");
    const QString author =
        present(item, "author") ? textField(item, "author") : QStringLiteral("Unknown Author");
    // Absent parts are left out, so a year alone reads "1965" with no separator, while year and
    // publisher are joined by the bullet.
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
