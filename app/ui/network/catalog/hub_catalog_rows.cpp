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

std::vector<HubCatalogRow> buildHubCatalogRows(std::vector<protocol::CoreCatalogEntry> entries,
                                               std::int64_t nowMs)
{
    std::vector<HubCatalogRow> rows;
    rows.reserve(entries.size());
    for (protocol::CoreCatalogEntry& entry : entries) {
        HubCatalogRow row;
        row.title = QString::fromStdString(entry.title);
        row.author = QString::fromStdString(entry.author.value_or(std::string()));
        row.isbn = QString::fromStdString(entry.isbn);
        row.coverUrl = QString::fromStdString(entry.coverUrl.value_or(std::string()));
        row.foldedTitle = row.title.toLower();
        row.foldedAuthor = row.author.toLower();
        row.isNew = hubCatalogEntryIsNew(entry.addedAt, nowMs);
        row.entry = std::move(entry);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const HubCatalogRow& a, const HubCatalogRow& b) {
        if (a.isNew != b.isNew)
            return a.isNew;
        return a.title < b.title;
    });
    return rows;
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
                                               const QString& query)
{
    std::vector<std::uint32_t> out;
    out.reserve(query.isEmpty() ? rows.size() : rows.size() / 8);
    const QString folded = query.toLower();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HubCatalogRow& row = rows[i];
        if (query.isEmpty() || row.foldedTitle.contains(folded) ||
            row.foldedAuthor.contains(folded) || row.isbn.contains(folded))
            out.push_back(std::uint32_t(i));
    }
    return out;
}

} // namespace vellumora
