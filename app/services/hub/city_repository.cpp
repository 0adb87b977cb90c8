/*
 * Serves a country's city list from memory, else from a JSON file on disk, else by download.
 * search and lookupById await ensureDownloaded, which merges concurrent requests through inflight_
 * and leaves the work to doEnsure; that obtains the bytes, and loadFromBytes parses them on a
 * worker thread and stores the list with putMemory. Stored lists are immutable and shared by
 * pointer, so eviction does not disturb a reader that holds one. A coroutine that needs members
 * after a suspension takes a weak pointer to lifetime_ first and tests it before touching them.
 */
#include "services/hub/city_repository.h"

#include "services/hub/city_file.h"
#include "services/hub/hub_city_data_source.h"
#include "utils/debug_log.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <algorithm>
#include <stdexcept>

namespace vellumora {

namespace {

using vellumora::logging::log;

QString defaultCacheDir()
{
    // Empty when Qt finds no such location; without the test below, dir would then be "/cities" at
    // the file system root.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString dir = base + QStringLiteral("/cities");
    if (base.isEmpty() || !QDir().mkpath(dir))
        throw std::runtime_error("cannot create the city cache folder " + dir.toStdString());
    return dir;
}

// What the worker hands back: the cities, or why the file could not be read.
struct ParseResult
{
    // Null marks a failed parse; a successful one sets it even when the list is empty.
    std::shared_ptr<const std::vector<CityRecord>> cities;
    QString error;
};

} // namespace

// One download and parse of a country, shared by every caller that asks while it runs.
struct CityRepository::Pending
{
    // Waiters each take a future from this promise and keep Pending alive through their own
    // shared_ptr, so erasing the inflight_ entry does not pull it away.
    QPromise<bool> promise;
    std::exception_ptr error;
};

// The limit is raised to at least 1: with 0, putMemory would evict the list it had just added.
CityRepository::CityRepository(std::shared_ptr<HubCityDataSource> dataSource,
                               CacheDirProvider cacheDir, int maxCountriesInMemory)
    : dataSource_(dataSource ? std::move(dataSource) : std::make_shared<HubCityDataSource>()),
      cacheDir_(cacheDir ? std::move(cacheDir) : CacheDirProvider(&defaultCacheDir)),
      maxCountries_(std::max(1, maxCountriesInMemory))
{
}

// Releasing lifetime_ here is what makes the weak pointers in suspended coroutines expire; running
// work is neither cancelled nor awaited.
CityRepository::~CityRepository() = default;

CityRepository& CityRepository::shared()
{
    static CityRepository* instance = new CityRepository();
    return *instance;
}

QStringList CityRepository::countriesInMemory() const
{
    QStringList codes;
    for (const auto& [code, list] : memory_)
        codes.append(code);
    return codes;
}

// Asks the provider on each call, so the default one also creates the folder and may throw.
// doEnsure calls this outside its try blocks, which lets that failure reach the caller.
QString CityRepository::cacheFilePath(const QString& code) const
{
    return cacheDir_() + QLatin1Char('/') + code.toUpper() + QStringLiteral(".json");
}

CityRepository::CityList CityRepository::inMemory(const QString& code) const
{
    for (const auto& [key, list] : memory_)
        if (key == code)
            return list;
    return nullptr;
}

// Rotation keeps the order of the others: touching FR in [FR, DE, IT] gives [DE, IT, FR].
void CityRepository::touchMemory(const QString& code)
{
    const auto it = std::find_if(memory_.begin(), memory_.end(),
                                 [&](const auto& entry) { return entry.first == code; });
    if (it != memory_.end())
        std::rotate(it, it + 1, memory_.end());
}

// Dropping an older entry first avoids duplicates and puts the code at the recent end. With a
// limit of 3, adding ES to [FR, DE, IT] evicts FR and leaves [DE, IT, ES].
void CityRepository::putMemory(const QString& code, CityList list)
{
    std::erase_if(memory_, [&](const auto& entry) { return entry.first == code; });
    memory_.emplace_back(code, std::move(list));
    while (static_cast<int>(memory_.size()) > maxCountries_)
        memory_.erase(memory_.begin());
}

QCoro::Task<bool> CityRepository::ensureDownloaded(QString countryCode)
{
    const QString code = countryCode.trimmed().toUpper();
    if (!isIso2CountryCode(code))
        co_return false;
    if (inMemory(code)) {
        touchMemory(code);
        co_return true;
    }
    // This branch reads only `pending` after the wait, no member, so it needs no lifetime check.
    if (const auto it = inflight_.find(code); it != inflight_.end()) {
        const std::shared_ptr<Pending> pending = it->second;
        QFuture<bool> future = pending->promise.future();
        const bool shared = co_await future;
        if (pending->error)
            std::rethrow_exception(pending->error);
        co_return shared;
    }
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    // Registered before the first suspension; otherwise a second call made meanwhile would start
    // its own download.
    inflight_[code] = pending;
    const std::weak_ptr<int> alive = lifetime_;
    bool ok = false;
    try {
        ok = co_await doEnsure(code);
    } catch (...) {
        // Kept rather than let out at once, so that the entry is still erased and the promise
        // finished before the rethrow. Waiters read it after they wake.
        pending->error = std::current_exception();
    }
    // Erased whatever the outcome, so a call after a failure makes a fresh attempt.
    if (!alive.expired())
        inflight_.erase(code);
    pending->promise.addResult(ok);
    pending->promise.finish();
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return ok;
}

QCoro::Task<bool> CityRepository::doEnsure(QString code)
{
    const std::weak_ptr<int> alive = lifetime_;
    const QString path = cacheFilePath(code);
    if (QFile::exists(path)) {
        // The message is carried out of the handler because C++ allows no co_await inside a catch
        // block, and the download must follow.
        QString failure;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            QByteArray bytes = file.readAll();
            co_await loadFromBytes(code, std::move(bytes));
            co_return true;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        log(QStringLiteral("CityRepository: %1 cached file corrupt, re-downloading: %2")
                .arg(code, failure));
        // With the file gone, a failed download leaves the next call to go straight to
        // downloading.
        QFile::remove(path);
        if (alive.expired())
            co_return false;
    }
    std::optional<QByteArray> bytes = co_await dataSource_->downloadCountry(code);
    if (!bytes || alive.expired())
        co_return false;
    QString failure;
    try {
        // Written whole or not at all: a crash leaves the previous state, never half a file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() ||
            !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        // Parsed only once the file is committed, so a write failure also makes the country
        // unavailable for this call.
        co_await loadFromBytes(code, std::move(*bytes));
        co_return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    log(QStringLiteral("CityRepository: %1 parse/write failed: %2").arg(code, failure));
    co_return false;
}

QCoro::Task<void> CityRepository::loadFromBytes(QString code, QByteArray json)
{
    const std::weak_ptr<int> alive = lifetime_;
    // The task captures its own data and not `this`, so it can finish after the repository is
    // destroyed.
    QFuture<ParseResult> future = QtConcurrent::run([code, json = std::move(json)] {
        ParseResult result;
        try {
            result.cities =
                std::make_shared<const std::vector<CityRecord>>(parseCityFile(code, json));
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        return result;
    });
    const ParseResult result = co_await future;
    if (!result.cities)
        throw CityFileError(result.error.toStdString());
    // A list parsed for a destroyed repository is dropped without an error, so callers must test
    // their own weak pointer.
    if (!alive.expired())
        putMemory(code, result.cities);
}

QCoro::Task<std::vector<CityRecord>> CityRepository::search(QString query, QString countryCode)
{
    const std::weak_ptr<int> alive = lifetime_;
    const bool available = co_await ensureDownloaded(countryCode);
    if (!available || alive.expired())
        co_return {};
    const CityList cities = inMemory(countryCode.trimmed().toUpper());
    // Loads of other countries may have evicted this list before the coroutine resumed.
    if (!cities)
        co_return {};
    std::vector<CityRecord> found;
    const QString q = query.trimmed();
    if (q.isEmpty()) {
        const auto count = std::min<std::size_t>(kMaxResults, cities->size());
        found.assign(cities->begin(), cities->begin() + static_cast<std::ptrdiff_t>(count));
        co_return found;
    }
    const QString folded = foldCityText(q);
    std::vector<const CityRecord*> prefix;
    std::vector<const CityRecord*> inside;
    // Twenty prefix matches fill the result, so the scan can stop there. Otherwise the others fill
    // up the rest: 3 prefix matches and 20 inner ones give 3 + 17.
    for (const CityRecord& city : *cities) {
        if (city.foldedName.startsWith(folded)) {
            prefix.push_back(&city);
            if (prefix.size() == kMaxResults)
                break;
        } else if (inside.size() < kMaxResults && city.foldedName.contains(folded)) {
            inside.push_back(&city);
        }
    }
    for (const auto* city : prefix)
        found.push_back(*city);
    for (const auto* city : inside) {
        if (found.size() == kMaxResults)
            break;
        found.push_back(*city);
    }
    co_return found;
}

QCoro::Task<std::optional<CityRecord>> CityRepository::lookupById(std::int64_t id,
                                                                  std::optional<QString> country)
{
    // A blank country counts as absent and leads to the search in memory below.
    const QString code = country.value_or(QString()).trimmed().toUpper();
    if (!code.isEmpty()) {
        const std::weak_ptr<int> alive = lifetime_;
        const bool available = co_await ensureDownloaded(code);
        if (!available || alive.expired())
            co_return std::nullopt;
        if (const CityList cities = inMemory(code)) {
            for (const CityRecord& city : *cities)
                if (city.id == id)
                    co_return city;
        }
        co_return std::nullopt;
    }
    // Goes from the least recently used list on and leaves that order unchanged.
    for (const auto& [key, cities] : memory_)
        for (const CityRecord& city : *cities)
            if (city.id == id)
                co_return city;
    co_return std::nullopt;
}

} // namespace vellumora
