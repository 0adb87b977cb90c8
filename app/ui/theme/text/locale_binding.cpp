#include "ui/theme/text/locale_binding.h"

#include "providers/theme_provider.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>

namespace vellumora {

LocaleBinding::LocaleBinding(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    apply();
    connect(&settings, &ThemeProvider::changed, this, &LocaleBinding::apply);
}

LocaleBinding::~LocaleBinding()
{
    if (toolkitTexts_)
        QCoreApplication::removeTranslator(toolkitTexts_.get());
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

    if (toolkitTexts_) {
        QCoreApplication::removeTranslator(toolkitTexts_.get());
        toolkitTexts_.reset();
    }
    // English needs none; a language without installed texts keeps the toolkit's English.
    auto texts = std::make_unique<QTranslator>();
    if (texts->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(texts.get());
        toolkitTexts_ = std::move(texts);
    }
    if (engine_)
        engine_->retranslate();
}

} // namespace vellumora
