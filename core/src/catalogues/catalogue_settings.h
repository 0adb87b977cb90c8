#pragma once

#include <chrono>
#include <string>

namespace vellumora::core::catalogues {

// Where the outside book catalogues are reached and how long the core waits for them. The
// defaults are the public services; tests and deployments point them elsewhere, at run time with
// set() or with the environment variables named below (read at each look-up until set() is
// called).
struct CatalogueSettings
{
    std::string openLibraryUrl = "https://openlibrary.org"; // VELLUMORA_OPENLIBRARY_URL
    std::string openLibraryCoversUrl =
        "https://covers.openlibrary.org";                      // VELLUMORA_OPENLIBRARY_COVERS_URL
    std::string googleBooksUrl = "https://www.googleapis.com"; // VELLUMORA_GOOGLE_BOOKS_URL
    std::string inventaireUrl = "https://inventaire.io";       // VELLUMORA_INVENTAIRE_URL
    // The national library's catalogue: its SRU service and its record pages.
    std::string bnfUrl = "https://catalogue.bnf.fr"; // VELLUMORA_BNF_URL

    // Per request: establishing the connection, and each wait for data.
    std::chrono::milliseconds connectTimeout{4000}; // VELLUMORA_CATALOGUE_CONNECT_TIMEOUT_MS
    std::chrono::milliseconds readTimeout{8000};    // VELLUMORA_CATALOGUE_READ_TIMEOUT_MS
    // Whole look-up, all services together: what is not in by then is left out.
    std::chrono::milliseconds lookupBudget{12000}; // VELLUMORA_CATALOGUE_BUDGET_MS
    // Largest answer read from a service.
    std::size_t maxResponseBytes = 4u * 1024u * 1024u;
    // Certificate authorities trusted for https (a PEM file); empty means the system's store.
    std::string caCertFile; // VELLUMORA_CATALOGUE_CA_FILE

    // Whether an address a service answered (a cover) may be fetched: a public address, or one on
    // the host of a service set here (base/outside_address.h).
    bool mayFetchFromAnswer(const std::string& url) const;

    // The settings in force: the last set(), else the defaults with the environment's overrides.
    static CatalogueSettings current();
    static void set(const CatalogueSettings& settings);
    // The defaults with the environment's overrides applied.
    static CatalogueSettings fromEnvironment();
};

} // namespace vellumora::core::catalogues
