#pragma once

// The real core of this build on a database of the test's own; each test runs once per API client
// mode. Bridge mode: the core loaded through the bridge, its local server on a free loopback port.
// HTTP mode: against that same in-process server, or, for fixtures built with
// HttpMode::Program, against the headless vellumora-core program of this build. `api` is the
// client of the mode and `server` a plain client of the core's local API for what a test sets up
// and checks.

#include "app/native/bridge_fixture.h"
#include "app/services/api/api_service_fixture.h"
#include "app/support/core_program.h"

#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>

#include <memory>

namespace vellumora::testing {

class CoreModesTest : public ApiServiceTest, public ::testing::WithParamInterface<bool>
{
protected:
    enum class HttpMode { InProcess, Program };

    explicit CoreModesTest(HttpMode httpMode = HttpMode::InProcess) : httpMode_(httpMode) {}

    void SetUp() override
    {
        ApiServiceTest::SetUp();
        const QString database = path(QStringLiteral("vellumora.db"));
        int port = 0;
        if (bridgeMode() || httpMode_ == HttpMode::InProcess) {
            FfiService::replaceInstanceForTests(nullptr); // the real facade
            ffi = nullptr;
            native::NativeLib::instance().resetForTests();
            qputenv(native::kCoreDirEnv, realCoreDir().toUtf8());
            native::NativeLib::instance().init();
            awaitTask(native::initBackend(database.toStdString()));
            const std::optional<int> started = awaitTask(FfiService::instance().startServer(0));
            ASSERT_TRUE(started.has_value());
            port = *started;
            ApiService::setHttpPort(port);
        } else {
            program = std::make_unique<CoreProgram>(database, programArguments);
            port = program->port();
        }
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        api = bridgeMode() ? std::make_unique<ApiService>(
                                 AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true)
                           : std::make_unique<ApiService>(AuthService(), base);
        server = HttpClient(base);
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

    // The library row the copies and loans point at.
    void setUpLibrary()
    {
        ASSERT_TRUE(awaitTask(api->setup(QStringLiteral("Test Library"))).isSuccess());
    }

    std::int64_t createBook(const std::string& title, const std::string& isbn = {})
    {
        nlohmann::ordered_json book = {{"title", title}};
        if (!isbn.empty())
            book["isbn"] = isbn;
        const HttpResponse created = awaitTask(server.post("/api/books", book));
        return created.data.contains("id") ? created.data["id"].get<std::int64_t>()
                                           : created.data["book"]["id"].get<std::int64_t>();
    }

    // A copy of the book in this library; `extra` keys go into the request as they are.
    std::int64_t createCopy(std::int64_t bookId,
                            nlohmann::ordered_json extra = nlohmann::ordered_json::object())
    {
        extra["book_id"] = bookId;
        const HttpResponse created = awaitTask(server.post("/api/copies", extra));
        return created.data["copy"]["id"].get<std::int64_t>();
    }

    std::int64_t createContact(const std::string& name, const std::string& type = "borrower")
    {
        const HttpResponse created = awaitTask(
            server.post("/api/contacts", nlohmann::ordered_json{{"name", name}, {"type", type}}));
        return created.data["contact"]["id"].get<std::int64_t>();
    }

    // The titles of the library's books, sorted.
    QStringList titles()
    {
        QStringList out;
        const HttpResponse books = awaitTask(server.get("/api/books"));
        for (const auto& book : books.data["books"])
            out.append(QString::fromStdString(book["title"].get<std::string>()));
        out.sort();
        return out;
    }

    // What the headless program of HTTP mode is started with besides its database and port
    // (--library-uuid, --hub-url); set before SetUp.
    QStringList programArguments;
    std::unique_ptr<CoreProgram> program;
    std::unique_ptr<ApiService> api;
    HttpClient server;

private:
    HttpMode httpMode_;
};

inline const auto kBothModes = ::testing::Values(false, true);

inline std::string modeName(const ::testing::TestParamInfo<bool>& mode)
{
    return mode.param ? "Bridge" : "Http";
}

} // namespace vellumora::testing
