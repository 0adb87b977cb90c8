#include "ui/theme/text/locale_binding.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>

namespace vellumora {

namespace {

// The Quick file dialog's texts that no installed translation carries (its own labels), by the
// keys of our translation files.
class FileDialogTexts : public QTranslator
{
public:
    explicit FileDialogTexts(AppLocale locale) : locale_(std::move(locale)) {}

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "FileDialog") != 0 || !source)
            return {};
        if (qstrcmp(source, "File name") == 0)
            return TranslationService::translate(locale_, QStringLiteral("file_dialog_file_name"));
        if (qstrcmp(source, "Filter") == 0)
            return TranslationService::translate(locale_, QStringLiteral("file_dialog_filter"));
        return {};
    }

    bool isEmpty() const override { return false; }

private:
    AppLocale locale_;
};

} // namespace

LocaleBinding::LocaleBinding(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    apply();
    connect(&settings, &ThemeProvider::changed, this, &LocaleBinding::apply);
}

LocaleBinding::~LocaleBinding()
{
    for (const auto& texts : toolkitTexts_)
        QCoreApplication::removeTranslator(texts.get());
}

void LocaleBinding::setEngine(QQmlEngine* engine)
{
    engine_ = engine;
}

void LocaleBinding::apply()
{
    const QString tag = settings_.localeTag();
    if (tag == language_)
        return;
    language_ = tag;
    const QLocale locale(QString(tag).replace(QLatin1Char('-'), QLatin1Char('_')));
    QLocale::setDefault(locale);

    for (const auto& texts : toolkitTexts_)
        QCoreApplication::removeTranslator(texts.get());
    toolkitTexts_.clear();
    // The system's "qt" catalogue names only the base and the media texts, not the Quick
    // controls' and dialogs', so each is loaded by itself. A language without installed texts
    // keeps the toolkit's English.
    for (const char* catalogue : {"qtbase", "qtdeclarative", "qtmultimedia"}) {
        auto texts = std::make_unique<QTranslator>();
        if (texts->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(texts.get());
            toolkitTexts_.push_back(std::move(texts));
        }
    }
    // Installed last, so asked first.
    auto dialog = std::make_unique<FileDialogTexts>(settings_.locale());
    QCoreApplication::installTranslator(dialog.get());
    toolkitTexts_.push_back(std::move(dialog));
    if (engine_)
        engine_->retranslate();
}

} // namespace vellumora
