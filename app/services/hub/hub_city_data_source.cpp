/*
 * Fetches one country's city file over HTTP and returns its bytes, inflated when they carry the
 * gzip signature. Errors during the exchange or the inflation end as a log line and an empty
 * result; whether the bytes are valid JSON is left to the caller.
 */
#include "services/hub/hub_city_data_source.h"

#include "services/api/api_service.h"
#include "services/hub/city_file.h"
#include "utils/debug_log.h"

#include <QDebug>

namespace vellumora {

namespace {

using vellumora::logging::log;

} // namespace

HubCityDataSource::HubCityDataSource(std::function<QString()> baseUrl, Limits limits)
    : baseUrl_(baseUrl ? std::move(baseUrl) : [] { return ApiService::hubUrl(); }), limits_(limits),
      client_({}, limits.connectTimeout, limits.receiveTimeout)
{
}

QCoro::Task<std::optional<QByteArray>> HubCityDataSource::downloadCountry(QString countryCode)
{
    const QString code = countryCode.toUpper();
    // The code becomes part of the request path, so anything but two letters stops here, before a
    // request is made.
    if (!isIso2CountryCode(code)) {
        log(QStringLiteral("CityRepository: rejected non-ISO2 country code \"%1\"")
                .arg(countryCode));
        co_return std::nullopt;
    }
    // Copies: the source may go while the download runs (its repository went with the screen
    // that asked), and nothing of it may be read when the answer comes.
    const Limits limits = limits_;
    const HttpClient client = client_;
    QString base = baseUrl_();
    // Trailing slashes go because the path appended below starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    HttpRequest request = HttpRequest::make("GET", base + "/static/cities/" + code + ".json.gz");
    request.setHeader("accept-encoding", "gzip");
    request.responseType = HttpResponseType::Bytes;
    request.maxResponseBytes = limits.maxCompressedBytes;
    // Accepts every status, leaving the decision to the test for 200 below, which logs the number.
    request.acceptStatus = [](int) { return true; };
    try {
        const HttpResponse response = co_await client.send(std::move(request));
        if (response.statusCode != 200) {
            log(QStringLiteral("CityRepository: %1 download returned HTTP %2")
                    .arg(code)
                    .arg(response.statusCode));
            co_return std::nullopt;
        }
        // The bytes decide, not a header. A body without the signature is returned as it is,
        // already at full size, and so is held to the inflated limit.
        if (!looksGzipped(response.bytes)) {
            if (response.bytes.size() > limits.maxInflatedBytes)
                throw std::runtime_error("city file is larger than allowed");
            co_return response.bytes;
        }
        auto inflated = gunzip(response.bytes, limits.maxInflatedBytes);
        // Caught by the handler below, so the caller gets none.
        if (!inflated)
            throw std::runtime_error("broken or oversized gzip data");
        co_return std::move(*inflated);
    } catch (const std::exception& e) {
        log(QStringLiteral("CityRepository: %1 download failed: %2")
                .arg(code, QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

} // namespace vellumora
