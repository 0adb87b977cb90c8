#pragma once

#include "models/network/city_record.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vellumora {

class HubCityDataSource;

// The hub's city data, one file per country: downloaded on first need, kept as a file in a disk
// cache (never expires; replaced only when it cannot be read), parsed on a worker thread, and the
// lists of the most recently used countries held in memory. Used on the event loop only.
class CityRepository
{
public:
    static constexpr int kMaxResults = 20;
    using CacheDirProvider = std::function<QString()>;

    // Defaults: downloads from the hub address, the cache in "<app data>/cities", three countries
    // in memory.
    explicit CityRepository(std::shared_ptr<HubCityDataSource> dataSource = {},
                            CacheDirProvider cacheDir = {}, int maxCountriesInMemory = 3);
    ~CityRepository();
    CityRepository(const CityRepository&) = delete;
    CityRepository& operator=(const CityRepository&) = delete;

    // The process-wide instance, made on first use.
    static CityRepository& shared();

    // True when the country's list is in memory on return. The code is trimmed and upper-cased;
    // anything but two letters gives false at once. Concurrent calls for one country share one
    // download and one parse. Throws only when the cache folder cannot be made.
    QCoro::Task<bool> ensureDownloaded(QString countryCode);
    // At most 20 cities of the country whose accent- and case-folded name starts with the folded
    // query, then those that only contain it, each in file order; an empty query gives the first
    // 20 cities. Empty when the country cannot be made available.
    QCoro::Task<std::vector<CityRecord>> search(QString query, QString countryCode);
    // With a country: that country's city with this id (made available first). Without one: the
    // first city with this id in the lists already in memory (nothing is downloaded).
    QCoro::Task<std::optional<CityRecord>> lookupById(std::int64_t id,
                                                      std::optional<QString> country = {});

    // The countries in memory, least recently used first (tests and diagnostics).
    QStringList countriesInMemory() const;
    QString cacheFilePath(const QString& code) const;

private:
    struct Pending;
    using CityList = std::shared_ptr<const std::vector<CityRecord>>;

    QCoro::Task<bool> doEnsure(QString code);
    QCoro::Task<void> loadFromBytes(QString code, QByteArray json);
    CityList inMemory(const QString& code) const;
    void touchMemory(const QString& code);
    void putMemory(const QString& code, CityList list);

    std::shared_ptr<HubCityDataSource> dataSource_;
    CacheDirProvider cacheDir_;
    int maxCountries_;
    // Least recently used first.
    std::vector<std::pair<QString, CityList>> memory_;
    std::map<QString, std::shared_ptr<Pending>> inflight_;
    // The repository may be destroyed while a download or parse it started still runs (the
    // screen that asked has closed): a coroutine that resumes afterwards sees this expired and
    // returns without touching the repository.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace vellumora
