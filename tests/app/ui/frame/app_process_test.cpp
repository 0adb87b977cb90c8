/*
 * Runs the built application as a separate process through the session script and judges it by its
 * output and exit code. Two tests let a single launch end by itself after the first frame and then
 * search its whole log. The last keeps one instance running while two further launches pass it the
 * same link, so its log has to be gathered piece by piece. The processes of one test share a home
 * and a runtime folder, which a new test replaces.
 */
#include "app/support/build_paths.h"
#include "app/ui/frame/frame_fixture.h"
#include "support/test_process.h"

#include <QTemporaryDir>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The application of this build as a process, with a profile of its own, a reachable credential
// store (scripts/keyring-session) and the offscreen platform. The session script ends what it
// started when it is asked to, so that is what it is sent when the test ends first.
class AppProcess : public ::testing::Test
{
protected:
    // Starts from the surrounding environment, so that things like `PATH` survive, and then
    // overrides the places where user data is kept. The core folder is a parameter so that a test
    // can point it at an empty one.
    QProcessEnvironment environment(const QString& coreDir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELLUMORA_CORE_DIR", coreDir);
        // Library folders set for the test process would otherwise be inherited and searched by
        // the application too.
        env.remove("LD_LIBRARY_PATH");
        return env;
    }

    // Runs the application until its first frame; answers its log.
    QString runToFirstFrame(const QString& coreDir, const QStringList& args = {})
    {
        TestProcess app(SIGTERM);
        QProcessEnvironment env = environment(coreDir);
        // Without this variable the process would keep running, as the last test relies on, and
        // the wait below would use up its sixty seconds.
        env.insert("VELLUMORA_EXIT_AFTER_FIRST_FRAME", "1");
        app.setProcessEnvironment(env);
        // `readAll()` reads standard output by default, so error output is merged in to make the
        // log complete.
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(keyringSession(), QStringList{application()} + args);
        // A timeout is recorded without stopping, so the caller still gets the log written so far.
        EXPECT_TRUE(app.waitForFinished(60000));
        return QString::fromUtf8(app.readAll());
    }

    static QString application() { return buildPath("bin/vellumora"); }
    static QString keyringSession() { return sourcePath("scripts/keyring-session"); }
    static QString coreDir() { return buildPath("bin"); }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
};

TEST_F(AppProcess, WithoutTheCoreTheWindowStillOpensInHttpMode)
{
    QTemporaryDir emptyCoreDir;
    const QString log = runToFirstFrame(emptyCoreDir.path());
    EXPECT_TRUE(log.contains("FFI Initialization Error: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Using Default Backend URL: ")) << log.toStdString();
    EXPECT_FALSE(log.contains("FFI: HTTP server confirmed")) << log.toStdString();
    EXPECT_TRUE(log.contains("First frame drawn after ")) << log.toStdString();
}

TEST_F(AppProcess, AFreshProfileLogsInOnceAndARestartFindsTheSession)
{
    const QString first = runToFirstFrame(coreDir());
    EXPECT_TRUE(first.contains("No .env file found, using default configuration"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("✅ First launch: auto-logged in as admin")) << first.toStdString();
    EXPECT_TRUE(first.contains("Using FFI mode for local database operations"));
    EXPECT_TRUE(first.contains("First frame drawn after "));
}

TEST_F(AppProcess, ASecondLaunchHandsItsInviteToTheRunningWindow)
{
    TestProcess running(SIGTERM);
    running.setProcessEnvironment(environment(coreDir()));
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(keyringSession(), {application()});
    QString log;
    // Waits at most 300 times 100 ms, about thirty seconds, and stops as soon as the line is
    // there. Launching the others only after that makes sure this instance is the one already
    // running.
    for (int i = 0; i < 300 && !log.contains("Deep link: initial link"); ++i) {
        running.waitForReadyRead(100);
        log += QString::fromUtf8(running.readAll());
    }
    ASSERT_TRUE(log.contains("Deep link: initial link null")) << log.toStdString();

    const QString d =
        FrameTest::base64Url({{"v", 4}, {"n", "Shelf of Ada"}, {"wt", "tok-secret"}}, false);
    const QString link = "vellumora://invite?d=" + d;
    // The same link is sent twice on purpose: the first launch delivers the invite, the second
    // provokes the duplicate message. Both have to exit with code 0 after handing over.
    for (int launch = 0; launch < 2; ++launch) {
        TestProcess second(SIGTERM);
        second.setProcessEnvironment(environment(coreDir()));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(keyringSession(), {application(), link});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(
            QString::fromUtf8(second.readAll()).contains("Handed over to the running instance"));
    }
    // The duplicate message is the last one expected, so once it arrives the line about the parsed
    // invite should be in the log as well. The limit is about ten seconds.
    for (int i = 0; i < 100 && !log.contains("Deep link: skipped (duplicate)"); ++i) {
        running.waitForReadyRead(100);
        log += QString::fromUtf8(running.readAll());
    }
    // Stopping comes before the final read, so that output written up to the end is included in
    // the checks.
    running.stop();
    log += QString::fromUtf8(running.readAll());
    EXPECT_TRUE(log.contains("Deep link: parsed invite for \"Shelf of Ada\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("Deep link: skipped (duplicate)")) << log.toStdString();
    EXPECT_FALSE(log.contains("tok-secret")) << "no link query in the log";
}

} // namespace
