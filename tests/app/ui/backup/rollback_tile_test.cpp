// The settings' rollback tile over the real core: the first point the core keeps and its ages,
// cancelling, a point the core refuses, the restore that ends the application even when the tile
// went away while the core worked, and the library UUID that goes back with the point.

#include "app/ui/backup/restore_fixture.h"

#include "ui/backup/settings_group/rollback_controller.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class RollbackTileTest : public RestoreTest
{
protected:
    QString tr(const char* key, const TranslationParams& params = {}) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key), params);
    }
    std::unique_ptr<RollbackController> loadedTile()
    {
        auto tile = std::make_unique<RollbackController>(*service, prompts, snackBars, *settings);
        awaitTask(tile->refresh());
        return tile;
    }
    void answerConfirm(std::optional<bool> answer)
    {
        answers["confirm"] = [this, answer](const QVariantMap&) -> std::optional<QVariant> {
            ++asked;
            if (!answer)
                return std::nullopt; // a tap outside
            return *answer;
        };
    }
    // A real point: a full restore makes one of the database before it.
    QString restoreOnce()
    {
        createBook("Dune");
        const QString archive = writeArchive(QStringLiteral("full.vlbackup"),
                                             QStringLiteral("correct horse"), "passphrase");
        service->attachPage(); // as if the wizard showed the restore (it ends nothing itself)
        service->takeSecret(QStringLiteral("correct horse"));
        const RestoreOutcome restored =
            awaitTask(service->restore(archive, QStringLiteral("replace"), false));
        EXPECT_TRUE(restored.summary.has_value()) << restored.error.toStdString();
        EXPECT_TRUE(exits.isEmpty());
        return restored.summary ? QString::fromStdString(*restored.summary->rollbackPath)
                                : QString();
    }
    int asked = 0;
};

INSTANTIATE_TEST_SUITE_P(Bridge, RollbackTileTest, ::testing::Values(true),
                         [](const auto&) { return "Bridge"; });

TEST_P(RollbackTileTest, ShowsTheFirstPointsAgeAndTheHoursLeftOfItsDay)
{
    // The core keeps points for a day only: older ages come from a listing stand-in.
    struct AgeCase
    {
        std::vector<qint64> ages;
        bool shown;
        int age, left;
    };
    const std::vector<AgeCase> cases = {
        {{}, false, 0, 24},
        {{5399}, true, 1, 23},
        {{3540}, true, 0, 24},
        {{30 * 3600}, true, 30, -6},
        // Only the first point of the list counts.
        {{7200, 60}, true, 2, 22},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.ages.empty() ? -1 : c.ages.front());
        makeService([&c](RestoreServiceParts& parts) {
            parts.listRollbacks =
                [ages =
                     c.ages](QString live) -> QCoro::Task<std::vector<protocol::CoreRollbackInfo>> {
                std::vector<protocol::CoreRollbackInfo> points;
                for (qint64 age : ages)
                    points.push_back({(live + ".rollback-x").toStdString(), "", age, 1});
                co_return points;
            };
        });
        auto tile = loadedTile();
        EXPECT_EQ(tile->shown(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(tile->ageHours(), c.age);
        EXPECT_EQ(tile->remainingHours(), c.left);
        EXPECT_EQ(tile->subtitle(),
                  tr("backup_rollback_subtitle", {{"age_hours", QString::number(c.age)},
                                                  {"remaining_hours", QString::number(c.left)}}));
    }
}

TEST_P(RollbackTileTest, WithoutARestoreTheCoreHasNoPointAndNoTileShows)
{
    createBook("Dune");
    EXPECT_FALSE(loadedTile()->shown());
}

TEST_P(RollbackTileTest, CancellingOrAPointTheCoreRefusesRestoresNothing)
{
    std::vector<QString> asks;
    QString refusedPath;
    makeService([&](RestoreServiceParts& parts) {
        auto list = parts.listRollbacks;
        parts.listRollbacks =
            [&, list](QString live) -> QCoro::Task<std::vector<protocol::CoreRollbackInfo>> {
            std::vector<protocol::CoreRollbackInfo> points = co_await list(live);
            // A file that is no rollback point of this database: the core must refuse it.
            if (!refusedPath.isEmpty() && !points.empty())
                points.front().path = refusedPath.toStdString();
            co_return points;
        };
    });
    const QString point = restoreOnce();
    ASSERT_FALSE(point.isEmpty());
    auto tile = loadedTile();
    ASSERT_TRUE(tile->shown());
    EXPECT_EQ(tile->ageHours(), 0);

    for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        answerConfirm(answer);
        awaitTask(tile->confirmNow());
        EXPECT_TRUE(exits.isEmpty());
        EXPECT_FALSE(tile->busy());
    }
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(messages.isEmpty());

    refusedPath = path(QStringLiteral("elsewhere.db"));
    QFile::copy(point, refusedPath);
    tile = loadedTile();
    answerConfirm(true);
    awaitTask(tile->confirmNow());
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_FALSE(tile->busy());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith("error: " + tr("backup_rollback_error", {{"error", QString()}})))
        << messages[0].toStdString();
}

TEST_P(RollbackTileTest, ARestoredPointEndsTheApplicationEvenWhenTheTileWentAway)
{
    std::unique_ptr<RollbackController> tile;
    bool sawBusy = false;
    makeService([&](RestoreServiceParts& parts) {
        auto real = parts.rollBack;
        parts.rollBack = [&, real](QString point,
                                   QString live) -> QCoro::Task<std::optional<std::string>> {
            sawBusy = tile && tile->busy();
            // The group closes while the core works (after the second tap below).
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            tile.reset();
            co_return co_await real(point, live);
        };
    });
    const QString point = restoreOnce();
    ASSERT_FALSE(point.isEmpty());
    tile = loadedTile();
    ASSERT_TRUE(tile->shown());
    answerConfirm(true);
    tile->confirm();
    // A second tap while it runs asks nothing more.
    tile->confirm();
    waitUntil([&] { return !exits.isEmpty(); }, 20000);
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.isEmpty());
}

// A restore that took another library's identity, then undone: the library UUID this installation
// held before the restore is in the secure store again, beside the keys the undo put back.
TEST_P(RollbackTileTest, UndoingARestoreThatTookAnotherIdentityPutsBackTheOwnUuid)
{
    createBook("Dune");
    const QString other = awaitTask(AuthService().getOrCreateLibraryUuid());
    const QString archive = writeArchive(QStringLiteral("other.vlbackup"),
                                         QStringLiteral("correct horse"), "passphrase", true);
    // This installation is another library than the archive's.
    const QString own = QStringLiteral("6f1d2c3b-4a59-4e8f-9a0b-1c2d3e4f5a6b");
    awaitTask(AuthService().setLibraryUuidDualWrite(own));
    awaitTask(native::initIdentityFfi(own.toStdString()));

    service->attachPage();
    service->takeSecret(QStringLiteral("correct horse"));
    const RestoreOutcome restored =
        awaitTask(service->restore(archive, QStringLiteral("replace"), true));
    ASSERT_TRUE(restored.summary.has_value()) << restored.error.toStdString();
    ASSERT_TRUE(restored.summary->identityRestored);
    ASSERT_EQ(awaitTask(AuthService().getOrCreateLibraryUuid()), other);

    awaitTask(service->rollBack(QString::fromStdString(*restored.summary->rollbackPath)));
    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(awaitTask(AuthService().getOrCreateLibraryUuid()), own);
}

} // namespace
