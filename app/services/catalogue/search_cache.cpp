/*
 * Keeps results and their storage times in two hashes under one normalised key; set() writes both
 * and get() drops both on expiry, so neither holds a key the other lacks.
 */
#include "services/catalogue/search_cache.h"

#include "services/env_config.h"

namespace vellumora {

SearchCache& SearchCache::instance()
{
    static SearchCache cache;
    return cache;
}

QString SearchCache::normalise(const QString& query)
{
    // "  Dune " and "dune" both become "dune"; blanks inside the query still count.
    return query.toLower().trimmed();
}

QDateTime SearchCache::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

std::optional<nlohmann::ordered_json> SearchCache::get(const QString& query)
{
    if (!EnvConfig::searchCacheEnabled())
        return std::nullopt;
    const QString key = normalise(query);
    const auto stored = storedAt_.constFind(key);
    if (stored == storedAt_.constEnd())
        return std::nullopt;
    // The comparison is strict: an entry 299,999 ms old is returned, one of 300,000 ms is removed.
    // A clock set back gives a negative age, which counts as fresh.
    if (stored->msecsTo(now()) < std::chrono::milliseconds(kLifetime).count())
        return results_.value(key);
    storedAt_.remove(key);
    results_.remove(key);
    return std::nullopt;
}

void SearchCache::set(const QString& query, nlohmann::ordered_json results)
{
    if (!EnvConfig::searchCacheEnabled())
        return;
    const QString key = normalise(query);
    results_.insert(key, std::move(results));
    storedAt_.insert(key, now());
}

void SearchCache::clearForTests()
{
    results_.clear();
    storedAt_.clear();
}

void SearchCache::setClockForTests(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
}

} // namespace vellumora
