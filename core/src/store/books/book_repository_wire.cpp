// The whole catalogue in the bridge's wire form, written straight from the table's columns.

#include "core/store/books/book_repository.h"

#include "core/store/books/book_columns.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <memory>

namespace vellumora::core::store {

using protocol::CoreBook;

namespace {

// The columns of kBookColumns as the CoreBook codec writes its fields, read as readBook reads them.
class BookWireColumns
{
public:
    BookWireColumns(sqlite3_stmt* s, wire::Writer& out) : s_(s), out_(out) {}

    void text(int i)
    {
        const auto* p = sqlite3_column_text(s_, i);
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s_, i));
        out_.putCount(n);
        out_.put(p, n);
    }
    void optionalText(int i)
    {
        if (absent(i))
            return;
        text(i);
    }
    void optionalInt(int i)
    {
        if (absent(i))
            return;
        out_.putLE(static_cast<std::int32_t>(sqlite3_column_int(s_, i)));
    }
    void boolean(int i) { out_.putByte(sqlite3_column_int(s_, i) != 0 ? 1 : 0); }
    void optionalDouble(int i)
    {
        if (absent(i))
            return;
        out_.putLE(sqlite3_column_double(s_, i));
    }
    void formats(int i)
    {
        std::optional<std::vector<std::string>> formats;
        assignBookFormats(formats, s_, i);
        protocol::encode(out_, formats);
    }

private:
    // Writes the presence byte; true when the column is NULL.
    bool absent(int i)
    {
        const bool null = sqlite3_column_type(s_, i) == SQLITE_NULL;
        out_.putByte(null ? 0 : 1);
        return null;
    }

    sqlite3_stmt* s_;
    wire::Writer& out_;
};

} // namespace

std::size_t BookRepository::encodeStoredIn(
    SQLite::Database& db, wire::Writer& out,
    const std::function<void(std::int64_t position, std::int32_t id, std::size_t begin)>& row,
    std::int64_t fromId, std::int64_t toId)
{
    static_assert(CoreBook::fieldCount == 24, "the columns below follow CoreBook's fields");
    sqlite3_stmt* s = nullptr;
    // A range of the primary key: a seek and a scan of the table in storage order.
    const std::string sql =
        std::string("SELECT ") + kBookColumns + " FROM books WHERE id >= ?1 AND id < ?2";
    if (sqlite3_prepare_v2(db.getHandle(), sql.c_str(), static_cast<int>(sql.size()), &s,
                           nullptr) != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), sqlite3_errcode(db.getHandle()));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(s, &sqlite3_finalize);
    sqlite3_bind_int64(s, 1, fromId);
    sqlite3_bind_int64(s, 2, toId);
    BookWireColumns c(s, out);
    std::size_t rows = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::int32_t id = sqlite3_column_int(s, 0);
        const std::int64_t position =
            sqlite3_column_type(s, 10) == SQLITE_NULL ? 0 : sqlite3_column_int(s, 10);
        row(position, id, static_cast<std::size_t>(out.size()));
        out.putByte(1); // the id is the primary key: always there
        out.putLE(id);
        c.text(1);
        for (const int text : {2, 3, 4, 5})
            c.optionalText(text);
        c.optionalInt(6);
        for (const int text : {7, 8, 9})
            c.optionalText(text);
        c.optionalInt(10);
        c.optionalInt(11);
        for (const int text : {12, 13, 14, 15, 16})
            c.optionalText(text);
        c.boolean(17);
        c.optionalDouble(18);
        c.formats(19);
        c.boolean(20);
        c.optionalInt(21);
        c.optionalText(22);
        c.optionalText(23);
        ++rows;
    }
    if (rc != SQLITE_DONE)
        throw SQLite::Exception(db.getHandle(), rc);
    return rows;
}

} // namespace vellumora::core::store
