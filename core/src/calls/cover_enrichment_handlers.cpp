// Filling the covers that books lack from the outside catalogues; the application starts it once
// at start-up and does not wait for it.

#include "core/abi/call_registry.h"
#include "core/catalogues/book_catalogues.h"
#include "core/core_context.h"
#include "core/store/books/missing_covers.h"
#include "protocol/calls/book_calls.h"

#include <atomic>
#include <chrono>

using namespace vellumora;

namespace {

// One run asks about a bounded number of books within a bounded time, so that it neither holds a
// worker thread for long nor floods the public services; the next start goes on where it stopped.
constexpr std::size_t kBooksPerRun = 25;
constexpr auto kRunBudget = std::chrono::seconds(60);
// A book that no catalogue knew is asked about again after this long.
constexpr auto kRetryAfter = std::chrono::hours(24 * 7);

std::atomic<bool> g_running{false};

std::int32_t enrichMissingCovers()
{
    // A second run while one is going would ask about the same books.
    if (g_running.exchange(true))
        return 0;
    struct Done
    {
        ~Done() { g_running = false; }
    } done;

    auto db = core::CoreContext::instance().database();
    core::store::MissingCovers missing(*db);
    const core::catalogues::BookCatalogues catalogues;
    const auto deadline = std::chrono::steady_clock::now() + kRunBudget;
    std::int32_t filled = 0;
    for (const auto& book : missing.next(kBooksPerRun, kRetryAfter)) {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        missing.noteLookup(book.id);
        const auto covers = catalogues.coversForIsbn(book.isbn);
        if (!covers.empty() && missing.fill(book.id, covers.front().url))
            ++filled;
    }
    return filled;
}

} // namespace

VL_CORE_CALLS(coverEnrichment)
{
    registry.on<protocol::EnrichMissingCovers>([] { return enrichMissingCovers(); });
}
