/*
 * Holds the translation catalogues in app/assets/i18n to what the application asks for. Two
 * collectors scan the views and C++ sources with regular expressions and add the keys that only
 * tables hand over; the first two tests then look each collected key up in the parsed .po file of
 * every supported language. The other two tests work from the catalogues alone, one looking for
 * repeated entries in the raw text, the other checking how labels join their values and how French
 * spaces its punctuation. All files are read from the source tree while the tests run.
 */
#include "providers/devices/device_sync_texts.h"
#include "rules/book_status.h"
#include "services/translation_service.h"
#include "ui/devices/sync_review/pending_op_words.h"
#include "ui/games/games_screens.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/progress/gamification_tables.h"
#include "ui/shell/help/help_registry.h"
#include "ui/shell/quick_actions/quick_action_registry.h"
#include "utils/locale/label_text.h"

#include "app/support/build_paths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace vellumora;

namespace {

// The first capture of `qml` in every view and of `cpp` in every C++ source of the application.
QSet<QString> keysMatching(const QRegularExpression& qml, const QRegularExpression& cpp)
{
    // A set, since the same key is usually asked for in several places and needs only one lookup
    // per language.
    QSet<QString> keys;
    QDirIterator it(vellumora::testing::sourcePath("app"), {"*.qml", "*.cpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        // An unreadable file is passed over without a failure here; the callers' assertions on
        // well-known keys notice a scan that found too little.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The whole file is matched as one text, not line by line, so the \s* in the patterns can
        // cross a line break and find a key written on the line after the opening parenthesis.
        const QString text = QString::fromUtf8(f.readAll());
        // The name filters let only .qml and .cpp through, so whatever is not a view is C++;
        // headers are not scanned.
        const auto& pattern = file.endsWith(".qml") ? qml : cpp;
        for (auto m = pattern.globalMatch(text); m.hasNext();)
            keys.insert(m.next().captured(1));
    }
    return keys;
}

// Every key the sources ask the translation service for: in views Texts.tr("key") or
// Texts.trSystem("key"), in C++ the
// text key passed to translate() (after the locale), translateByLocale() or a controller's text()
// helper.
QSet<QString> keysUsedInSources()
{
    // Matches tr, trSystem and trWith followed directly by a literal. The closing quote is part of
    // the pattern, so a key with other characters than lower-case letters, digits and underscores
    // is not collected in part.
    const QRegularExpression qml(
        QString::fromLatin1(R"re(Texts\.tr(?:System|With)?\(\s*"([a-z0-9_]+)")re"));
    // The first argument is optional and may be a plain name, a dotted one or a call without
    // arguments: both text("some_key") and translate(ctx.locale(), QStringLiteral("some_key"))
    // give some_key. A key held in a variable does not match, which is why the tables are added
    // below.
    const QRegularExpression cpp(QString::fromLatin1(
        R"re((?:translate|translateByLocale|text)\(\s*(?:[\w.]+(?:\(\))?,\s*)?(?:QStringLiteral\()?"([a-z0-9_]+)")re"));
    QSet<QString> keys = keysMatching(qml, cpp);
    // Keys reached through tables rather than literals at the call.
    keys << QString::fromLatin1(LabelText::kKey);
    for (const BookStatus& status : inventoryStatuses() + readingStatuses())
        keys.insert(status.label);
    for (const QuickActionDef& action : QuickActionRegistry::all())
        keys.insert(action.labelKey);
    for (const auto& entry : HelpRegistry::all()) {
        keys << entry.topic.titleKey << entry.topic.descriptionKey;
        // The call to action is optional, so its key is read only when there is one.
        if (entry.topic.ctaLabelKey)
            keys << *entry.topic.ctaLabelKey;
    }
    for (const QString& key : gamesTranslationKeys())
        keys << key;
    for (const QString& key : PendingOpWords::translationKeys())
        keys << key;
    for (const QString& key : device_sync_texts::levelTranslationKeys())
        keys << key;
    for (const auto& track : gamification::tracks())
        keys << track.nameKey << track.descriptionKey;
    // Badges are numbered from 0 to kBadgeCount - 1, and the hint key is found by the same index
    // as the badge.
    for (int index = 0; index < gamification::kBadgeCount; ++index) {
        const gamification::BadgeInfo& badge = gamification::getBadgeInfo(index);
        keys << badge.nameKey << badge.descriptionKey << gamification::progressHintKey(index);
    }
    // The translator passed in returns its argument, so the tier names come back as untranslated
    // keys.
    for (const QString& tier : gamification::trackTierNames([](const QString& key) { return key; }))
        keys << tier;
    for (const char* style : {"man", "bottts"}) {
        const AvatarConfig config(
            AvatarConfig::Fields{.style = style, .facialHair = "beardLight", .seed = "x"});
        for (const AvatarSection& section : AvatarCustomizerController::sectionsFor(config, "en"))
            keys << section.titleKey;
    }
    // The pages are named by hand: the help of a page missing from this list is not collected by
    // this loop.
    for (const char* page : {"dashboard", "library", "settings", "network", "discover"}) {
        const QVariantMap help = HelpRegistry::pageHelp(QString::fromLatin1(page));
        keys << help.value("titleKey").toString() << help.value("contentKey").toString();
        for (const QVariant& tip : help.value("tips").toList())
            keys << tip.toMap().value("titleKey").toString()
                 << tip.toMap().value("descriptionKey").toString();
    }
    return keys;
}

// Every counted text the sources ask for: in views Texts.plural("key"), in C++ the key passed to
// TranslationService::plural() (after the locale) or a controller's counted() helper, and the
// keys that tables hand over.
QSet<QString> pluralKeysUsedInSources()
{
    const QRegularExpression qml(QString::fromLatin1(R"re(Texts\.plural\(\s*"([a-z0-9_]+)")re"));
    // The two branches differ in what precedes the key: plural() must have a first argument and a
    // comma, as in plural(locale, "books_count"), while counted() and countedText() take the key
    // at once.
    const QRegularExpression cpp(QString::fromLatin1(
        R"re((?:plural\(\s*[\w.]+(?:\(\))?,\s*|counted(?:Text)?\(\s*)(?:QStringLiteral\()?"([a-z0-9_]+)")re"));
    QSet<QString> keys = keysMatching(qml, cpp);
    // This list is kept by hand: a key named here is required in every language even after the
    // last use of it has gone from the sources.
    keys << "operations_reset_count"
         << "books_found_with_title"
         << "operations_approved_count"
         << "operations_deleted_count"
         << "directory_same_city_banner"
         << "directory_same_city_banner_more_than"
         << "contacts_count"
         << "memory_difficulty_pairs"
         << "puzzle_difficulty_tiles"
         << "clean_returned_loans_confirm"
         << "clean_returned_loans_success"
         << "clean_closed_requests_confirm"
         << "clean_closed_requests_success";
    for (const QString& key : PendingOpWords::countedKeys())
        keys << key;
    return keys;
}

TEST(TranslationFiles, EveryCountedTextInUseHasItsFormsInEveryLanguage)
{
    const QSet<QString> keys = pluralKeysUsedInSources();
    // Without these two assertions an empty scan would pass, as the loop over the keys would have
    // nothing to check.
    ASSERT_TRUE(keys.contains("books_count")) << "the source scan found too little";
    ASSERT_TRUE(keys.contains("displayed_books_count")) << "keys split over lines count";
    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        const auto catalogue =
            TranslationService::parsePoCatalogue(QString::fromUtf8(file.readAll()));
        for (const QString& key : keys) {
            // Only the presence of the key among the plurals is checked, not how many forms it
            // has. EXPECT lets one run report all the missing keys.
            EXPECT_TRUE(catalogue.plurals.contains(key))
                << "\"" << key.toStdString() << "\" has no counted forms in "
                << language.toStdString();
        }
    }
}

TEST(TranslationFiles, EveryKeyInUseExistsInEveryLanguage)
{
    const QSet<QString> keys = keysUsedInSources();
    // The tables add keys of their own, so the size alone says little about the patterns; the two
    // named keys below are the sharper check.
    ASSERT_GT(keys.size(), 20) << "the source scan found too little: is the pattern still right?";
    ASSERT_TRUE(keys.contains("page_not_found_title"));
    ASSERT_TRUE(keys.contains("login_local_password_subtitle")) << "keys split over lines count";

    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        // A text filled with a count may come in plural forms only.
        const auto catalogue =
            TranslationService::parsePoCatalogue(QString::fromUtf8(file.readAll()));
        for (const QString& key : keys) {
            // An absent key gives an empty string from value(), and a text of blanks is empty once
            // trimmed, so a missing entry and an unfilled one fail alike unless plural forms
            // exist.
            EXPECT_TRUE(!catalogue.texts.value(key).trimmed().isEmpty() ||
                        catalogue.plurals.contains(key))
                << "\"" << key.toStdString() << "\" has no text in " << language.toStdString();
        }
    }
}

// Catalogues merge by union between branches, so a key added twice would silently keep whichever
// entry the parser meets last.
TEST(TranslationFiles, NoCatalogueHoldsAKeyTwice)
{
    // The raw text is searched because the parsed catalogue has one entry per key and can no
    // longer show a repeat. With the multiline option ^ and $ hold at each line; .+ skips the
    // empty msgid of the header, and msgid_plural lines do not fit.
    const QRegularExpression msgid(QStringLiteral(R"re(^msgid "(.+)"$)re"),
                                   QRegularExpression::MultilineOption);
    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        // Started afresh for each language, as the same key is expected once in every catalogue.
        QSet<QString> seen;
        for (auto m = msgid.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();) {
            const QString key = m.next().captured(1);
            EXPECT_FALSE(seen.contains(key))
                << "\"" << key.toStdString() << "\" twice in " << language.toStdString();
            seen.insert(key);
        }
    }
}

// Every language joins a label and its value itself: a join that lost a placeholder would fall
// back to the English colon; French keeps its punctuation on the line of the word before it.
TEST(TranslationFiles, LabelsJoinTheirValuesAsEachLanguageWrites)
{
    for (const QString& language : supportedUiLanguages()) {
        QFile file(vellumora::testing::sourcePath("app/assets/i18n/" + language + ".po"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        const auto catalogue =
            TranslationService::parsePoCatalogue(QString::fromUtf8(file.readAll()));
        // A missing pattern reads as an empty string and so fails the placeholder check as well.
        const QString pattern = catalogue.texts.value(QString::fromLatin1(LabelText::kKey));
        EXPECT_TRUE(pattern.contains("{label}") && pattern.contains("{value}"))
            << language.toStdString() << ": " << pattern.toStdString();
        if (language != QLatin1String("fr"))
            continue;
        // U+202F is the narrow no-break space: it keeps the colon on the line of "Erreur".
        EXPECT_EQ(LabelText::join(pattern, "Erreur", "x"), QString::fromUtf8("Erreur\u202F: x"));
        // A plain space would let the line break before the sign.
        const QRegularExpression looseSign(QStringLiteral("[^ ] [:;?!]|« | »"));
        // The pattern finds a plain space before a sign that follows a word, or just inside
        // guillemets: "Prix : 3" is reported, but not when U+202F stands before the colon.
        for (auto it = catalogue.texts.cbegin(); it != catalogue.texts.cend(); ++it) {
            EXPECT_FALSE(looseSign.match(it.value()).hasMatch())
                << it.key().toStdString() << ": " << it.value().toStdString();
        }
        for (auto it = catalogue.plurals.cbegin(); it != catalogue.plurals.cend(); ++it) {
            for (const QString& form : it.value())
                EXPECT_FALSE(looseSign.match(form).hasMatch()) << it.key().toStdString();
        }
    }
}

} // namespace
