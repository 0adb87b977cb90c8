/*
 * Converts between language tags and AppLocale values and holds the fixed lists of interface and
 * reading languages. Parsing only splits and changes case; replacing deprecated codes is left to
 * localeToTag, so a parsed value may still hold an old code. The lists are built on first use and
 * shared as constant references.
 */
#include "utils/locale/language_tags.h"

#include <QLocale>
#include <QRegularExpression>

namespace vellumora {

namespace {

// The comparison is exact and expects lower case, as parseLocaleTag gives it; a code not in the
// table passes through unchanged.
QString canonicalLanguage(const QString& code)
{
    static const std::pair<const char*, const char*> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
    };
    for (const auto& [old, current] : replaced) {
        if (code == QLatin1String(old)) {
            return QString::fromLatin1(current);
        }
    }
    return code;
}

// Expects upper case, as parseLocaleTag gives it.
QString canonicalRegion(const QString& code)
{
    static const std::pair<const char*, const char*> replaced[] = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    for (const auto& [old, current] : replaced) {
        if (code == QLatin1String(old)) {
            return QString::fromLatin1(current);
        }
    }
    return code;
}

// Yields at least one part, even for an empty tag, so callers may read at(0) without a check.
QStringList splitTag(const QString& tag)
{
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    return tag.split(separators);
}

} // namespace

const QStringList& supportedUiLanguages()
{
    static const QStringList languages{"en", "fr", "es", "de", "pt-BR", "it", "tr", "bg"};
    return languages;
}

const std::vector<std::pair<QString, QString>>& knownLanguages()
{
    static const std::vector<std::pair<QString, QString>> languages{
        {"fr", QStringLiteral("Français")},
        {"en", QStringLiteral("English")},
        {"es", QStringLiteral("Español")},
        {"de", QStringLiteral("Deutsch")},
        {"it", QStringLiteral("Italiano")},
        {"pt", QStringLiteral("Português")},
        {"pt-BR", QStringLiteral("Português (Brasil)")},
        {"pt-PT", QStringLiteral("Português (Portugal)")},
        {"nl", QStringLiteral("Nederlands")},
        {"ru", QStringLiteral("Русский")},
        {"ja", QStringLiteral("日本語")},
        {"zh-CN", QStringLiteral("中文 (简体)")},
        {"zh-TW", QStringLiteral("中文 (繁體)")},
        {"ar", QStringLiteral("العربية")},
        {"ko", QStringLiteral("한국어")},
        {"pl", QStringLiteral("Polski")},
        {"sv", QStringLiteral("Svenska")},
        {"da", QStringLiteral("Dansk")},
        {"nb", QStringLiteral("Norsk")},
        {"fi", QStringLiteral("Suomi")},
        {"cs", QStringLiteral("Čeština")},
        {"el", QStringLiteral("Ελληνικά")},
        {"tr", QStringLiteral("Türkçe")},
        {"he", QStringLiteral("עברית")},
        {"la", QStringLiteral("Latina")},
        {"ro", QStringLiteral("Română")},
        {"hu", QStringLiteral("Magyar")},
        {"ca", QStringLiteral("Català")},
        {"uk", QStringLiteral("Українська")},
        {"bg", QStringLiteral("Български")},
    };
    return languages;
}

// Compares the tag exactly, case and separator included: "pt-BR" is found, "pt_br" is not.
bool isKnownLanguage(const QString& tag)
{
    for (const auto& entry : knownLanguages()) {
        if (entry.first == tag) {
            return true;
        }
    }
    return false;
}

// {"iw", "IL"} gives "he-IL"; without a region no hyphen is added.
QString localeToTag(const AppLocale& locale)
{
    QString tag = canonicalLanguage(locale.languageCode);
    if (!locale.regionCode.isEmpty()) {
        tag += QLatin1Char('-') + canonicalRegion(locale.regionCode);
    }
    return tag;
}

AppLocale parseLocaleTag(const QString& tag)
{
    const QStringList parts = splitTag(tag);
    AppLocale locale{parts.at(0).toLower(), {}};
    // A tag without a separator leaves the region empty: "fr" gives only the language, while
    // "pt_br" gives "pt" and "BR".
    if (parts.size() >= 2) {
        locale.regionCode = parts.at(1).toUpper();
    }
    return locale;
}

QString normalizeLanguageCode(const QString& tag)
{
    return splitTag(tag).at(0).toLower();
}

// The whole tag is tried first, or "pt-BR" would lose its region. "fr-CA" gives "fr", while
// "zh-HK" stays as it is because "zh" alone is not in the list.
QString normalizeToKnownLanguage(const QString& tag)
{
    if (isKnownLanguage(tag)) {
        return tag;
    }
    const QString language = normalizeLanguageCode(tag);
    if (isKnownLanguage(language)) {
        return language;
    }
    return tag;
}

AppLocale systemLocale()
{
    const QLocale system = QLocale::system();
    // The "C" locale of a bare environment names no language; English stands in for it.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) {
        return {QStringLiteral("en"), {}};
    }
    AppLocale locale{QLocale::languageToCode(system.language()), {}};
    // A region is filled in only when the system names one; an empty one makes localeToTag return
    // the language alone.
    if (system.territory() != QLocale::AnyTerritory) {
        locale.regionCode = QLocale::territoryToCode(system.territory());
    }
    return locale;
}

} // namespace vellumora
