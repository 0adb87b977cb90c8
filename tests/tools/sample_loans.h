#pragma once

// Loans for the pictures of the loans page, beside the sample book's loan to Amara: books lent to
// the sample contacts (one late, one due today, two returned), copies borrowed from others (one
// late), and two connected libraries that asked for books or were asked, with two more waiting
// to connect. The core only makes requests on real exchanges, so those rows go straight into the
// library file. Test tooling only.

#include "sample_library.h"

#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "ui/frame/startup/platform_initializer.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace vellumora::screens {

inline std::string sampleDay(int days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString();
}

// The loans of the sample library; built outside the coroutine (GCC 12 mishandles braced lists
// in one). Each: book id, contact id, loan date, due date, returned.
struct SampleLoan
{
    int book;
    int contact;
    int lentDaysAgo;
    int dueInDays;
    bool returned;
};

inline std::vector<SampleLoan> sampleLoans()
{
    return {{3, 3, 24, -2, false},  {6, 3, 14, 0, false},   {7, 1, 9, 12, false},
            {10, 2, 40, 20, false}, {12, 1, 70, -40, true}, {8, 3, 95, -60, true}};
}

struct SampleBorrowed
{
    const char* title;
    const char* author;
    const char* lender;
    int acquiredDaysAgo;
    int dueInDays;
    const char* notes;
};

inline std::vector<SampleBorrowed> sampleBorrowed()
{
    return {{"Piranesi", "Susanna Clarke", "Bibliothèque du Parc", 35, -3, nullptr},
            {"The Overstory", "Richard Powers", "Atelier Lumière", 12, 16, nullptr},
            {"Circe", "Madeline Miller", nullptr, 48, 0, "Emprunté de Léa jusqu'au "}};
}

// `paintCover` (index, title, author) paints a cover file and answers its path.
inline QCoro::Task<void>
addSampleLendingAndBorrowing(std::function<QString(int, QString, QString)> paintCover)
{
    try {
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        const std::vector<SampleLoan> loans = sampleLoans();
        for (const SampleLoan& loan : loans) {
            nlohmann::ordered_json copy = nlohmann::ordered_json::object();
            copy["book_id"] = loan.book;
            const ApiResponse made = co_await api.createCopy(copy);
            if (!made.data.contains("copy"))
                continue;
            nlohmann::ordered_json fields = nlohmann::ordered_json::object();
            fields["copy_id"] = made.data["copy"]["id"];
            fields["contact_id"] = loan.contact;
            fields["loan_date"] = sampleDay(-loan.lentDaysAgo);
            fields["due_date"] = sampleDay(loan.dueInDays);
            const ApiResponse lent = co_await api.createLoan(fields);
            if (loan.returned && lent.data.contains("loan"))
                co_await api.returnLoan(lent.data["loan"]["id"].get<std::int64_t>());
        }
        const std::vector<SampleBorrowed> borrowedBooks = sampleBorrowed();
        for (const SampleBorrowed& borrowed : borrowedBooks) {
            nlohmann::ordered_json book = nlohmann::ordered_json::object();
            book["title"] = borrowed.title;
            book["author"] = borrowed.author;
            book["owned"] = false;
            book["cover_url"] =
                paintCover(30 + int(&borrowed - borrowedBooks.data()),
                           QString::fromUtf8(borrowed.title), QString::fromUtf8(borrowed.author))
                    .toStdString();
            const ApiResponse made = co_await api.createBook(book);
            if (!made.data.contains("id"))
                continue;
            nlohmann::ordered_json copy = nlohmann::ordered_json::object();
            copy["book_id"] = made.data["id"];
            copy["status"] = "borrowed";
            copy["acquisition_date"] = sampleDay(-borrowed.acquiredDaysAgo);
            if (borrowed.lender) {
                copy["lender_display_name"] = borrowed.lender;
                copy["borrow_due_date"] = sampleDay(borrowed.dueInDays);
            } else {
                copy["notes"] = std::string(borrowed.notes) + sampleDay(borrowed.dueInDays + 21);
            }
            co_await api.createCopy(copy);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample loans: %s\n", e.what());
    }
}

// Two connected libraries with requests both ways, and two libraries waiting to connect.
inline void addSampleRequests()
{
    sqlite3* db = openLibraryFile("sample requests");
    if (!db)
        return;
    const struct
    {
        const char* name;
        const char* connection;
    } peers[] = {{"Maison du Livre", "connected"},
                 {"Atelier Lumière", "connected"},
                 {"Bibliothèque des Tilleuls", "pending"},
                 {"Librairie du Port", "pending"}};
    sqlite3_stmt* peer = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO peers (name, url, status, connection_status, created_at, "
                       "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                       -1, &peer, nullptr);
    // The requests name the rows made here, whatever ids other samples took before them.
    std::vector<sqlite3_int64> peerIds;
    int index = 0;
    for (const auto& p : peers) {
        const std::string url = "http://192.0.2." + std::to_string(10 + index++) + ":8000";
        const std::string now = minutesAgoUtc(30 * index);
        sqlite3_bind_text(peer, 1, p.name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(peer, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(peer, 3, std::string(p.connection) == "pending" ? "pending" : "active",
                          -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(peer, 4, p.connection, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(peer, 5, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(peer);
        peerIds.push_back(sqlite3_last_insert_rowid(db));
        sqlite3_reset(peer);
    }
    sqlite3_finalize(peer);
    if (peerIds.size() < 2) {
        sqlite3_close(db);
        return;
    }
    const struct
    {
        const char* direction;
        int peer;   // of the peers above
        int bookId; // 0: none of ours
        const char* title;
        const char* status;
        int minutesAgo;
    } requests[] = {
        {"incoming", 0, 1, "The Left Hand of Darkness", "pending", 25},
        {"incoming", 1, 2, "Middlemarch", "accepted", 60 * 50},
        {"incoming", 0, 14, "Invisible Cities", "pending", 60 * 5},
        {"incoming", 1, 19, "Neuromancer", "rejected", 60 * 24 * 9},
        {"outgoing", 1, 0, "Piranesi", "accepted", 60 * 24 * 36},
        {"outgoing", 0, 0, "The Years", "pending", 60 * 3},
        {"outgoing", 1, 0, "Pachinko", "rejected", 60 * 24 * 4},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO peer_borrow_requests (direction, peer_id, remote_id, book_id, "
                       "book_title, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                       "?6, ?7, ?7)",
                       -1, &insert, nullptr);
    int remote = 1;
    for (const auto& r : requests) {
        const std::string when = minutesAgoUtc(r.minutesAgo);
        sqlite3_bind_text(insert, 1, r.direction, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, peerIds[std::size_t(r.peer)]);
        sqlite3_bind_int(insert, 3, remote++);
        if (r.bookId)
            sqlite3_bind_int(insert, 4, r.bookId);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_bind_text(insert, 5, r.title, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, r.status, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, when.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace vellumora::screens
