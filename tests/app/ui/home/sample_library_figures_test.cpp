// The figures of the sample library the pictures are made of, as each screen that shows them
// reads them: the screens' own controllers, made by the application's own screen factories over
// a started application and its core. Each figure names the screens that show it and the value
// each must show; where two screens count differently, each counts what its page says it does.

#include "app/services/app_services_fixture.h"
#include "app/services/closed_port.h"
#include "app/support/await_task.h"
#include "app/support/wait_until.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "services/auth_service.h"
#include "ui/catalogue/list/book_list_controller.h"
#include "ui/catalogue/list/library_controller.h"
#include "ui/collections/list/collection_list_controller.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/home/dashboard/dashboard_controller.h"
#include "ui/home/statistics/statistics_controller.h"
#include "ui/loans/lists/loan_rows_model.h"
#include "ui/loans/lists/loans_controller.h"
#include "ui/profile/profile_controller.h"
#include "utils/covers/cover_source.h"

#include "tools/sample_book_details.h"
#include "tools/sample_collections.h"
#include "tools/sample_contacts.h"
#include "tools/sample_library.h"
#include "tools/sample_loans.h"
#include "tools/sample_peer_library.h"
#include "tools/sample_statistics.h"

#include <QAbstractItemModel>
#include <QFile>

#include <memory>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The value under `role` of each row of `model`.
QVariantList figureColumn(const QAbstractItemModel* model, const char* role)
{
    QVariantList out;
    if (!model)
        return out;
    const int key = model->roleNames().key(role, -1);
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, 0), key);
    return out;
}

// The row of `model` whose `keyRole` is `key`, as "role=value" for the roles asked.
QString figureRow(const QAbstractItemModel* model, const char* keyRole, const QString& key,
                  std::initializer_list<const char*> roles)
{
    const QVariantList keys = figureColumn(model, keyRole);
    for (int row = 0; row < keys.size(); ++row) {
        if (keys[row].toString() != key)
            continue;
        QStringList parts;
        for (const char* role : roles)
            parts << figureColumn(model, role)[row].toString();
        return parts.join('/');
    }
    return QStringLiteral("(none)");
}

// The "value" of the card whose `field` is `id` in a list of cards.
QString figureCard(const QVariantList& cards, const QString& id, const char* field = "id",
                   const char* value = "value")
{
    for (const QVariant& card : cards) {
        const QVariantMap map = card.toMap();
        if (map.value(field).toString() == id)
            return map.value(value).toString();
    }
    return QStringLiteral("(none)");
}

class SampleLibraryFigures : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // The application's folders (the library file, the covers) are this test's own.
        previousData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        // No hub answers.
        QFile env(path(".env"));
        ASSERT_TRUE(env.open(QIODevice::WriteOnly));
        env.write("HUB_URL=http://127.0.0.1:" + QByteArray::number(closedPort()) + "\n");
        env.close();

        AppStartup::Options options;
        options.envPath = env.fileName();
        options.folders = {path("Documents"), PlatformInitializer::standardFolders().support};
        options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return {}; };
        options.syncEnabledModules = nullptr;
        options.startPeerListener = [](int) -> QCoro::Task<std::optional<int>> { co_return {}; };
        AppStartup startup(prefs(), options);
        StartupResult result = awaitTask(startup.run());
        ASSERT_TRUE(result.platformReady);
        ThemeProvider& settings = *result.settings;
        awaitTask(settings.loadSettings());

        // The sample library of the pictures, as the picture tool writes it for every route.
        awaitTask(screens::addSampleBooks(false));
        awaitTask(screens::addSampleBookDetails());
        awaitTask(screens::addSampleContacts());
        awaitTask(screens::addSampleShelves());
        awaitTask(screens::addSampleCollections());
        awaitTask(screens::addSampleStatistics(settings, QString()));
        awaitTask(screens::addSampleLendingAndBorrowing(screens::paintSampleCover));
        screens::addSampleRequests();
        awaitTask(settings.setConnectionValidationEnabled(true));
        awaitTask(settings.setGroupByCollections(true));

        AppRoot::Options rootOptions;
        rootOptions.lifecycle = &lifecycle_;
        rootOptions.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return {}; };
        rootOptions.extraScreens = [this](ScreenRegistry& registry, AppState&) {
            screens_ = registry;
        };
        root_ = std::make_unique<AppRoot>(std::move(result), prefs(), rootOptions);
    }
    void TearDown() override
    {
        pages_.clear();
        root_.reset();
        AuthService::resetForTests();
        qputenv("XDG_DATA_HOME", previousData_);
        AppServicesTest::TearDown();
    }

    // The controller the screen `name` is made with, as opening its route makes it.
    template <class Controller> Controller& open(const char* name, QVariantMap args = {})
    {
        const ScreenRegistry::Entry* entry = screens_.find(QString::fromLatin1(name));
        EXPECT_NE(entry, nullptr) << name;
        RoutePage::Contents contents;
        contents.args = std::move(args);
        QObject* made = entry && entry->factory ? entry->factory(contents) : nullptr;
        pages_.emplace_back(made);
        auto* controller = qobject_cast<Controller*>(made);
        EXPECT_NE(controller, nullptr) << name;
        return *controller;
    }
    AppState& state() { return root_->state(); }

    QByteArray previousData_;
    AppLifecycle lifecycle_;
    ScreenRegistry screens_;
    std::unique_ptr<AppRoot> root_;
    std::vector<std::unique_ptr<QObject>> pages_;
};

struct ShownFigure
{
    const char* figure;
    const char* screen;
    std::function<QString()> value;
    QString expected;
};

TEST_F(SampleLibraryFigures, EveryScreenShowsItsFigureOfTheSampleLibrary)
{
    auto& dashboard = open<DashboardController>("DashboardScreen");
    auto& statistics = open<StatisticsController>("StatisticsScreen");
    auto& profile = open<ProfileController>("ProfileScreen");
    auto& library = open<LibraryController>("LibraryScreen");
    BookListController& books = *library.booksList();
    ASSERT_NE(library.collectionsTab(), nullptr);
    CollectionListController& collections = *library.collectionsTab();
    collections.start();
    EXPECT_TRUE(waitUntil([&] { return !dashboard.loading(); }, 20000)) << "dashboard";
    EXPECT_TRUE(waitUntil([&] { return !profile.loading(); }, 20000)) << "profile";
    EXPECT_TRUE(waitUntil([&] { return !books.isLoading() && books.groupReadsDone() > 0; }, 20000))
        << "library";
    EXPECT_TRUE(waitUntil([&] { return collections.state() == QLatin1String("ready"); }, 20000))
        << "collections: " << collections.state().toStdString();
    // The cards stand with zeros while the first load runs.
    EXPECT_TRUE(waitUntil(
        [&] {
            return !statistics.loading() &&
                   figureCard(statistics.summaryCards(), "total_books") != "(none)";
        },
        20000))
        << "statistics";
    // "Worlds apart" holds seven books, four of them owned (Part of the sample collections).
    const QString worlds = QStringLiteral("Worlds apart");
    const std::vector<ShownFigure> table = {
        // Books: every book of the catalogue on the dashboard and the statistics (borrowed
        // copies shown, as the library's configuration says); the books of the library's own
        // list in its chip (owned, or borrowed/lent by status); the owned books on the profile
        // (the collector's count).
        {"books", "dashboard", [&] { return figureCard(dashboard.counters(), "my_books"); }, "25"},
        {"books", "statistics",
         [&] { return figureCard(statistics.summaryCards(), "total_books"); }, "25"},
        {"books", "library chip", [&] { return books.countLabel(); }, "16 books"},
        {"books", "profile", [&] { return figureCard(profile.statCards(), "total_books"); }, "16"},
        // Lent: the loans still out on the dashboard; every loan ever made on the profile (the
        // lender's count). The statistics' "Borrowed" counts the books not owned.
        {"lent", "dashboard", [&] { return figureCard(dashboard.counters(), "dashboard_lent"); },
         "9"},
        {"lent", "profile", [&] { return figureCard(profile.statCards(), "books_lent"); }, "16"},
        {"borrowed", "statistics",
         [&] { return figureCard(statistics.summaryCards(), "borrowed_books"); }, "9"},
        // A collection: owned of all its books on the collections tab; the books of the list
        // it holds on the books tab's stack.
        {"collection", "collections tab",
         [&] {
             return figureRow(collections.cards(), "name", worlds, {"owned", "total"});
         },
         "4/7"},
        {"collection", "books tab stack",
         [&] {
             return figureRow(books.groups(), "name", worlds, {"ownedCount", "total"});
         },
         "4/4"},
    };
    for (const ShownFigure& row : table)
        EXPECT_EQ(row.value(), row.expected) << row.figure << " on the " << row.screen;
}

TEST_F(SampleLibraryFigures, MoneyIsShownWithTheSignOfItsCurrency)
{
    for (const auto& [currency, icon] :
         std::vector<std::pair<QString, QString>>{{"EUR", "euro"},
                                                  {"USD", "attach_money"},
                                                  {"GBP", "currency_pound"},
                                                  {"SEK", "payments"}}) {
        prefs().setString(QStringLiteral("currency"), currency);
        awaitTask(state().settings().loadSettings());
        auto& statistics = open<StatisticsController>("StatisticsScreen");
        ASSERT_TRUE(waitUntil([&] { return !statistics.salesCards().isEmpty(); }, 20000));
        const QString amount = figureCard(statistics.salesCards(), "total_revenue");
        EXPECT_TRUE(amount.endsWith(' ' + currency)) << amount.toStdString();
        EXPECT_EQ(figureCard(statistics.salesCards(), "total_revenue", "id", "icon"), icon)
            << currency.toStdString();
    }
}

TEST_F(SampleLibraryFigures, ALoanRequestShowsItsOwnBooksCover)
{
    // The other library of the pictures paints its covers beside this library's.
    const QString folder = CoverSource::coversFolder();
    QMap<QString, QByteArray> ownBefore;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ownBefore.insert(name, file.readAll());
    }
    ASSERT_FALSE(ownBefore.isEmpty());
    for (int n = 0; n < int(screens::samplePeerBooks().size()); ++n)
        screens::paintSampleCover(screens::kPeerCoverIndexes + n + 3, QStringLiteral("Other"),
                                  QStringLiteral("Library"));
    for (auto it = ownBefore.cbegin(); it != ownBefore.cend(); ++it) {
        QFile file(folder + '/' + it.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString() << " was painted over";
    }

    // Each received request shows the cover of the book it asks for.
    auto& loans = open<LoansController>("LoansScreen", {{"tab", "requests"}});
    loans.refresh();
    ASSERT_TRUE(
        waitUntil([&] { return figureColumn(loans.received(), "title").size() >= 3; }, 20000));
    const QList<Book> catalogue = awaitTask(state().books().getBooks());
    const QVariantList titles = figureColumn(loans.received(), "title");
    const QVariantList covers = figureColumn(loans.received(), "coverUrl");
    for (int row = 0; row < titles.size(); ++row) {
        const auto book = std::find_if(catalogue.begin(), catalogue.end(), [&](const Book& b) {
            return b.title() == titles[row].toString();
        });
        ASSERT_NE(book, catalogue.end()) << titles[row].toString().toStdString();
        EXPECT_EQ(covers[row].toString(), book->coverUrl().value_or(QString()))
            << titles[row].toString().toStdString();
    }
}

} // namespace
