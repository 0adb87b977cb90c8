#pragma once

#include "protocol/records/system_records.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

namespace vellumora {

class ApiService;

namespace external_search {

// Which outside catalogues the online search offers as filters, and whether Google Books can be
// asked with a key of this installation.
struct SearchSourceChoice
{
    bool inventaire = true;
    bool openLibrary = true;
    bool bnf = false;
    bool googleBooks = false;
    bool googleKeyPresent = false;

    // Before anything is read: the national library only for a French interface.
    static SearchSourceChoice defaults(bool frenchInterface);

    // The core's stored choice: every source it names replaces the default.
    void apply(const protocol::CoreSearchSettings& settings);
    // The "config" of the local API's user status (HTTP mode).
    void applyUserStatus(const nlohmann::ordered_json& body);
};

// The source chips: "all" (value null) first, then each enabled source as {value, label}.
QVariantList sourceOptions(const SearchSourceChoice& choice, const QString& allLabel);

// Reads the choice through the core (bridge mode) or the local API; what cannot be read keeps
// its default (logged), so this never fails.
QCoro::Task<SearchSourceChoice> loadSearchSources(ApiService& api, bool frenchInterface);

} // namespace external_search
} // namespace vellumora
