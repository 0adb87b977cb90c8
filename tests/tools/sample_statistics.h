#pragma once

// What the statistics pictures need beyond the sample books: publication years, ratings, page
// counts and reading dates (finished over the last year, some being read now), borrowed books,
// contacts with loans (some returned), collections, sales and the module switches that show the
// sales and the synchronisation activity. Test tooling only.

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

#include <cstdio>

namespace vellumora::screens {

// Built outside the coroutine: GCC 12 mishandles braced lists in one.
// A moment `days` before now, as the catalogue keeps it.
inline std::string statisticsDaysAgo(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate).toStdString();
}

inline nlohmann::ordered_json statisticsBookChange(int index)
{
    // The read books' starts and finishes, in days before today; the books being read, their
    // starts. The streak runs from the oldest unbroken start to today.
    static const int read[][3] = {{0, 9, 1},      {3, 80, 62},    {7, 130, 126}, {8, 200, 180},
                                  {11, 260, 252}, {15, 320, 300}, {18, 16, 14},  {19, 110, 95}};
    static const int reading[][2] = {{1, 5}, {5, 2}, {12, 8}};
    static const int years[] = {1969, 1871, 1987, 1980, 1955, 1965, 1961, 1925, 1967, 1967, 1979,
                                1958, 1994, 1972, 1974, 1857, 1944, 1010, 1984, 1847, 1928, 2001};
    nlohmann::ordered_json change = {{"publication_year", years[index % 22]}};
    if (index % 3 != 2)
        change["user_rating"] = 4 + (index * 3) % 7;
    if (index == 4 || index == 10 || index == 16)
        change["owned"] = false;
    for (const auto& r : read) {
        if (r[0] == index) {
            change["started_reading_at"] = statisticsDaysAgo(r[1]);
            change["finished_reading_at"] = statisticsDaysAgo(r[2]);
            change["page_count"] = 180 + (index * 37) % 420;
        }
    }
    for (const auto& r : reading)
        if (r[0] == index)
            change["started_reading_at"] = statisticsDaysAgo(r[1]);
    return change;
}

inline nlohmann::ordered_json statisticsContact(int index)
{
    static const char* const names[][2] = {
        {"Amara", "Okafor"}, {"Léa", "Moreau"}, {"Jonas", "Berg"}, {"Inès", "Haddad"}};
    return {{"first_name", names[index][0]}, {"name", names[index][1]}, {"type", "borrower"}};
}

inline nlohmann::ordered_json statisticsLoan(std::int64_t copyId, std::int64_t contactId,
                                             int daysAgo)
{
    const QDate today = QDate::currentDate();
    return {{"copy_id", copyId},
            {"contact_id", contactId},
            {"loan_date", today.addDays(-daysAgo).toString(Qt::ISODate).toStdString()},
            {"due_date", today.addDays(21 - daysAgo).toString(Qt::ISODate).toStdString()}};
}

// `goal`: empty keeps the yearly goal of 12 books; "reached" makes it the books read this year
// (the gold card); a number sets it.
inline QCoro::Task<void> addSampleStatistics(ThemeProvider& settings, QString goal)
{
    try {
        co_await settings.setCommerceEnabled(true);
        co_await settings.setOperationLogViewerEnabled(true);
        co_await settings.setCollectionsEnabled(true);
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        for (int i = 1; i <= 22; ++i) {
            const auto change = statisticsBookChange(i - 1);
            co_await api.updateBook(i, change);
        }
        QList<std::int64_t> contacts;
        for (int i = 0; i < 4; ++i) {
            const auto person = statisticsContact(i);
            const ApiResponse made = co_await api.createContact(person);
            if (made.data.contains("contact"))
                contacts << made.data["contact"]["id"].get<std::int64_t>();
        }
        // Loans: who borrows, which books go out, some of them back already.
        const int plan[][3] = {{2, 0, 40}, {4, 0, 30}, {6, 1, 25}, {2, 1, 60}, {8, 0, 12},
                               {12, 2, 9}, {6, 3, 5},  {14, 1, 3}, {2, 2, 90}};
        int n = 0;
        for (const auto& p : plan) {
            if (contacts.size() < 4)
                break;
            const nlohmann::ordered_json copy = {{"book_id", p[0]}, {"status", "available"}};
            const ApiResponse made = co_await api.createCopy(copy);
            if (!made.data.contains("copy"))
                continue;
            const auto loan =
                statisticsLoan(made.data["copy"]["id"].get<std::int64_t>(), contacts[p[1]], p[2]);
            const ApiResponse lent = co_await api.createLoan(loan);
            if (n++ % 2 == 0 && lent.data.contains("loan"))
                co_await api.returnLoan(lent.data["loan"]["id"].get<std::int64_t>());
        }
        // Two sales.
        for (const auto& [book, price] : {std::pair{18, 12.5}, std::pair{20, 24.0}}) {
            const nlohmann::ordered_json copy = {{"book_id", book}, {"status", "available"}};
            const ApiResponse made = co_await api.createCopy(copy);
            if (made.data.contains("copy"))
                co_await api.recordSale(made.data["copy"]["id"].get<std::int64_t>(), price);
        }
        const Collection classics =
            co_await api.createCollection(QStringLiteral("Nobel laureates"), std::nullopt);
        for (const int id : {3, 9, 12, 13, 22})
            co_await api.addBookToCollection(classics.id(), id);
        const Collection sf =
            co_await api.createCollection(QStringLiteral("Hainish cycle"), std::nullopt);
        for (const int id : {1, 15, 7})
            co_await api.addBookToCollection(sf.id(), id);
        // Partly owned: Pedro Páramo and Ficciones are borrowed.
        const Collection latin =
            co_await api.createCollection(QStringLiteral("Latin American classics"),
                                          QStringLiteral("Rulfo, García Márquez, Borges"));
        for (const int id : {5, 9, 17})
            co_await api.addBookToCollection(latin.id(), id);
        if (!goal.isEmpty()) {
            int books = goal.toInt();
            if (goal == QLatin1String("reached")) {
                const ApiResponse status = co_await api.getUserStatus();
                books = status.data.value("config", nlohmann::ordered_json::object())
                            .value("reading_goal_progress", 1);
            }
            co_await api.updateGamificationConfig(std::max(1, books));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample statistics: %s\n", e.what());
    }
}

} // namespace vellumora::screens
