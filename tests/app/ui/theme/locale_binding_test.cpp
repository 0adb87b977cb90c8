/*
 * Checks that the process-wide QLocale and the toolkit's own texts follow the language chosen in
 * the settings for as long as a LocaleBinding lives. The test loads settings and translations
 * first, then switches locale step by step and looks texts up again through
 * QCoreApplication::translate, so each lookup sees whatever translators are installed at that
 * moment. The binding sits in an inner scope so that its removal can be checked as well.
 */
#include "app/services/app_services_fixture.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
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

// A text of the toolkit's QML engine, which the system's "qt" catalogue leaves out.
QString engineText()
{
    return QCoreApplication::translate("QQmlImportDatabase", "File name case mismatch for \"%1\"");
}

// A label of the Quick file dialog that no installed translation carries.
QString fileNameText()
{
    return QCoreApplication::translate("FileDialog", "File name");
}

TEST_F(LocaleBindingTest, ToolkitLocaleAndTextsFollowTheUiLanguage)
{
    ThemeProvider settings(prefs(), AppLocale{"en", "US"}, std::make_unique<QuietSettingsLink>());
    awaitTask(settings.loadSettings());
    awaitTask(TranslationService::loadTranslations());
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end; otherwise later tests would run under the last language set.
    const QLocale before;
    {
        LocaleBinding binding(settings);
        EXPECT_EQ(QLocale().language(), QLocale::English);
        EXPECT_EQ(cancelText(), "Cancel");

        // clang-format off
        const std::vector<std::tuple<AppLocale, QString, QString, QString>> rows = {
            {{"fr", ""}, "fr_FR", "Annuler", "Nom du fichier"},
            {{"pt", "BR"}, "pt_BR", "Cancelar", "Nome do arquivo"},
            {{"de", ""}, "de_DE", "Abbrechen", "Dateiname"},
            {{"tr", ""}, "tr_TR", "İptal", "Dosya adı"},
            {{"en", ""}, "en_US", "Cancel", "File name"},
        };
        // clang-format on
        for (const auto& [locale, name, cancel, fileName] : rows) {
            awaitTask(settings.setLocale(locale));
            EXPECT_EQ(binding.language(), settings.localeTag());
            EXPECT_EQ(QLocale().name(), name);
            EXPECT_EQ(cancelText(), cancel) << name.toStdString();
            EXPECT_EQ(fileNameText(), fileName) << name.toStdString();
        }
        awaitTask(settings.setLocale({"de", ""}));
        EXPECT_TRUE(engineText().contains("Kleinschreibung")) << engineText().toStdString();
        // Turkish is left active when the scope ends: after English, the checks below would pass
        // even with translations still installed.
        awaitTask(settings.setLocale({"tr", ""}));
    }
    EXPECT_EQ(cancelText(), "Cancel") << "the translations leave with the binding";
    EXPECT_EQ(fileNameText(), "File name");
    QLocale::setDefault(before);
}

} // namespace
