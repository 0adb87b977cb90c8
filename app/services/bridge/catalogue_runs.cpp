/*
 * Decodes a book catalogue in several runs and joins them into one list in catalogue order.
 * begin() gives each run a list and a builder, add() touches only those of its own run, and end()
 * appends the lists in run order. Separate runs therefore need no lock between them, but begin()
 * must come before the first add() and end() after the last.
 */
#include "services/bridge/catalogue_runs.h"

#include "services/bridge/core_record_converters.h"
#include "src/native/call_each.h"

#include <algorithm>
#include <thread>

namespace vellumora {

std::size_t CatalogueRuns::most()
{
    // hardware_concurrency() may answer 0, so the inner max keeps at least one run: 2 threads give
    // 2 runs, 16 give 4.
    return std::min<std::size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
}

void CatalogueRuns::begin(std::size_t count, std::size_t runs)
{
    into_.reserve(static_cast<qsizetype>(count));
    runs_.resize(runs);
    // The division rounds down, hence the extra place: 10 books in 4 runs reserve 3 each.
    for (QList<Book>& run : runs_)
        run.reserve(static_cast<qsizetype>(count / runs + 1));
    for (std::size_t i = 0; i < runs; ++i)
        builders_.push_back(std::make_unique<BookListBuilder>());
}

void CatalogueRuns::add(std::size_t run, const protocol::CoreBook& book)
{
    runs_[run].append(CoreRecordConverters::coreBookToBook(book, *builders_[run]));
}

void CatalogueRuns::end()
{
    for (QList<Book>& run : runs_) {
        into_.append(std::move(run));
        // Drops the emptied run's storage before the next run is joined, which keeps the peak
        // memory lower.
        run = {};
    }
    builders_.clear();
}

BookCatalogue readCatalogueAnswer(std::string_view bytes)
{
    BookCatalogue catalogue;
    wire::Reader reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    protocol::decodeInto(reader, catalogue.watermark);
    const std::size_t count = reader.count();
    // Comes before the runs begin, because begin() reserves memory by this count.
    protocol::requireRoomFor<protocol::CoreBook>(reader, count);
    CatalogueRuns runs(catalogue.books);
    auto begin = [&runs](std::size_t books, std::size_t parts) { runs.begin(books, parts); };
    auto each = [&runs](std::size_t run, const protocol::CoreBook& book) { runs.add(run, book); };
    auto end = [&runs] { runs.end(); };
    native::readRunsAt<protocol::CoreBook>(reader, count, CatalogueRuns::most(), begin, each, end);
    return catalogue;
}

} // namespace vellumora
