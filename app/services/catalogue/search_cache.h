#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

// The online search results of recent queries, kept in memory for five minutes. Queries that
// differ only in case or surrounding blanks share an entry. Entries have no count limit; an entry
// leaves when it is read after its lifetime. Off when ENABLE_SEARCH_CACHE says so (read on every
// use). One process-wide instance; runs on the event loop thread.
class SearchCache
{
public:
    static constexpr std::chrono::seconds kLifetime{300};

    static SearchCache& instance();

    // The results stored for `query` less than kLifetime ago; none otherwise.
    std::optional<nlohmann::ordered_json> get(const QString& query);
    // Stores `results` (a list of result objects) under `query`, replacing an older entry.
    void set(const QString& query, nlohmann::ordered_json results);

    // Tests: an empty cache and a clock of their own (none: the system clock).
    void clearForTests();
    void setClockForTests(std::function<QDateTime()> clock);

private:
    QDateTime now() const;
    static QString normalise(const QString& query);

    QHash<QString, nlohmann::ordered_json> results_;
    QHash<QString, QDateTime> storedAt_;
    std::function<QDateTime()> clock_;
};

} // namespace vellumora
