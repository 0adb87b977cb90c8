#include "app/services/app_services_fixture.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/theme_provider.h"
#include "ui/theme/text/locale_binding.h"

#include <QCoreApplication>
#include <QLocale>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class LocaleBindingTest : public AppServicesTest
{
};

// The toolkit's own text for a standard button, as its translations give it.
QString cancelText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST_F(LocaleBindingTest, ToolkitLocaleAndTextsFollowTheUiLanguage)
{
    ThemeProvider settings(prefs(), AppLocale{"en", "US"}, std::make_unique<QuietSettingsLink>());
    awaitTask(settings.loadSettings());
    const QLocale before;
    {
        LocaleBinding binding(settings);
        EXPECT_EQ(QLocale().language(), QLocale::English);
        EXPECT_EQ(cancelText(), "Cancel");

        const std::vector<std::tuple<AppLocale, QString, QString>> rows = {
            {{"fr", ""}, "fr_FR", "Annuler"},
            {{"pt", "BR"}, "pt_BR", "Cancelar"},
            {{"de", ""}, "de_DE", "Abbrechen"},
            {{"en", ""}, "en_US", "Cancel"},
        };
        for (const auto& [locale, name, cancel] : rows) {
            awaitTask(settings.setLocale(locale));
            EXPECT_EQ(binding.language(), settings.localeTag());
            EXPECT_EQ(QLocale().name(), name);
            EXPECT_EQ(cancelText(), cancel) << name.toStdString();
        }
        awaitTask(settings.setLocale({"tr", ""}));
    }
    EXPECT_EQ(cancelText(), "Cancel") << "the translations leave with the binding";
    QLocale::setDefault(before);
}

} // namespace
