#pragma once

// A real core and a real hub process for the directory provider, with libraries of other
// installations registered on the hub directly over HTTP.

#include "app/services/bridge/ffi_service_fixture.h"
#include "app/support/await_task.h"
#include "app/support/hub_program.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/hub_directory_provider.h"
#include "services/api/api_service.h"
#include "services/env_config.h"
#include "services/preference_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

namespace vellumora::testing {

// This library as the hub's borrowing tests register it: listed, open to everyone, lending.
inline HubRegistration lendingRegistration(const std::string& nodeId)
{
    HubRegistration lending;
    lending.nodeId = QString::fromStdString(nodeId);
    lending.displayName = "Moulin des Livres";
    lending.acceptFrom = "everyone";
    lending.isListed = true;
    lending.allowBorrowing = true;
    return lending;
}

// Another library on the hub, driven over plain HTTP. Each is registered from a loopback address
// of its own, on a /24 of its own, so that many of them stay within what one client and one
// network may create.
class OtherLibrary
{
public:
    OtherLibrary(const QString& hubUrl, std::string nodeId, std::string sourceAddress,
                 nlohmann::json fields)
        : client_(hubUrl.toStdString()), nodeId_(std::move(nodeId))
    {
        client_.set_interface(sourceAddress);
        fields["node_id"] = nodeId_;
        fields.emplace("display_name", nodeId_);
        fields.emplace("book_count", 3);
        fields.emplace("is_listed", true);
        fields.emplace("requires_approval", false);
        fields.emplace("accept_from", "everyone");
        fields.emplace("allow_borrowing", true);
        const auto answer = post("/api/directory/nodes", fields, 201);
        token_ = answer.at("write_token").get<std::string>();
        recoveryCode_ = answer.at("recovery_code").get<std::string>();
    }

    const std::string& nodeId() const { return nodeId_; }
    const std::string& token() const { return token_; }
    const std::string& recoveryCode() const { return recoveryCode_; }

    nlohmann::json send(const char* method, const std::string& path, const nlohmann::json& body,
                        int expected)
    {
        httplib::Headers headers{{"Authorization", "Bearer " + token_}};
        const std::string text = body.is_null() ? std::string() : body.dump();
        const std::string verb(method);
        const auto result = verb == "GET"   ? client_.Get(path, headers)
                            : verb == "PUT" ? client_.Put(path, headers, text, "application/json")
                                            : client_.Post(path, headers, text, "application/json");
        if (!result)
            throw std::runtime_error("hub unreachable");
        if (result->status != expected)
            throw std::runtime_error(path + " answered " + std::to_string(result->status) + ": " +
                                     result->body);
        return result->body.empty() ? nlohmann::json() : nlohmann::json::parse(result->body);
    }
    nlohmann::json post(const std::string& path, const nlohmann::json& body, int expected = 200)
    {
        return send("POST", path, body, expected);
    }
    nlohmann::json get(const std::string& path) { return send("GET", path, nullptr, 200); }
    std::string nodePath() const { return "/api/directory/nodes/" + nodeId_; }

private:
    httplib::Client client_;
    std::string nodeId_;
    std::string token_;
    std::string recoveryCode_;
};

// The provider over the real core of this build and a fresh hub, with preferences in a temporary
// folder, an in-memory credential store and a clock the test moves.
class HubProviderTest : public FfiCoreTest
{
protected:
    static constexpr std::int64_t kLyon = 2996944;

    void SetUp() override
    {
        FfiCoreTest::SetUp();
        hub_ = std::make_unique<HubProgram>();
        awaitTask(native::setHubUrlFfi(hub_->url().toStdString()));
        EnvConfig::setValuesForTests({{"HUB_URL", hub_->url()}});
        // The relay mailbox is set up through the core's local API.
        const std::optional<int> port = awaitTask(ffi.startServer(0));
        ASSERT_TRUE(port.has_value());
        ApiService::setHttpPort(*port);
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<PreferenceStore>(dir_.path() + "/prefs.json");
        prefs_->setString("libraryName", "Moulin des Livres");
        api_ = std::make_unique<ApiService>(AuthService(), QString(), true);
        provider_ = makeProvider();
    }

    void TearDown() override
    {
        provider_.reset();
        hub_.reset();
        AuthService::resetForTests();
        EnvConfig::reset();
        FfiCoreTest::TearDown();
    }

    virtual HubDirectoryProvider::Dependencies dependencies()
    {
        HubDirectoryProvider::Dependencies deps;
        deps.clock = [this] { return clock_; };
        // The one city the tests use (Lyon); a repository is tested on its own.
        deps.cityLookup = [](std::int64_t id,
                             std::optional<QString>) -> QCoro::Task<std::optional<CityRecord>> {
            if (id != kLyon)
                co_return std::nullopt;
            CityRecord lyon;
            lyon.id = kLyon;
            lyon.countryCode = "FR";
            lyon.name = "Lyon";
            co_return lyon;
        };
        deps.relayRetryDelayMs = 10;
        return deps;
    }

    std::unique_ptr<HubDirectoryProvider> makeProvider()
    {
        return std::make_unique<HubDirectoryProvider>(*api_, ffi, *prefs_, dependencies());
    }

    OtherLibrary other(std::string nodeId, int addressIndex, nlohmann::json fields = {})
    {
        return OtherLibrary(hub_->url(), std::move(nodeId),
                            "127.0." + std::to_string(10 + addressIndex) + ".1",
                            fields.is_null() ? nlohmann::json::object() : std::move(fields));
    }

    // 44 other libraries, named after ours in the hub's order: 40 in France (11 of them in Lyon),
    // 4 in Belgium. Registered five at a time from nine loopback networks of their own, as the
    // hub lets one client register only a few libraries (address indexes 20 to 28: the tests'
    // own others keep the lower ones).
    std::vector<OtherLibrary> fortyFourOthers()
    {
        std::vector<OtherLibrary> out;
        for (int i = 0; i < 44; ++i) {
            nlohmann::json fields{
                {"display_name", QString("Relais %1").arg(i, 2, 10, QChar('0')).toStdString()},
                {"location_country", i < 40 ? "FR" : "BE"}};
            if (i < 11)
                fields["location_city_id"] = kLyon;
            out.push_back(other("relais-" + std::to_string(i), 20 + i / 5, fields));
        }
        return out;
    }

    HubDirectoryProvider& provider() { return *provider_; }
    const QString& hubUrl() const { return hub_->url(); }

    QDateTime clock_ = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<HubDirectoryProvider> provider_;

private:
    std::unique_ptr<HubProgram> hub_;
    QTemporaryDir dir_;
};

} // namespace vellumora::testing
