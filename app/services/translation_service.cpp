#include "services/translation_service.h"

#include "services/app_assets.h"
#include "services/preference_store.h"

#include <QDebug>
#include <QFile>

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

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

const QString* lookUp(const TranslationTables& tables, const QString& tag, const QString& key)
{
    const auto table = tables.constFind(tag);
    if (table == tables.constEnd()) {
        return nullptr;
    }
    const auto text = table->constFind(key);
    return text == table->constEnd() ? nullptr : &*text;
}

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

class PoParser
{
public:
    QHash<QString, QString> parse(const QString& text)
    {
        for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
            feed(rawLine.trimmed());
        }
        endEntry();
        return std::move(entries_);
    }

private:
    enum class Continuing { Nothing, Key, Translation };

    void feed(const QString& line)
    {
        if (line.isEmpty()) {
            endEntry();
        } else if (line.startsWith(QLatin1Char('#'))) {
            return;
        } else if (line.startsWith(QLatin1String("msgid "))) {
            endEntry();
            if (const auto value = quotedValue(line.mid(6))) {
                key_ = *value;
                continuing_ = Continuing::Key;
            }
        } else if (line.startsWith(QLatin1String("msgstr "))) {
            if (const auto value = quotedValue(line.mid(7))) {
                translation_ = *value;
                continuing_ = Continuing::Translation;
            }
        } else if (isQuoted(line)) {
            const QString content = line.mid(1, line.size() - 2);
            if (continuing_ == Continuing::Key) {
                key_ += content;
            } else if (continuing_ == Continuing::Translation) {
                translation_ += content;
            }
        }
    }

    void endEntry()
    {
        if (!key_.isEmpty() && !translation_.isEmpty()) {
            entries_.insert(key_, unescape(translation_));
        }
        key_.clear();
        translation_.clear();
        continuing_ = Continuing::Nothing;
    }

    QHash<QString, QString> entries_;
    QString key_;
    QString translation_;
    Continuing continuing_ = Continuing::Nothing;
};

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

} // namespace

QHash<QString, QString> TranslationService::parsePo(const QString& text)
{
    return PoParser().parse(text);
}

QCoro::Task<void> TranslationService::loadFromCache()
{
    try {
        const auto stored = PreferenceStore::instance().getString(QString::fromLatin1(kCacheKey));
        if (stored) {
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
        QHash<QString, QString> table;
        if (file.open(QIODevice::ReadOnly)) {
            table = parsePo(QString::fromUtf8(file.readAll()));
        }
        poTranslations().insert(tag, std::move(table));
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

    QString text = found ? *found : key;
    for (const auto& [name, value] : params) {
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return text;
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

const TranslationTables& TranslationService::fileTables()
{
    return poTranslations();
}

const TranslationTables& TranslationService::cachedTables()
{
    return dynamicTranslations();
}

void TranslationService::reset()
{
    poTranslations().clear();
    dynamicTranslations().clear();
}

} // namespace vellumora
