/*
 * Turns a country code and an optional city id into one display line, with the city name filled in
 * asynchronously. Each accepted change of inputs raises a generation number, drops the old name
 * and starts a detached look-up. A look-up publishes its result only while its generation is still
 * the current one.
 */
#include "location_label_controller.h"

#include "services/hub/city_repository.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

LocationLabelController::LocationLabelController(CityRepository& repository, QObject* parent)
    : QObject(parent), repository_(repository)
{
}

void LocationLabelController::setLocation(std::optional<QString> countryCode,
                                          std::optional<std::int64_t> cityId)
{
    const QString country = countryCode.value_or(QString()).trimmed();
    // Compares the trimmed code, so " FR " after "FR" with the same city starts no look-up and
    // emits nothing.
    if (country == country_ && cityId == cityId_)
        return;
    country_ = country;
    cityId_ = cityId;
    cityName_.clear();
    const quint64 generation = ++generation_;
    looking_ = false;
    if (cityId && !country.isEmpty()) {
        looking_ = true;
        ++lookups_;
        runDetached(lookUp(generation, *cityId, country));
    }
    emit changed();
}

QCoro::Task<void> LocationLabelController::lookUp(quint64 generation, std::int64_t cityId,
                                                  QString country)
{
    // The detached coroutine can outlive this object, so the guard is tested after the await,
    // before generation_ or another member is read.
    QPointer self(this);
    std::optional<CityRecord> city;
    try {
        city = co_await repository_.lookupById(cityId, country);
    } catch (const std::exception&) {
        city.reset();
    }
    if (!self || generation != generation_)
        co_return; // the inputs changed meanwhile
    looking_ = false;
    if (city)
        cityName_ = city->name;
    emit changed();
    emit lookupFinished();
}

QCoro::Task<void> LocationLabelController::settled()
{
    if (looking_)
        co_await qCoro(this, &LocationLabelController::lookupFinished);
}

QString LocationLabelController::text() const
{
    if (country_.isEmpty())
        return {};
    if (cityName_.isEmpty())
        return country_;
    return country_ + QStringLiteral(" · ") + cityName_;
}

} // namespace vellumora
