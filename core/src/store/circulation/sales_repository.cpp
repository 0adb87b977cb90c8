/*
 * Records the sale of a copy and sums up the sales made so far. A sale is one write callback that
 * checks the copy and the buyer, stores the sale and then marks the copy as sold, so a refusal is
 * thrown before anything has been written. The statistics are worked out by the database from the
 * stored sales on each call.
 */
#include "core/store/circulation/sales_repository.h"

#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"
#include "core/store/statistics/calendar_day.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

namespace {

// Lets record treat a database without a contacts table as one in which the buyer does not exist,
// instead of failing on the query.
bool tableExists(SQLite::Database& db, const char* table)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    return query.executeStep();
}

// Statuses in which the copy is not the library's to sell.
std::optional<std::string> whyNotForSale(const std::string& status)
{
    // Each text is the end of a sentence that record begins with the copy's id, as in "Copy 7 is
    // out on loan". A status not listed here gives no reason, and the copy may be sold.
    if (status == "sold")
        return "is sold already";
    if (status == "borrowed")
        return "is borrowed from someone else";
    if (status == "loaned")
        return "is out on loan";
    return std::nullopt;
}

} // namespace

SaleRecord SalesRepository::record(std::int64_t copyId, double salePrice,
                                   std::optional<std::int64_t> contactId,
                                   std::optional<std::string> notes,
                                   std::optional<std::string> saleDay)
{
    TextLimits::check("notes", notes);
    TextLimits::check("sale_date", saleDay);
    return db_.write([&](SQLite::Database& db) {
        // Status and book are read in the callback that later changes the copy, so the decision
        // rests on the state being changed. The book id is copied into the sale.
        SQLite::Statement copy(db, "SELECT status, book_id FROM copies WHERE id = ?");
        copy.bind(1, copyId);
        if (!copy.executeStep())
            throw SaleRefused(true, "Copy " + std::to_string(copyId) + " does not exist");
        const std::string status = copy.getColumn(0).getString();
        const std::int64_t bookId = copy.getColumn(1).getInt64();
        if (const auto why = whyNotForSale(status))
            throw SaleRefused(false, "Copy " + std::to_string(copyId) + " " + *why);

        // A sale without a buyer skips this check and stores NULL as its contact.
        if (contactId) {
            bool found = false;
            if (tableExists(db, "contacts")) {
                SQLite::Statement contact(db, "SELECT 1 FROM contacts WHERE id = ?");
                contact.bind(1, *contactId);
                found = contact.executeStep();
            }
            if (!found)
                throw SaleRefused(true,
                                  "Contact " + std::to_string(*contactId) + " does not exist");
        }

        SaleRecord sale;
        sale.copyId = copyId;
        sale.bookId = bookId;
        sale.contactId = contactId;
        sale.salePrice = salePrice;
        // `notes` is moved from here on, which is why the insert below binds sale.notes.
        sale.notes = std::move(notes);
        // Stamps the sale's and the copy's rows alike. A sale day of "2024-05-03" recorded on a
        // later day gives a sold_at of "2024-05-03T12:00:00.000Z", while created_at still holds
        // this moment.
        const std::string now = utcNowText();
        // An earlier day is stored at noon UTC, which is that same day wherever the library is.
        sale.soldAt = saleDay && *saleDay != localToday() ? *saleDay + "T12:00:00.000Z" : now;
        SQLite::Statement insert(
            db, "INSERT INTO sales (copy_id, book_id, contact_id, sale_price, notes, sold_at, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
        insert.bind(1, copyId);
        insert.bind(2, bookId);
        bindOptional(insert, 3, sale.contactId);
        insert.bind(4, salePrice);
        bindOptional(insert, 5, sale.notes);
        insert.bind(6, sale.soldAt);
        insert.bind(7, now);
        insert.exec();
        sale.id = db.getLastInsertRowid();

        // Needs no condition on the old status, since whyNotForSale has already ruled on it in
        // this callback. The parameters are numbered, so ?2 standing before ?1 in the text does
        // not matter to the binds.
        SQLite::Statement sold(db,
                               "UPDATE copies SET status = 'sold', updated_at = ?2 WHERE id = ?1");
        sold.bind(1, copyId);
        sold.bind(2, now);
        sold.exec();
        return sale;
    });
}

SalesStatistics SalesRepository::statistics() const
{
    return db_.read([](SQLite::Database& db) {
        // Over an empty table sum and avg are NULL, and coalesce turns them into 0. Sales of 10
        // and 20 give a count of 2, a total of 30 and an average of 15.
        SQLite::Statement query(
            db, "SELECT count(*), coalesce(sum(sale_price), 0), coalesce(avg(sale_price), 0) "
                "FROM sales");
        // The result needs no test: an aggregate without GROUP BY yields exactly one row, even for
        // an empty table.
        query.executeStep();
        SalesStatistics stats;
        stats.salesCount = query.getColumn(0).getInt64();
        stats.totalRevenue = query.getColumn(1).getDouble();
        stats.averagePrice = query.getColumn(2).getDouble();
        return stats;
    });
}

} // namespace vellumora::core::store
