#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora {

// The record page of an online search result in its outside catalogue.
class BookUrlHelper
{
public:
    static constexpr const char* kDefaultInventaireSite = "https://inventaire.io";
    static constexpr const char* kDefaultOpenLibrarySite = "https://openlibrary.org";

    // The record page of a result from its "source_data" (a JSON text or an object): an Inventaire
    // entity (its "uri", a full address kept as it is), a BnF record ("bnf_uri"), or an Open
    // Library work ("key", also when the source is not named). None for anything else, and for a
    // "source_data" that is missing or not an object; never fails.
    static std::optional<QString> getUrl(const nlohmann::ordered_json& result);

    // Whether the platform reports a network (platform/connectivity.h).
    static QCoro::Task<bool> isOnline();

    // The sites' base addresses (settings; tests point them elsewhere).
    static void setSiteAddresses(QString inventaire, QString openLibrary);
};

} // namespace vellumora
