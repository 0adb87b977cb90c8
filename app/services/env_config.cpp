/*
 * Parses KEY=VALUE text into a map held for the whole process and answers lookups from it. load
 * replaces the map, and value() and the two switches read it; before a load they find nothing and
 * the switches use their defaults. The map has no lock, so loading belongs before other threads
 * start reading.
 */
#include "services/env_config.h"

#include <QDebug>
#include <QFile>

namespace vellumora {

namespace {

QMap<QString, QString>& table()
{
    static QMap<QString, QString> values;
    return values;
}

QString unescapeDoubleQuoted(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Escapes are consumed in pairs: in C:\\new the two backslashes give one, and the n after
        // them stays a letter. An unknown escape such as \t keeps its backslash.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString parseValue(const QString& raw)
{
    const QString value = raw.trimmed();
    if (value.startsWith(QLatin1Char('\''))) {
        const qsizetype close = value.indexOf(QLatin1Char('\''), 1);
        // An empty pair '' closes at index 1 and gives an empty value; text after the closing
        // quote is dropped. Without a closing quote the value falls through to the unquoted rule
        // and keeps its opening quote.
        if (close > 0) {
            return value.mid(1, close - 1);
        }
    } else if (value.startsWith(QLatin1Char('"'))) {
        // The closing quote is the first one that no backslash escapes.
        for (qsizetype i = 1; i < value.size(); ++i) {
            if (value.at(i) == QLatin1Char('\\')) {
                ++i;
            } else if (value.at(i) == QLatin1Char('"')) {
                return unescapeDoubleQuoted(value.mid(1, i - 1));
            }
        }
    }
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    return (comment >= 0 ? value.left(comment) : value).trimmed();
}

} // namespace

QMap<QString, QString> EnvConfig::parse(const QString& text)
{
    QMap<QString, QString> values;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1String("export "))) {
            line = line.mid(7).trimmed();
        }
        // Splits at the first "=", so a value may contain more of them; a line without one, or
        // starting with one, is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) {
            continue;
        }
        // A repeated key keeps its last value.
        values.insert(key, parseValue(line.mid(eq + 1)));
    }
    return values;
}

QMap<QString, QString> EnvConfig::load(const QString& path)
{
    table().clear();
    QFile file(path);
    QMap<QString, QString> values;
    if (file.open(QIODevice::ReadOnly)) {
        values = parse(QString::fromUtf8(file.readAll()));
    }
    if (values.isEmpty()) {
        qDebug().noquote() << "No .env file found, using default configuration";
        return {};
    }
    table() = values;
    return values;
}

const QMap<QString, QString>& EnvConfig::values()
{
    // A reference to the live map: a later load or reset changes what the caller sees.
    return table();
}

std::optional<QString> EnvConfig::value(const QString& key)
{
    const auto it = table().constFind(key);
    if (it == table().constEnd()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<QString> EnvConfig::nonEmptyValue(const QString& key)
{
    auto found = value(key);
    if (found && found->isEmpty()) {
        return std::nullopt;
    }
    return found;
}

bool EnvConfig::searchCacheEnabled()
{
    const auto setting = value(QStringLiteral("ENABLE_SEARCH_CACHE"));
    // Uses value() rather than nonEmptyValue(): a key that is present but empty turns the cache
    // off, while a missing key leaves it on.
    return !setting || setting->toLower() == QLatin1String("true");
}

bool EnvConfig::showDevTools()
{
    const auto setting = value(QStringLiteral("SHOW_DEV_TOOLS"));
    return setting && setting->toLower() == QLatin1String("true");
}

void EnvConfig::setValuesForTests(QMap<QString, QString> values)
{
    table() = std::move(values);
}

void EnvConfig::reset()
{
    table().clear();
}

} // namespace vellumora
