// The invite sheet and the contact code: loading into a link or the error state, the shortened
// link, copying the bare link, and what each form shares.

#include "app/ui/frame/frame_fixture.h"

#include "platform/share_sheet.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/invites/invite_link_controller.h"
#include "ui/network/invites/invite_share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace vellumora;
using namespace vellumora::testing;
using namespace vellumora::invite_payload;

namespace {

// Exercises the invite link controller and the direct share with the outside world replaced by
// fakes: a gather coroutine that yields a fixed invite, a link maker that answers or throws, and a
// share sheet that records texts. The tests build a controller, await load(), which turns the
// invite into a payload and the payload into a link, and then copy or share that link. Results are
// read back from the clipboard, the snack bars, the captured log and the recorded texts. Copying
// does nothing until load() has produced a link.
class RecordingShareSheet : public ShareSheet
{
public:
    Outcome share(const QString& text, const QString&) override
    {
        // Throwing before the text is recorded keeps a failed share out of the list, which the
        // "share failure" row of the direct share test depends on.
        if (fail)
            throw std::runtime_error("no share target");
        shared << text;
        return Outcome::Shared;
    }
    QCoro::Task<Outcome> shareFile(QString, QString, QString) override
    {
        co_return Outcome::Dismissed;
    }
    QStringList shared;
    bool fail = false;
};

class InviteLinkSheet : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The tests compare finished sentences such as "Invite link copied", so the load is
        // awaited before a controller can ask for a text.
        awaitTask(TranslationService::loadTranslations());
        build();
    }

    // A controller whose invite is `invite` and whose link is `link` (or a failure).
    std::unique_ptr<InviteLinkController>
    make(std::optional<InviteFields> invite, QString link = "https://hub.example.org/i/Ab3dEf7h",
         InviteLinkController::Form form = InviteLinkController::Form::Sheet)
    {
        // Tests flip shareSheet.fail after this call and expect the controller to notice, so it
        // works on the fixture's own share sheet and must not outlive the fixture.
        return std::make_unique<InviteLinkController>(form, gatherOf(invite), makeLinkOf(link),
                                                      *settings_, snackBars, shareSheet);
    }

    static InviteLinkController::Gather gatherOf(std::optional<InviteFields> invite)
    {
        return [invite]() -> QCoro::Task<std::optional<InviteFields>> {
            // A lambda coroutine reads its captures through the closure, not from its own frame;
            // the local copy places the value in the frame.
            std::optional<InviteFields> copy = invite;
            co_return copy;
        };
    }
    // Makes `link`, or fails when it is empty.
    InviteLinkController::MakeLink makeLinkOf(QString link)
    {
        return [this, link](Payload payload) -> QCoro::Task<QString> {
            // Recorded ahead of the possible throw, so a failed attempt leaves its payload behind
            // too.
            payloads.push_back(payload);
            if (link.isEmpty())
                throw std::runtime_error("hub exploded");
            QString copy = link;
            co_return copy;
        };
    }

    static InviteFields lan()
    {
        InviteFields f;
        f.name = QStringLiteral("Les Lilas");
        f.url = QStringLiteral("http://192.168.1.20:8471");
        return f;
    }

    SnackBarHost snackBars;
    RecordingShareSheet shareSheet;
    std::vector<Payload> payloads;
};

} // namespace

TEST_F(InviteLinkSheet, LoadsTheLinkOrShowsWhyThereIsNone)
{
    const auto sheet = make(lan());
    // A new controller already reports loading, before load() has been called.
    EXPECT_TRUE(sheet->loading());
    awaitTask(sheet->load());
    EXPECT_FALSE(sheet->loading());
    EXPECT_EQ(sheet->libraryName(), "Les Lilas");
    EXPECT_EQ(sheet->link(), "https://hub.example.org/i/Ab3dEf7h");
    ASSERT_EQ(payloads.size(), 1u);
    // Comparing the dumped text pins the order of the keys and rules out extra ones.
    EXPECT_EQ(payloads[0].dump(), R"({"v":4,"n":"Les Lilas","u":"http://192.168.1.20:8471"})");

    const auto nothing = make(std::nullopt);
    awaitTask(nothing->load());
    EXPECT_FALSE(nothing->loading());
    EXPECT_EQ(nothing->link(), "");

    // The capture begins after the two earlier loads, so the one line counted belongs to the
    // failing controller.
    LogCapture log;
    const auto failing = make(lan(), QString());
    awaitTask(failing->load());
    EXPECT_EQ(failing->link(), "");
    EXPECT_EQ(log.count("InviteShareSheet: error loading data: hub exploded"), 1);
}

TEST_F(InviteLinkSheet, ALongLinkIsShortenedPastFortyCharacters)
{
    // The fixed part has 31 characters, and nine more make exactly 40.
    const QString forty = "https://h.example.org/invite?d=" + QString(9, 'a');
    ASSERT_EQ(forty.size(), 40);
    const struct
    {
        // At 40 characters the link is shown whole; at 41 it becomes its first 37 plus three dots,
        // which is 40 again.
        QString link;
        QString shown;
    } rows[] = {{forty, forty}, {forty + "b", forty.left(37) + "..."}};
    for (const auto& row : rows) {
        const auto sheet = make(lan(), row.link);
        awaitTask(sheet->load());
        EXPECT_EQ(sheet->shownLink(), row.shown);
    }
}

TEST_F(InviteLinkSheet, CopyTakesTheBareLinkAndShareAMessage)
{
    const auto sheet = make(lan());
    sheet->copyLink(); // nothing before the link is there
    EXPECT_FALSE(snackBars.showing());
    awaitTask(sheet->load());

    sheet->copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://hub.example.org/i/Ab3dEf7h");
    EXPECT_EQ(snackBars.kind(), "success");
    EXPECT_EQ(snackBars.message(), "Invite link copied");

    sheet->shareLink();
    ASSERT_EQ(shareSheet.shared.size(), 1);
    EXPECT_EQ(
        shareSheet.shared[0],
        "Connect with my library “Les Lilas” on Vellumora: https://hub.example.org/i/Ab3dEf7h");

    shareSheet.fail = true;
    sheet->shareLink();
    EXPECT_EQ(snackBars.kind(), "error");
    EXPECT_EQ(snackBars.message(), "Could not share");
}

TEST_F(InviteLinkSheet, TheContactCodeSharesTheBareLinkAndOnlyLogsFailures)
{
    const auto code =
        make(lan(), "https://hub.example.org/i/Zz9", InviteLinkController::Form::ContactCode);
    awaitTask(code->load());
    code->shareLink();
    EXPECT_EQ(shareSheet.shared, QStringList{"https://hub.example.org/i/Zz9"});

    // The flag is read at the moment of sharing, so the same controller succeeds first and fails
    // now.
    shareSheet.fail = true;
    LogCapture log;
    code->shareLink();
    EXPECT_FALSE(snackBars.showing());
    EXPECT_EQ(log.count("NetworkScreen: share invite failed: no share target"), 1);

    const auto none = make(std::nullopt, {}, InviteLinkController::Form::ContactCode);
    awaitTask(none->load());
    EXPECT_EQ(log.count("⚠️ QR: No valid LAN IP and no relay configured"), 1);
}

TEST_F(InviteLinkSheet, TheDirectShareFallsBackToTheSheet)
{
    struct Row
    {
        const char* name;
        std::optional<InviteFields> invite;
        QString link; // empty: making the link fails
        bool shareFails;
        bool sheetOpened;
    };
    const Row rows[] = {
        {"shared", lan(), "https://hub.example.org/i/Ab3dEf7h", false, false},
        {"no invite", std::nullopt, "https://hub.example.org/i/Ab3dEf7h", false, true},
        {"link failure", lan(), QString(), false, true},
        {"share failure", lan(), "https://hub.example.org/i/Ab3dEf7h", true, true},
    };
    for (const Row& row : rows) {
        // The recorder is shared by the rows, so texts from the row before must be dropped.
        shareSheet.shared.clear();
        shareSheet.fail = row.shareFails;
        bool opened = false;
        // The callback writes to a local by reference; awaiting the task here finishes it while
        // that local still exists.
        awaitTask(shareInviteLinkDirect(DirectShare{gatherOf(row.invite), makeLinkOf(row.link),
                                                    *settings_, snackBars, shareSheet,
                                                    [&] { opened = true; }}));
        EXPECT_EQ(opened, row.sheetOpened) << row.name;
        // Another message may still be showing; what must not remain is one of kind "loading".
        EXPECT_FALSE(snackBars.showing() && snackBars.kind() == "loading")
            << row.name << ": the progress message is gone";
        EXPECT_EQ(shareSheet.shared,
                  row.sheetOpened ? QStringList()
                                  : QStringList{"Connect with my library “Les Lilas” on Vellumora: "
                                                "https://hub.example.org/i/Ab3dEf7h"})
            << row.name;
    }
}
