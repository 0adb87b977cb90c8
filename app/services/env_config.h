#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace vellumora {

// The environment file ".env", an application asset read once at start-up. Its keys:
// API_BASE_URL (the local API in HTTP mode), HUB_URL (the hub address), ENABLE_SEARCH_CACHE and
// SHOW_DEV_TOOLS. Without the file the map is empty and every reader uses its built-in default.
class EnvConfig
{
public:
    static constexpr const char* kAssetPath = ":/.env";

    // Reads the file at `path` into the process-wide map and returns it. A missing, empty or
    // unreadable file logs "No .env file found, using default configuration" and leaves the map
    // empty.
    static QMap<QString, QString> load(const QString& path = QString::fromLatin1(kAssetPath));

    // Parses KEY=VALUE lines: blank lines and "#" comments are skipped, an "export " prefix is
    // allowed, a value in single or double quotes is taken literally (double quotes also
    // understand \n, \" and \\), an unquoted value ends before " #".
    static QMap<QString, QString> parse(const QString& text);

    static const QMap<QString, QString>& values();
    // The value under `key`, none when the file does not hold it or was not loaded.
    static std::optional<QString> value(const QString& key);
    // As value(), but an empty text also counts as missing.
    static std::optional<QString> nonEmptyValue(const QString& key);

    static std::optional<QString> apiBaseUrl() { return nonEmptyValue("API_BASE_URL"); }
    static std::optional<QString> hubUrl() { return nonEmptyValue("HUB_URL"); }
    // On unless ENABLE_SEARCH_CACHE, lower-cased, is something other than "true".
    static bool searchCacheEnabled();
    // On only when SHOW_DEV_TOOLS, lower-cased, is "true".
    static bool showDevTools();

    static void setValuesForTests(QMap<QString, QString> values);
    static void reset();
};

} // namespace vellumora
