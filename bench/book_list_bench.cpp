// links: vellumora_ui vellumora_uiplugin Qt6::Quick
// The library's book list at 10k and 100k books: applying a loaded catalogue (keys, filter,
// order), one search keystroke, switching the order between title and author, breaking the shelf
// rows on a resize, and the first frame of the cover grid once the books arrive (software
// rendering, offscreen). "bytes_per_book" is what the list holds beside the books themselves.
#include "models/book.h"
#include "no_settings_link.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "ui/catalogue/library_book_model.h"
#include "ui/catalogue/shelf_rows_model.h"
#include "ui/frame/texts.h"
#include "ui/theme/theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

// The QML module is linked in statically, and this import makes its plugin part of the program;
// without it the page's import of Vellumora.Ui could fail to resolve.
Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

using NoLink = bench::NoSettingsLink;

// A catalogue of `count` books with titles and authors of realistic length, a few accented
// names, statuses and shelves.
const QList<Book>& catalogue(int count)
{
    // One catalogue is kept per size, so the benchmarks share it and building it stays out of
    // their loops. References into a std::map stay valid when another size is added later.
    static std::map<int, QList<Book>> made;
    auto& books = made[count];
    if (!books.isEmpty())
        return books;
    static const char* words[] = {"night", "river", "garden", "stone", "winter", "empire", "letters",
                                  "silence", "city", "ocean", "history", "shadow", "glass", "road",
                                  "promise", "Émile", "Ödön", "Ángel", "memory", "north"};
    static const char* first[] = {"Ana", "Paul", "Lise", "Jorge", "Maria", "Kenji", "Élodie", "Tom"};
    static const char* last[] = {"Durand", "Morel", "Lima", "Sato", "Okafor", "Nguyen", "Ábel", "Berg"};
    static const char* statuses[] = {"read", "reading", "to_read", "", "wanting", "borrowed"};
    // A fixed seed gives the same catalogue on each run, so figures can be compared between runs.
    std::mt19937 random(42);
    books.reserve(count);
    for (int i = 0; i < count; ++i) {
        Book::Fields f;
        f.id = i + 1;
        QStringList title;
        // Two to five words: a remainder of 0 gives 2, a remainder of 3 gives 5.
        for (int w = 0, n = 2 + int(random() % 4); w < n; ++w)
            title << QString::fromUtf8(words[random() % 20]);
        title[0][0] = title[0][0].toUpper();
        f.title = title.join(' ');
        f.author = QString::fromUtf8(first[random() % 8]) + ' ' + QString::fromUtf8(last[random() % 8]);
        // One of the six values is empty, so about one book in six has no status.
        f.readingStatus = QString::fromLatin1(statuses[random() % 6]);
        // About nine books in ten are owned; a remainder of 0 makes one that is not.
        f.owned = random() % 10 != 0;
        f.subjects = QStringList{random() % 3 ? QStringLiteral("Fiction") : QStringLiteral("SF")};
        f.publisher = QStringLiteral("Maison d'édition");
        books << Book(std::move(f));
    }
    return books;
}

void BM_ApplyLoadedList(benchmark::State& state)
{
    const QList<Book>& books = catalogue(int(state.range(0)));
    LibraryBookModel model;
    for (auto _ : state) {
        // The model is kept between iterations, so from the second one on this replaces a full
        // list instead of filling an empty one.
        model.setBooks(books);
        benchmark::DoNotOptimize(model.count());
    }
    // For example, 2,400,000 bytes held for 10,000 books are reported as 240.
    state.counters["bytes_per_book"] = double(model.memoryBytes()) / double(books.size());
    state.counters["shown"] = model.count();
}

void BM_FilterPerKeystroke(benchmark::State& state)
{
    LibraryBookModel model;
    model.setBooks(catalogue(int(state.range(0))));
    // The first five texts narrow the search as someone types "river"; the rest start new
    // searches, one of them with an accented letter.
    const QString typed[] = {"r", "ri", "riv", "rive", "river", "o", "oc", "é"};
    int i = 0;
    for (auto _ : state) {
        // The texts are used in turn, the ninth iteration starting again at "r". The 8 is the
        // length of the array above and must change with it.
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
        // Without this reload the third iteration would find the title order already kept and
        // would time a lookup instead of a sort.
        model.setBooks(books); // a fresh load: no order kept yet
        state.ResumeTiming();
        // The first iteration sorts by title, the second by author and so on, so the figure is an
        // average over both orders.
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
        // The width changes on each call, 1248 first and then 1024, so the model cannot answer
        // from an unchanged width.
        wide = !wide;
        rows.setAvailableWidth(wide ? 1248 : 1024);
        benchmark::DoNotOptimize(rows.rowCount());
    }
}

// The window's 1280 less two margins of 16 leaves 1248, room for seven cells of 166. The grid
// makes delegates for the rows in or near view, so the number of cards drawn does not grow with
// the catalogue. The delegate's required properties are filled from model roles of the same names,
// so renaming a role breaks the page.
const char* const kGridPage = R"(
import QtQuick
import QtQuick.Controls
import Vellumora.Ui
Window {
    width: 1280; height: 800; visible: true
    color: Theme.pageBackground
    required property var books
    GridView {
        anchors.fill: parent
        anchors.margins: 16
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
})";

// From the books' arrival (the load applied to an empty list) to the grid's first frame.
void BM_FirstGridFrameAfterData(benchmark::State& state)
{
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("preferences.json"));
    ThemeProvider settings(prefs, AppLocale{"en", "US"}, std::make_unique<NoLink>());
    settings.loadSettings();
    Theme::loadFonts();
    Theme theme(settings);
    Texts texts(settings);
    // The QML side reaches the theme and the texts through these instances, so they are set before
    // the engine loads a page.
    Theme::setInstance(&theme);
    Texts::setInstance(&texts);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const QList<Book>& books = catalogue(int(state.range(0)));

    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the component and the window so that it is destroyed after them; the
        // grid never outlives its model.
        LibraryBookModel model;
        QQmlComponent component(&engine);
        // The page comes from the string, and no Grid.qml is written; the URL serves as the base
        // for relative paths and in error messages.
        component.setData(kGridPage, QUrl::fromLocalFile(dir.filePath("Grid.qml")));
        // books is a required property, so it has to be given at creation; setting it afterwards
        // would be too late.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("books"), QVariant::fromValue<QObject*>(&model)}}));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        // The window is null when the page failed to load. The loop is left with break and not
        // return, so the instances are still cleared below.
        if (!window) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            break;
        }
        window->grabWindow(); // the empty page is up
        state.ResumeTiming();
        model.setBooks(books);
        // grabWindow() renders the scene before it returns, so the time covers the model's reset,
        // the delegates' creation, the drawing and the copy into an image.
        const QImage frame = window->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // Both objects live on this function's stack, so the pointers are cleared before they go.
    Theme::setInstance(nullptr);
    Texts::setInstance(nullptr);
}

// Each Arg is the number of books and reaches the function as state.range(0).
BENCHMARK(BM_ApplyLoadedList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPerKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSwitchTitleAuthor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfRowBreaksOnResize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGridFrameAfterData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen while QGuiApplication is constructed, so the variable must be set
    // before that. One already set by the caller is respected, which allows a run on a real
    // screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The graphics API has to be chosen before the first Quick window is made.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
