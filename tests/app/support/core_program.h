#pragma once

#include "app/support/build_paths.h"
#include "support/test_process.h"

#include <QStringList>

#include <stdexcept>

namespace vellumora::testing {

// bin/vellumora-core of this build on its own database, on a free port, stopped with SIGTERM
// (and with the test process, however that ends).
class CoreProgram
{
public:
    // `extra` is added to the arguments (--library-uuid, --hub-url).
    explicit CoreProgram(const QString& database, const QStringList& extra = {})
    {
        process_.setProgram(buildPath("bin/vellumora-core"));
        process_.setArguments(QStringList{"--db", database, "--port", "0", "--print-port"} + extra);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("vellumora-core did not start (is it built?)");
        QByteArray output;
        while (!output.contains('\n') && process_.waitForReadyRead(20000))
            output += process_.readAllStandardOutput();
        const QByteArray line = output.left(output.indexOf('\n')).trimmed();
        if (!line.startsWith("port="))
            throw std::runtime_error("vellumora-core printed no port: " + line.toStdString());
        port_ = line.mid(5).toInt();
    }
    ~CoreProgram() { process_.stop(); }
    CoreProgram(const CoreProgram&) = delete;
    CoreProgram& operator=(const CoreProgram&) = delete;

    int port() const { return port_; }

private:
    TestProcess process_;
    int port_ = 0;
};

} // namespace vellumora::testing
