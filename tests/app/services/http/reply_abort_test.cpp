// A network reply that failed is left to end with its own error: the time limits and the size cap
// abort only a reply still running. The network module reports a failure and the reply's end as
// two events; a reply aborted between them would report a second error, which the module refuses
// with a warning ("this method must only be called once").

#include "services/http/http_transports.h"
#include "services/http/reply_bounds.h"
#include "support/await_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace vellumora;
using namespace std::chrono_literals;

namespace {

// A reply that fails `failAfter` after it was sent (never, unset) and ends `endAfter` after it
// was sent, as the network thread's two events may arrive apart; counts the aborts asked of it in
// `aborts` (the reply may be gone when the count is read).
class ScriptedReply : public QNetworkReply
{
public:
    ScriptedReply(const QNetworkRequest& request,
                  std::optional<std::chrono::milliseconds> failAfter,
                  std::chrono::milliseconds endAfter, int& aborts, QObject* parent)
        : QNetworkReply(parent), aborts_(aborts)
    {
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
        if (failAfter)
            QTimer::singleShot(*failAfter, this, [this] {
                setError(HostNotFoundError, QStringLiteral("Host not found"));
                emit errorOccurred(HostNotFoundError);
            });
        QTimer::singleShot(endAfter, this, [this] { end(); });
    }

    void abort() override
    {
        ++aborts_;
        if (error() == NoError)
            setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        end();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    int& aborts_;

    void end()
    {
        if (isFinished())
            return;
        setFinished(true);
        emit finished();
    }
};

class ScriptedNetwork : public QNetworkAccessManager
{
public:
    std::optional<std::chrono::milliseconds> failAfter;
    std::chrono::milliseconds endAfter = 150ms;
    int aborts = 0;

protected:
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new ScriptedReply(request, failAfter, endAfter, aborts, this);
    }
};

void waitFor(std::chrono::milliseconds time)
{
    awaitTask([](std::chrono::milliseconds t) -> QCoro::Task<void> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(t);
        co_await qCoro(timer).waitForTimeout();
    }(time));
}

TEST(ReplyAbort, ATimeLimitThatFiresAfterAFailureLeavesTheReplyToEndWithItsOwnError)
{
    ScriptedNetwork network;
    network.failAfter = 0ms;
    HttpRequest request;
    request.path = QStringLiteral("https://nowhere.invalid/isbn");
    // Both time-outs fire between the failure and the end.
    const HttpExchanged failed = awaitTask(exchangeOnNetwork(network, request, QUrl(request.path),
                                                             std::chrono::milliseconds(20), 20ms));
    EXPECT_EQ(network.aborts, 0);
    EXPECT_EQ(failed.error, QNetworkReply::HostNotFoundError);
    EXPECT_FALSE(failed.fired) << "a failure, not a time-out";

    // A reply still running when its time is up is aborted, and says which limit it was.
    network.failAfter.reset();
    const HttpExchanged late = awaitTask(exchangeOnNetwork(network, request, QUrl(request.path),
                                                           std::chrono::milliseconds(20), 20ms));
    EXPECT_EQ(network.aborts, 1);
    EXPECT_EQ(late.fired, ApiRequestError::Kind::ConnectionTimeout);
}

TEST(ReplyAbort, ADeadlineAbortsOnlyAReplyStillRunning)
{
    for (const bool failsFirst : {true, false}) {
        ScriptedNetwork network;
        if (failsFirst)
            network.failAfter = 0ms;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl("https://nowhere.invalid/cover")));
        const auto* bounds = new ReplyBounds(reply, 1000, 20ms);
        waitFor(200ms);
        EXPECT_EQ(network.aborts, failsFirst ? 0 : 1) << failsFirst;
        EXPECT_EQ(bounds->late(), !failsFirst) << failsFirst;
        EXPECT_TRUE(reply->isFinished());
    }
}

} // namespace
