/*
 * Builds a ranked list of works from flat catalogue records through a fixed chain of steps.
 * groupResultsByWork files the records under a key of normalized title and author,
 * mergeVariantTitles joins near titles, orderEditions ranks the editions inside a work,
 * removeDuplicateEditions drops repeats, and the works themselves are ranked last. The order
 * matters: the duplicate pass keeps the first record it meets, and the ranking of works reads the
 * score of the edition left in front. No state changes between calls; the language and publisher
 * tables are built on first use and then read.
 */
#include "ui/catalogue/search/external_search_grouping.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace vellumora::external_search {

namespace {

// Codes and synonyms must be written in lower case: languagePart lower-cases its input and
// rowHolds then compares exactly.
struct LanguageRow
{
    const char* code;
    std::initializer_list<const char*> synonyms;
};

// Codes and the other texts catalogues use for the same language.
const std::array<LanguageRow, 10>& languageRows()
{
    static const std::array<LanguageRow, 10> rows{{
        {"fr", {"fre", "fra", "french", "français"}},
        {"en", {"eng", "english"}},
        {"es", {"spa", "spanish", "español"}},
        {"de", {"ger", "deu", "german", "deutsch"}},
        {"it", {"ita", "italian", "italiano"}},
        {"pt", {"por", "portuguese", "português"}},
        {"nl", {"dut", "nld", "dutch", "nederlands"}},
        {"ru", {"rus", "russian"}},
        {"ja", {"jpn", "japanese"}},
        {"zh", {"chi", "zho", "chinese"}},
    }};
    return rows;
}

// The rows as texts once: matching runs for every edition of every search.
struct LanguageTexts
{
    QString code;
    QStringList synonyms;
};

const std::vector<LanguageTexts>& languageTexts()
{
    static const std::vector<LanguageTexts> rows = [] {
        std::vector<LanguageTexts> out;
        for (const LanguageRow& row : languageRows()) {
            LanguageTexts texts{QString::fromLatin1(row.code), {}};
            for (const char* s : row.synonyms)
                texts.synonyms << QString::fromUtf8(s);
            out.push_back(std::move(texts));
        }
        return out;
    }();
    return rows;
}

bool rowHolds(const LanguageTexts& row, const QString& part)
{
    return part == row.code || row.synonyms.contains(part);
}

// Cuts at the first hyphen or underscore, so "en-US" and "en_GB" both give "en"; a text with
// neither, such as "French", comes back whole as "french".
QString languagePart(const QString& text)
{
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'-' || text[i] == u'_') {
            end = i;
            break;
        }
    }
    return text.left(end).toLower();
}

// Publishers whose records are mostly print-on-demand reissues.
constexpr std::array<const char*, 6> kSelfPublishingMarkers{
    "createspace",  "independently published", "autopublié", "auto-édition", "lulu.com",
    "kindle direct"};

// Missing and null values both become an empty text, so callers need only test isEmpty().
QString field(const QVariantMap& item, const QString& key)
{
    const QVariant value = item.value(key);
    return value.isNull() ? QString() : value.toString();
}

// The ranges are plain ASCII; QChar::isLetterOrNumber would also let accented letters through and
// change the title keys.
bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

QStringList titleWords(const QString& titlePart)
{
    QStringList words;
    for (const QString& w : titlePart.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Drops words of one or two characters, such as "le" or "of". A title like "it" ends up
        // with no words, and mergeVariantTitles then passes over it.
        if (w.size() > 2)
            words << w;
    }
    return words;
}

// Compares letter by letter at the same position, measured against the longer word. "book" and
// "books" share 4 of 5 places (0.8) and match; "potter" and "poter" share 3 of 6 (0.5) and do not,
// because a dropped letter shifts the rest.
bool wordsMatch(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const qsizetype shorter = std::min(a.size(), b.size());
    const qsizetype longer = std::max(a.size(), b.size());
    qsizetype same = 0;
    for (qsizetype i = 0; i < shorter; ++i) {
        if (a[i] == b[i])
            ++same;
    }
    return longer > 0 && double(same) / double(longer) > 0.7;
}

// Cuts the fraction off, so 87.9 counts as 87; a missing score counts as 0.
int relevanceOf(const QVariantMap& edition)
{
    return static_cast<int>(
        std::trunc(edition.value(QStringLiteral("relevance_score")).toDouble()));
}

// One work while it is being built. Key, title and author come from the first record filed under
// it; later records add editions and may raise the relevance.
struct Work
{
    QString key;
    QString title;
    QVariant author;
    QList<QVariantMap> editions;
    // Set once another work has taken over the editions. The work stays in the list until the
    // merge is done, so the indexes of the running loops stay valid.
    bool absorbed = false;
    // Kept up to date as editions arrive: the merge pass compares every pair of works.
    QString authorKey;
    QStringList words;
    int bestRelevance = 0; // never negative

    void add(const QVariantMap& edition)
    {
        editions.append(edition);
        bestRelevance = std::max(bestRelevance, relevanceOf(edition));
    }
};

int bestRelevanceScore(const Work& work)
{
    return work.bestRelevance;
}

// Separates a missing year, which merely sorts last among equal scores, from one that cannot be
// ordered and makes orderEditions report failure.
enum class Year { Absent, Whole, Invalid };

// Writes year only when it returns Whole; otherwise the caller's value stands. A year held as
// text, such as "1998", is not parsed and counts as Invalid.
Year yearOf(const QVariantMap& edition, qint64& year)
{
    const QVariant v = edition.value(QStringLiteral("publication_year"));
    if (v.isNull())
        return Year::Absent;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        year = v.toLongLong();
        return Year::Whole;
    case QMetaType::Double: {
        // JSON numbers may arrive as doubles; a whole one is still a year.
        const double d = v.toDouble();
        // 1998.0 passes as 1998 and 1998.5 is Invalid. The isfinite test is needed because an
        // infinity equals its own trunc and must not reach the integer cast.
        if (std::isfinite(d) && d == std::trunc(d)) {
            year = static_cast<qint64>(d);
            return Year::Whole;
        }
        return Year::Invalid;
    }
    default:
        return Year::Invalid;
    }
}

// Gives the keys under which two records count as the same edition; sharing one is enough. Title,
// publisher and year serve as a key only when there is neither a cover nor an ISBN text of at
// least ten characters.
QStringList editionKeys(const QVariantMap& edition)
{
    QStringList keys;
    const QString isbn = field(edition, QStringLiteral("isbn")).trimmed();
    const QString cover = field(edition, QStringLiteral("cover_url")).trimmed();
    if (isbn.size() >= 10)
        keys << QStringLiteral("isbn:") + normalizeIsbn(isbn);
    if (!cover.isEmpty())
        keys << QStringLiteral("cover:") + cover;
    if (keys.isEmpty()) {
        qint64 year = 0;
        // A whole year is written as an integer, so 1998 and 1998.0 give the same key; anything
        // else goes in as its raw text.
        const QString yearText = yearOf(edition, year) == Year::Whole
                                     ? QString::number(year)
                                     : field(edition, QStringLiteral("publication_year"));
        keys << QStringLiteral("visual:") +
                    field(edition, QStringLiteral("title")).trimmed().toLower() + u'|' +
                    field(edition, QStringLiteral("publisher")).trimmed().toLower() + u'|' +
                    yearText;
    }
    return keys;
}

// Compares works pairwise within one author key and moves the editions of the less relevant work
// into the other. Works without an author key are left alone, since a similar title by itself does
// not show they belong together.
void mergeVariantTitles(QList<Work>& works)
{
    for (qsizetype a = 0; a < works.size(); ++a) {
        if (works[a].absorbed || works[a].authorKey.isEmpty())
            continue;
        for (qsizetype b = a + 1; b < works.size(); ++b) {
            if (works[b].absorbed || works[b].authorKey != works[a].authorKey)
                continue;
            const QStringList& aWords = works[a].words;
            const QStringList& bWords = works[b].words;
            if (aWords.isEmpty() || bWords.isEmpty())
                continue;
            // The list with fewer words is tested against the other, so extra words do not prevent
            // a merge: "the hobbit" and "the hobbit illustrated" join because "the" and "hobbit"
            // both find a partner.
            const QStringList& tested = bWords.size() < aWords.size() ? bWords : aWords;
            const QStringList& other = bWords.size() < aWords.size() ? aWords : bWords;
            const bool all = std::all_of(tested.begin(), tested.end(), [&](const QString& w) {
                return std::any_of(other.begin(), other.end(),
                                   [&](const QString& o) { return wordsMatch(w, o); });
            });
            if (!all)
                continue;
            // On equal relevance the earlier work wins, and with it its key, title and author.
            const bool bWins = works[b].bestRelevance > works[a].bestRelevance;
            Work& absorber = bWins ? works[b] : works[a];
            Work& absorbed = bWins ? works[a] : works[b];
            absorber.editions.append(absorbed.editions);
            absorber.bestRelevance = std::max(absorber.bestRelevance, absorbed.bestRelevance);
            absorbed.absorbed = true;
            // Work a is now absorbed and must not take in more. Work b carries on with its own
            // comparisons when the outer loop reaches it.
            if (bWins)
                break;
        }
    }
}

// Orders editions best first; false when two equally scored editions cannot be ordered by year.
bool orderEditions(QList<QVariantMap>& editions, const QStringList& languages)
{
    struct Ranked
    {
        QVariantMap edition;
        int score;
        Year year;
        qint64 value;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(editions.size());
    for (const QVariantMap& e : editions) {
        // Scores and years are worked out once per edition here, not again at each comparison of
        // the sort.
        Ranked r{e, editionScore(e, languages), Year::Absent, 0};
        r.year = yearOf(e, r.value);
        ranked.push_back(std::move(r));
    }
    bool valid = true;
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& x, const Ranked& y) {
        if (x.score != y.score)
            return x.score > y.score;
        // Noted only when the sort compares two editions of equal score, so an unusable year does
        // no harm in a work with one edition or where the scores differ.
        if (x.year == Year::Invalid || y.year == Year::Invalid)
            valid = false;
        const bool xHas = x.year == Year::Whole;
        const bool yHas = y.year == Year::Whole;
        // With equal scores, a known year goes before an unknown one, and then the newer year
        // first.
        if (xHas != yHas)
            return xHas;
        return xHas && x.value > y.value;
    });
    editions.clear();
    for (Ranked& r : ranked)
        editions.append(std::move(r.edition));
    return valid;
}

// Expects the editions best first, as the first holder of a key is the one kept. The keys of a
// dropped edition are not remembered: if B is dropped for sharing A's ISBN, a C that shares only
// B's cover stays.
void removeDuplicateEditions(QList<QVariantMap>& editions)
{
    QSet<QString> seen;
    QList<QVariantMap> kept;
    for (const QVariantMap& e : editions) {
        const QStringList keys = editionKeys(e);
        if (std::any_of(keys.begin(), keys.end(),
                        [&](const QString& k) { return seen.contains(k); }))
            continue;
        for (const QString& k : keys)
            seen.insert(k);
        kept.append(e);
    }
    editions = std::move(kept);
}

} // namespace

QStringList languageListForFilter(const std::optional<QString>& filter,
                                  const QStringList& userLanguages)
{
    if (!filter)
        return userLanguages;
    // With an empty list editionScore ignores the language and groupResultsByWork gives no
    // language bonus.
    if (*filter == QLatin1String("*"))
        return {};
    return {*filter};
}

bool languagesMatch(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString pa = languagePart(a);
    const QString pb = languagePart(b);
    if (pa == pb)
        return true;
    // The parts differ, but they may still be two names from one row, such as "fre" and
    // "français".
    const auto& rows = languageTexts();
    return std::any_of(rows.begin(), rows.end(), [&](const LanguageTexts& row) {
        return rowHolds(row, pa) && rowHolds(row, pb);
    });
}

QString normalizeTitle(const QString& title)
{
    const QString lower = title.toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            // A space is written only once another kept character follows, so "Tintin & Milou"
            // gives "tintin milou" and no space is left at the end. Accents and punctuation vanish
            // without a space: "L'Étranger" becomes "ltranger".
            pendingSpace = true;
        } else if (isAsciiWordChar(c)) {
            if (pendingSpace && !out.isEmpty())
                out += u' ';
            pendingSpace = false;
            out += c;
        }
    }
    return out;
}

QString normalizeAuthorForGrouping(const QString& author)
{
    const QString a = author.toLower().trimmed();
    if (a.isEmpty())
        return {};
    // A comma is taken to mean surname first, so "Hugo, Victor" and "Victor Hugo" both give
    // "hugo".
    const qsizetype comma = a.indexOf(u',');
    if (comma >= 0)
        return a.left(comma).trimmed();
    // The last word; the text is trimmed, so it ends in one.
    qsizetype start = a.size();
    while (start > 0 && !a[start - 1].isSpace())
        --start;
    return a.mid(start);
}

QString normalizeIsbn(const QString& isbn)
{
    QString clean;
    for (const QChar c : isbn) {
        // isDigit also accepts digits of other scripts, hence the extra ASCII bound.
        if (c.isDigit() && c.unicode() < 128)
            clean += c;
        else if (c == u'X' || c == u'x')
            clean += c;
    }
    // Prefix and check digit go, as the check digit differs between the two forms: 9780306406157
    // and 0306406152 both give 030640615. Other lengths and prefixes, such as 979, keep their
    // characters.
    if (clean.size() == 13 && clean.startsWith(QLatin1String("978")))
        return clean.mid(3, 9);
    if (clean.size() == 10)
        return clean.left(9);
    return clean;
}

// A fitting language, a cover, an ISBN and an ordinary publisher give 100 + 80 + 10 + 20 = 210, or
// 185 when the source is Google. An edition without a language gets neither the bonus nor the
// penalty.
int editionScore(const QVariantMap& edition, const QStringList& languages)
{
    int score = 0;
    if (!languages.isEmpty()) {
        const QString language = field(edition, QStringLiteral("language")).toLower();
        if (!language.isEmpty()) {
            const bool fits =
                std::any_of(languages.begin(), languages.end(),
                            [&](const QString& l) { return languagesMatch(language, l); });
            score += fits ? 100 : -50;
        }
    }
    if (!field(edition, QStringLiteral("cover_url")).isEmpty())
        score += 80;
    if (!field(edition, QStringLiteral("isbn")).isEmpty())
        score += 10;
    const QString publisher = field(edition, QStringLiteral("publisher")).toLower().trimmed();
    if (!publisher.isEmpty()) {
        static const QStringList markers = [] {
            QStringList out;
            for (const char* m : kSelfPublishingMarkers)
                out << QString::fromUtf8(m);
            return out;
        }();
        const bool selfPublished =
            std::any_of(markers.begin(), markers.end(),
                        [&](const QString& m) { return publisher.contains(m); });
        score += selfPublished ? -150 : 20;
    }
    if (field(edition, QStringLiteral("source")) == QLatin1String("Google"))
        score -= 25;
    return score;
}

std::optional<QVariantList> groupResultsByWork(const QVariantList& items,
                                               const QStringList& languages)
{
    QList<Work> works;
    // Holds positions in works, not pointers, because the list may move its elements as it grows.
    QHash<QString, qsizetype> byKey;
    for (const QVariant& v : items) {
        const QVariantMap item = v.toMap();
        const QString titleKey = normalizeTitle(field(item, QStringLiteral("title")));
        const QString authorKey = normalizeAuthorForGrouping(field(item, QStringLiteral("author")));
        const QString key = titleKey + u'|' + authorKey;
        const auto found = byKey.constFind(key);
        if (found != byKey.constEnd()) {
            works[*found].add(item);
            continue;
        }
        const QString author = field(item, QStringLiteral("author"));
        byKey.insert(key, works.size());
        Work work{key,
                  field(item, QStringLiteral("title")),
                  author.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(author),
                  {}};
        work.authorKey = authorKey;
        work.words = titleWords(titleKey);
        work.add(item);
        works.append(std::move(work));
    }

    mergeVariantTitles(works);
    // Shifts the remaining works, so the positions in byKey no longer hold from here on.
    works.removeIf([](const Work& w) { return w.absorbed; });

    for (Work& w : works) {
        // One work that cannot be ordered makes the whole grouping return nothing, not just that
        // work.
        if (!orderEditions(w.editions, languages))
            return std::nullopt;
        removeDuplicateEditions(w.editions);
    }

    qDebug().noquote() << QStringLiteral("🔄 SORTING WORKS v2 (langs=[%1]):")
                              .arg(languages.join(QStringLiteral(", ")));
    int logged = 0;
    for (const Work& w : works) {
        if (logged == 5)
            break;
        if (w.editions.isEmpty())
            continue;
        ++logged;
        const QVariant lang = w.editions.first().value(QStringLiteral("language"));
        qDebug().noquote() << QStringLiteral("  📖 \"%1\" → lang=%2, relevance=%3")
                                  .arg(w.title,
                                       lang.isNull() ? QStringLiteral("NULL") : lang.toString())
                                  .arg(bestRelevanceScore(w));
    }

    struct Ranked
    {
        qsizetype index;
        int sortKey;
        int firstScore;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(works.size());
    for (qsizetype i = 0; i < works.size(); ++i) {
        const Work& w = works[i];
        const int first = w.editions.isEmpty() ? 0 : editionScore(w.editions.first(), languages);
        // The bonus looks at the total score of the front edition. A wrong language tops out at 60
        // and misses it, while one with no language but cover, ISBN and ordinary publisher reaches
        // 110 and gets it. Relevance 60 with the bonus (140) goes ahead of relevance 100 without.
        const int bonus = !languages.isEmpty() && !w.editions.isEmpty() && first >= 100 ? 80 : 0;
        ranked.push_back({i, bestRelevanceScore(w) + bonus, first});
    }
    // The stable sort leaves works that tie on both values in the order of the search results.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        if (x.sortKey != y.sortKey)
            return x.sortKey > y.sortKey;
        return x.firstScore > y.firstScore;
    });

    QVariantList out;
    out.reserve(works.size());
    for (const Ranked& r : ranked) {
        const Work& w = works[r.index];
        QVariantList editions;
        editions.reserve(w.editions.size());
        for (const QVariantMap& e : w.editions)
            editions.append(e);
        out.append(QVariantMap{{QStringLiteral("work_id"), w.key},
                               {QStringLiteral("title"), w.title},
                               {QStringLiteral("author"), w.author},
                               {QStringLiteral("editions"), editions}});
    }
    return out;
}

} // namespace vellumora::external_search
