#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace vellumora::testing {

// The hub service of this build as its own process on a free loopback port, with a fresh
// database; stopped when the object goes.
class HubProcess
{
public:
    HubProcess() = default;
    HubProcess(const HubProcess&) = delete;
    HubProcess& operator=(const HubProcess&) = delete;
    ~HubProcess() { stop(); }

    // Starts the program in `binDir`; the hub's base address, or "" with the reason in error().
    QString start(const QString& binDir)
    {
        const QString program = binDir + "/vellumora-hub";
        if (!dir_.isValid() || !QFile::exists(program)) {
            error_ = "build the vellumora_hub target first";
            return {};
        }
        process_.start(program,
                       {"--port", "0", "--bind", "127.0.0.1", "--db", dir_.path() + "/hub.db"});
        if (!process_.waitForStarted(10000)) {
            error_ = process_.errorString();
            return {};
        }
        // The service announces the port it took on its first line.
        static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        QString output;
        QElapsedTimer timer;
        timer.start();
        while (url_.isEmpty() && timer.elapsed() < 10000 && process_.waitForReadyRead(1000)) {
            output += QString::fromUtf8(process_.readAllStandardOutput());
            if (const auto m = listening.match(output); m.hasMatch())
                url_ = m.captured(1);
        }
        if (url_.isEmpty())
            error_ = output;
        return url_;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    const QString& url() const { return url_; }
    const QString& error() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString url_;
    QString error_;
};

} // namespace vellumora::testing
