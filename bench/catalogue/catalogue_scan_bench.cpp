// links: vellumora_ui native_lib_app_obj
// The add form's look-ups on a library of 10k and 100k books: the duplicate check of an ISBN
// (BookRepository.findBookByIsbn, in both modes of the API client), the author names behind the
// completion (BookRepository.getAllAuthors) and one keystroke of the author completion over as
// many distinct names as there are books. Targets at 100k books: ISBN check at most 2 ms,
// completion at most 16 ms per keystroke.
//
// The catalogue is written straight into the library file by this program; the core that serves
// it is the one the application loads (VELLUMORA_CORE_DIR names its folder).

#include "fixtures/open_library.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "platform/secure_store/in_memory_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"
#include "ui/catalogue/forms/author_field_controller.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace vellumora;

namespace {

// The ISBN of the book in the middle of the list, with hyphens as users type them.
QString middleIsbn(int count)
{
    const QString n = QString::number(count / 2);
    const QString digits = QStringLiteral("978") + QString(10 - n.size(), QLatin1Char('0')) + n;
    return digits.left(3) + QLatin1Char('-') + digits.mid(3);
}

void findByIsbn(benchmark::State& state, bool bridge)
{
    const int count = static_cast<int>(state.range(0));
    bench::Library& library = bench::openLibrary(count, "vellumora-catalogue-scan-bench");
    BookRepositoryImpl books(bridge ? *library.bridge : *library.http);
    const QString isbn = middleIsbn(count);
    for (auto _ : state) {
        const std::optional<Book> found = runInEventLoop(books.findBookByIsbn(isbn));
        if (!found)
            state.SkipWithError("the book was not found");
    }
}

void allAuthors(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BookRepositoryImpl books(*bench::openLibrary(count, "vellumora-catalogue-scan-bench").bridge);
    for (auto _ : state) {
        const QStringList names = runInEventLoop(books.getAllAuthors());
        if (names.isEmpty())
            state.SkipWithError("no authors");
    }
}

// One keystroke of the completion over `count` distinct names: the input grows by one letter.
void completionKeystroke(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("Author Number %1 of the Collected Works").arg(i));
    AuthorFieldController field;
    field.setAllAuthors(names);
    const QString typed = QStringLiteral("number 12");
    int at = 0;
    for (auto _ : state) {
        at = at % typed.size() + 1;
        field.setInput(typed.left(at));
        benchmark::DoNotOptimize(field.options().size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runCoreBenchmarks(argc, argv, [] {
        for (const int count : {10'000, 100'000}) {
            for (const bool bridge : {true, false})
                benchmark::RegisterBenchmark(bridge ? "FindBookByIsbnBridgeMode"
                                                    : "FindBookByIsbnHttpMode",
                                             findByIsbn, bridge)
                    ->Arg(count)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            benchmark::RegisterBenchmark("GetAllAuthors", allAuthors)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("AuthorCompletionKeystroke", completionKeystroke)
            ->Arg(10'000)
            ->Arg(100'000)
            ->Unit(benchmark::kMillisecond);
    });
}
