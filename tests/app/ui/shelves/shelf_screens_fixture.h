#pragma once

// The shelf screens over the real core of this build in both client modes: the real tag
// repository behind a pass-through that records each change it forwards, the frame's real
// routes behind a router without pages, and the dialogs answered through the screens' prompts.

#include "app/data/core_modes_fixture.h"
#include "app/support/loaded_settings.h"
#include "app/support/wait_until.h"
#include "app/ui/support/snack_messages.h"

#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/route_table.h"
#include "ui/frame/routing/app_router.h"
#include "ui/shelves/shelf_screen_deps.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace vellumora::testing {

// Forwards to the real repository and logs every change as "create Name parent",
// "update id Name parent" or "delete id" (parent "-" for none). The core never lists name-only
// entries, so a test may add some to what getTags answers; it may also make one call fail.
class RecordingTags : public TagRepository
{
public:
    explicit RecordingTags(TagRepository& real) : real_(real) {}

    QCoro::Task<QList<Tag>> getTags() override
    {
        ++loads;
        if (failLoad)
            throw std::runtime_error("Failed to load tags: offline");
        // Nothing of this is read after the wait: a load a closed screen left running may end
        // after the fixture has let this go.
        const QList<Tag> added = extra;
        QList<Tag> tags = co_await real_.getTags();
        tags.append(added);
        co_return tags;
    }
    QCoro::Task<Tag> createTag(QString name, std::optional<std::int64_t> parentId) override
    {
        calls << QStringLiteral("create %1 %2").arg(name, parentText(parentId));
        Tag created = co_await real_.createTag(name, parentId);
        co_return created;
    }
    QCoro::Task<Tag> updateTag(std::int64_t id, QString name,
                               std::optional<std::int64_t> parentId) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(id).arg(name, parentText(parentId));
        Tag updated = co_await real_.updateTag(id, name, parentId);
        co_return updated;
    }
    QCoro::Task<void> deleteTag(std::int64_t id) override
    {
        calls << QStringLiteral("delete %1").arg(id);
        if (failDeleteOf == id)
            throw std::runtime_error("Failed to delete tag");
        co_await real_.deleteTag(id);
    }

    static QString parentText(std::optional<std::int64_t> parentId)
    {
        return parentId ? QString::number(*parentId) : QStringLiteral("-");
    }

    QStringList calls;
    QList<Tag> extra;
    int loads = 0;
    bool failLoad = false;
    std::int64_t failDeleteOf = 0;

private:
    TagRepository& real_;
};

class ShelfScreensTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        settings = loadedSettings(prefs());
        real = std::make_unique<TagRepositoryImpl>(*api);
        tags = std::make_unique<RecordingTags>(*real);
        RouteTable table;
        registerFrameRoutes(table, *settings);
        router = std::make_unique<AppRouter>(
            std::move(table), ScreenRegistry(),
            [](QUrl) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        awaitTask(router->go("/books"));
        recordSnackMessages(snackBars, messages);
    }
    void TearDown() override
    {
        router.reset();
        tags.reset();
        real.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    ShelfScreenDeps deps()
    {
        return ShelfScreenDeps{
            *tags, *settings, snackBars, [this] { return hierarchical; },
            ShelfScreenDeps::Navigation{
                [this](QString location, QVariant extra) -> QCoro::Task<QVariant> {
                    pushed << location;
                    QVariant result = co_await router->push(location, extra);
                    co_return result;
                },
                [this](QString location) {
                    replaced << location;
                    router->navigate(location);
                }}};
    }

    static void settle(int ms = 30) { vellumora::testing::pauseFor(ms); }
    template <class Done> static bool waitUntil(Done done)
    {
        for (int i = 0; i < 300 && !done(); ++i)
            settle(10);
        return done();
    }

    // The open question of the prompts, once the screen has asked it.
    static std::optional<ViewPrompts::Open> question(ViewPrompts& prompts, const QString& kind)
    {
        waitUntil([&] { return !prompts.open().isEmpty(); });
        if (prompts.open().isEmpty() || prompts.open().first().kind != kind)
            return std::nullopt;
        return prompts.open().first();
    }

    Tag shelf(const QString& name, std::optional<std::int64_t> parent = std::nullopt)
    {
        return awaitTask(real->createTag(name, parent));
    }
    // Books whose subjects hold the shelf's bare name, which places them on it in both modes.
    void shelveBooks(const QString& name, int count)
    {
        for (int i = 0; i < count; ++i) {
            const nlohmann::ordered_json book = {
                {"title", (name + " book " + QString::number(i)).toStdString()},
                {"subjects", nlohmann::ordered_json::array({name.toStdString()})}};
            awaitTask(server.post("/api/books", book));
        }
    }
    QStringList shelfPaths()
    {
        QStringList paths;
        for (const Tag& t : awaitTask(real->getTags()))
            paths << t.fullPath();
        return paths;
    }
    // The full path the core reports for a shelf below others (over the bridge: the name).
    QString pathOf(const QString& path) const
    {
        return bridgeMode() ? path.section(QStringLiteral(" > "), -1) : path;
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<TagRepositoryImpl> real;
    std::unique_ptr<RecordingTags> tags;
    std::unique_ptr<AppRouter> router;
    SnackBarHost snackBars;
    bool hierarchical = true;
    QStringList pushed;
    QStringList replaced;
    QStringList messages;
};

} // namespace vellumora::testing
