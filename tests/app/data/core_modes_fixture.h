#pragma once

// The real core of this build loaded through the bridge on a database of the test's own, with its
// local server on a free loopback port. Each test runs once per API client mode: bridge mode, and
// HTTP mode against that same in-process server. The facade is the real one in both modes.

#include "app/native/bridge_fixture.h"
#include "app/services/api_service_fixture.h"

#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QCoreApplication>

namespace vellumora::testing {

class CoreModesTest : public ApiServiceTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        FfiService::replaceInstanceForTests(nullptr);
        ffi = nullptr;
        native::NativeLib::instance().resetForTests();
        qputenv(native::kCoreDirEnv, realCoreDir().toUtf8());
        native::NativeLib::instance().init();
        awaitTask(native::initBackend(path(QStringLiteral("vellumora.db")).toStdString()));
        const std::optional<int> port = awaitTask(FfiService::instance().startServer(0));
        ASSERT_TRUE(port.has_value());
        ApiService::setHttpPort(*port);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(*port);
        api = bridgeMode() ? std::make_unique<ApiService>(
                                 AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true)
                           : std::make_unique<ApiService>(AuthService(), base);
        server = HttpClient(base);
    }
    void TearDown() override
    {
        // Connections close before the core goes (network managers go on the next loop turn).
        api.reset();
        server = HttpClient();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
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

    std::unique_ptr<ApiService> api;
    // A plain client of the core's local API for what a test sets up and checks.
    HttpClient server;
};

inline const auto kBothModes = ::testing::Values(false, true);

inline std::string modeName(const ::testing::TestParamInfo<bool>& mode)
{
    return mode.param ? "Bridge" : "Http";
}

} // namespace vellumora::testing
