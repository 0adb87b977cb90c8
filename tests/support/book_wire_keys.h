/*
 * Hands out one read-only list of strings, the same object on every call, so a caller can loop
 * over it or compare it whole without a copy.
 */
#pragma once

// The keys of a book record as the core's API sends it and the application writes it, in their
// order: both sides of that format check against this one list.

#include <string>
#include <vector>

namespace vellumora::testing {

// The reference stays valid until static objects are destroyed at program exit. Being inline, the
// function and its list are shared by all source files that include this header.
inline const std::vector<std::string>& bookWireKeys()
{
    // Built on the first call; concurrent first calls wait until it is complete. Position counts
    // as well as spelling: finished_reading_at stands before started_reading_at, so sorting the
    // names would change what an in-order comparison expects.
    static const std::vector<std::string> keys = {"id",
                                                  "title",
                                                  "isbn",
                                                  "summary",
                                                  "publisher",
                                                  "publication_year",
                                                  "reading_status",
                                                  "finished_reading_at",
                                                  "started_reading_at",
                                                  "author",
                                                  "subjects",
                                                  "cover_url",
                                                  "user_rating",
                                                  "owned",
                                                  "price",
                                                  "digital_formats",
                                                  "language",
                                                  "available_copies",
                                                  "private",
                                                  "page_count",
                                                  "added_at",
                                                  "hub_cover_upload_failed_at",
                                                  "created_at",
                                                  "updated_at"};
    return keys;
}

} // namespace vellumora::testing
