/*
 * Parses the PO files, decodes the cached table and answers text lookups by key. PoParser turns
 * each file into singular texts, plural forms and a header; loadTranslations puts these into two
 * process-wide tables by language tag, while loadFromCache fills a third from the preferences. The
 * static lookups read whatever these tables hold at that moment, so the loads have to run first:
 * until then translate() and plural() give back the key with its placeholders filled. The lookup
 * helpers hand out pointers into the tables, and the public methods turn them into strings before
 * returning.
 */
#include "services/translation_service.h"

#include "services/app_assets.h"
#include "services/preference_store.h"
#include "utils/locale/number_format.h"
#include "utils/locale/plural_rule.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

// A function-local static is built on first use, so a lookup made during another static's
// construction still finds a valid, empty table.
TranslationTables& poTranslations()
{
    static TranslationTables tables;
    return tables;
}

TranslationTables& dynamicTranslations()
{
    static TranslationTables tables;
    return tables;
}

// Language tag → the plural texts of its file and the rule that picks their forms.
struct PluralTable
{
    PluralRule rule;
    QHash<QString, QStringList> forms;
};

QHash<QString, PluralTable>& pluralTranslations()
{
    static QHash<QString, PluralTable> tables;
    return tables;
}

// The pointer leads into the table itself and goes stale once that table is changed, replaced or
// cleared, so callers copy the text at once. Null means that either the tag or the key is absent.
const QString* lookUp(const TranslationTables& tables, const QString& tag, const QString& key)
{
    const auto table = tables.constFind(tag);
    if (table == tables.constEnd()) {
        return nullptr;
    }
    const auto text = table->constFind(key);
    return text == table->constEnd() ? nullptr : &*text;
}

// Works in one pass from left to right, so an escaped backslash is used up before the next
// character is read: the three characters \\n become a backslash and an n, not a line break. An
// unknown escape keeps both of its characters, and a lone backslash at the end stays.
QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case '"':
        case '\\':
            out += next;
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

// The size check keeps a single quote character from counting as both the opening and the closing
// one, which would make the later mid(1, size - 2) ask for a negative length.
bool isQuoted(const QString& text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// The content of a quoted value, none when the value is not in quotes.
std::optional<QString> quotedValue(const QString& rest)
{
    const QString value = rest.trimmed();
    if (!isQuoted(value)) {
        return std::nullopt;
    }
    return value.mid(1, value.size() - 2);
}

// A line-by-line state machine: feed() collects one entry in the fields and endEntry() files it in
// the catalogue and clears them. One parser serves one text, since parse() moves the catalogue
// out.
class PoParser
{
public:
    TranslationService::PoCatalogue parse(const QString& text)
    {
        for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
            feed(rawLine.trimmed());
        }
        // The last entry may have no blank line after it, so it is closed here.
        endEntry();
        return std::move(catalogue_);
    }

private:
    // Which field a line holding only a quoted string extends; under Nothing such a line is
    // dropped.
    enum class Continuing { Nothing, Key, Translation, Form };

    void feed(const QString& line)
    {
        if (line.isEmpty()) {
            endEntry();
        } else if (line.startsWith(QLatin1Char('#'))) {
            // A comment leaves the state alone, so it neither ends an entry nor breaks a continued
            // string.
            return;
        } else if (line.startsWith(QLatin1String("msgid "))) {
            // A new key closes the entry before it, even without a blank line between them. The
            // space in the prefix keeps "msgid_plural" out of this branch.
            endEntry();
            if (const auto value = quotedValue(line.mid(6))) {
                key_ = *value;
                // Tells the header, whose key is empty, from having no entry at all.
                started_ = true;
                continuing_ = Continuing::Key;
            }
        } else if (line.startsWith(QLatin1String("msgid_plural "))) {
            // Only the fact that the entry is plural is kept. The plural source text and its
            // continuation lines are dropped, as lookups go by the msgid.
            plural_ = true;
            continuing_ = Continuing::Nothing;
        } else if (line.startsWith(QLatin1String("msgstr "))) {
            if (const auto value = quotedValue(line.mid(7))) {
                translation_ = *value;
                continuing_ = Continuing::Translation;
            }
        } else if (line.startsWith(QLatin1String("msgstr["))) {
            feedForm(line);
        } else if (isQuoted(line)) {
            const QString content = line.mid(1, line.size() - 2);
            if (continuing_ == Continuing::Key) {
                key_ += content;
            } else if (continuing_ == Continuing::Translation) {
                translation_ += content;
            } else if (continuing_ == Continuing::Form) {
                // last() has an element here, because Form is set only after feedForm() has
                // appended one.
                forms_.last() += content;
            }
        }
    }

    // "msgstr[1] "..."": forms come in order; one out of order ends the plural as broken.
    void feedForm(const QString& line)
    {
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        bool number = false;
        // In msgstr[1] "books" the bracket closes at 8, so mid(7, 1) gives "1", which is accepted
        // only when exactly one form has been stored.
        const int index = line.mid(7, close - 7).toInt(&number);
        const auto value = close < 0 ? std::nullopt : quotedValue(line.mid(close + 1));
        if (!number || !value || index != forms_.size()) {
            // Holds until the entry ends, so forms that follow in the right order cannot rescue
            // the plural.
            brokenForms_ = true;
            continuing_ = Continuing::Nothing;
            return;
        }
        forms_.append(*value);
        continuing_ = Continuing::Form;
    }

    void endEntry()
    {
        // The first entry with an empty key and some text becomes the header. Unescaping turns its
        // \n sequences into real line breaks before PluralRule::parse reads it.
        if (started_ && key_.isEmpty() && catalogue_.header.isEmpty()) {
            catalogue_.header = unescape(translation_);
        } else if (!key_.isEmpty() && plural_) {
            QStringList forms;
            for (const QString& form : std::as_const(forms_))
                forms.append(unescape(form));
            // One empty form rejects the whole plural, so a count can never pick a blank text and
            // the lookup moves on to the next language. This also guarantees pluralForm() a list
            // that is not empty.
            const bool complete = !forms.isEmpty() && !forms.contains(QString());
            if (complete && !brokenForms_)
                catalogue_.plurals.insert(key_, forms);
        } else if (!key_.isEmpty() && !translation_.isEmpty()) {
            // An empty translation is left out so that lookups fall through to the next table.
            // When a key occurs twice, the later text replaces the earlier one.
            catalogue_.texts.insert(key_, unescape(translation_));
        }
        // Clearing everything makes a second call in a row harmless, as when a blank line is
        // followed by a msgid.
        key_.clear();
        translation_.clear();
        forms_.clear();
        plural_ = brokenForms_ = started_ = false;
        continuing_ = Continuing::Nothing;
    }

    TranslationService::PoCatalogue catalogue_;
    QString key_;
    QString translation_;
    QStringList forms_;
    bool started_ = false;
    bool plural_ = false;
    bool brokenForms_ = false;
    Continuing continuing_ = Continuing::Nothing;
};

// Builds the complete set before returning and throws on the first wrong shape, so the caller
// never receives half a table.
TranslationTables decodeCachedTables(const QString& text)
{
    const auto document = nlohmann::json::parse(text.toStdString());
    if (!document.is_object()) {
        throw std::invalid_argument("cached translations are not a JSON object");
    }
    TranslationTables tables;
    for (const auto& [tag, entries] : document.items()) {
        if (!entries.is_object()) {
            throw std::invalid_argument("translations of \"" + tag + "\" are not an object");
        }
        QHash<QString, QString> table;
        for (const auto& [key, value] : entries.items()) {
            // get<std::string> throws a type error for a value that is not text.
            table.insert(QString::fromStdString(key),
                         QString::fromStdString(value.get<std::string>()));
        }
        tables.insert(QString::fromStdString(tag), std::move(table));
    }
    return tables;
}

// Parameters are applied one after another to the same text, so a value that itself contains a
// later parameter's placeholder has that filled too.
QString fillPlaceholders(QString text, const TranslationParams& params)
{
    for (const auto& [name, value] : params) {
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return text;
}

// The plural form of `key` for `count` in the first of the UI locale's tag, its language and
// English whose file gives the key plural forms.
const QString* pluralForm(const AppLocale& locale, const QString& key, qint64 count)
{
    const auto& tables = pluralTranslations();
    for (const QString& tag : {localeToTag(locale), locale.languageCode, QStringLiteral("en")}) {
        const auto table = tables.constFind(tag);
        if (table == tables.constEnd())
            continue;
        const auto forms = table->forms.constFind(key);
        if (forms == table->forms.constEnd())
            continue;
        // The rule comes from the same file as the forms, so an English fallback is picked by the
        // English rule. The index is capped at the last form: a rule answering 2 for a key with
        // two forms gives index 1.
        return &forms->at(std::min(table->rule.formFor(count), int(forms->size()) - 1));
    }
    return nullptr;
}

// The whole number a "{count}" value stands for, as written with or without digit grouping; none
// for a value that is no whole number.
std::optional<qint64> countIn(const TranslationParams& params)
{
    // Only the first "count" decides; one that cannot be read gives none without trying another.
    for (const auto& [name, value] : params) {
        if (name != QLatin1String("count"))
            continue;
        QString digits;
        for (const QChar c : value) {
            // Digits of other scripts become ASCII ones, so both "1 234" and "1,234" are read as
            // 1234. A minus sign or a letter gives none, as do an empty value and a number too
            // large for qint64.
            if (c.isDigit())
                digits += QChar(u'0' + c.digitValue());
            else if (!c.isSpace() && c != QLatin1Char(',') && c != QLatin1Char('.') &&
                     c != QChar(0x2019) && c != QLatin1Char('\''))
                return std::nullopt;
        }
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        return ok ? std::optional(n) : std::nullopt;
    }
    return std::nullopt;
}

// `params` with a "count" of bare digits written as the language writes numbers ("1234" reads
// "1 234" in French); a count already written with separators, or no number, stays as given.
TranslationParams withShownCount(TranslationParams params, const AppLocale& locale)
{
    for (auto& [name, value] : params) {
        // Any 18-digit number fits in qint64, whose maximum has 19 digits, so toLongLong() below
        // cannot overflow.
        if (name != QLatin1String("count") || value.isEmpty() || value.size() > 18)
            continue;
        if (std::all_of(value.cbegin(), value.cend(),
                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            value = NumberFormat::count(value.toLongLong(), locale);
    }
    return params;
}

} // namespace

QHash<QString, QString> TranslationService::parsePo(const QString& text)
{
    return PoParser().parse(text).texts;
}

TranslationService::PoCatalogue TranslationService::parsePoCatalogue(const QString& text)
{
    return PoParser().parse(text);
}

QCoro::Task<void> TranslationService::loadFromCache()
{
    try {
        const auto stored = PreferenceStore::instance().getString(QString::fromLatin1(kCacheKey));
        if (stored) {
            // Assigned only after decoding has succeeded; an exception skips this and leaves the
            // old table in place.
            dynamicTranslations() = decodeCachedTables(*stored);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error loading cached translations: ") +
                                  QString::fromUtf8(e.what());
    }
    co_return;
}

QCoro::Task<void> TranslationService::loadTranslations(QString folder)
{
    ensureAppAssets();
    for (const QString& tag : supportedUiLanguages()) {
        QFile file(folder + QLatin1Char('/') + tag + QStringLiteral(".po"));
        PoCatalogue catalogue;
        if (file.open(QIODevice::ReadOnly)) {
            catalogue = parsePoCatalogue(QString::fromUtf8(file.readAll()));
        }
        // Inserted even when the file could not be opened, so a reload replaces older texts with
        // an empty table instead of leaving them behind.
        poTranslations().insert(tag, std::move(catalogue.texts));
        const auto rule = PluralRule::parse(catalogue.header);
        if (!rule && !catalogue.plurals.isEmpty()) {
            qDebug().noquote() << QStringLiteral("No plural rule in the %1 translations").arg(tag);
        }
        pluralTranslations().insert(tag,
                                    {rule.value_or(PluralRule()), std::move(catalogue.plurals)});
    }
    co_return;
}

QString TranslationService::translate(const AppLocale& locale, const QString& key,
                                      const TranslationParams& params)
{
    const QString tag = localeToTag(locale);
    const QString& language = locale.languageCode;
    const auto& cached = dynamicTranslations();
    const auto& files = poTranslations();

    const QString* found = lookUp(cached, tag, key);
    if (!found) {
        found = lookUp(files, tag, key);
    }
    // When the tag is just the language, the same two lookups have already missed.
    if (!found && language != tag) {
        found = lookUp(cached, language, key);
        if (!found) {
            found = lookUp(files, language, key);
        }
    }
    if (!found) {
        found = lookUp(cached, QStringLiteral("en"), key);
    }
    if (!found) {
        found = lookUp(files, QStringLiteral("en"), key);
    }
    // Plural forms come last, so a singular text in any table tried above wins, even an English
    // one. The count is read from the original parameters, before it is rewritten for display.
    if (!found) {
        if (const auto count = countIn(params))
            found = pluralForm(locale, key, *count);
    }

    return fillPlaceholders(found ? *found : key, withShownCount(params, locale));
}

QString TranslationService::plural(const AppLocale& locale, const QString& key, qint64 count,
                                   TranslationParams params)
{
    // Placed in front so that it fills "{count}" first; a "count" passed by the caller then finds
    // no placeholder left.
    params.insert(params.begin(), {QStringLiteral("count"), NumberFormat::count(count, locale)});
    if (const QString* form = pluralForm(locale, key, count))
        return fillPlaceholders(*form, params);
    return translate(locale, key, params);
}

QString TranslationService::translateByLocale(const QString& code, const QString& key)
{
    if (const QString* text = lookUp(poTranslations(), code, key)) {
        return *text;
    }
    if (const QString* text = lookUp(poTranslations(), QStringLiteral("en"), key)) {
        return *text;
    }
    return key;
}

// This is the live table, so later loads and reset() show through the reference.
const TranslationTables& TranslationService::fileTables()
{
    return poTranslations();
}

const TranslationTables& TranslationService::cachedTables()
{
    return dynamicTranslations();
}

// Clears the plural forms as well; otherwise plural() would go on answering from the old files.
void TranslationService::reset()
{
    poTranslations().clear();
    dynamicTranslations().clear();
    pluralTranslations().clear();
}

} // namespace vellumora
