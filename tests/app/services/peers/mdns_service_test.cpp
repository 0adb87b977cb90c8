// The discovery service's rules over a scripted service-discovery platform: what is announced,
// which found services become entries and under which host, and how the map is bounded. The real
// daemon is exercised by the mDNS daemon tests.
#include "services/peers/mdns_service.h"

#include "services/app_services_fixture.h"
#include "services/fake_discovery_platform.h"
#include "support/await_task.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vellumora;
using vellumora::testing::awaitTask;
using vellumora::testing::FakeDnsSd;
using vellumora::testing::FakeHostResolver;
using vellumora::testing::FakeNetworkInfo;
using vellumora::testing::LogCapture;

namespace {

// Both keys are 64 hex digits, one in lower case and one in upper case (16 characters repeated 4
// times). Their exact length matters: the TXT validation test below expects these two back
// unchanged, while 63 digits, or 64 characters with a letter past f, are dropped.
const QString kKeyA = QString(64, 'a');
const QString kKeyB = QString("0123456789ABCDEF").repeated(4);

using Attributes = QList<QPair<QString, QByteArray>>;

// The service is reached through static functions, so its state outlives a single test and is
// reset on both sides of each one. Tests script the fakes through the pointers kept here, then
// read the results back from the same objects.
class MdnsServiceTest : public ::testing::Test
{
protected:
    // The reset comes first so that the fakes are installed on a clean service. Each raw pointer
    // is taken before the move, because the moved-from unique_ptr no longer gives the object. The
    // clock captures this fixture and reads now_ at each call, so a test moves time by assigning
    // to now_.
    void SetUp() override
    {
        MdnsService::resetForTests();
        MdnsService::setBackend(std::make_unique<FakeDnsSd>(platform_));
        auto network = std::make_unique<FakeNetworkInfo>();
        network_ = network.get();
        MdnsService::setNetworkInfo(std::move(network));
        auto resolver = std::make_unique<FakeHostResolver>();
        resolver_ = resolver.get();
        MdnsService::setHostResolver(std::move(resolver));
        MdnsService::setClock([this] { return now_; });
    }
    // Runs while the fixture still exists, which matters because the installed clock refers to it.
    void TearDown() override { MdnsService::resetForTests(); }

    // A failed ASSERT returns only from this helper, not from the test that called it, so later
    // steps still run and may fail as a consequence.
    void discover() { ASSERT_TRUE(awaitTask(MdnsService::startDiscovery())); }

    // Plays the platform's part by calling the event callback directly, so discover() must have
    // run first. Leaving out host means the platform resolved none, and the service has to find
    // one in the attributes. The default port is why so many expected keys end in ":8080".
    void send(DnsSdEventKind kind, const QString& name, Attributes attributes = {},
              std::optional<QString> host = {}, qint64 port = 8080)
    {
        ASSERT_TRUE(platform_->onEvent) << "discovery is not running";
        platform_->onEvent({kind, DnsSdService{name, MdnsService::kServiceType, host, port,
                                               std::move(attributes)}});
    }

    // Lists the entries as "host:port" in the order peers() gives them, so comparisons with a list
    // check the order too. Age is judged by now_ at the moment of the call: moving the clock alone
    // can shorten the result.
    QStringList keys()
    {
        QStringList result;
        for (const auto& peer : MdnsService::peers())
            result.append(peer.host + ':' + QString::number(peer.port));
        return result;
    }

    // Shared with the backend handed over in SetUp, so a test can set failures and read
    // announcements or stop counts after the service has taken that backend.
    std::shared_ptr<FakeDnsSd::Shared> platform_ = std::make_shared<FakeDnsSd::Shared>();
    // Not owned: this pointer and resolver_ are valid only as long as the service keeps the fakes
    // it was given in SetUp.
    FakeNetworkInfo* network_ = nullptr;
    FakeHostResolver* resolver_ = nullptr;
    QDateTime now_ = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
};

TEST_F(MdnsServiceTest, AnnouncesTheCleanedNameWithTheTxtAttributesInOrder)
{
    network_->wifi = "192.168.1.20";
    LogCapture log;
    // Cleaning drops the "!" but keeps the accented letter and the space before the mark, so the
    // platform receives "Ma bibliothèque " with a trailing space. The log line below quotes that
    // same cleaned name.
    ASSERT_TRUE(
        awaitTask(MdnsService::startAnnouncing("Ma bibliothèque !", 8123, "lib-1", kKeyA, kKeyB)));

    ASSERT_EQ(platform_->announced.size(), 1);
    const auto& service = platform_->announced.front();
    EXPECT_EQ(service.name, "Ma bibliothèque ");
    EXPECT_EQ(service.type, "_vellumora._tcp");
    EXPECT_EQ(service.port, 8123);
    // Attributes is a list of pairs, not a map, so the comparison fails on a changed order as well
    // as on a changed value.
    const Attributes expected{{"library_id", "lib-1"},
                              {"ip", "192.168.1.20"},
                              {"hostname", "reading-room"},
                              {"ed25519", kKeyA.toUtf8()},
                              {"x25519", kKeyB.toUtf8()}};
    EXPECT_EQ(service.attributes, expected);
    EXPECT_TRUE(MdnsService::isAnnouncing());
    EXPECT_EQ(
        log.count("📡 mDNS: Broadcasting \"Ma bibliothèque \" on port 8123 (IP: 192.168.1.20)"), 1);
}

TEST_F(MdnsServiceTest, AnnouncementLeavesOutWhatIsMissingOrUnusable)
{
    // Here expectedKeys gives the attribute names in announced order, and an empty expectedIp
    // means that "ip" must be absent rather than blank.
    struct Case
    {
        const char* label;
        std::optional<QString> wifi;
        QList<NetworkInterfaceAddresses> interfaces;
        QString host;
        QStringList expectedKeys;
        std::optional<QString> expectedIp;
    };
    const QList<Case> cases{
        {"link-local wifi falls back to the interface list",
         "169.254.3.4",
         {{"eth0", {"10.0.0.7"}}},
         "nas",
         {"ip", "hostname"},
         "10.0.0.7"},
        {"no address at all, host named localhost", "169.254.3.4", {}, "localhost", {}, {}},
        {"empty host name", {}, {{"wlan0", {"192.168.0.9"}}}, "", {"ip"}, "192.168.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case announces again on the same platform, so the earlier record must go or front()
        // would still show the first case.
        platform_->announced.clear();
        network_->wifi = c.wifi;
        network_->list = c.interfaces;
        network_->host = c.host;
        // No library id and no keys are passed, so "library_id", "ed25519" and "x25519" must be
        // missing from the attributes as well.
        ASSERT_TRUE(awaitTask(MdnsService::startAnnouncing("!!!", 8000, std::nullopt)));
        const auto& service = platform_->announced.front();
        // A name of punctuation only goes to the platform empty; it announces "My service".
        EXPECT_EQ(service.name, "");
        QStringList keys;
        for (const auto& [key, value] : service.attributes)
            keys.append(key);
        EXPECT_EQ(keys, c.expectedKeys);
        EXPECT_EQ(service.attribute("ip"),
                  c.expectedIp ? std::optional(c.expectedIp->toUtf8()) : std::nullopt);
    }
}

TEST_F(MdnsServiceTest, FailuresReturnFalseAndAreLogged)
{
    LogCapture log;
    platform_->failAnnounce = true;
    EXPECT_FALSE(awaitTask(MdnsService::startAnnouncing("Shelf", 8000, "lib")));
    EXPECT_FALSE(MdnsService::isAnnouncing());
    EXPECT_EQ(log.count("❌ mDNS: Failed to start broadcasting - Daemon not running"), 1);

    // The platform is made to work again first, so the next refusal can only come from the port:
    // 70000 is above 65535, the highest port number. The list stays empty, which shows that
    // neither failed attempt was recorded as an announcement.
    platform_->failAnnounce = false;
    EXPECT_FALSE(awaitTask(MdnsService::startAnnouncing("Shelf", 70000, "lib")));
    EXPECT_TRUE(platform_->announced.isEmpty());

    // An address choice that throws still announces, without "ip".
    network_->wifi.reset();
    // With no wifi address set, the service has to ask for the interface list, and that call now
    // fails. The error costs only the "ip" attribute and a warning; the announcement itself still
    // succeeds.
    network_->failListing = true;
    EXPECT_TRUE(awaitTask(MdnsService::startAnnouncing("Shelf", 8000, "lib")));
    EXPECT_FALSE(platform_->announced.front().attribute("ip"));
    EXPECT_EQ(log.count("⚠️ mDNS: Error listing network interfaces - netlink closed"), 1);
}

TEST_F(MdnsServiceTest, GetValidLanIpPrefersWifiAndWiredAndSkipsMobileAndLinkLocal)
{
    struct Case
    {
        const char* label;
        QList<NetworkInterfaceAddresses> interfaces;
        std::optional<QString> expected;
    };
    // Preference goes by interface name, ignoring case, and then by list order. So en0 beats
    // docker0 although it comes second, and WLAN0 counts as wlan. Within an interface, unusable
    // addresses are passed over one by one. If no preferred interface has a usable address,
    // another one may serve, even with an IPv6 address such as fd00::5, but not a mobile data
    // interface.
    const QList<Case> cases{
        {"en before an earlier other interface",
         {{"docker0", {"172.17.0.1"}}, {"en0", {"192.168.1.5"}}},
         "192.168.1.5"},
        {"wlan upper case, link-local passed over",
         {{"WLAN0", {"169.254.1.1", "192.168.2.2"}}},
         "192.168.2.2"},
        {"mobile data skipped in the fallback",
         {{"pdp_ip0", {"10.1.1.1"}},
          {"rmnet_data0", {"10.2.2.2"}},
          {"ccmni1", {"10.3.3.3"}},
          {"tun0", {"10.8.0.2"}}},
         "10.8.0.2"},
        {"preferred interface with only unusable addresses falls to the next",
         {{"en1", {"169.254.9.9", "127.0.0.1"}}, {"bridge0", {"fd00::5"}}},
         "fd00::5"},
        {"only mobile and link-local", {{"rmnet0", {"10.0.0.1"}}, {"eth9", {"169.254.0.1"}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        network_->list = c.interfaces;
        EXPECT_EQ(MdnsService::getValidLanIp(), c.expected);
    }
    // A listing error comes back as an empty result; it does not reach the caller as an exception.
    network_->failListing = true;
    EXPECT_EQ(MdnsService::getValidLanIp(), std::nullopt);
}

TEST_F(MdnsServiceTest, FoundServicesAreStoredUnderTheHostTheyResolveTo)
{
    resolver_->answers["nas.local"] = {QHostAddress("::1"), QHostAddress("127.0.0.1"),
                                       QHostAddress("169.254.0.2"), QHostAddress("192.168.7.7")};
    resolver_->answers["v6only.local"] = {QHostAddress("fd00::1")};
    discover();
    struct Case
    {
        const char* label;
        Attributes txt;
        std::optional<QString> host;
        qint64 port;
        std::optional<QString> expectedKey;
    };
    // The cases follow the order in which a host is sought: the TXT "ip", then the host the
    // platform resolved, then a lookup of the TXT "hostname". A link-local address at one step
    // passes the search on to the next, and a service with no host at the end is not stored.
    const QList<Case> cases{
        {"TXT ip wins over the resolved host",
         {{"ip", "10.0.0.2"}},
         "10.0.0.9",
         9000,
         "10.0.0.2:9000"},
        {"resolved host when the TXT ip is link-local",
         {{"ip", "169.254.4.4"}},
         "shelf.local",
         9001,
         "shelf.local:9001"},
        {"host name looked up with .local, port 0 becomes 8000",
         {{"hostname", "nas"}},
         {},
         0,
         "192.168.7.7:8000"},
        {"only IPv6 answers give nothing", {{"hostname", "v6only.local"}}, {}, 9003, {}},
        {"unknown host name gives nothing", {{"hostname", "ghost"}}, {}, 9004, {}},
        {"link-local everywhere gives nothing", {{"ip", "169.254.4.4"}}, "169.254.4.5", 9005, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Entries pile up over the loop, so each case is judged by what it adds: the keys after
        // the event minus those that were there before.
        const auto before = keys();
        send(DnsSdEventKind::Resolved, c.label, c.txt, c.host, c.port);
        auto added = keys();
        for (const auto& key : before)
            added.removeOne(key);
        EXPECT_EQ(added, c.expectedKey ? QStringList{*c.expectedKey} : QStringList{});
    }
    // Three lookups for six services: a usable "ip" or resolved host makes asking unnecessary, and
    // "shelf.local" is stored as it stands. The suffix is added to "nas" and "ghost" but not
    // doubled on "v6only.local".
    EXPECT_EQ(resolver_->asked, (QStringList{"nas.local", "v6only.local", "ghost.local"}));
}

TEST_F(MdnsServiceTest, EntryCarriesTheValidatedTxtValues)
{
    discover();
    // The TXT address ends in .30 and the resolved one in .31, so the expected JSON shows which
    // was used. The " (2)" at the end of the name is removed before the entry is stored.
    send(DnsSdEventKind::Resolved, "Bibliothèque (2)",
         {{"library_id", "5f0c-uuid"},
          {"ip", "192.168.1.30"},
          {"hostname", "atelier"},
          {"ed25519", kKeyA.toUtf8()},
          {"x25519", kKeyB.toUtf8()}},
         "192.168.1.31", 8200);
    // Each value breaks one rule: an id of 65 characters, an address with a port attached, a host
    // name with a space, a key one digit short, and a key of the right length whose letters are
    // not hex. The name carries a text-direction override and a control character, and both are
    // stripped.
    send(DnsSdEventKind::Resolved, QString("Evil\u202E\u0007Twin"),
         {{"library_id", QByteArray(65, 'a')},
          {"ip", "192.168.1.40:80"},
          {"hostname", "a b"},
          {"ed25519", QByteArray(63, 'a')},
          {"x25519", QByteArray(64, 'g')}},
         "192.168.1.41", 8300);

    const auto peers = MdnsService::peers();
    ASSERT_EQ(peers.size(), 2);
    const auto json = peers[0].toJson();
    EXPECT_EQ(json.keys().size(), 9);
    // Compares whole bytes, so it fixes the field names and the time format too: milliseconds and
    // no zone offset. QJsonObject keeps its keys sorted, hence the alphabetical order.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              QString("{\"addresses\":[\"192.168.1.30\"],\"device_name\":\"atelier\","
                      "\"discovered_at\":\"2026-03-01T10:00:00.000\",\"ed25519_public_key\":\"" +
                      kKeyA +
                      "\",\"host\":\"192.168.1.30\",\"library_id\":\"5f0c-uuid\","
                      "\"name\":\"Bibliothèque\",\"port\":8200,\"x25519_public_key\":\"" +
                      kKeyB + "\"}")
                  .toUtf8());

    // Malformed values are left out; the host falls back to what the daemon resolved.
    const auto& stranger = peers[1];
    EXPECT_EQ(stranger.name, "EvilTwin");
    EXPECT_EQ(stranger.host, "192.168.1.41");
    EXPECT_FALSE(stranger.libraryId);
    EXPECT_FALSE(stranger.deviceName);
    EXPECT_FALSE(stranger.ed25519PublicKey);
    EXPECT_FALSE(stranger.x25519PublicKey);
    EXPECT_TRUE(stranger.toJson()["library_id"].isNull());
}

TEST_F(MdnsServiceTest, OwnServiceIsRecognisedByItsIdentityNotByItsAddress)
{
    // Every library on this machine announces this address.
    network_->wifi = "192.168.1.20";
    ASSERT_TRUE(awaitTask(MdnsService::startAnnouncing("Home Shelf", 8000, "lib", kKeyA)));
    discover();
    LogCapture log;
    const QByteArray keyA = kKeyA.toUtf8();
    const QByteArray keyB = kKeyB.toUtf8();
    const QByteArray ip = "192.168.1.20";
    // clang-format off
    const struct { const char* name; Attributes attributes; bool own; } cases[] = {
        // Another library on this machine, under any name.
        {"Corner Books", {{"library_id", "corner"}, {"ip", ip}, {"ed25519", keyB}}, false},
        {"Home Shelf (2)", {{"library_id", "corner"}, {"ip", ip}}, false},
        // Another device of this library: the same UUID, a key of its own.
        {"Home Shelf (3)", {{"library_id", "lib"}, {"ip", ip}, {"ed25519", keyB}}, false},
        // This installation, under whatever name the daemon gave it.
        {"Renamed elsewhere", {{"library_id", "lib"}, {"ip", "10.0.0.9"}, {"ed25519", keyA}}, true},
        {"Home Shelf", {{"library_id", "lib"}}, true},
        // Without identity only the registered name itself is ours.
        {"Home Shelf", {{"ip", ip}}, true},
        {"Home Shelf (4)", {{"ip", ip}}, false},
    };
    // clang-format on
    QStringList expected;
    qint64 port = 9000;
    for (const auto& c : cases) {
        // A new port for each service keeps the entries apart, since most share one address and
        // would otherwise replace each other. Ports run from 9001 to 9007, and 9001, 9002, 9003
        // and 9007 are expected to remain.
        send(DnsSdEventKind::Resolved, c.name, c.attributes, {}, ++port);
        if (!c.own)
            expected.append(QStringLiteral("192.168.1.20:%1").arg(port));
    }
    EXPECT_EQ(keys(), expected);
    EXPECT_EQ(log.count("🔇 mDNS: Skipping own service by identity: Renamed elsewhere"), 1);
    EXPECT_EQ(log.count("🔇 mDNS: Skipping own service by name (no identity): Home Shelf"), 1);
}

TEST_F(MdnsServiceTest, LostServiceRemovesEveryEntryOfItsCleanedName)
{
    discover();
    send(DnsSdEventKind::Resolved, "Bibliothèque (2)", {{"ip", "10.0.0.1"}});
    send(DnsSdEventKind::Resolved, "Bibliothèque", {}, "bib.local");
    send(DnsSdEventKind::Resolved, "Other", {{"ip", "10.0.0.3"}});
    ASSERT_EQ(keys().size(), 3);

    // The lost name is cleaned like the found ones, so " (3)" becomes "Bibliothèque" and matches
    // both entries stored under that name, whatever their hosts. The number in the suffix does not
    // pick out one of them.
    send(DnsSdEventKind::Lost, "Bibliothèque (3)");
    EXPECT_EQ(keys(), QStringList{"10.0.0.3:8080"});
}

TEST_F(MdnsServiceTest, MapKeepsTheNewestFiftyAndReplacesAKnownKeyInPlace)
{
    discover();
    const auto base = now_;
    // Fills the map exactly to its limit. Most entries are seen at i * 10 ms after the base, while
    // entry 3 is set 5 s before it and entries 10 and 11 are set 1 s before, so age order differs
    // from map order.
    for (int i = 0; i < 50; ++i) {
        // Entry 3 is the oldest; entries 10 and 11 share the next oldest time.
        now_ = base.addMSecs(i == 3 ? -5000 : (i == 10 || i == 11) ? -1000 : i * 10);
        send(DnsSdEventKind::Resolved, "Lib", {{"ip", QString("10.0.0.%1").arg(i).toUtf8()}});
    }
    // One minute on, the oldest entry is 65 s old, still under the 90 s expiry, so whatever
    // disappears below was evicted and did not expire.
    now_ = QDateTime(QDate(2026, 3, 1), QTime(10, 1));
    send(DnsSdEventKind::Resolved, "Lib", {{"ip", "10.0.0.0"}});
    auto after = keys();
    ASSERT_EQ(after.size(), 50);
    EXPECT_EQ(after.front(), "10.0.0.0:8080") << "a known key keeps its place";
    EXPECT_TRUE(after.contains("10.0.0.3:8080")) << "a known key evicts nothing";

    LogCapture log;
    send(DnsSdEventKind::Resolved, "Lib", {{"ip", "10.0.0.50"}});
    EXPECT_FALSE(keys().contains("10.0.0.3:8080"));
    EXPECT_EQ(log.count("⚠️ mDNS: Peer limit (50) reached, evicted oldest entry"), 1);
    // Of equal times the later entry in map order goes.
    send(DnsSdEventKind::Resolved, "Lib", {{"ip", "10.0.0.51"}});
    after = keys();
    EXPECT_TRUE(after.contains("10.0.0.10:8080"));
    EXPECT_FALSE(after.contains("10.0.0.11:8080"));
    // Entry 10 is now the oldest one left and goes next. The new entry takes the last place, and
    // the size stays at 50.
    send(DnsSdEventKind::Resolved, "Lib", {{"ip", "10.0.0.52"}});
    after = keys();
    EXPECT_EQ(after.size(), 50);
    EXPECT_FALSE(after.contains("10.0.0.10:8080"));
    EXPECT_EQ(after.back(), "10.0.0.52:8080");
}

TEST_F(MdnsServiceTest, EntriesExpireNinetySecondsAfterTheyWereSeen)
{
    discover();
    const auto start = now_;
    send(DnsSdEventKind::Resolved, "Old", {{"ip", "10.0.0.1"}});
    now_ = start.addSecs(2);
    send(DnsSdEventKind::Resolved, "Fresh", {{"ip", "10.0.0.2"}});

    // The two entries are now 90 s and 88 s old. One second later they are 91 s and 89 s old, and
    // only the first is gone.
    now_ = start.addSecs(90);
    EXPECT_EQ(keys().size(), 2) << "exactly 90 s is not yet stale";
    now_ = start.addSecs(91);
    EXPECT_EQ(keys(), QStringList{"10.0.0.2:8080"});
    // Seen again, the entry lives on from the new time.
    send(DnsSdEventKind::Resolved, "Fresh", {{"ip", "10.0.0.2"}});
    // Counted from the second sighting at 91 s, the entry is 89 s old; counted from the first at 2
    // s, it would be 178 s old and long expired.
    now_ = start.addSecs(180);
    EXPECT_EQ(keys(), QStringList{"10.0.0.2:8080"});
}

TEST_F(MdnsServiceTest, DiscoveryRestartsEmptyAndStopsOnAStreamError)
{
    discover();
    send(DnsSdEventKind::Resolved, "A", {{"ip", "10.0.0.1"}});
    ASSERT_EQ(keys().size(), 1);

    // Starting again while discovery runs stops the first browser and clears the map, so results
    // of the earlier run do not mix with the new ones.
    discover();
    EXPECT_EQ(platform_->stoppedBrowsers, 1);
    EXPECT_TRUE(keys().isEmpty());

    send(DnsSdEventKind::Resolved, "B", {{"ip", "10.0.0.2"}});
    LogCapture log;
    platform_->onError("Daemon connection lost");
    EXPECT_EQ(platform_->stoppedBrowsers, 2);
    EXPECT_EQ(log.count("❌ mDNS: Error in discovery stream - Daemon connection lost"), 1);
    EXPECT_EQ(keys().size(), 1) << "stopping discovery keeps the map";

    ASSERT_TRUE(awaitTask(MdnsService::startAnnouncing("Shelf", 8000, "lib")));
    // Unlike a stream error, stop() ends the announcement too and empties the map.
    awaitTask(MdnsService::stop());
    EXPECT_EQ(platform_->stoppedRegistrations, 1);
    EXPECT_FALSE(MdnsService::isAnnouncing());
    EXPECT_TRUE(keys().isEmpty());
}

} // namespace
