#pragma once

#include "services/http/http_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

// How long a city download may take and how large it may be.
struct CityDownloadLimits
{
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds receiveTimeout{30'000};
    qint64 maxCompressedBytes = 16 * 1024 * 1024;
    qint64 maxInflatedBytes = 64 * 1024 * 1024;
};

// Downloads a country's city file from the hub: GET <hub>/static/cities/<CC>.json.gz, inflated
// when it arrives gzipped. Bounded: 10 s to connect, 30 s of silence while receiving, 16 MiB on
// the wire and 64 MiB inflated.
class HubCityDataSource
{
public:
    using Limits = CityDownloadLimits;

    // An absent base address reads the hub address of the API client when each download starts.
    explicit HubCityDataSource(std::function<QString()> baseUrl = {}, Limits limits = Limits());
    virtual ~HubCityDataSource() = default;

    // The file's JSON bytes, or none (logged) on a bad code, a status other than 200, a transport
    // failure or a broken or oversized body.
    virtual QCoro::Task<std::optional<QByteArray>> downloadCountry(QString countryCode);

private:
    std::function<QString()> baseUrl_;
    Limits limits_;
    HttpClient client_;
};

} // namespace vellumora
