// The desktop's share sheet for a file: the sheet's choice (save a copy, copy the text, or
// nothing), and what the adapter does with it.

#include "app/support/await_task.h"

#include "platform/share_sheet.h"
#include "ui/elements/sheets/file_share_sheet_controller.h"
#include "ui/elements/sheets/sheet_host.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class FileShare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Opened without the Text flag, so the line ends stay as written and the tests can compare
        // bytes. The file is flushed and closed when SetUp returns, before anything shares it.
        QFile file(dir.filePath("ete-polars-co.vellumora.yml"));
        file.open(QIODevice::WriteOnly);
        file.write("title: \"Été\"\nbooks: []\n");
        shared = file.fileName();
        // The chooser is static and captures this fixture, so it must be cleared in TearDown or it
        // would outlive the object it points to.
        DesktopShareSheet::setChooser([this](QString fileName, QString subject) {
            return FileShareSheetController::ask(sheets, std::move(fileName), std::move(subject));
        });
    }
    void TearDown() override { DesktopShareSheet::setChooser({}); }

    // Shares the file and lets `choose` act on the sheet once it shows.
    ShareSheet::Outcome shareWith(const std::function<void(FileShareSheetController&)>& choose)
    {
        DesktopShareSheet desktop;
        // The coroutine runs up to its first suspension inside this call, so the sheet's
        // controller can be fetched on the next line without turning the event loop.
        QCoro::Task<ShareSheet::Outcome> sharing =
            desktop.shareFile(shared, QStringLiteral("Vellumora: Été"), QString());
        auto* controller = qobject_cast<FileShareSheetController*>(sheets.controller());
        EXPECT_TRUE(controller);
        if (controller) {
            EXPECT_EQ(controller->fileName(), "ete-polars-co.vellumora.yml");
            EXPECT_TRUE(
                controller->suggestedFile().toLocalFile().endsWith("/ete-polars-co.vellumora.yml"));
            // `choose` has to settle the sheet, by a choice or by closing it, because the await
            // below needs an outcome.
            choose(*controller);
        }
        return awaitTask(std::move(sharing));
    }

    QTemporaryDir dir;
    QString shared;
    SheetHost sheets;
};

} // namespace

TEST_F(FileShare, CopyingPutsTheListTextOnTheClipboard)
{
    // Emptied first, so that text left by something else cannot pass for the copied list.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(shareWith([](FileShareSheetController& c) { c.copyText(); }),
              ShareSheet::Outcome::Copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("title: \"Été\"\nbooks: []\n"));
    EXPECT_FALSE(sheets.showing()) << "the sheet closes once a choice is made";
}

TEST_F(FileShare, SavingWritesACopyWhereTheUserChose)
{
    const QString target = dir.filePath("saved/list.vellumora.yml");
    // The target's folder is made beforehand; the failing case below differs in having no parent
    // folder.
    QDir().mkpath(dir.filePath("saved"));
    EXPECT_EQ(
        shareWith([&](FileShareSheetController& c) { c.saveTo(QUrl::fromLocalFile(target)); }),
        ShareSheet::Outcome::Saved);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("title: \"Été\"\nbooks: []\n"));

    // A place that cannot be written fails the share.
    DesktopShareSheet desktop;
    // Driven by hand, so that the throw is expected from the awaiting alone: an exception inside
    // the coroutine is kept in its task and rethrown there.
    QCoro::Task<ShareSheet::Outcome> failing = desktop.shareFile(shared, {}, {});
    qobject_cast<FileShareSheetController*>(sheets.controller())
        ->saveTo(QUrl::fromLocalFile(dir.filePath("missing/folder/list.yml")));
    EXPECT_ANY_THROW(awaitTask(std::move(failing)));
}

TEST_F(FileShare, ClosingTheSheetSharesNothing)
{
    // Known text beforehand shows that closing the sheet leaves the clipboard untouched, not
    // merely empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_EQ(shareWith([&](FileShareSheetController&) {
                  // No event loop is running at this point, and deferred deletions are delivered
                  // outside one when their event type is named, as below; the null receiver means
                  // for all objects.
                  sheets.dismiss();
                  // The sheet's controller goes on the event loop's next turn.
                  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
              }),
              ShareSheet::Outcome::Dismissed);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}
