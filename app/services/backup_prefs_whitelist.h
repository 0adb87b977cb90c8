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

} // namespace vellumora
