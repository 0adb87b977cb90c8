/*
 * Supplies views with translated and locale-formatted text, taking the locale from the settings at
 * each call, except for the system-language lookup. The unnamed last parameter of the formatting
 * calls is ignored here: passing `language` makes a QML binding depend on it, so languageChanged
 * re-evaluates the text. A static pointer, set by the application root, is what create() hands to
 * the QML engine.
 */
#include "ui/frame/texts.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QJSEngine>

namespace vellumora {

Texts::Texts(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings), language_(settings.localeTag())
{
    connect(&settings, &ThemeProvider::changed, this, [this] {
        // The settings' signal covers more than the language; without this test, other changes
        // would re-evaluate the bound texts too. The new tag is stored before the signal, so
        // bindings read it.
        if (settings_.localeTag() == language_)
            return;
        language_ = settings_.localeTag();
        emit languageChanged();
    });
}

namespace {
Texts*& currentTexts()
{
    static Texts* texts = nullptr;
    return texts;
}
} // namespace

Texts::~Texts()
{
    // Clears the pointer only if it still names this object; an instance set later stays in place.
    if (currentTexts() == this)
        currentTexts() = nullptr;
}

void Texts::setInstance(Texts* texts)
{
    currentTexts() = texts;
}

Texts* Texts::create(QQmlEngine*, QJSEngine*)
{
    Texts* texts = currentTexts();
    // An engine would otherwise own and delete the singleton it gets from create(); this leaves
    // its lifetime to C++.
    if (texts)
        QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
    return texts;
}

QString Texts::language() const
{
    return language_;
}

QString Texts::tr(const QString& key, const QString&) const
{
    return TranslationService::translate(settings_.locale(), key);
}

QString Texts::trWith(const QString& key, const QVariantMap& params, const QString&) const
{
    TranslationParams filled;
    // Values go through toString(), so one with no string form fills its placeholder with empty
    // text.
    for (auto it = params.begin(); it != params.end(); ++it)
        filled.emplace_back(it.key(), it.value().toString());
    return TranslationService::translate(settings_.locale(), key, filled);
}

QString Texts::labelled(const QString& label, const QString& value, const QString&) const
{
    return LabelText::join(tr(QString::fromLatin1(LabelText::kKey)), label, value);
}

} // namespace vellumora

namespace vellumora {

QString Texts::trSystem(const QString& key) const
{
    return TranslationService::translateByLocale(systemLocale().languageCode, key);
}

QString Texts::count(double value, const QString&) const
{
    // QML numbers arrive as doubles; the cast drops the fraction, so 3.9 is written as 3. plural()
    // does the same.
    return NumberFormat::count(qint64(value), settings_.locale());
}

QString Texts::plural(const QString& key, double count, const QString&) const
{
    return TranslationService::plural(settings_.locale(), key, qint64(count));
}

QString Texts::percent(double value, const QString&) const
{
    return NumberFormat::percent(value, settings_.locale());
}

QString Texts::decimal(double value, int decimals, const QString&) const
{
    return NumberFormat::decimal(value, decimals, settings_.locale());
}

} // namespace vellumora
