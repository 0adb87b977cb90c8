/*
 * Runs one city picker from opening to its single outcome. start() makes the country's data
 * available and does a first search with empty text; after that setQuery restarts a timer whose
 * timeout searches for the latest text. choose() and dismiss() both end in finish(), which wakes
 * whoever awaits result(). Each coroutine checks a QPointer after its await, since the controller
 * may be destroyed meanwhile.
 */
#include "city_picker_controller.h"

#include "services/hub/city_repository.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

CityPickerController::CityPickerController(CityRepository& repository, QString countryCode,
                                           QObject* parent)
    : QObject(parent), repository_(repository), countryCode_(countryCode.trimmed().toUpper()),
      results_(this)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { runDetached(runSearch(pendingQuery_)); });
}

QCoro::Task<void> CityPickerController::start()
{
    QPointer self(this);
    bool ok = false;
    try {
        ok = co_await repository_.ensureDownloaded(countryCode_);
    } catch (const std::exception&) {
        ok = false; // no cache folder: the sheet says the cities are unavailable
    }
    if (!self)
        co_return;
    available_ = ok;
    loading_ = false;
    // Emitted before the first search, so the loading state ends without waiting for its results.
    emit changed();
    if (ok)
        co_await runSearch(QString());
}

void CityPickerController::setQuery(const QString& text)
{
    pendingQuery_ = text;
    debounce_.start();
}

// text is taken by value: the coroutine keeps its own copy while pendingQuery_ goes on changing.
QCoro::Task<void> CityPickerController::runSearch(QString text)
{
    QPointer self(this);
    ++searches_;
    std::vector<CityRecord> found;
    try {
        found = co_await repository_.search(text, countryCode_);
    } catch (const std::exception&) {
        found.clear();
    }
    // Results that arrive after the picker has finished are dropped.
    if (!self || finished_)
        co_return;
    results_.setCities(std::move(found));
    emit changed();
}

void CityPickerController::choose(int row)
{
    const auto& cities = results_.cities();
    if (row < 0 || row >= static_cast<int>(cities.size()))
        return;
    finish(cities[static_cast<std::size_t>(row)]);
}

void CityPickerController::dismiss()
{
    finish(std::nullopt);
}

void CityPickerController::finish(std::optional<CityRecord> city)
{
    if (finished_)
        return;
    // The first outcome wins. chosen_ has to be set before finished is emitted, because result()
    // reads it on waking.
    finished_ = true;
    debounce_.stop();
    chosen_ = std::move(city);
    emit finished();
}

QCoro::Task<std::optional<CityRecord>> CityPickerController::result()
{
    QPointer self(this);
    // The signal is awaited only if still to come; awaiting one already emitted would not end.
    if (!finished_)
        co_await qCoro(this, &CityPickerController::finished);
    if (!self)
        co_return std::nullopt;
    std::optional<CityRecord> city = chosen_;
    co_return city;
}

} // namespace vellumora
