#pragma once

// Small helpers shared by the ApiService sources; not for other callers.

#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "utils/debug_log.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace vellumora::api_support {

using vellumora::logging::log;

// The text of a caught error as it is shown: a core error as the core's message, an error the
// application raised as "Exception: " + message, a request error as its own text.
using ffi_policy::errorText;

inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Preference reads that never fail: a value of another type than expected reads as absent.
template <class Read> auto preference(Read read) -> decltype(read(PreferenceStore::instance()))
{
    try {
        return read(PreferenceStore::instance());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline std::optional<QString> stringPreference(const QString& key)
{
    return preference([&](PreferenceStore& p) { return p.getString(key); });
}

inline std::optional<bool> boolPreference(const QString& key)
{
    return preference([&](PreferenceStore& p) { return p.getBool(key); });
}

// A real may have been written as an integer.
inline std::optional<double> realPreference(const QString& key)
{
    return preference([&](PreferenceStore& p) -> std::optional<double> {
        if (const auto value = p.get(key); value && std::holds_alternative<qint64>(*value))
            return static_cast<double>(std::get<qint64>(*value));
        return p.getDouble(key);
    });
}

// The library's name as the user set it, else the default name in the UI language: for the
// first-run set-up and when neither the server nor the bridge-mode preferences give one.
inline QString fallbackLibraryName()
{
    if (const auto name = stringPreference(QStringLiteral("libraryName")))
        return *name;
    const QString language =
        stringPreference(QStringLiteral("languageCode")).value_or(QStringLiteral("en"));
    return TranslationService::translateByLocale(language, QStringLiteral("my_library_title"));
}

// Awaits `task`; a failure is logged as `prefix` followed by its text and raised again.
template <class T> QCoro::Task<T> rethrowLogged(QString prefix, QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    log(prefix + errorText(failure));
    std::rethrow_exception(failure);
}

// The value under `key` of a JSON map, null when the key is missing.
inline nlohmann::ordered_json valueOf(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? nlohmann::ordered_json() : *it;
}

} // namespace vellumora::api_support
