#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vellumora {

class CityRepository;

// A library's place in the directory as one line: the country code alone, or "FR · Lyon" once the
// city is found in the city data. Nothing without a country. The city is looked up once per
// change of the inputs; a look-up that finds nothing leaves the code alone.
class LocationLabelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that shows the location")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit LocationLabelController(CityRepository& repository, QObject* parent = nullptr);

    void setLocation(std::optional<QString> countryCode, std::optional<std::int64_t> cityId);
    // Completes when the current look-up (if any) has finished (tests and screens).
    QCoro::Task<void> settled();

    QString text() const;
    bool shown() const { return !country_.isEmpty(); }
    int lookups() const { return lookups_; }

signals:
    void changed();
    void lookupFinished();

private:
    QCoro::Task<void> lookUp(quint64 generation, std::int64_t cityId, QString country);

    CityRepository& repository_;
    QString country_;
    std::optional<std::int64_t> cityId_;
    QString cityName_;
    quint64 generation_ = 0;
    bool looking_ = false;
    int lookups_ = 0;
};

} // namespace vellumora
