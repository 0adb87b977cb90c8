#include "core/hub/own_catalog.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <unordered_set>

namespace vellumora::core::hub {

namespace {

// The hub's limits per entry.
constexpr std::size_t kMaxIsbn = 64;
constexpr std::size_t kMaxText = 1000;
constexpr std::size_t kMaxCoverUrl = 2000;
constexpr std::size_t kMaxEntries = 200'000;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// At most `limit` bytes, never splitting a UTF-8 sequence.
std::string cut(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

Json optionalText(const std::optional<std::string>& text, std::size_t limit)
{
    return text ? Json(cut(*text, limit)) : Json(nullptr);
}

Json publicCover(const std::optional<std::string>& url)
{
    if (!url || url->size() > kMaxCoverUrl ||
        !(url->starts_with("http://") || url->starts_with("https://")))
        return nullptr;
    return *url;
}

} // namespace

Json OwnCatalog::publication(store::Database& db)
{
    Json entries = Json::array();
    db.read([&entries](SQLite::Database& c) {
        SQLite::Statement s(c, "SELECT isbn, title, author, cover_url, added_at FROM books "
                               "WHERE private = 0 AND isbn IS NOT NULL "
                               "ORDER BY shelf_position, id");
        std::unordered_set<std::string> seen;
        while (s.executeStep() && entries.size() < kMaxEntries) {
            auto isbn = trimmed(s.getColumn(0).getString());
            if (isbn.empty() || isbn.size() > kMaxIsbn || !seen.insert(isbn).second)
                continue;
            Json entry;
            entry["isbn"] = std::move(isbn);
            entry["title"] = cut(s.getColumn(1).getString(), kMaxText);
            entry["author"] = optionalText(store::columnText(s, 2), kMaxText);
            entry["cover_url"] = publicCover(store::columnText(s, 3));
            entry["added_at"] = optionalText(store::columnText(s, 4), 64);
            entries.push_back(std::move(entry));
        }
    });
    return Json{{"entries", std::move(entries)}};
}

} // namespace vellumora::core::hub
