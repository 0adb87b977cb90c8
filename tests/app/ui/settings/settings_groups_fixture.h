#pragma once

// The languages, network and directory groups of the settings page without a window, over the
// real core (its local server, bridge mode) and a real hub process: settings over a quiet link,
// cities from the sample files (nothing is downloaded), and the page's dialogs answered as the
// test says.

#include "app/providers/hub_directory_support.h"
#include "app/services/closed_port.h"
#include "app/support/build_paths.h"
#include "app/ui/theme/quiet_settings_link.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QFile>
#include <QTest>
#include <QTimer>

namespace vellumora::testing {

class SettingsGroupsTest : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = loadedQuietSettings(*prefs_);
        ASSERT_TRUE(cityCache_.isValid());
        for (const QString code : {"FR", "CA"})
            ASSERT_TRUE(QFile::copy(sourcePath("tests/fixtures/cities/") + code + ".json",
                                    cityCache_.filePath(code + ".json")));
        const QString offline = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        cities = std::make_unique<CityRepository>(
            std::make_shared<HubCityDataSource>([offline] { return offline; }),
            [this] { return cityCache_.path(); });
        // Each confirmation is answered as `answer` says (none: cancelled), after the view's turn.
        QObject::connect(&prompts, &ViewPrompts::requested, &prompts,
                         [this](int serial, const QString& kind, const QVariantMap& args) {
                             asked << kind + ":" + args.value("title").toString();
                             QTimer::singleShot(0, &prompts, [this, serial] {
                                 if (answer)
                                     prompts.answer(serial, *answer);
                                 else
                                     prompts.dismiss(serial);
                             });
                         });
    }
    void TearDown() override
    {
        settings.reset();
        cities.reset();
        HubProviderTest::TearDown();
    }

    void french() { awaitTask(settings->setLocale(AppLocale{QStringLiteral("fr"), {}})); }
    QString tr(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }
    // This library registered on the hub, listed or not, in `country`.
    void registerOwn(bool listed, const QString& country = QStringLiteral("FR"))
    {
        HubRegistration r;
        r.acceptFrom = QStringLiteral("everyone");
        r.allowBorrowing = true;
        r.displayName = QStringLiteral("Moulin des Livres");
        r.isListed = listed;
        r.locationCountry = country;
        r.nodeId = awaitTask(AuthService().getOrCreateLibraryUuid());
        ASSERT_TRUE(awaitTask(provider().registerLibrary(r)))
            << provider().error().value_or("").toStdString();
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        return QTest::qWaitFor(done, ms);
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<CityRepository> cities;
    SnackBarHost snacks;
    ViewPrompts prompts;
    std::optional<bool> answer;
    QStringList asked;

private:
    QTemporaryDir cityCache_;
};

} // namespace vellumora::testing
