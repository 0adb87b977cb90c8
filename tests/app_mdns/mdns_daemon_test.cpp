// Discovery against the real Avahi daemon that the mDNS fixture starts on a private system bus,
// with other installations played by separate processes.
#include "services/peers/mdns_service.h"

#include "app/support/build_paths.h"
#include "fake_discovery_platform.h"
#include "providers/core_settings_link.h"
#include "providers/theme_provider.h"
#include "services/app_services_fixture.h"
#include "services/preference_store.h"
#include "support/await_task.h"
#include "support/test_process.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vellumora;
using vellumora::testing::awaitTask;
using vellumora::testing::FakeNetworkInfo;
using vellumora::testing::LogCapture;

namespace {

// Each key is 64 hexadecimal digits, the length of 32 bytes. The four differ, so a swap between
// the two key kinds or between the two installations shows up in the comparisons.
const QString kKeyA = QString("a1").repeated(32);
const QString kKeyB = QString("b2").repeated(32);
const QString kKeyC = QString("c3").repeated(32);
const QString kKeyD = QString("d4").repeated(32);

// Keeps the event loop turning while it polls, because output of child processes reaches QProcess
// through events on this thread; a plain sleep would hold them back. The condition is tested
// before the deadline, so one that already holds returns at once.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 15000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Another installation in a process of its own (the mdns_peer fixture program).
class PeerProcess
{
public:
    explicit PeerProcess(const QStringList& arguments)
    {
        process_.setProgram(vellumora::testing::buildPath("tests/fixtures/mdns_peer"));
        process_.setArguments(arguments);
        // The peer's error output goes straight to the test's own, which leaves standard output to
        // the lines parsed below.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    // Also ends the process when a failed ASSERT leaves a test early, so it does not go on
    // announcing during the next one.
    ~PeerProcess() { terminate(); }

    // Collects the output in lines_ and tests all lines seen so far, so one that arrived during an
    // earlier wait still counts. It gives false when the time runs out or when the process ends
    // without a match.
    bool waitForLine(const std::function<bool(const QByteArray&)>& matches,
                     int milliseconds = 15000)
    {
        bool matched = false;
        // The result of waitFor is not used: it is also true when the process has ended, and only
        // matched tells the two apart.
        waitFor(
            [&] {
                // canReadLine keeps a half-written line in the process's buffer until its end has
                // arrived.
                while (process_.canReadLine())
                    lines_.append(process_.readLine().trimmed());
                for (const auto& line : lines_)
                    matched = matched || matches(line);
                return matched || process_.state() == QProcess::NotRunning;
            },
            milliseconds);
        return matched;
    }

    // Peers this process listed, as JSON objects.
    QList<QJsonObject> peers() const
    {
        // Reads what waitForLine has already collected and fetches nothing itself, so a wait has
        // to come first. The prefix "peer " is five characters long, hence mid(5). A peer reported
        // twice is listed twice, in the order of the reports.
        QList<QJsonObject> found;
        for (const auto& line : lines_)
            if (line.startsWith("peer "))
                found.append(QJsonDocument::fromJson(line.mid(5)).object());
        return found;
    }

    // Tests call this to make a peer disappear, and the destructor calls it again, so stopping a
    // process that has already ended must do no harm.
    void terminate() { process_.stop(std::chrono::seconds(5)); }

private:
    vellumora::testing::TestProcess process_;
    QByteArrayList lines_;
};

class MdnsDaemonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so without the private bus no test goes on
        // to announce on the machine's own one.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
            << "run through CTest: its fixture starts the daemon on a private bus";
        // MdnsService is used through static functions, so its state would otherwise carry over
        // from one test to the next; it is reset here and again in TearDown.
        MdnsService::resetForTests();
        // These values are what other processes see of this one: the address as "host" and the
        // host name as "device_name". The peers use other loopback addresses, so entries can be
        // told apart although all run on one machine.
        auto network = std::make_unique<FakeNetworkInfo>();
        network->wifi = "127.0.0.2";
        network->host = "reader-host";
        MdnsService::setNetworkInfo(std::move(network));
    }
    void TearDown() override
    {
        // The stop is awaited before the reset, so the service is still set up while it ends its
        // announcement.
        awaitTask(MdnsService::stop());
        MdnsService::resetForTests();
    }

    // Gives the first entry with this name. Names need not be unique, as the two peers called
    // "Shelf" show; peerAt tells such entries apart by address.
    static std::optional<DiscoveredPeer> peerNamed(const QString& name)
    {
        for (const auto& peer : MdnsService::peers())
            if (peer.name == name)
                return peer;
        return std::nullopt;
    }
    static std::optional<DiscoveredPeer> peerAt(const QString& host)
    {
        for (const auto& peer : MdnsService::peers())
            if (peer.host == host)
                return peer;
        return std::nullopt;
    }
};

TEST_F(MdnsDaemonTest, TwoProcessesFindEachOtherAndALostNameDropsItsEntries)
{
    ASSERT_TRUE(
        awaitTask(MdnsService::startAnnouncing("Reader", 8400, "reader-lib", kKeyC, kKeyD)));
    ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));

    PeerProcess shelf({"--name", "Shelf", "--ip", "127.0.0.1", "--port", "8401", "--hostname",
                       "shelf-host", "--library-id", "shelf-lib", "--ed25519", kKeyA, "--x25519",
                       kKeyB});
    // Waiting here lets the first process take the name before the second one starts. Started
    // together, either of them could be the one that gets renamed.
    ASSERT_TRUE(shelf.waitForLine([](const QByteArray& line) { return line == "announced"; }));
    // The same name from another process: the daemon reports a conflict, so it becomes
    // "Shelf (2)" on the network.
    PeerProcess twin({"--name", "Shelf", "--ip", "127.0.0.3", "--port", "8402"});
    ASSERT_TRUE(twin.waitForLine([](const QByteArray& line) { return line == "announced"; }));

    // Both peers must be listed before going on, since the lines below dereference the results of
    // peerAt.
    ASSERT_TRUE(waitFor([] { return peerAt("127.0.0.1") && peerAt("127.0.0.3"); }))
        << "found: " << MdnsService::peers().size();
    const auto found = *peerAt("127.0.0.1");
    EXPECT_EQ(found.name, "Shelf");
    EXPECT_EQ(found.port, 8401);
    EXPECT_EQ(found.addresses, QList<QString>{"127.0.0.1"});
    EXPECT_EQ(found.libraryId, "shelf-lib");
    EXPECT_EQ(found.deviceName, "shelf-host");
    EXPECT_EQ(found.ed25519PublicKey, kKeyA);
    EXPECT_EQ(found.x25519PublicKey, kKeyB);
    // The daemon knows this peer as "Shelf (2)", but the list shows the name it asked for. That is
    // why the loss further down affects both entries.
    EXPECT_EQ(peerAt("127.0.0.3")->name, "Shelf");
    EXPECT_FALSE(peerAt("127.0.0.2")) << "this process's own service is not listed";

    // The other process finds this one, with its keys.
    ASSERT_TRUE(shelf.waitForLine([](const QByteArray& line) {
        // The line is compared as raw text, so it relies on the peer printing compact JSON without
        // a space after the colon.
        return line.startsWith("peer ") && line.contains("\"host\":\"127.0.0.2\"");
    }));
    QJsonObject reader;
    for (const auto& peer : shelf.peers())
        if (peer["host"] == "127.0.0.2")
            reader = peer;
    EXPECT_EQ(reader["name"], "Reader");
    EXPECT_EQ(reader["port"], 8400);
    EXPECT_EQ(reader["library_id"], "reader-lib");
    EXPECT_EQ(reader["device_name"], "reader-host");
    EXPECT_EQ(reader["ed25519_public_key"], kKeyC);
    EXPECT_EQ(reader["x25519_public_key"], kKeyD);

    // Losing "Shelf (2)" removes every entry named "Shelf".
    LogCapture log;
    // The capture starts just before the process ends, so the count below covers this loss and
    // nothing logged earlier.
    twin.terminate();
    // The first peer is still running at this point; its entry goes because it shares the name,
    // not because it has left.
    EXPECT_TRUE(waitFor([] { return MdnsService::peers().isEmpty(); }));
    // Two lines for one lost service, matching the two entries removed, and both carry the name
    // used on the network.
    EXPECT_EQ(log.count("👋 mDNS: Lost \"Shelf (2)\""), 2) << log.lines().join('\n').toStdString();
}

TEST_F(MdnsDaemonTest, StopWithdrawsTheAnnouncementAndAStoppedProcessIsLost)
{
    // Longer than one DNS label (63 bytes): announced shortened rather than not at all.
    const QString longName = "Bibliothèque municipale de la vallée et des hameaux environnants";
    // The limit counts bytes, not characters: the name has 64 characters, but è and é take two
    // bytes each in UTF-8, which makes 66. The check keeps a later edit of the name from making
    // the test pointless.
    ASSERT_GT(longName.toUtf8().size(), 63);
    ASSERT_TRUE(awaitTask(MdnsService::startAnnouncing(longName, 8405, "reader-lib")));
    ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));
    PeerProcess other({"--name", "Corner Books", "--ip", "127.0.0.4", "--port", "8404"});
    ASSERT_TRUE(waitFor([] { return peerNamed("Corner Books").has_value(); }));
    // The peer is recognised by its port, because the exact shortened name is not known
    // beforehand.
    ASSERT_TRUE(other.waitForLine([](const QByteArray& line) {
        return line.startsWith("peer ") && line.contains("\"port\":8405");
    }));
    QString shortened;
    for (const auto& peer : other.peers())
        if (peer["port"] == 8405)
            shortened = peer["name"].toString();
    // An empty name would pass this check as well, so the lower bound on the next line is needed
    // too. Being a prefix also means that the cut did not damage a character.
    EXPECT_TRUE(longName.startsWith(shortened)) << shortened.toStdString();
    EXPECT_GT(shortened.size(), 50);
    EXPECT_LE(shortened.toUtf8().size(), 63);

    awaitTask(MdnsService::stop());
    EXPECT_FALSE(MdnsService::isAnnouncing());
    EXPECT_TRUE(other.waitForLine([](const QByteArray& line) {
        return line == "lost 127.0.0.2:8405";
    })) << "the other process still lists the stopped announcement";

    // Discovery alone (nothing announced) still sees the other process, until it stops.
    ASSERT_TRUE(awaitTask(MdnsService::startDiscovery()));
    // Waits for the peer to be listed after the restart, so that its disappearance below is a real
    // change and not a list that was still empty.
    ASSERT_TRUE(waitFor([] { return peerNamed("Corner Books").has_value(); }));
    EXPECT_EQ(peerNamed("Corner Books")->host, "127.0.0.4");
    other.terminate();
    EXPECT_TRUE(waitFor([] { return !peerNamed("Corner Books"); }));
}

// The settings' own link to the core, with the core's answers played here: its peer listener runs
// on 8470 (the local API, which answers this machine only, would be elsewhere).
class ListenerOnLink : public CoreSettingsLink
{
public:
    // This port differs from those the other tests announce on the same address, so an entry left
    // over from them cannot be mistaken for this one.
    static constexpr qint64 kListenerPort = 8470;

    // These answers finish without waiting for anything, so the settings can be loaded and
    // switched with no core running.
    QCoro::Task<void> sendEnabledModules(QStringList) override { co_return; }
    QCoro::Task<QString> libraryUuid() override { co_return QStringLiteral("switch-lib"); }
    QCoro::Task<qint64> peerListenerPort() override { co_return kListenerPort; }
};

TEST_F(MdnsDaemonTest, TheNetworkSwitchAnnouncesThePeerListenerAndOffWithdrawsIt)
{
    // The order of declaration matters: locals are destroyed in reverse, so the settings go before
    // the preferences they were built on, and the folder is removed last.
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("preferences.json"));
    ThemeProvider settings(prefs, AppLocale{"en", "US"}, std::make_unique<ListenerOnLink>());
    awaitTask(settings.loadSettings());
    PeerProcess other({"--name", "Corner Books", "--ip", "127.0.0.4", "--port", "8404"});
    ASSERT_TRUE(other.waitForLine([](const QByteArray& line) { return line == "announced"; }));

    // The test never calls the service to start or stop announcing; the switch in the settings has
    // to do both.
    awaitTask(settings.setNetworkEnabled(true));
    EXPECT_TRUE(MdnsService::isAnnouncing());
    // The daemon may still list an announcement an earlier test made from the same address: the
    // one that counts carries the peer listener's port.
    ASSERT_TRUE(other.waitForLine([](const QByteArray& line) {
        // Host and port are both required: the host singles out this process, the port its current
        // announcement.
        return line.startsWith("peer ") && line.contains("\"host\":\"127.0.0.2\"") &&
               line.contains("\"port\":" + QByteArray::number(ListenerOnLink::kListenerPort));
    })) << "the peer listener's port";

    awaitTask(settings.setNetworkEnabled(false));
    EXPECT_FALSE(MdnsService::isAnnouncing());
    EXPECT_TRUE(other.waitForLine([](const QByteArray& line) {
        return line == "lost 127.0.0.2:" + QByteArray::number(ListenerOnLink::kListenerPort);
    })) << "the other process still lists the withdrawn announcement";
}

// The application may close while the daemon is still confirming the announcement.
TEST_F(MdnsDaemonTest, ShuttingDownWhileAnnouncingEndsTheAnnouncementCleanly)
{
    // The task is kept, not awaited: a QCoro task runs up to its first suspension when called, so
    // the announcement is already under way when the backend is taken away on the next line.
    auto pending = MdnsService::startAnnouncing("Closing Time", 8406, "closing-lib");
    MdnsService::setBackend(nullptr);
    LogCapture log;
    // No events are processed between the two calls above, so the daemon's confirmation cannot
    // slip in first. The pending task must still finish, with false, instead of waiting for an
    // answer that will not come.
    EXPECT_FALSE(awaitTask(std::move(pending)));
    EXPECT_FALSE(MdnsService::isAnnouncing());
    // The reason is logged exactly once. The capture can start after the backend is removed
    // because the failure is reported while the task is awaited.
    EXPECT_EQ(log.count("❌ mDNS: Failed to start broadcasting - The discovery daemon went away "
                        "while announcing"),
              1)
        << log.lines().join('\n').toStdString();
}

} // namespace
