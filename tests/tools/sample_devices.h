#pragma once

// Linked devices for the pictures of /device-pairing and /sync-review: one device that synced two
// hours ago (and was brought level with this library after a restore), one that used an offer and
// waits for its check code, operations received from the first for review (a new book, an edit, a
// conflicting edit, a delete and a copy of a book this library lacks), and two installations that
// the discovery finds on every restart. Test tooling only.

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
        "paired_at, confirmed, confirm_by, check_code, levelled_after, levelled_side, "
        "levelled_at) VALUES "
        "('Office PC', randomblob(32), randomblob(32), '" +
        synced + "', '" + paired + "', 1, NULL, '305 118', 'restore', 'here', '" + synced +
        "'), "
        "('Reading room laptop', randomblob(32), randomblob(32), NULL, '" +
        now + "', 0, " + confirmBy + ", '482 913', NULL, NULL, NULL);";
    char* error = nullptr;
    if (sqlite3_exec(db, devices.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sample devices: %s\n", error);
        sqlite3_free(error);
    }
    // What the office did, each as the office's log wrote it: done here inside a savepoint, read
    // back from the log and taken back, so the rows it names are this library's own.
    const struct
    {
        const char* what;
        const char* entityType;
        const char* sql;
        int minutesAgo;
    } received[] = {
        {"a new book", "book",
         "INSERT INTO books (title, author, publisher, publication_year, owned, shelf_position, "
         "created_at, updated_at, added_at) SELECT 'The Lathe of Heaven', 'Ursula K. Le Guin', "
         "'Scribner', 1971, 1, max(shelf_position) + 1, 'c', 'c', 'c' FROM books",
         12},
        {"an edit", "book",
         "UPDATE books SET title = 'Middlemarch: A Study of Provincial Life', page_count = 880 "
         "WHERE title = 'Middlemarch'",
         14},
        // Edited twice on the office: its last edit started from a title this library never had.
        {"a conflicting edit", "book",
         "UPDATE books SET title = 'Dune (1965)' WHERE title = 'Dune'; UPDATE books SET title = "
         "'Dune, the 1965 text' WHERE title = 'Dune (1965)'",
         15},
        {"a delete", "book",
         "DELETE FROM books WHERE id = (SELECT book_id FROM copies JOIN books b ON b.id = "
         "book_id WHERE b.owned = 1 ORDER BY b.title LIMIT 1)",
         38},
        // A copy of a book the office made and this library does not have.
        {"a copy of an unknown book", "copy",
         "INSERT INTO books (title, owned, shelf_position, created_at, updated_at, added_at) "
         "SELECT 'Kindred, annotated', 1, max(shelf_position) + 1, 'c', 'c', 'c' FROM books; "
         "INSERT INTO copies (book_id, library_id, status, created_at, updated_at) SELECT "
         "(SELECT max(id) FROM books), id, 'available', 'c', 'c' FROM libraries LIMIT 1",
         61},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO device_sync_inbox (device_id, remote_id, entity_type, "
                       "entity_id, operation, payload, source, created_at, received_at, "
                       "entity_uid) VALUES ((SELECT id FROM linked_devices WHERE name = 'Office "
                       "PC'), ?1, ?2, ?3, ?4, ?5, 'device:Office PC', ?6, ?7, "
                       "json_extract(?5, '$._uid'))",
                       -1, &insert, nullptr);
    sqlite3_stmt* logged = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT entity_id, operation, payload FROM operation_log WHERE "
                       "entity_type = ?1 ORDER BY id DESC LIMIT 1",
                       -1, &logged, nullptr);
    int remote = 100;
    for (const auto& r : received) {
        char* failure = nullptr;
        const std::string change = std::string("SAVEPOINT office; ") + r.sql + ";";
        if (sqlite3_exec(db, change.c_str(), nullptr, nullptr, &failure) != SQLITE_OK) {
            std::fprintf(stderr, "sample devices, %s: %s\n", r.what, failure);
            sqlite3_free(failure);
            sqlite3_exec(db, "ROLLBACK TO office; RELEASE office;", nullptr, nullptr, nullptr);
            continue;
        }
        // The last entry of that type the change logged, kept before the change is taken back.
        sqlite3_bind_text(logged, 1, r.entityType, -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(logged) == SQLITE_ROW;
        const int entityId = found ? sqlite3_column_int(logged, 0) : 0;
        const std::string operation =
            found ? reinterpret_cast<const char*>(sqlite3_column_text(logged, 1)) : "";
        const std::string payload =
            found ? reinterpret_cast<const char*>(sqlite3_column_text(logged, 2)) : "";
        sqlite3_reset(logged);
        sqlite3_exec(db, "ROLLBACK TO office; RELEASE office;", nullptr, nullptr, nullptr);
        if (!found)
            continue;
        const std::string created = minutesAgoUtc(r.minutesAgo);
        sqlite3_bind_int(insert, 1, remote++);
        sqlite3_bind_text(insert, 2, r.entityType, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, entityId);
        sqlite3_bind_text(insert, 4, operation.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, payload.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, created.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, now.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "sample devices: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(logged);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace vellumora::screens
