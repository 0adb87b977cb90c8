#include "services/audiobooks/audiobook_matching.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace vellumora {

namespace {

// White space as the search's patterns know it: ASCII white space and the Unicode spaces.
#define VELLUMORA_SPACE                                                                            \
    "[\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"          \
    "\\x{205F}\\x{3000}\\x{FEFF}]"

const QRegularExpression& leadingArticleForComparison()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(the|a|an|le|la|les|un|une|des|l')" VELLUMORA_SPACE "*"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& leadingArticleOfTitle()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(the|a|an|le|la|les|un|une|des)" VELLUMORA_SPACE "+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_';
}

#undef VELLUMORA_SPACE

const QHash<QChar, QChar>& diacriticTable()
{
    static const QHash<QChar, QChar> table = [] {
        const QString from =
            QStringLiteral("ÀÁÂÃÄÅàáâãäåÒÓÔÕÕÖØòóôõöøÈÉÊËèéêëðÇçÐÌÍÎÏìíîïÙÚÛÜùúûüÑñŠšŸÿýŽž");
        const QString to =
            QStringLiteral("AAAAAAaaaaaaOOOOOOOooooooEEEEeeeeeCcDIIIIiiiiUUUUuuuuNnSsYyyZz");
        QHash<QChar, QChar> pairs;
        for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
            // Replacements run in table order, so the first pair of a letter decides.
            if (!pairs.contains(from[i]))
                pairs.insert(from[i], to[i]);
        }
        return pairs;
    }();
    return table;
}

// The distinct words of a normalised title longer than two characters, sorted.
std::vector<QStringView> longTitleWords(QStringView text)
{
    std::vector<QStringView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u' ') {
            if (i - start > 2)
                words.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

} // namespace

QString AudiobookMatching::removeDiacritics(const QString& text)
{
    const QHash<QChar, QChar>& table = diacriticTable();
    QString out = text;
    for (QChar& c : out) {
        const auto found = table.constFind(c);
        if (found != table.constEnd())
            c = *found;
    }
    return out;
}

QString AudiobookMatching::normalizeForComparison(const QString& text)
{
    QString out = removeDiacritics(text.toLower());
    const QRegularExpressionMatch article = leadingArticleForComparison().match(out);
    if (article.hasMatch())
        out.remove(0, article.capturedLength());
    // Everything but ASCII letters, digits and "_" becomes a space, and white space runs one
    // space: what is left are the words, one space apart.
    QString words;
    words.reserve(out.size());
    bool gap = false;
    for (const QChar c : std::as_const(out)) {
        if (isAsciiWordChar(c)) {
            if (gap && !words.isEmpty())
                words.append(QLatin1Char(' '));
            gap = false;
            words.append(c);
        } else {
            gap = true;
        }
    }
    return words;
}

QString AudiobookMatching::normalizeTitle(const QString& title)
{
    QString out = title;
    const QRegularExpressionMatch article = leadingArticleOfTitle().match(out);
    if (article.hasMatch())
        out.remove(0, article.capturedLength());
    return out.trimmed();
}

QString AudiobookMatching::extractLastName(const QString& author)
{
    return author.split(QLatin1Char(' ')).constLast();
}

bool AudiobookMatching::isTitleMatch(const QString& query, const QString& candidate)
{
    if (query == candidate)
        return true;
    if (query.contains(candidate) && candidate.size() >= 0.7 * query.size())
        return true;
    if (candidate.contains(query) && query.size() >= 0.7 * candidate.size())
        return true;
    const std::vector<QStringView> asked = longTitleWords(query);
    const std::vector<QStringView> offered = longTitleWords(candidate);
    if (asked.empty() || offered.empty())
        return false;
    qsizetype shared = 0;
    for (auto a = asked.begin(), o = offered.begin(); a != asked.end() && o != offered.end();) {
        if (*a < *o) {
            ++a;
        } else if (*o < *a) {
            ++o;
        } else {
            ++shared;
            ++a;
            ++o;
        }
    }
    const qsizetype a = qsizetype(asked.size());
    const qsizetype all = a + qsizetype(offered.size()) - shared;
    if (a > 2)
        return double(shared) / double(a) >= 0.5 && double(shared) / double(all) >= 0.4;
    return shared == a;
}

QString AudiobookMatching::catalogueLanguageName(const QString& language)
{
    static const QHash<QString, QString> names{
        {"fr", "french"},  {"en", "english"},    {"es", "spanish"}, {"de", "german"},
        {"it", "italian"}, {"pt", "portuguese"}, {"nl", "dutch"},   {"ru", "russian"},
        {"zh", "chinese"}, {"ja", "japanese"}};
    const QString lower = language.toLower();
    return names.value(lower, lower);
}

QString AudiobookMatching::archiveLanguageName(const QString& language)
{
    static const QHash<QString, QString> names{
        {"fr", "French"},  {"en", "English"},    {"es", "Spanish"}, {"de", "German"},
        {"it", "Italian"}, {"pt", "Portuguese"}, {"nl", "Dutch"},   {"ru", "Russian"},
        {"zh", "Chinese"}, {"ja", "Japanese"}};
    return names.value(language.toLower(), language);
}

QString AudiobookMatching::escapeArchiveQuery(const QString& text)
{
    static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (special.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace vellumora
