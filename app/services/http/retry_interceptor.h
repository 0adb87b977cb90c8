#pragma once

#include "services/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace vellumora {

// The error hook of ApiService's main client: when a request to the main client's own server
// cannot connect, it looks for the local API on the ports of the probe range (8000 to 8010), one
// after the other, points the main client at the first one that answers GET /api/books?limit=1
// with 200 and sends the request again there.
//
// One discovery runs at a time in the whole process; a connection failure that arrives while one
// runs is passed on at once. Requests to other hosts or ports (the hub, a peer) never start one.
// The hook keeps no reference to the client: it works on the client it is called for.
class RetryInterceptor
{
public:
    // The hook to add to a main client.
    static HttpClient::ErrorHook hook();
    static QCoro::Task<HttpErrorOutcome> onError(ApiRequestError error, HttpClient mainClient);

    static bool discoveryInProgress();
    // 8000 to 8010, in the order they are probed.
    static QList<int> probePorts();
    // Tests probe free ports of their own instead of the production range.
    static void setProbePortsForTests(QList<int> ports);
    // The production range and no discovery in progress.
    static void resetForTests();

private:
    static bool qualifies(const ApiRequestError& error);
    static bool isOwnRequest(const QString& path, const QString& baseUrl);
    static QCoro::Task<bool> probe(int port);
};

} // namespace vellumora
