#pragma once

// The settings page's controller without a window: settings over a quiet link (in English unless
// a test says otherwise), an API client in HTTP mode towards a loopback stand-in the test scripts,
// and a facade without a core.

#include "app/services/api/api_service_fixture.h"
#include "app/support/recording_url_launcher.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "app/services/closed_port.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/modules/module_rows_model.h"
#include "ui/settings/page/settings_controller.h"

#include <QTest>

#include <memory>

namespace vellumora::testing {

class SettingsPageTest : public ApiServiceTest
{
protected:
    void SetUp() override
    {
        ApiServiceTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = loadedQuietSettings(prefs());
    }
    void TearDown() override
    {
        controller.reset();
        directory.reset();
        api.reset();
        settings.reset();
        ApiServiceTest::TearDown();
    }

    // The page over an API client (HTTP mode unless bridgeMode is set) at `base` (a closed port
    // when none is given).
    SettingsController& open(QString base = {})
    {
        if (base.isEmpty())
            base = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        api = std::make_unique<ApiService>(AuthService(), base, bridgeMode);
        directory = std::make_unique<HubDirectoryProvider>(*api, FfiService::instance(), prefs());
        SettingsController::Services services{
            *settings,
            *api,
            FfiService::instance(),
            prefs(),
            snacks,
            launcher,
            *directory,
            offlineCities(),
            nullptr,
            [this](QString location) { pushed << location; },
            [this](QString location) { went << location; },
            [this](QString text) { clipboard = text; },
            [this](QString) { return screensBuilt; },
            &hierarchicalTags,
            QStringLiteral("2.3.1 (45)"),
            sheets,
        };
        controller = std::make_unique<SettingsController>(std::move(services));
        return *controller;
    }

    // Cities from a hub that does not answer: nothing is downloaded.
    static CityRepository& offlineCities()
    {
        static CityRepository cities(std::make_shared<HubCityDataSource>(
            [] { return QStringLiteral("http://127.0.0.1:%1").arg(closedPort()); }));
        return cities;
    }

    void french() { awaitTask(settings->setLocale(AppLocale{QStringLiteral("fr"), {}})); }

    // The ids of the groups shown, in page order.
    QStringList shownGroups() const
    {
        QStringList out;
        const QVariantMap shown = controller->groupShown();
        for (const auto& group : controller->search().groups())
            if (shown.value(group.id).toBool())
                out << group.id;
        return out;
    }
    // The ids of the groups open.
    QStringList openGroups() const
    {
        QStringList out;
        const QVariantMap open = controller->groupExpanded();
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it.value().toBool())
                out << it.key();
        out.sort();
        return out;
    }
    QString tr(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<HubDirectoryProvider> directory;
    std::unique_ptr<SettingsController> controller;
    SnackBarHost snacks;
    RecordingUrlLauncher launcher;
    QStringList pushed;
    QStringList went;
    QString clipboard;
    bool screensBuilt = true;
    bool hierarchicalTags = false;
    // Set before open(): the page's sheets (the account group is built only with them) and the
    // mode of its API client.
    SheetHost* sheets = nullptr;
    bool bridgeMode = false;
};

} // namespace vellumora::testing
