/*
 * Writes a fixed set of preferences as one compact JSON object. One overload asks a reader
 * callback for each key in turn and leaves out the keys that have no value; the other hands it a
 * lookup in the preference store.
 */
#include "services/backup_prefs_whitelist.h"

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

nlohmann::ordered_json toJson(const PreferenceValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                auto list = nlohmann::ordered_json::array();
                for (const QString& item : v)
                    list.push_back(item.toStdString());
                return list;
            } else {
                // The other alternatives go through their own JSON conversion, so a value keeps
                // its kind instead of turning into a text.
                return v;
            }
        },
        value);
}

} // namespace

QString exportWhitelistedPrefs(
    const std::function<std::optional<PreferenceValue>(const QString& key)>& read)
{
    // ordered_json keeps insertion order, so the order here is the order of the keys in the text.
    static const char* const keys[] = {"themeStyle", "languageCode", "country"};
    auto object = nlohmann::ordered_json::object();
    for (const char* key : keys)
        if (const auto value = read(QString::fromLatin1(key)))
            object[key] = toJson(*value);
    return QString::fromStdString(object.dump());
}

QString exportWhitelistedPrefs(const PreferenceStore& prefs)
{
    return exportWhitelistedPrefs([&prefs](const QString& key) { return prefs.get(key); });
}

} // namespace vellumora
