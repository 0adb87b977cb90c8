#pragma once

// bin/vellumora-hub of this build on its own database in a temporary folder, on a free loopback
// port, stopped when this goes away (and with the test process, however that ends).

#include "app/support/build_paths.h"
#include "support/test_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace vellumora::testing {

class HubProgram
{
public:
    // `extraArgs` go after the port, address and database (for example "--cities-dir", a folder).
    explicit HubProgram(const QStringList& extraArgs = {})
    {
        const QString program = buildPath("bin/vellumora-hub");
        if (!dir_.isValid() || !QFile::exists(program))
            throw std::runtime_error("build the vellumora_hub target first");
        process_.start(program, QStringList{"--port", "0", "--bind", "127.0.0.1", "--db",
                                            dir_.path() + "/hub.db"} +
                                    extraArgs);
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("vellumora-hub did not start");
        // The service announces the port it took once it listens: that line is its readiness.
        // Until then it may be slow (a loaded machine), but it is either starting or gone.
        static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        QString output;
        QElapsedTimer timer;
        timer.start();
        while (url_.isEmpty() && process_.state() != QProcess::NotRunning &&
               timer.elapsed() < kStartLimitMs) {
            process_.waitForReadyRead(1000);
            output += QString::fromUtf8(process_.readAllStandardOutput());
            if (const auto m = listening.match(output); m.hasMatch())
                url_ = m.captured(1);
        }
        if (url_.isEmpty())
            throw std::runtime_error(
                "vellumora-hub printed no address: " + output.toStdString() +
                QString::fromUtf8(process_.readAllStandardError()).toStdString());
    }
    ~HubProgram() { stop(); }
    HubProgram(const HubProgram&) = delete;
    HubProgram& operator=(const HubProgram&) = delete;

    const QString& url() const { return url_; }
    void stop() { process_.stop(std::chrono::seconds(5)); }

private:
    // Only a guard against a hub that hangs before it listens.
    static constexpr int kStartLimitMs = 120000;

    QTemporaryDir dir_;
    TestProcess process_;
    QString url_;
};

} // namespace vellumora::testing
