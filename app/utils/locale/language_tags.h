#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace vellumora {

// A language with an optional region ("pt" + "BR"); unlike QLocale it never invents a region.
struct AppLocale
{
    QString languageCode;
    QString regionCode;

    bool operator==(const AppLocale&) const = default;
};

// The UI languages, in order; each has a translation file.
const QStringList& supportedUiLanguages();

// The reading languages the application offers: tag and the language's own name, in order.
const std::vector<std::pair<QString, QString>>& knownLanguages();
bool isKnownLanguage(const QString& tag);

// "fr", "pt-BR": the language code, then "-" and the region when there is one; deprecated codes
// ("iw", "DD") are first replaced by their current form.
QString localeToTag(const AppLocale& locale);

// Splits at "-" or "_": the first part lower-cased is the language, the second upper-cased the
// region; further parts are ignored.
AppLocale parseLocaleTag(const QString& tag);

// The first part of the tag, lower-cased ("zh-CN" gives "zh").
QString normalizeLanguageCode(const QString& tag);

// The tag itself when it is a known language, else its language code when that is one, else the
// tag unchanged.
QString normalizeToKnownLanguage(const QString& tag);

// The operating system's preferred locale.
AppLocale systemLocale();

} // namespace vellumora
