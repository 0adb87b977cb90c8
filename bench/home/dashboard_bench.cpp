// links: vellumora_ui
// The home screen's hot paths on catalogues of 10k and 100k books: the books step's lists built
// on a worker (and what the interface thread then does with them: the three strips), the memory
// of those lists beyond the shared catalogue list, the recently-added strip's selection, and
// cleaning a 20 KB quotation page (its text content, then the cleaning rules).

#include "fixtures/qt_bench_main.h"
#include "models/books/book.h"
#include "providers/carousel_selection.h"
#include "services/quotes/quote_service.h"
#include "ui/home/dashboard/dashboard_books.h"
#include "utils/locale/date_format.h"
#include "utils/text/html_text.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vellumora;

namespace {

const QDateTime kBenchNow(QDate(2026, 6, 10), QTime(12, 0));

QList<Book> benchCatalogue(int count)
{
    static const char* const statuses[] = {"read", "reading", "to_read", "borrowed", "", "wanting"};
    QList<Book> books;
    books.reserve(count);
    for (int n = 0; n < count; ++n) {
        Book::Fields f;
        f.id = (n * 7919LL) % count + 1;
        f.title = QStringLiteral("Title number %1").arg(n);
        f.author = QStringLiteral("Author %1").arg(n % 997);
        f.isbn = QStringLiteral("978%1").arg(n, 10, 10, QLatin1Char('0'));
        const char* status = statuses[n % 6];
        if (*status)
            f.readingStatus = QString::fromLatin1(status);
        // One book in a hundred added in the last week, the others over five years.
        // Dates as the catalogue's JSON gives them (UTC texts read by the shared date reader).
        const auto dated = [](QDateTime time) {
            return DateFormat::parseLenient(time.toUTC().toString(Qt::ISODateWithMs).toStdString());
        };
        f.addedAt = dated(kBenchNow.addSecs(-qint64(n % 100 == 0 ? n % 6 : 8 + n % 1800) * 86400));
        if (n % 6 == 1)
            f.startedReadingAt = dated(kBenchNow.addDays(-(n % 300)));
        books << Book(std::move(f));
    }
    return books;
}

void BM_BooksStepOffThread(benchmark::State& state)
{
    const QList<Book> books = benchCatalogue(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        DashboardBooks built = DashboardBooks::build(books, true);
        bytes = (built.kept.capacity() + built.byIdDescending.capacity() +
                 built.reading.capacity() + built.toRead.capacity() + built.recent.capacity()) *
                sizeof(int);
        benchmark::DoNotOptimize(built);
    }
    state.counters["state_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_BooksStepOffThread)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BooksStepOnThread(benchmark::State& state)
{
    const DashboardBooks built =
        DashboardBooks::build(benchCatalogue(static_cast<int>(state.range(0))), true);
    for (auto _ : state) {
        QVariantList strips = built.strip(built.reading);
        strips += built.strip(built.toRead);
        strips += built.strip(built.recent);
        benchmark::DoNotOptimize(strips);
    }
}
BENCHMARK(BM_BooksStepOnThread)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CarouselSelection(benchmark::State& state)
{
    const QList<Book> books = benchCatalogue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CarouselSelection selection = CarouselSelection::select(books, kBenchNow);
        benchmark::DoNotOptimize(selection);
    }
}
BENCHMARK(BM_CarouselSelection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QuotePageCleaning(benchmark::State& state)
{
    QString html = QStringLiteral("<style>.q{color:red}</style><script>var x = 1;</script>");
    while (html.size() < 20 * 1024)
        html += QStringLiteral("<div class=\"q\"><p>Citation du jour</p><span>modifier</span>"
                               "<p>« Une phrase un peu longue sur la lecture des livres »</p>"
                               "</div>");
    html += QStringLiteral("<p>« Lire, c'est vivre deux fois. » — Victor Hugo</p>");
    for (auto _ : state) {
        const QString text = htmlBodyText(html);
        auto cleaned = QuoteService::cleanQuoteText(text, QStringLiteral("fr"));
        benchmark::DoNotOptimize(cleaned);
    }
}
BENCHMARK(BM_QuotePageCleaning)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
