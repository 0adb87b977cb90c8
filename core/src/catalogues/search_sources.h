#pragma once

#include "protocol/records/system_records.h"

#include <functional>
#include <string>

namespace vellumora::core::catalogues {

// Which outside catalogues the look-ups consult. Without a stored choice Open Library and
// Inventaire are on and Google Books and the national library (BnF) are off, as the application's
// search screen assumes outside French. An installation's profile reports its own defaults.
struct SearchSources
{
    bool openLibrary = true;
    bool inventaire = true;
    bool googleBooks = false;
    bool bnf = false;
    std::string googleBooksApiKey;

    // Reads the flags "openlibrary", "inventaire", "google_books", "bnf"; a missing flag keeps
    // its default.
    static SearchSources fromSearchSettings(const protocol::CoreSearchSettings& settings);

    // The installation's current choice with the Google Books key it stores sealed, through the
    // provider when one is set (tests); the defaults before the database is open.
    static SearchSources current();
    static void setProvider(std::function<SearchSources()> provider);
};

} // namespace vellumora::core::catalogues
