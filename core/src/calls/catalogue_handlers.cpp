// Book metadata and covers from the outside catalogues.

#include "core/abi/call_registry.h"
#include "core/catalogues/book_catalogues.h"
#include "protocol/calls/book_calls.h"

using namespace vellumora;

// Passes three lookup calls on to the outside book catalogues and returns their answers unchanged.
// Each handler builds its own BookCatalogues object for the one call, so the handlers share no
// state and can run in any order.
VL_CORE_CALLS(catalogue)
{
    registry.on<protocol::LookupBookMetadata>(
        [](const std::string& isbn, const std::optional<std::string>& lang) {
            return core::catalogues::BookCatalogues().lookupMetadata(isbn, lang);
        });
    registry.on<protocol::SearchAllCoversForBook>([](const std::string& isbn) {
        return core::catalogues::BookCatalogues().coversForIsbn(isbn);
    });
    registry.on<protocol::SearchAllCoversByTitle>([](const std::string& title,
                                                     const std::optional<std::string>& author,
                                                     const std::optional<bool>& extraSource) {
        // An absent extraSource counts as false, so the extra source takes part only when the
        // caller passes an explicit true.
        return core::catalogues::BookCatalogues().coversByTitle(title, author,
                                                                extraSource.value_or(false));
    });
}
