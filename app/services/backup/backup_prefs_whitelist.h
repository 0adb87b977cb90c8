#pragma once

#include "services/preference_store.h"

#include <QString>

#include <functional>
#include <optional>

namespace vellumora {

// The preferences that travel inside every backup archive, as compact JSON: "themeStyle",
// "languageCode" and "country" when set, each keeping its stored type; "{}" when none is.
QString exportWhitelistedPrefs(
    const std::function<std::optional<PreferenceValue>(const QString& key)>& read);
// The same over a preference store.
QString exportWhitelistedPrefs(const PreferenceStore& prefs);

// The keys above, in their order.
const QStringList& whitelistedPrefKeys();

// Writes back the preferences of a restored archive: for each whitelisted key, a text value of
// the JSON object is stored as text; other types and other keys are left out and nothing is
// removed. Anything but a JSON object writes nothing. Answers the keys written; a failing store
// throws.
QStringList importWhitelistedPrefs(const QString& json, PreferenceStore& prefs);

} // namespace vellumora
