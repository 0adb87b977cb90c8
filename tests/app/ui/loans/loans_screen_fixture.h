#pragma once

// The loans screen over the real core of this build (both modes of the API client), with timers
// the test moves, a nudge stream it fires itself, and the navigation recorded. The network is
// switched on, so the requests tab exists.

#include "app/support/fake_timers.h"
#include "app/ui/loans/loans_fixture.h"

#include "providers/hub_directory_provider.h"
#include "services/bridge/ffi_service.h"
#include "ui/loans/lists/borrowed_copy_model.h"
#include "ui/loans/lists/lent_loan_model.h"
#include "ui/loans/lists/loan_rows_model.h"
#include "ui/loans/lists/loans_controller.h"

#include <sqlite3.h>

#include <QDate>

namespace vellumora::testing {

// Counts that the clean-up messages carry ("%d") show in the keys the tests read.
inline QString loansTestText(const QString& key)
{
    static const QStringList counted = {
        "clean_returned_loans_confirm", "clean_returned_loans_success",
        "clean_closed_requests_confirm", "clean_closed_requests_success"};
    return counted.contains(key) ? key + QStringLiteral(" %d") : key;
}

// A date `days` from today as the loans store it.
inline std::string dayText(int days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString();
}

// The library file, opened beside the core (which may be writing: waits up to 5 s for it).
inline sqlite3* openLibraryFile(const QString& database)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// A saved library of that name and states at a loopback address nobody serves; answers its id.
inline std::int64_t insertPeerRow(sqlite3* db, const char* name, const char* status,
                                  const char* connection)
{
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    sqlite3_stmt* peer = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO peers (name, url, status, connection_status, created_at, "
                       "updated_at) VALUES (?1, 'http://127.0.0.9:9', ?2, ?3, ?4, ?4)",
                       -1, &peer, nullptr);
    sqlite3_bind_text(peer, 1, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(peer, 2, status, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(peer, 3, connection, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(peer, 4, now.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(peer), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(peer);
    return sqlite3_last_insert_rowid(db);
}

// Rows written straight into the library file `database` (the core makes them only on real
// exchanges): a saved peer and the requests it sent us (`direction` "incoming") or we sent it,
// each a title, a status and the days since its last change; answers the peer's id.
inline std::int64_t
insertPeerRequests(const QString& database, const char* peerName,
                   const std::vector<std::tuple<std::string, std::string, int>>& requests,
                   const char* direction = "incoming")
{
    sqlite3* db = openLibraryFile(database);
    const std::int64_t peerId = insertPeerRow(db, peerName, "active", "connected");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, "
                       "book_title, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                       "?6, ?6)",
                       -1, &insert, nullptr);
    int remote = 1;
    for (const auto& [title, status, days] : requests) {
        const std::string when =
            QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate).toStdString();
        sqlite3_bind_text(insert, 1, direction, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, peerId);
        sqlite3_bind_int(insert, 3, remote++);
        sqlite3_bind_text(insert, 4, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, status.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, when.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return peerId;
}

// A library asking to connect, written straight into the library file; answers its id.
inline std::int64_t insertPendingPeer(const QString& database, const char* name)
{
    sqlite3* db = openLibraryFile(database);
    const std::int64_t id = insertPeerRow(db, name, "pending", "pending");
    sqlite3_close(db);
    return id;
}

// The titles a list of the screen shows, in order, and one role of one of its rows.
inline QStringList titlesOf(const QAbstractItemModel& model)
{
    const int role = model.roleNames().key("title");
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.data(model.index(row, 0), role).toString();
    return titles;
}
inline QVariant roleOf(const QAbstractItemModel& model, int row, const char* name)
{
    return model.data(model.index(row, 0), model.roleNames().key(name));
}

class LoansScreenTest : public LoansTest
{
protected:
    void SetUp() override
    {
        LoansTest::SetUp();
        prefs().set(QStringLiteral("networkDiscoveryEnabled"), true);
        prefs().set(QStringLiteral("canLendBooks"), true);
        awaitTask(settings->loadSettings());
    }
    void TearDown() override
    {
        window.reset();
        scene.reset();
        routePage.reset();
        controller.reset();
        LoansTest::TearDown();
    }

    LoansController::Deps deps(HubDirectoryProvider* hub = nullptr)
    {
        return LoansController::Deps{
            *settings,
            *api,
            *loans,
            FfiService::instance(),
            hub,
            snackBars,
            timers,
            loansTestText,
            [this](QString location, QVariant extra) {
                went.append(location);
                wentWith.append(extra);
            },
            [this](QString location) { pushed.append(location); },
            [this](LoansController::NudgeStream&, QObject*, std::function<void()> onNudge) {
                nudges.push_back(std::move(onNudge));
            },
            {},
            true};
    }

    // The screen as the route opens it, once its first fetch ended.
    LoansController& open(std::optional<QString> tab = {}, std::optional<QString> status = {},
                          HubDirectoryProvider* hub = nullptr)
    {
        controller = std::make_unique<LoansController>(deps(hub), tab, status);
        waitForFetches(1);
        return *controller;
    }
    // The controller, also once a page took it over.
    LoansController* screen() const { return controller ? controller.get() : handedOver.data(); }
    // Gives the controller to a page drawn offscreen, which owns it from then on.
    void showScreen()
    {
        handedOver = controller.release();
        showPage("LoansScreen", handedOver);
    }
    void nudge()
    {
        for (const auto& onNudge : nudges)
            onNudge();
    }
    // Waits until `count` fetches ended and none runs.
    bool waitForFetches(int count)
    {
        LoansController* c = screen();
        return waitUntil([&] { return c->fetchCount() >= count && !c->fetching(); });
    }

    // A loan of a new copy of `bookId` to `contactId`.
    std::int64_t lend(std::int64_t bookId, std::int64_t contactId, const std::string& loanDate,
                      const std::string& dueDate)
    {
        const std::int64_t copy = createCopy(bookId);
        const HttpResponse made =
            awaitTask(server.post("/api/loans", nlohmann::ordered_json{{"copy_id", copy},
                                                                       {"contact_id", contactId},
                                                                       {"loan_date", loanDate},
                                                                       {"due_date", dueDate}}));
        return made.data.contains("loan") ? made.data["loan"]["id"].get<std::int64_t>()
                                          : made.data["id"].get<std::int64_t>();
    }
    // A copy of `bookId` borrowed from someone, with the record's own keys.
    std::int64_t borrowCopy(std::int64_t bookId, nlohmann::ordered_json fields)
    {
        fields["status"] = "borrowed";
        return createCopy(bookId, std::move(fields));
    }

    std::int64_t
    addPeerRequests(const char* peerName,
                    const std::vector<std::tuple<std::string, std::string, int>>& requests,
                    const char* direction = "incoming")
    {
        return insertPeerRequests(path(QStringLiteral("vellumora.db")), peerName, requests,
                                  direction);
    }

    FakeTimers timers;
    std::vector<std::function<void()>> nudges;
    QStringList went;
    QVariantList wentWith;
    std::unique_ptr<LoansController> controller;
    QPointer<LoansController> handedOver;
};

} // namespace vellumora::testing
