#include "ui/network/catalog/hub_catalog_rows.h"

#include "utils/text/isbn_validator.h"

#include <QSet>

#include <algorithm>
#include <string_view>

namespace vellumora {

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

bool readCatalogDigits(const std::string& text, std::size_t at, std::size_t count, int& out)
{
    if (at + count > text.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t catalogDaysFromCivil(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + doe - 719468;
}

} // namespace

std::optional<std::int64_t> hubCatalogInstant(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readCatalogDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !readCatalogDigits(text, 5, 2, month) || text[7] != '-' ||
        !readCatalogDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != ' ') ||
        !readCatalogDigits(text, 11, 2, hour) || text[13] != ':' ||
        !readCatalogDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readCatalogDigits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    int millis = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (digits < 3)
                millis = millis * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        for (int i = digits; i < 3; ++i)
            millis *= 10;
    }
    std::int64_t offsetMinutes = 0;
    if (at < text.size()) {
        const char sign = text[at];
        int oh = 0, om = 0;
        if (sign == 'Z' && at + 1 == text.size()) {
            // UTC
        } else if ((sign == '+' || sign == '-') && readCatalogDigits(text, at + 1, 2, oh) &&
                   ((at + 6 == text.size() && text[at + 3] == ':' &&
                     readCatalogDigits(text, at + 4, 2, om)) ||
                    (at + 5 == text.size() && readCatalogDigits(text, at + 3, 2, om)) ||
                    at + 3 == text.size())) {
            offsetMinutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
        } else {
            return std::nullopt;
        }
    }
    const std::int64_t days = catalogDaysFromCivil(year, month, day);
    return ((days * 24 + hour) * 60 + minute - offsetMinutes) * 60'000 + second * 1000LL + millis;
}

bool hubCatalogEntryIsNew(const std::optional<std::string>& addedAt, std::int64_t nowMs)
{
    if (!addedAt)
        return false;
    const std::optional<std::int64_t> at = hubCatalogInstant(*addedAt);
    // Whole days, truncated toward zero: a future date counts as new.
    return at && (nowMs - *at) / kDayMs < 7;
}

protocol::CoreCatalogEntry HubCatalogRow::entry() const
{
    protocol::CoreCatalogEntry entry;
    entry.isbn = isbn.toUtf8().toStdString();
    entry.title = title.toUtf8().toStdString();
    if (!author.isEmpty())
        entry.author = author.toUtf8().toStdString();
    if (!coverUrl.isEmpty())
        entry.coverUrl = coverUrl.toUtf8().toStdString();
    return entry;
}

namespace {

// Where one text of a row sits in the catalogue's text while that still grows.
struct HubCatalogSpan
{
    qsizetype at = 0;
    qsizetype size = 0;
};

struct HubCatalogRowSpans
{
    HubCatalogSpan title, author, isbn, coverUrl, folded;
};

HubCatalogSpan appendCatalogText(QString& text, QStringView part)
{
    const HubCatalogSpan span{text.size(), part.size()};
    text.append(part);
    return span;
}

bool isAsciiCatalogText(QStringView part)
{
    return std::all_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The lower-cased title and author with a separator between them. ASCII (most catalogues) is
// lower-cased here, as Qt would; anything else goes through `scratch` and Qt.
HubCatalogSpan appendFoldedCatalogText(QString& text, QStringView title, QStringView author,
                                       QString& scratch)
{
    if (isAsciiCatalogText(title) && isAsciiCatalogText(author)) {
        const HubCatalogSpan span{text.size(), title.size() + 1 + author.size()};
        text.append(title).append(QChar(0x1)).append(author);
        QChar* units = text.data() + span.at;
        for (qsizetype i = 0; i < span.size; ++i)
            if (units[i] >= QLatin1Char('A') && units[i] <= QLatin1Char('Z'))
                units[i] = QChar(units[i].unicode() + ('a' - 'A'));
        return span;
    }
    scratch.resize(0); // keeps its room: lower-casing mostly happens in place
    scratch.append(title).append(QChar(0x1)).append(author);
    scratch = std::move(scratch).toLower();
    return appendCatalogText(text, scratch);
}

// Sorts positions, not rows: the first sixteen code units of a title decide most comparisons,
// and a key carries where its title's text is, so that a tie does not look the row up. New books
// and the others are sorted apart. Equal titles keep the catalogue's order.
std::vector<std::uint32_t> newFirstCatalogOrder(const std::vector<HubCatalogRow>& rows)
{
    constexpr qsizetype kPrefixUnits = 16;
    struct SortKey
    {
        std::uint64_t prefix[kPrefixUnits / 4];
        const char16_t* units;
        std::uint32_t size;
        std::uint32_t at;
    };
    std::vector<SortKey> keys(rows.size());
    std::size_t newCount = 0;
    for (const HubCatalogRow& row : rows)
        newCount += row.isNew ? 1 : 0;
    std::size_t nextNew = 0, nextOld = newCount;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QStringView title = rows[i].title;
        SortKey& key = keys[rows[i].isNew ? nextNew++ : nextOld++];
        for (qsizetype word = 0; word < kPrefixUnits / 4; ++word) {
            std::uint64_t prefix = 0;
            for (qsizetype unit = word * 4; unit < word * 4 + 4; ++unit)
                prefix = (prefix << 16) | (unit < title.size() ? title.utf16()[unit] : 0);
            key.prefix[word] = prefix;
        }
        key.units = title.utf16();
        key.size = std::uint32_t(title.size());
        key.at = std::uint32_t(i);
    }
    const auto before = [](const SortKey& a, const SortKey& b) {
        for (qsizetype word = 0; word < kPrefixUnits / 4; ++word)
            if (a.prefix[word] != b.prefix[word])
                return a.prefix[word] < b.prefix[word];
        // The prefixes agree on as many units as the shorter title holds (a missing unit reads
        // as zero), so the rest of both decides, compared unit by unit.
        const std::size_t from =
            std::min({std::size_t(kPrefixUnits), std::size_t(a.size), std::size_t(b.size)});
        const std::u16string_view l(a.units + from, a.size - from);
        const std::u16string_view r(b.units + from, b.size - from);
        const int byTitle = l.compare(r);
        return byTitle != 0 ? byTitle < 0 : a.at < b.at;
    };
    std::sort(keys.begin(), keys.begin() + std::ptrdiff_t(newCount), before);
    std::sort(keys.begin() + std::ptrdiff_t(newCount), keys.end(), before);
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.at);
    return order;
}

} // namespace

HubCatalogRows buildHubCatalogRows(const std::vector<protocol::CoreCatalogEntry>& entries,
                                   std::int64_t nowMs)
{
    // UTF-16 takes at most as many units as UTF-8 bytes; the folded texts about as many again.
    qsizetype estimate = 0;
    for (const protocol::CoreCatalogEntry& entry : entries)
        estimate +=
            qsizetype(2 * (entry.title.size() + (entry.author ? entry.author->size() : 0)) + 1 +
                      entry.isbn.size() + (entry.coverUrl ? entry.coverUrl->size() : 0));
    QString text;
    text.reserve(estimate);
    std::vector<HubCatalogRowSpans> spans(entries.size());
    std::vector<HubCatalogRow> rows(entries.size());
    QString folded; // reused for texts beyond ASCII
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const protocol::CoreCatalogEntry& entry = entries[i];
        HubCatalogRowSpans& span = spans[i];
        const QString title = QString::fromStdString(entry.title);
        const QString author = entry.author ? QString::fromStdString(*entry.author) : QString();
        span.title = appendCatalogText(text, title);
        span.author = appendCatalogText(text, author);
        span.isbn = appendCatalogText(text, QString::fromStdString(entry.isbn));
        if (entry.coverUrl)
            span.coverUrl = appendCatalogText(text, QString::fromStdString(*entry.coverUrl));
        span.folded = appendFoldedCatalogText(text, title, author, folded);
        rows[i].isNew = hubCatalogEntryIsNew(entry.addedAt, nowMs);
    }
    // The text is whole: its units stay where they are from here on.
    const QChar* base = text.constData();
    const auto view = [base](HubCatalogSpan span) {
        return QStringView(base + span.at, span.size);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].title = view(spans[i].title);
        rows[i].author = view(spans[i].author);
        rows[i].isbn = view(spans[i].isbn);
        rows[i].coverUrl = view(spans[i].coverUrl);
        rows[i].folded = view(spans[i].folded);
    }
    std::vector<HubCatalogRow> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t at : newFirstCatalogOrder(rows))
        sorted.push_back(rows[at]);
    return HubCatalogRows(std::move(text), std::move(sorted));
}

HubCatalogArrival prepareHubCatalog(const std::vector<protocol::CoreCatalogEntry>& entries,
                                    std::int64_t nowMs)
{
    HubCatalogArrival arrival;
    arrival.rows = buildHubCatalogRows(entries, nowMs);
    // Keys are taken from the entries, in the catalogue's order (their texts lie one after the
    // other there, where the sorted rows jump around). Published ISBNs mostly are keys already
    // (digits and X only); the others are cleaned first.
    std::vector<std::string> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& isbn = entries[i].isbn;
        const bool isKey = std::all_of(isbn.begin(), isbn.end(),
                                       [](char c) { return (c >= '0' && c <= '9') || c == 'X'; });
        keys[i] = isKey ? isbn : IsbnValidator::key(QString::fromStdString(isbn)).toStdString();
    }
    // Qt's set keeps its entries in a few blocks, where a standard one allocates one per key.
    QSet<QByteArrayView> seen;
    seen.reserve(qsizetype(keys.size()));
    arrival.keys.reserve(qsizetype(keys.size()));
    for (const std::string& key : keys) {
        if (key.empty())
            continue;
        const qsizetype before = seen.size();
        seen.insert(QByteArrayView(key));
        if (seen.size() != before)
            arrival.keys.append(QString::fromLatin1(key.data(), qsizetype(key.size())));
    }
    return arrival;
}

std::vector<std::uint32_t> matchHubCatalogRows(const std::vector<HubCatalogRow>& rows,
                                               const QString& query,
                                               const std::vector<std::uint32_t>* among)
{
    std::vector<std::uint32_t> out;
    const QString folded = query.toLower();
    const auto matches = [&](std::uint32_t i) {
        const HubCatalogRow& row = rows[i];
        return query.isEmpty() || row.folded.contains(folded) || row.isbn.contains(folded);
    };
    if (among) {
        out.reserve(among->size());
        for (std::uint32_t i : *among)
            if (matches(i))
                out.push_back(i);
        return out;
    }
    out.reserve(query.isEmpty() ? rows.size() : rows.size() / 8);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (matches(std::uint32_t(i)))
            out.push_back(std::uint32_t(i));
    return out;
}

} // namespace vellumora
