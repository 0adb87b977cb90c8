#pragma once

#include "app/services/app_services_fixture.h"
#include "app/services/closed_port.h"
#include "app/services/fake_secure_store.h"

#include "models/gamification/avatar_config.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/env_config.h"
#include "services/http/retry_interceptor.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/frame/login/login_gate.h"
#include "ui/frame/routing/app_router.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace vellumora::testing {

// A router over the frame's routes and the login gate, with a preference store of its own and a
// fake credential store that can fail.
class FrameTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // Avatar pictures of the top bar come from a closed loopback port: no scene reaches out.
        AvatarConfig::setImageServiceBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        store_ = std::make_shared<FakeSecureStore>();
        AuthService::setStorage(store_);
    }
    void TearDown() override
    {
        router_.reset();
        gate_.reset();
        settings_.reset();
        AppServicesTest::TearDown();
    }

    // Builds the settings (after the preferences were written), the gate and the router.
    void build()
    {
        settings_ = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings_->loadSettings());
        gate_ = std::make_unique<LoginGate>(*settings_, prefs(), [] {
            return
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Desk"); }();
        });
        RouteTable table;
        registerFrameRoutes(table, *settings_);
        router_ = std::make_unique<AppRouter>(
            std::move(table), ScreenRegistry(),
            [gate = gate_.get()](QUrl location) { return gate->redirect(std::move(location)); });
        QObject::connect(settings_.get(), &ThemeProvider::changed, router_.get(),
                         &AppRouter::refresh);
    }
    // The same for an installation set up, whose session signs in by itself.
    void buildSignedIn()
    {
        prefs().set("isSetupComplete", true);
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        build();
    }

    // What a scene of the whole root starts from: an installation set up and past the tour, the
    // translations loaded, and no looking for the local API or the core's own server on the
    // production ports, nor calling them there (tests running beside this one, or a run of the
    // application, may have a core listening there, whose slow or refused answers would hold up
    // what a scene waits for).
    void prepareRootScene()
    {
        RetryInterceptor::setProbePortsForTests({});
        const int closed = closedPort();
        EnvConfig::setValuesForTests(
            {{QStringLiteral("API_BASE_URL"), QStringLiteral("http://127.0.0.1:%1").arg(closed)}});
        ApiService::setHttpPort(closed);
        awaitTask(TranslationService::loadTranslations());
        prefs().set("isSetupComplete", true);
        prefs().set(WizardService::kSeenKey, true);
    }

    RoutePage* page() const { return router_->currentPage(); }
    QString screen() const { return page() ? page()->screen() : QString(); }

public:
    static QString base64Url(const QJsonObject& object, bool padded)
    {
        QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
        if (!padded)
            options |= QByteArray::OmitTrailingEquals;
        return QString::fromLatin1(
            QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(options));
    }

protected:
    std::shared_ptr<FakeSecureStore> store_;
    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<LoginGate> gate_;
    std::unique_ptr<AppRouter> router_;
};

} // namespace vellumora::testing
