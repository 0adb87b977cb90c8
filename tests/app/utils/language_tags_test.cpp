/*
 * Checks, with tables of inputs and expected outputs, how locales turn into language tags and
 * back, how tags are folded onto the languages the application knows, and what the constant
 * language lists hold. Parsing and writing are also chained once, so a lower-case tag with an
 * underscore has to come out in its usual form.
 */
#include "utils/locale/language_tags.h"

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

TEST(LanguageTags, LocaleToTag)
{
    const std::vector<std::pair<AppLocale, QString>> cases{
        {{"pt", "BR"}, "pt-BR"}, {{"fr", ""}, "fr"}, {{"zh", "CN"}, "zh-CN"},
        {{"iw", "IL"}, "he-IL"}, // deprecated codes take their current form
        {{"de", "DD"}, "de-DE"},
    };
    for (const auto& [locale, tag] : cases) {
        EXPECT_EQ(localeToTag(locale), tag) << tag.toStdString();
    }
}

TEST(LanguageTags, ParseLocaleTag)
{
    // The first part goes to lower case and the second to upper case, whatever the second part is:
    // in zh-hant-TW the script lands in the country's place as HANT.
    const std::vector<std::pair<QString, AppLocale>> cases{
        {"pt_br", {"pt", "BR"}}, {"EN", {"en", ""}},
        {"fr-CA", {"fr", "CA"}}, {"zh-hant-TW", {"zh", "HANT"}}, // only the first two parts count
        {"", {"", ""}},
    };
    for (const auto& [tag, locale] : cases) {
        EXPECT_EQ(parseLocaleTag(tag), locale) << tag.toStdString();
    }
    EXPECT_EQ(localeToTag(parseLocaleTag("pt_br")), "pt-BR");
}

TEST(LanguageTags, NormalisationOntoKnownLanguages)
{
    // fr-FR and en-GB lose their region, pt-BR and zh-HK keep it, and the unknown xx-YY comes back
    // unchanged instead of falling to a default.
    const std::vector<std::pair<QString, QString>> known{
        {"pt-BR", "pt-BR"}, {"fr-FR", "fr"}, {"en-GB", "en"},    {"zh-HK", "zh-HK"},
        {"", ""},           {"FR", "fr"},    {"zh-CN", "zh-CN"}, {"xx-YY", "xx-YY"},
    };
    for (const auto& [tag, expected] : known) {
        EXPECT_EQ(normalizeToKnownLanguage(tag), expected) << tag.toStdString();
    }
    EXPECT_EQ(normalizeLanguageCode("zh-CN"), "zh");
    EXPECT_EQ(normalizeLanguageCode("PT_br"), "pt");
}

TEST(LanguageTags, ConstantTables)
{
    EXPECT_EQ(supportedUiLanguages(),
              (QStringList{"en", "fr", "es", "de", "pt-BR", "it", "tr", "bg"}));
    ASSERT_EQ(knownLanguages().size(), 30u);
    EXPECT_EQ(knownLanguages().front(), (std::pair<QString, QString>{"fr", "Français"}));
    EXPECT_EQ(knownLanguages().back(), (std::pair<QString, QString>{"bg", "Български"}));
    // Every UI language is also a reading language.
    for (const QString& tag : supportedUiLanguages()) {
        EXPECT_TRUE(isKnownLanguage(tag)) << tag.toStdString();
    }
}

} // namespace
