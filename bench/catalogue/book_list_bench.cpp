// links: vellumora_ui vellumora_uiplugin Qt6::Quick
// The library's book list at 10k and 100k books: applying a loaded catalogue (keys, filter,
// order), one search keystroke, switching the order between title and author, breaking the shelf
// rows on a resize, and the first frame of the cover grid once the books arrive, alone and with
// the recently added strip above it (software rendering, offscreen). "bytes_per_book" is what the
// list holds beside the books themselves.
#include "app/ui/support/view_scene.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/scratch_settings.h"
#include "models/book_list/book_list_builder.h"
#include "models/book_list/book_list_index.h"
#include "models/books/book.h"
#include "providers/carousel_selection.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/list/library_book_model.h"
#include "ui/catalogue/list/shelf_rows_model.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/home/dashboard/recently_added_carousel_controller.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

// A catalogue of `count` books with titles and authors of realistic length, a few accented
// names, statuses and shelves.
const QList<Book>& catalogue(int count)
{
    static std::map<int, QList<Book>> made;
    auto& books = made[count];
    if (!books.isEmpty())
        return books;
    // Words made of syllables give a vocabulary of a few thousand, as real titles have; a few
    // carry accents. Authors: 60 first names by 80 surnames.
    static const char* syllables[] = {"ka",  "lo", "mi",  "ra", "ten", "vel", "sor", "an",
                                      "dre", "lu", "mar", "no", "pe",  "qui", "sa",  "tor",
                                      "ul",  "vi", "é",   "ön", "gal", "bri", "do",  "fe"};
    static const char* statuses[] = {"read", "reading", "to_read", "", "wanting", "borrowed"};
    std::mt19937 syllableRandom(7);
    auto word = [&](int syllablesInWord) {
        QString w;
        for (int k = 0; k < syllablesInWord; ++k)
            w += QString::fromUtf8(syllables[syllableRandom() % 24]);
        return w;
    };
    QStringList vocabulary, firstNames, surnames;
    for (int i = 0; i < 3000; ++i)
        vocabulary << word(1 + int(syllableRandom() % 3));
    for (int i = 0; i < 60; ++i)
        firstNames << word(2);
    for (int i = 0; i < 80; ++i)
        surnames << word(2 + int(syllableRandom() % 2));
    std::mt19937 random(42);
    books.reserve(count);
    // Dates added in UTC, as the core writes them and the catalogue's reader gives them back.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        Book::Fields f;
        f.id = i + 1;
        QStringList title;
        if (random() % 4 == 0)
            title << QStringLiteral("The");
        for (int w = 0, n = 1 + int(random() % 4); w < n; ++w)
            title << vocabulary[random() % 3000];
        title[0][0] = title[0][0].toUpper();
        f.title = title.join(' ');
        QString first = firstNames[random() % 60], last = surnames[random() % 80];
        first[0] = first[0].toUpper();
        last[0] = last[0].toUpper();
        f.author = first + ' ' + last;
        f.readingStatus = QString::fromLatin1(statuses[random() % 6]);
        f.owned = random() % 10 != 0;
        f.subjects = QStringList{random() % 3 ? QStringLiteral("Fiction") : QStringLiteral("SF")};
        f.publisher = QStringLiteral("Maison d'édition");
        f.addedAt = now.addSecs(-qint64(random() % (400 * 86400)));
        books << Book(std::move(f));
    }
    return books;
}

void BM_ApplyLoadedList(benchmark::State& state)
{
    const QList<Book>& books = catalogue(int(state.range(0)));
    LibraryBookModel model;
    for (auto _ : state) {
        model.setBooks(books);
        benchmark::DoNotOptimize(model.count());
    }
    state.counters["bytes_per_book"] = double(model.memoryBytes()) / double(books.size());
    state.counters["shown"] = model.count();
}

// What a load leaves to the interface thread once a worker made the keys and the order.
void BM_ApplyPreparedOnInterfaceThread(benchmark::State& state)
{
    const QList<Book>& books = catalogue(int(state.range(0)));
    LibraryBookModel model;
    for (auto _ : state) {
        state.PauseTiming();
        BookListIndex keys = BookListModel::prepare(books, SortBy::author, SortDir::asc);
        model.setBooks({}); // a fresh list each time
        state.ResumeTiming();
        model.setBooks(books, std::move(keys));
        benchmark::DoNotOptimize(model.count());
    }
}

// A catalogue as the application reads it from the library (texts that repeat are shared, as
// the list's builder makes them), shaped as library_open_bench fills it: the volumes of one
// series, 5,000 authors, two statuses, one shelf list.
const QList<Book>& readCatalogue(int count)
{
    static std::map<int, QList<Book>> made;
    auto& books = made[count];
    if (!books.isEmpty())
        return books;
    BookListBuilder builder;
    books.reserve(count);
    const QDateTime added = QDateTime::fromString("2024-01-01T10:00:00.000Z", Qt::ISODateWithMs);
    for (int i = 1; i <= count; ++i) {
        const std::string title = "The collected adventures, volume " + std::to_string(i);
        const std::string author = "Author Number " + std::to_string(i % 5000);
        BookListBuilder::Draft d;
        d.id = i;
        d.title = title;
        d.author = builder.text(BookListBuilder::Shared::Author, author);
        d.readingStatus = builder.text(BookListBuilder::Shared::Status, i % 3 ? "to_read" : "read");
        d.subjects = builder.list(BookListBuilder::Shared::Subjects, "fiction|adventure", [] {
            return std::optional(QStringList{"Fiction", "Fiction > Adventure"});
        });
        d.addedAt = added;
        books << builder.add(std::move(d));
    }
    return books;
}

// The parts of a load: the keys alone, then the keys with the first order; of books made one by
// one (0) or read as one list (1).
const QList<Book>& catalogueOfShape(const benchmark::State& state)
{
    return state.range(1) ? readCatalogue(int(state.range(0))) : catalogue(int(state.range(0)));
}
void BM_LoadKeys(benchmark::State& state)
{
    const QList<Book>& books = catalogueOfShape(state);
    BookListIndex index;
    for (auto _ : state) {
        index.reset(books);
        benchmark::DoNotOptimize(index.size());
    }
}
void BM_LoadKeysAndFirstOrder(benchmark::State& state)
{
    const QList<Book>& books = catalogueOfShape(state);
    BookListIndex index;
    for (auto _ : state) {
        index.reset(books);
        benchmark::DoNotOptimize(index.order(SortBy::author, SortDir::asc).size());
    }
}

void BM_FilterPerKeystroke(benchmark::State& state)
{
    LibraryBookModel model;
    model.setBooks(catalogue(int(state.range(0))));
    const QString typed[] = {"r", "ri", "riv", "rive", "river", "o", "oc", "é"};
    int i = 0;
    for (auto _ : state) {
        model.apply({std::nullopt, std::nullopt, typed[i++ % 8], true}, SortBy::author,
                    SortDir::asc);
        benchmark::DoNotOptimize(model.count());
    }
}

// The first switch to an order after a load sorts; the list keeps it for the rest of the load.
void BM_SortSwitchTitleAuthor(benchmark::State& state)
{
    LibraryBookModel model;
    const QList<Book>& books = catalogue(int(state.range(0)));
    bool byTitle = false;
    for (auto _ : state) {
        state.PauseTiming();
        model.setBooks(books); // a fresh load: no order kept yet
        state.ResumeTiming();
        byTitle = !byTitle;
        model.apply({}, byTitle ? SortBy::title : SortBy::author, SortDir::asc);
        benchmark::DoNotOptimize(model.count());
    }
}

void BM_ShelfRowBreaksOnResize(benchmark::State& state)
{
    LibraryBookModel model;
    model.setBooks(catalogue(int(state.range(0))));
    ShelfRowsModel rows(model);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        rows.setAvailableWidth(wide ? 1248 : 1024);
        benchmark::DoNotOptimize(rows.rowCount());
    }
}

// The library's grid; with `strip`, the recently added strip above it, as the book list shows
// them.
QByteArray gridPage(bool strip)
{
    const char* const page = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui
Window {
    id: page
    width: 1280; height: 800; visible: true
    color: Theme.pageBackground
    required property var books
    property RecentlyAddedCarouselController carousel: null
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        %1
        GridView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            cellWidth: 166; cellHeight: 246
            model: books
            delegate: Item {
                id: tile
                required property string title
                required property string author
                required property string coverUrl
                required property string readingStatus
                required property bool owned
                required property real seed
                width: 166; height: 246
                BookCoverCard {
                    width: 150; height: 230
                    title: tile.title; author: tile.author
                    readingStatus: tile.readingStatus; owned: tile.owned; seed: tile.seed
                    badgeInfo: ({ label: tile.readingStatus.toUpperCase(), known: false })
                }
            }
        }
    }
})";
    return QString::fromLatin1(page)
        .arg(strip ? QStringLiteral("RecentlyAddedCarousel { Layout.fillWidth: true; "
                                    "carousel: page.carousel }")
                   : QString())
        .toUtf8();
}

// From the books' arrival to the grid's first frame: the load applied to an empty list; with
// `strip`, as the book list does it with the strip above (the worker's pass run on this thread,
// its share and the interface thread's reported apart).
void firstGridFrameAfterData(benchmark::State& state, bool strip)
{
    bench::ScratchSettings scratch;
    ThemeProvider& settings = scratch.settings();
    testing::ViewScene view(settings);
    SnackBarHost snackBars;
    const QList<Book>& books = catalogue(int(state.range(0)));
    int shownCovers = 0;
    double workerMs = 0;
    double interfaceMs = 0;

    for (auto _ : state) {
        state.PauseTiming();
        LibraryBookModel model;
        RecentlyAddedCarouselController carousel(
            RecentlyAddedCarouselController::Scope::OwnLib,
            {.settings = settings, .snackBars = snackBars, .translate = [](const QString& key) {
                 return key;
             }});
        QQmlEngine::setObjectOwnership(&carousel, QQmlEngine::CppOwnership);
        QQmlComponent component(view.engine());
        component.setData(gridPage(strip), QUrl::fromLocalFile(scratch.filePath("Grid.qml")));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("books"), QVariant::fromValue<QObject*>(&model)},
             {QStringLiteral("carousel"), QVariant::fromValue<QObject*>(&carousel)}}));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            break;
        }
        window->grabWindow(); // the empty page is up
        state.ResumeTiming();
        if (strip) {
            // As the book list loads: the strip's choice on a worker beside the keys and the
            // order (a worker's too in the application), then both applied on the interface
            // thread.
            QElapsedTimer pass;
            pass.start();
            QFuture<CarouselSelection> choosing = QtConcurrent::run([&books] {
                return CarouselSelection::select(books, QDateTime::currentDateTime());
            });
            BookListIndex keys = BookListModel::prepare(books, SortBy::author, SortDir::asc);
            CarouselSelection selection = choosing.result();
            workerMs += double(pass.nsecsElapsed()) / 1e6;
            pass.restart();
            carousel.setBooks(books, std::move(selection));
            model.setBooks(books, std::move(keys));
            const QImage frame = window->grabWindow();
            interfaceMs += double(pass.nsecsElapsed()) / 1e6;
            benchmark::DoNotOptimize(frame.constBits());
        } else {
            model.setBooks(books);
            const QImage frame = window->grabWindow();
            benchmark::DoNotOptimize(frame.constBits());
        }
        shownCovers = carousel.shown() ? carousel.count() : 0;
    }
    state.counters["strip_covers"] = shownCovers;
    if (strip) {
        state.counters["worker_pass_ms"] = workerMs / double(state.iterations());
        state.counters["interface_ms"] = interfaceMs / double(state.iterations());
    }
}

void BM_FirstGridFrameAfterData(benchmark::State& state)
{
    firstGridFrameAfterData(state, false);
}

void BM_FirstGridFrameWithStripAfterData(benchmark::State& state)
{
    firstGridFrameAfterData(state, true);
}

BENCHMARK(BM_ApplyLoadedList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPreparedOnInterfaceThread)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadKeys)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadKeysAndFirstOrder)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPerKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSwitchTitleAuthor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfRowBreaksOnResize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGridFrameAfterData)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FirstGridFrameWithStripAfterData)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runQuickBenchmarks(argc, argv);
}
