/*
 * Carries a fixed set of preferences in and out of a backup as one JSON object. Export and import
 * both walk the same key list, so a preference outside it is neither written to a backup nor
 * accepted from one.
 */
#include "services/backup/backup_prefs_whitelist.h"

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

nlohmann::ordered_json toJson(const PreferenceValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                // Qt strings need converting by hand; the last branch hands over values that the
                // JSON library takes directly.
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                auto list = nlohmann::ordered_json::array();
                for (const QString& item : v)
                    list.push_back(item.toStdString());
                return list;
            } else {
                return v;
            }
        },
        value);
}

} // namespace

const QStringList& whitelistedPrefKeys()
{
    static const QStringList keys{QStringLiteral("themeStyle"), QStringLiteral("languageCode"),
                                  QStringLiteral("country")};
    return keys;
}

QString exportWhitelistedPrefs(
    const std::function<std::optional<PreferenceValue>(const QString& key)>& read)
{
    auto object = nlohmann::ordered_json::object();
    // A preference without a value is left out rather than written as null.
    for (const QString& key : whitelistedPrefKeys())
        if (const auto value = read(key))
            object[key.toStdString()] = toJson(*value);
    return QString::fromStdString(object.dump());
}

QStringList importWhitelistedPrefs(const QString& json, PreferenceStore& prefs)
{
    // With exceptions turned off, malformed text gives a discarded value, and nothing is imported.
    const auto object = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return {};
    QStringList written;
    for (const QString& key : whitelistedPrefKeys()) {
        const auto value = object.find(key.toStdString());
        // Only strings are accepted: {"themeStyle":"dark","country":5} writes and reports
        // themeStyle alone.
        if (value == object.end() || !value->is_string())
            continue;
        prefs.setString(key, QString::fromStdString(value->get<std::string>()));
        written << key;
    }
    return written;
}

QString exportWhitelistedPrefs(const PreferenceStore& prefs)
{
    return exportWhitelistedPrefs([&prefs](const QString& key) { return prefs.get(key); });
}

} // namespace vellumora
