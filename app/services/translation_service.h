#pragma once

#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace vellumora {

// Named values for "{name}" placeholders, applied in this order.
using TranslationParams = std::vector<std::pair<QString, QString>>;
// Language tag → key → text.
using TranslationTables = QHash<QString, QHash<QString, QString>>;

// Every text the application shows, by key. Two process-wide tables: the translation files that
// ship with the application and a cached table from the preferences, which takes precedence.
// A lookup falls back from the UI locale's tag to its language, then to English, then to the key.
class TranslationService
{
public:
    static constexpr const char* kCacheKey = "cached_translations";
    static constexpr const char* kFilesFolder = ":/assets/i18n";

    TranslationService() = delete;

    // Replaces the cached table with the one stored under "cached_translations"; a damaged one is
    // logged ("Error loading cached translations: ") and the table stays as it was.
    static QCoro::Task<void> loadFromCache();

    // Reads "<folder>/<tag>.po" for every UI language; an unreadable file leaves its language
    // empty.
    static QCoro::Task<void> loadTranslations(QString folder = QString::fromLatin1(kFilesFolder));

    // The text of `key` in the UI language `locale` (the settings' locale()). A key that only has
    // plural forms, given a "count" that is a whole number (digit grouping allowed), reads as
    // plural() does for that count; a "count" of bare digits is written as the language writes
    // numbers.
    static QString translate(const AppLocale& locale, const QString& key,
                             const TranslationParams& params = {});

    // The file table of `code` (no region fallback), else English, else the key; no cached
    // table, no placeholders.
    static QString translateByLocale(const QString& code, const QString& key);

    // The text of `key` for `count` things: the file's plural form that the language's rule
    // picks, with "{count}" the count as the language writes it; a key without plural forms
    // reads as translate() does. Plural forms come from the translation files only.
    static QString plural(const AppLocale& locale, const QString& key, qint64 count,
                          TranslationParams params = {});

    // A translation file as read: its texts, its plural texts (msgid_plural entries, the forms
    // in order, kept only when every form has text) and its header (where "Plural-Forms" is).
    struct PoCatalogue
    {
        QHash<QString, QString> texts;
        QHash<QString, QStringList> plurals;
        QString header;
    };

    // The subset of the PO format the translation files use: msgid/msgstr with continuation
    // lines, msgid_plural with msgstr[N]; other keywords, comments and empty translations are
    // not stored.
    static PoCatalogue parsePoCatalogue(const QString& text);
    // The singular texts only.
    static QHash<QString, QString> parsePo(const QString& text);

    // Tables as loaded, for inspection.
    static const TranslationTables& fileTables();
    static const TranslationTables& cachedTables();

    // Empties both tables.
    static void reset();
};

} // namespace vellumora
