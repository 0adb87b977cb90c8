#pragma once

#include "models/book_list/book_list_builder.h"
#include "models/books/book_catalogue.h"
#include "protocol/records/book_records.h"

#include <QList>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vellumora {

// The books of a whole catalogue read in runs side by side (native::readRunsAt), each run made
// with a builder of its own (a value shared by books of several runs is made once per run), and
// the runs joined in order into one list at the end.
class CatalogueRuns
{
public:
    // How many runs a catalogue is read in at most.
    static std::size_t most();

    explicit CatalogueRuns(QList<Book>& into) : into_(into) {}

    void begin(std::size_t count, std::size_t runs);
    void add(std::size_t run, const protocol::CoreBook& book);
    // Joins the runs into the list; the builders go (what they kept apart is freed with them).
    void end();

private:
    QList<Book>& into_;
    std::vector<QList<Book>> runs_;
    std::vector<std::unique_ptr<BookListBuilder>> builders_;
};

// The whole catalogue from the bytes of the core's catalogue answer as the local API sends it
// (GET /api/books/catalogue: the watermark, the count, then the books in list order). Throws
// when the bytes do not read as one.
BookCatalogue readCatalogueAnswer(std::string_view bytes);

} // namespace vellumora
