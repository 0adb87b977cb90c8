#pragma once

// Runs ApiService tests in both modes against the real core: HTTP mode against the headless
// vellumora-core program of this build, bridge mode against the core loaded through the bridge
// with its local server on a free port.

#include "app/native/bridge_fixture.h"
#include "app/services/api_service_fixture.h"
#include "app/support/build_paths.h"

#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QProcess>

#include <memory>

namespace vellumora::testing {

// bin/vellumora-core of this build on its own database, on a free port, stopped with SIGTERM.
class CoreProgram
{
public:
    // `extra` is added to the arguments (--library-uuid, --hub-url).
    explicit CoreProgram(const QString& database, const QStringList& extra = {})
    {
        process_.setProgram(buildPath("bin/vellumora-core"));
        process_.setArguments(QStringList{"--db", database, "--port", "0", "--print-port"} +
                              extra);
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
    ~CoreProgram()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    CoreProgram(const CoreProgram&) = delete;
    CoreProgram& operator=(const CoreProgram&) = delete;

    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// Each test runs the same steps in both modes; `api` is the instance of the mode and `server` a
// plain client of the core's local API for what the test sets up and checks.
class ApiCoreTest : public ApiServiceTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        const QString database = path(QStringLiteral("vellumora.db"));
        if (bridgeMode()) {
            FfiService::replaceInstanceForTests(nullptr); // the real facade
            ffi = nullptr;
            native::NativeLib::instance().resetForTests();
            qputenv(native::kCoreDirEnv, realCoreDir().toUtf8());
            native::NativeLib::instance().init();
            awaitTask(native::initBackend(database.toStdString()));
            const std::optional<int> port = awaitTask(FfiService::instance().startServer(0));
            ASSERT_TRUE(port.has_value());
            ApiService::setHttpPort(*port);
            api = std::make_unique<ApiService>(AuthService(),
                                               QString::fromLatin1(ApiService::kFfiBaseUrl), true);
            server = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(*port));
        } else {
            program = std::make_unique<CoreProgram>(database);
            const QString base = QStringLiteral("http://127.0.0.1:%1").arg(program->port());
            api = std::make_unique<ApiService>(AuthService(), base);
            server = HttpClient(base);
        }
    }
    void TearDown() override
    {
        // The clients' connections close first (their network managers go on the next turn of
        // the event loop): a kept-alive connection would hold the program's stop for seconds.
        api.reset();
        server = HttpClient();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        program.reset();
        native::NativeLib::instance().resetForTests();
        ApiServiceTest::TearDown();
    }

    bool bridgeMode() const { return GetParam(); }

    std::int64_t createBook(const std::string& title)
    {
        const HttpResponse created =
            awaitTask(server.post("/api/books", nlohmann::ordered_json{{"title", title}}));
        return created.data.contains("id") ? created.data["id"].get<std::int64_t>()
                                           : created.data["book"]["id"].get<std::int64_t>();
    }
    QStringList titles()
    {
        QStringList out;
        const HttpResponse books = awaitTask(server.get("/api/books"));
        for (const auto& book : books.data["books"])
            out.append(QString::fromStdString(book["title"].get<std::string>()));
        out.sort();
        return out;
    }

    std::unique_ptr<CoreProgram> program;
    std::unique_ptr<ApiService> api;
    HttpClient server;
};

} // namespace vellumora::testing
