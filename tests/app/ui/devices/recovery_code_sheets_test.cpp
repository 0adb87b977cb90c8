// The recovery code sheets over the real core and hub: the code shown formatted and copied, a
// code typed in three groups takes the registration back, an incomplete one asks nothing, and
// the code never reaches the log.

#include "app/providers/hub_directory_support.h"

#include "app/support/log_capture.h"
#include "support/scoped_connection.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Checks how a library's recovery code is shown and how it is typed back, with the provider
// working against the test's hub. The display sheet gets its code through the provider. The input
// sheet works through Deps that count each call before passing it on, which tells an entry refused
// on the spot from one the hub refused. `ask` opens the sheet and returns a task that ends with
// it, true after a recovery and false after a dismissal, so the tests hold that task while they
// drive the controller found in the sheet host.
QString recoveryTestText(const QString& key)
{
    return key;
}

class RecoverySheets : public HubProviderTest
{
protected:
    // Registers this library, then lets another installation take the entry over with the code:
    // the write token held here is dead until the code is typed back.
    QString registerAndLoseTheEntry()
    {
        // Registration comes first: without it there is no code to read below.
        awaitTask(provider().initAndSyncCatalog());
        EXPECT_TRUE(provider().isRegistered());
        nodeId = provider().config() ? provider().config()->nodeId() : QString();
        const auto code = awaitTask(AuthService().getHubRecoveryCode());
        EXPECT_TRUE(code.has_value());
        auto elsewhere = other("elsewhere", 1);
        const auto answer =
            elsewhere.post("/api/directory/nodes/" + nodeId.toStdString() + "/recover",
                           {{"recovery_code", code.value_or(QString()).toStdString()}});
        // An empty text if there was no code. The EXPECT above cannot stop a function that returns
        // a value, so a caller that needs the code checks its length.
        return code.value_or(QString());
    }
    RecoveryCodeInputController::Deps inputDeps()
    {
        return RecoveryCodeInputController::Deps{
            .libraryUuid = [this]() -> QCoro::Task<QString> {
                // Counted before the failure below, so a read that throws still shows as asked.
                ++uuidReads;
                if (uuidFails)
                    throw std::runtime_error("store locked");
                co_return nodeId;
            },
            .recover =
                [this](QString uuid, QString code) {
                    // Counted when called, whatever the hub then answers.
                    ++recoveries;
                    return provider().recoverWithCode(std::move(uuid), std::move(code));
                },
            .translate = recoveryTestText,
        };
    }
    static void settle(int ms)
    {
        awaitTask([](int m) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(m));
        }(ms));
    }

    QString nodeId;
    int uuidReads = 0, recoveries = 0;
    bool uuidFails = false;
    SheetHost sheets;
    SnackBarHost snackBars;
};

TEST_F(RecoverySheets, TheCodeShowsFormattedAndCopiesWithItsHyphens)
{
    awaitTask(provider().initAndSyncCatalog());
    QString copied;
    awaitTask(RecoveryCodeDisplayController::show(
        sheets, snackBars, provider(), [&](const QString& text) { copied = text; },
        recoveryTestText));
    ASSERT_TRUE(sheets.showing());
    // The host serves other sheets too; the cast gives null if the one showing is not the expected
    // kind.
    auto* display = qobject_cast<RecoveryCodeDisplayController*>(sheets.controller());
    ASSERT_NE(display, nullptr);
    // Anchored at both ends: exactly three groups of four, with nothing before or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$"))
                    .match(display->code())
                    .hasMatch())
        << display->code().toStdString();
    display->copy();
    EXPECT_EQ(copied, display->code());
    EXPECT_EQ(snackBars.message(), "recovery_code_copied");

    // Spaced lower-case text of twelve characters shows in groups; another length as cleaned.
    const RecoveryCodeDisplayController spaced(QStringLiteral("abcd efgh jklm"), {}, snackBars,
                                               recoveryTestText);
    EXPECT_EQ(spaced.code(), "ABCD-EFGH-JKLM");
    const RecoveryCodeDisplayController shorter(QStringLiteral("ab-cd e"), {}, snackBars,
                                                recoveryTestText);
    EXPECT_EQ(shorter.code(), "ABCDE");
}

TEST_F(RecoverySheets, NoRegistrationNoSheetButTheNotice)
{
    // The copy callback can be empty, since no sheet opens that could call it.
    awaitTask(
        RecoveryCodeDisplayController::show(sheets, snackBars, provider(), {}, recoveryTestText));
    EXPECT_FALSE(sheets.showing());
    EXPECT_EQ(snackBars.message(), "recovery_code_not_available");
}

TEST_F(RecoverySheets, TheTypedCodeTakesTheRegistrationBack)
{
    const QString code = registerAndLoseTheEntry();
    // Stops at an empty code, before the slices below are cut from it.
    ASSERT_EQ(code.size() >= 12, true);
    // Without the hyphens, the three groups start at 0, 4 and 8.
    const QString plain = QString(code).remove(QLatin1Char('-'));
    // Capturing begins once the code has been fetched, so it covers what typing and recovering
    // write to the log.
    LogCapture log;
    // `ask` runs until its first wait within this call, so the sheet's controller can be fetched
    // on the next line.
    auto asking = RecoveryCodeInputController::ask(sheets, inputDeps());
    auto* input = qobject_cast<RecoveryCodeInputController*>(sheets.controller());
    ASSERT_NE(input, nullptr);
    QList<int> focused;
    // Declared after `focused`, so it disconnects before the list it writes to is destroyed.
    const ScopedConnection noting = connectInScope(input, &RecoveryCodeInputController::focusGroup,
                                                   [&](int index) { focused.append(index); });

    // Eleven characters: the error, and nothing asked of the store or the hub.
    input->setGroup(0, plain.mid(0, 4).toLower());
    input->setGroup(1, plain.mid(4, 4));
    input->setGroup(2, plain.mid(8, 3));
    awaitTask(input->submitCode());
    EXPECT_EQ(input->error(), "recovery_input_error");
    EXPECT_EQ(uuidReads + recoveries, 0);
    EXPECT_EQ(focused, (QList<int>{1, 2}));

    // A pasted whole code is cut to the group's four characters.
    EXPECT_EQ(input->setGroup(2, QStringLiteral(" ") + plain.mid(8, 4) + QStringLiteral("-XY")),
              QStringLiteral(" ") + plain.mid(8, 3));
    input->setGroup(2, QStringLiteral(" ") + plain.mid(8, 4).toLower() + QStringLiteral(" "));
    EXPECT_EQ(focused, (QList<int>{1, 2})) << "the last group keeps the focus";
    // Typed in lower case although the code is in capitals; the recovery below succeeds all the
    // same.
    input->setGroup(2, plain.mid(8, 4).toLower());
    // submit() only starts the work. The task from `ask` ends when the hub has answered and the
    // sheet has closed.
    input->submit();
    const bool recovered = awaitTask(std::move(asking));
    EXPECT_TRUE(recovered);
    EXPECT_FALSE(sheets.showing());
    EXPECT_EQ(recoveries, 1);
    EXPECT_TRUE(provider().isRegistered());
    // A write to the hub needs a valid token, so its success shows that the recovery replaced the
    // dead one.
    EXPECT_TRUE(awaitTask(provider().syncDisplayName(QStringLiteral("Moulin repris"))));
    EXPECT_EQ(provider().registerFailures401(), 0);

    // Looks for the code with and without hyphens and in either case, because it was typed in
    // lower case and without them.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(plain, Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(code, Qt::CaseInsensitive)) << line.toStdString();
    }
}

TEST_F(RecoverySheets, TheCodeIsCountedInCharactersNotBytes)
{
    registerAndLoseTheEntry();
    auto asking = RecoveryCodeInputController::ask(sheets, inputDeps());
    auto* input = qobject_cast<RecoveryCodeInputController*>(sheets.controller());
    ASSERT_NE(input, nullptr);
    // clang-format off
    const struct { const char* groups[3]; bool asked; } cases[] = {
        {{"ÉÉÉÉ", "ÉÉÉÉ", "ÉÉÉ"}, false},        // 11 characters in 22 bytes
        {{"文文文文", "文文", "文文"}, false},      // 8 characters in 24 bytes
        {{"😀😀😀😀", "😀😀😀😀", "😀😀😀"}, false}, // 11 characters outside the first plane
        {{"ÉÉÉÉ", "ÉÉÉÉ", "ÉÉÉÉ"}, true},         // 12 characters: asked (and refused)
    };
    // clang-format on
    for (const auto& c : cases) {
        // The counter runs on over the cases, so each one compares its own growth.
        const int before = recoveries;
        // QString counts UTF-16 units, and each of these emoji takes two: 11 of them are 22 units.
        // Neither units nor bytes can stand for the number of characters.
        for (int i = 0; i < 3; ++i)
            input->setGroup(i, QString::fromUtf8(c.groups[i]));
        awaitTask(input->submitCode());
        EXPECT_EQ(recoveries - before, c.asked ? 1 : 0) << c.groups[0] << c.groups[2];
        // The same error either way: for the short codes from the length check, for the full one
        // from the refusal.
        EXPECT_EQ(input->error(), "recovery_input_error");
    }
    sheets.dismiss();
    // Carries out the deletions the dismissal put off, which otherwise wait for the event loop,
    // before the answer is awaited.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(awaitTask(std::move(asking)));
}

TEST_F(RecoverySheets, AWrongCodeOrAnUnreadableUuidKeepsTheSheetOpenWithTheError)
{
    registerAndLoseTheEntry();
    auto asking = RecoveryCodeInputController::ask(sheets, inputDeps());
    auto* input = qobject_cast<RecoveryCodeInputController*>(sheets.controller());
    ASSERT_NE(input, nullptr);
    // A code of full length, so it gets past the length check and is refused by the recovery
    // itself.
    for (int i = 0; i < 3; ++i)
        input->setGroup(i, QStringLiteral("ZZZZ"));
    awaitTask(input->submitCode());
    EXPECT_EQ(recoveries, 1);
    EXPECT_FALSE(input->busy());
    EXPECT_EQ(input->error(), "recovery_input_error");
    EXPECT_TRUE(sheets.showing());

    // The groups still hold their twelve characters, so this submit gets as far as the UUID. That
    // is read before the recovery, and its failure leaves the count at 1.
    uuidFails = true;
    awaitTask(input->submitCode());
    EXPECT_EQ(recoveries, 1) << "no recovery without the library's UUID";
    EXPECT_FALSE(input->busy());
    EXPECT_EQ(input->error(), "recovery_input_error");

    // Closing the sheet answers false.
    sheets.dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(awaitTask(std::move(asking)));
}

} // namespace
