#include "ui/network/catalog/hub_catalog_rows.h"

#include "utils/isbn_validator.h"

#include <QSet>

#include <algorithm>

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
    entry.isbn = isbn.toStdString();
    entry.title = title.toStdString();
    if (!author.isEmpty())
        entry.author = author.toStdString();
    if (!coverUrl.isEmpty())
        entry.coverUrl = coverUrl.toStdString();
    return entry;
}

std::vector<HubCatalogRow> buildHubCatalogRows(std::vector<protocol::CoreCatalogEntry> entries,
                                               std::int64_t nowMs)
{
    std::vector<HubCatalogRow> rows;
    rows.reserve(entries.size());
    for (const protocol::CoreCatalogEntry& entry : entries) {
        HubCatalogRow row;
        row.title = QString::fromStdString(entry.title);
        if (entry.author)
            row.author = QString::fromStdString(*entry.author);
        row.isbn = QString::fromStdString(entry.isbn);
        if (entry.coverUrl)
            row.coverUrl = QString::fromStdString(*entry.coverUrl);
        QString folded;
        folded.reserve(row.title.size() + row.author.size() + 1);
        folded.append(row.title).append(QChar(0x1)).append(row.author);
        row.folded = std::move(folded).toLower(); // in place

        row.isNew = hubCatalogEntryIsNew(entry.addedAt, nowMs);
        rows.push_back(std::move(row));
    }
    // Compact keys are sorted, not rows: the first four code units of a title decide most
    // comparisons without touching the row, and a row is moved once, into its place.
    struct SortKey
    {
        bool isNew;
        std::uint64_t prefix;
        std::uint32_t at;
    };
    std::vector<SortKey> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString& title = rows[i].title;
        std::uint64_t prefix = 0;
        for (int unit = 0; unit < 4; ++unit)
            prefix = (prefix << 16) | (unit < title.size() ? title.at(unit).unicode() : 0);
        keys[i] = {rows[i].isNew, prefix, std::uint32_t(i)};
    }
    // Equal titles keep the catalogue's order.
    std::sort(keys.begin(), keys.end(), [&rows](const SortKey& a, const SortKey& b) {
        if (a.isNew != b.isNew)
            return a.isNew;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int byTitle = QStringView(rows[a.at].title).compare(QStringView(rows[b.at].title));
        return byTitle != 0 ? byTitle < 0 : a.at < b.at;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.at);
    std::vector<HubCatalogRow> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t at : order)
        sorted.push_back(std::move(rows[at]));
    return sorted;
}

HubCatalogArrival prepareHubCatalog(std::vector<protocol::CoreCatalogEntry> entries,
                                    std::int64_t nowMs)
{
    HubCatalogArrival arrival;
    arrival.rows = buildHubCatalogRows(std::move(entries), nowMs);
    QSet<QString> seen;
    seen.reserve(qsizetype(arrival.rows.size()));
    for (const HubCatalogRow& row : arrival.rows) {
        const QString key = IsbnValidator::key(row.isbn);
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            arrival.keys.append(key);
        }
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
