#pragma once

// Linked devices for the pictures of /device-pairing and /sync-review: one device that synced two
// hours ago, one that used an offer and waits for its check code, operations received from the
// first for review, and two installations that the discovery finds on every restart. Test
// tooling only.

#include "app/services/fake_discovery_platform.h"

#include "sample_library.h"

#include "services/peers/mdns_service.h"
#include "ui/frame/startup/platform_initializer.h"

#include <QDateTime>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace vellumora::screens {

// A discovery daemon that finds the same installations each time a browse starts.
class NearbyInstallations : public DnsSdBackend
{
public:
    QCoro::Task<std::unique_ptr<DnsSdRegistration>> announce(DnsSdService service) override
    {
        co_return std::make_unique<Announced>(service.name);
    }
    QCoro::Task<std::unique_ptr<DnsSdBrowser>> browse(QString, EventHandler onEvent,
                                                      ErrorHandler) override
    {
        auto alive = std::make_shared<bool>(true);
        QTimer::singleShot(50, [onEvent, alive] {
            if (!*alive)
                return;
            const struct
            {
                const char* name;
                const char* ip;
                const char* host;
            } found[] = {{"Office PC", "192.168.1.20", "office-pc"},
                         {"Reading room laptop", "192.168.1.34", "reading-room"}};
            for (const auto& f : found)
                onEvent({DnsSdEventKind::Found,
                         DnsSdService{QString::fromUtf8(f.name),
                                      MdnsService::kServiceType,
                                      std::nullopt,
                                      8000,
                                      {{QStringLiteral("ip"), QByteArray(f.ip)},
                                       {QStringLiteral("hostname"), QByteArray(f.host)},
                                       {QStringLiteral("library_id"), QByteArray("sample")}}}});
        });
        co_return std::make_unique<Browsing>(alive);
    }

private:
    struct Announced : DnsSdRegistration
    {
        explicit Announced(QString n) : name_(std::move(n)) {}
        QString name() const override { return name_; }
        QCoro::Task<void> stop() override { co_return; }
        QString name_;
    };
    struct Browsing : DnsSdBrowser
    {
        explicit Browsing(std::shared_ptr<bool> a) : alive(std::move(a)) {}
        QCoro::Task<void> stop() override
        {
            *alive = false;
            co_return;
        }
        std::shared_ptr<bool> alive;
    };
};

// Before the root: the discovery platform.
inline void prepareSampleDevices()
{
    MdnsService::setBackend(std::make_unique<NearbyInstallations>());
    MdnsService::setNetworkInfo(std::make_unique<testing::FakeNetworkInfo>());
    MdnsService::setHostResolver(std::make_unique<testing::FakeHostResolver>());
}

// The devices and the received operations, written into the library file.
inline void addSampleDevices()
{
    sqlite3* db = openLibraryFile("sample devices");
    if (!db)
        return;
    const std::string synced = minutesAgoUtc(125), paired = minutesAgoUtc(60 * 24 * 40),
                      now = minutesAgoUtc(0);
    const std::string confirmBy = std::to_string(QDateTime::currentSecsSinceEpoch() + 600);
    const std::string devices =
        "INSERT INTO linked_devices (name, ed25519_public, x25519_public, last_synced_at, "
        "paired_at, confirmed, confirm_by, check_code) VALUES "
        "('Office PC', randomblob(32), randomblob(32), '" +
        synced + "', '" + paired +
        "', 1, NULL, '305 118'), "
        "('Reading room laptop', randomblob(32), randomblob(32), NULL, '" +
        now + "', 0, " + confirmBy + ", '482 913');";
    char* error = nullptr;
    if (sqlite3_exec(db, devices.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sample devices: %s\n", error);
        sqlite3_free(error);
    }
    const struct
    {
        const char* type;
        int entity;
        const char* operation;
        const char* payload;
        int minutesAgo;
    } received[] = {
        {"book", 41, "INSERT",
         R"({"title":"The Left Hand of Darkness","author":"Ursula K. Le Guin","isbn":"9780441478125","publisher":"Ace Books","year":1969})",
         12},
        {"book", 17, "UPDATE", R"({"title":"Middlemarch","shelf":"Classics"})", 14},
        {"copy", 63, "INSERT", R"({"book_id":41,"status":"available"})", 15},
        {"loan", 9, "DELETE", nullptr, 38},
        {"tag", 5, "merge", R"({"name":"Science fiction"})", 61},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO device_sync_inbox (device_id, remote_id, entity_type, "
                       "entity_id, operation, payload, source, created_at, received_at) VALUES "
                       "((SELECT id FROM linked_devices WHERE name = 'Office PC'), ?1, ?2, ?3, "
                       "?4, ?5, 'device:Office PC', ?6, ?7)",
                       -1, &insert, nullptr);
    int remote = 100;
    for (const auto& r : received) {
        const std::string created = minutesAgoUtc(r.minutesAgo);
        sqlite3_bind_int(insert, 1, remote++);
        sqlite3_bind_text(insert, 2, r.type, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, r.entity);
        sqlite3_bind_text(insert, 4, r.operation, -1, SQLITE_TRANSIENT);
        if (r.payload)
            sqlite3_bind_text(insert, 5, r.payload, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 5);
        sqlite3_bind_text(insert, 6, created.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, now.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "sample devices: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace vellumora::screens
