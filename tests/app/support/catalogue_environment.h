#pragma once

// The addresses and time limits of the outside catalogues, which the core reads from the process
// environment at each look-up. They are process state like any other: a test that points them
// elsewhere points them there for every test after it in the program. Every fixture puts the
// program's own values back (support/process_state.h): what the program started with, or what
// the program-wide catalogue server made them once it serves (support/outside_catalogues.h).

#include <QByteArray>
#include <QtGlobal>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vellumora::testing {

class CatalogueEnvironment
{
public:
    static constexpr const char* kVariables[] = {"VELLUMORA_OPENLIBRARY_URL",
                                                 "VELLUMORA_OPENLIBRARY_COVERS_URL",
                                                 "VELLUMORA_GOOGLE_BOOKS_URL",
                                                 "VELLUMORA_INVENTAIRE_URL",
                                                 "VELLUMORA_BNF_URL",
                                                 "VELLUMORA_CATALOGUE_CONNECT_TIMEOUT_MS",
                                                 "VELLUMORA_CATALOGUE_READ_TIMEOUT_MS",
                                                 "VELLUMORA_CATALOGUE_BUDGET_MS"};

    // The values the environment holds now become the program's own.
    static void adopt()
    {
        std::lock_guard lock(mutex());
        own() = current();
    }
    // The program's own values come back. The first call, before anything was adopted, takes the
    // environment of then (the program's start) as the program's own.
    static void restore()
    {
        std::lock_guard lock(mutex());
        if (!own())
            own() = current();
        for (const auto& [name, value] : *own()) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    using Values = std::vector<std::pair<const char*, std::optional<QByteArray>>>;

    static Values current()
    {
        Values values;
        for (const char* name : kVariables)
            values.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                      : std::nullopt);
        return values;
    }
    static std::optional<Values>& own()
    {
        static std::optional<Values> values;
        return values;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
};

} // namespace vellumora::testing
