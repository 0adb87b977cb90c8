/*
 * Stores the contacts and finds which of them hold a given book. Creating and replacing validate
 * the record first, then change the row and read it back within one write, so the caller gets what
 * is stored. Both ways of listing share one reader and one filter, which keeps their order and
 * selection the same. The holder search compares ISBN keys in memory, over active loans and over
 * copies borrowed from contacts.
 */
#include "core/store/circulation/contact_repository.h"

#include "core/store/books/isbn_text.h"
#include "core/store/sql/blank_text.h"
#include "core/store/sql/record_errors.h"
#include "core/store/sql/sql_text.h"
#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_limits.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::store {

using protocol::CoreContact;

namespace {

// readContact reads these by position and bindFields binds them in this order after the id. A
// column added or moved here has to change in both, and in the numbered parameters of the INSERT
// and UPDATE.
constexpr const char* kContactColumns =
    "id, contact_type, name, first_name, email, phone, address, street_address, postal_code, "
    "city, country, latitude, longitude, notes, user_id, library_owner_id, is_active";

CoreContact readContact(const SQLite::Statement& s)
{
    CoreContact c;
    c.id = s.getColumn(0).getInt();
    c.contactType = s.getColumn(1).getString();
    c.name = s.getColumn(2).getString();
    c.firstName = columnText(s, 3);
    c.email = columnText(s, 4);
    c.phone = columnText(s, 5);
    c.address = columnText(s, 6);
    c.streetAddress = columnText(s, 7);
    c.postalCode = columnText(s, 8);
    c.city = columnText(s, 9);
    c.country = columnText(s, 10);
    c.latitude = columnReal(s, 11);
    c.longitude = columnReal(s, 12);
    c.notes = columnText(s, 13);
    c.userId = columnInt(s, 14);
    c.libraryOwnerId = columnInt(s, 15);
    c.isActive = s.getColumn(16).getInt() != 0;
    return c;
}

// Binds the caller's fields as ?1 … ?16, in the order of kContactColumns without the id.
void bindFields(SQLite::Statement& s, const CoreContact& c)
{
    s.bind(1, c.contactType);
    s.bind(2, c.name);
    bindOptional(s, 3, c.firstName);
    bindOptional(s, 4, c.email);
    bindOptional(s, 5, c.phone);
    bindOptional(s, 6, c.address);
    bindOptional(s, 7, c.streetAddress);
    bindOptional(s, 8, c.postalCode);
    bindOptional(s, 9, c.city);
    bindOptional(s, 10, c.country);
    bindOptional(s, 11, c.latitude);
    bindOptional(s, 12, c.longitude);
    bindOptional(s, 13, c.notes);
    bindOptional(s, 14, c.userId);
    bindOptional(s, 15, c.libraryOwnerId);
    bindBool(s, 16, c.isActive);
}

// Runs before the write begins, so a refused record leaves the table untouched. The type is
// compared exactly: "Borrower" is refused.
void validate(const CoreContact& c)
{
    TextLimits::checkRecord(c);
    if (c.contactType != "borrower" && c.contactType != "library")
        throw CoreError("A contact's type is \"borrower\" or \"library\", not \"" + c.contactType +
                        "\"");
    if (isBlank(c.name))
        throw CoreError("A contact needs a name");
}

MissingRecord contactNotFound(std::int32_t id)
{
    return MissingRecord("Contact " + std::to_string(id) + " not found");
}

// Runs on the caller's connection, so that create and replace see their own row before it is
// committed. The 64-bit id lets SQLite's last insert row id through without narrowing.
std::optional<CoreContact> findIn(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db,
                            sqlText({"SELECT ", kContactColumns, " FROM contacts WHERE id = ?"}));
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readContact(query);
}

// Binds the list's filters, ?1 the library and ?2 the type.
void bindListFilters(SQLite::Statement& query, std::optional<std::int32_t> libraryId,
                     const std::optional<std::string>& type)
{
    bindOptional(query, 1, libraryId);
    bindOptional(query, 2, type);
}

// A NULL parameter switches its condition off. With library 3, contacts owned by 3 and contacts
// without an owner match, while one owned by 5 does not. The count and the list share this text,
// so both select the same rows.
constexpr const char* kListFilter =
    " FROM contacts WHERE (?1 IS NULL OR library_owner_id IS NULL "
    "OR library_owner_id = ?1) AND (?2 IS NULL OR contact_type = ?2)";

// Reads the list in its order, handing each contact to `each`.
template <class Each>
void readListIn(SQLite::Database& db, std::optional<std::int32_t> libraryId,
                const std::optional<std::string>& type, Each&& each)
{
    // Names that differ only in ASCII case sort together, a missing first name comes before a
    // present one, and the id settles ties, so equal names keep a fixed order.
    SQLite::Statement query(db, sqlText({"SELECT ", kContactColumns, kListFilter,
                                         " ORDER BY name COLLATE NOCASE, first_name COLLATE "
                                         "NOCASE, id"}));
    bindListFilters(query, libraryId, type);
    while (query.executeStep())
        each(readContact(query));
}

} // namespace

std::vector<CoreContact> ContactRepository::list(std::optional<std::int32_t> libraryId,
                                                 const std::optional<std::string>& type) const
{
    return db_.read([&](SQLite::Database& db) {
        // Counted first: growing a list of thousands moves every contact in it again and again.
        SQLite::Statement count(db, sqlText({"SELECT count(*)", kListFilter}));
        bindListFilters(count, libraryId, type);
        std::vector<CoreContact> contacts;
        if (count.executeStep())
            contacts.reserve(static_cast<std::size_t>(count.getColumn(0).getInt64()));
        readListIn(db, libraryId, type, [&](CoreContact&& c) { contacts.push_back(std::move(c)); });
        return contacts;
    });
}

void ContactRepository::forEach(std::optional<std::int32_t> libraryId,
                                const std::optional<std::string>& type,
                                const std::function<void(const CoreContact&)>& each) const
{
    // The callback runs while the query is still open, and its reference is valid only during the
    // call, so a contact that is to be kept must be copied.
    db_.read([&](SQLite::Database& db) {
        readListIn(db, libraryId, type, [&](CoreContact&& c) { each(c); });
    });
}

CoreContact ContactRepository::get(std::int32_t id) const
{
    if (auto found = db_.read([id](SQLite::Database& db) { return findIn(db, id); }))
        return *found;
    throw contactNotFound(id);
}

CoreContact ContactRepository::create(const CoreContact& contact)
{
    validate(contact);
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement insert(
            db, "INSERT INTO contacts (contact_type, name, first_name, email, phone, address, "
                "street_address, postal_code, city, country, latitude, longitude, notes, user_id, "
                "library_owner_id, is_active, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?17)");
        bindFields(insert, contact);
        insert.bind(17, utcNowText());
        insert.exec();
        // Dereferenced without a check because the row was inserted just above in the same write.
        return *findIn(db, db.getLastInsertRowid());
    });
}

CoreContact ContactRepository::replace(std::int32_t id, const CoreContact& contact)
{
    validate(contact);
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement update(
            db, "UPDATE contacts SET contact_type = ?1, name = ?2, first_name = ?3, email = ?4, "
                "phone = ?5, address = ?6, street_address = ?7, postal_code = ?8, city = ?9, "
                "country = ?10, latitude = ?11, longitude = ?12, notes = ?13, user_id = ?14, "
                "library_owner_id = ?15, is_active = ?16, updated_at = ?17 WHERE id = ?18");
        bindFields(update, contact);
        update.bind(17, utcNowText());
        update.bind(18, id);
        // An update that changes no value still counts its row, so 0 means the id is unknown.
        // `created_at` is not in the SET list and keeps its value.
        if (update.exec() == 0)
            throw contactNotFound(id);
        return *findIn(db, id);
    });
}

void ContactRepository::remove(std::int32_t id)
{
    db_.write([id](SQLite::Database& db) {
        // Checked first so that an unknown id is reported; the DELETE alone would affect no row
        // and say nothing.
        if (!findIn(db, id))
            throw contactNotFound(id);
        // Counted in the same write as the delete, so the two see the same loans. Loans with
        // another status do not hold the contact back.
        SQLite::Statement active(
            db, "SELECT count(*) FROM loans WHERE contact_id = ? AND status = 'active'");
        active.bind(1, id);
        active.executeStep();
        if (const auto n = active.getColumn(0).getInt64(); n > 0)
            throw RecordConflict("Contact " + std::to_string(id) + " still has " +
                                 std::to_string(n) + " book(s) on loan");
        SQLite::Statement del(db, "DELETE FROM contacts WHERE id = ?");
        del.bind(1, id);
        del.exec();
    });
}

std::set<std::int32_t> ContactRepository::holdersOfIsbn(const std::string& isbn) const
{
    const std::string wanted = isbnKey(isbn);
    std::set<std::int32_t> holders;
    // A text without digits or an X, such as "n/a", has an empty key. Without this return it would
    // match each stored ISBN whose key is empty too.
    if (wanted.empty())
        return holders;
    db_.read([&](SQLite::Database& db) {
        // Both sets are small (what is out on loan, what was borrowed from contacts), so the ISBNs
        // are compared here rather than by scanning the whole catalogue.
        SQLite::Statement lent(db,
                               "SELECT l.contact_id, b.isbn FROM loans l "
                               "JOIN copies k ON k.id = l.copy_id JOIN books b ON b.id = k.book_id "
                               "WHERE l.status = 'active' AND b.isbn IS NOT NULL");
        // Both sides are reduced to keys, so a stored "0-306-40615-2" matches a wanted
        // "0306406152". The set holds a contact once, however many matching copies are out.
        while (lent.executeStep())
            if (isbnKey(lent.getColumn(1).getString()) == wanted)
                holders.insert(lent.getColumn(0).getInt());

        // The borrowed copy gives its lender as a display name, so the join goes by name. For
        // first name "Ann" and name "Lee", both "Lee" and "Ann Lee" match. Contacts that share a
        // matching name are all taken as holders.
        SQLite::Statement lenders(
            db, "SELECT c.id, b.isbn FROM copies k JOIN books b ON b.id = k.book_id "
                "JOIN contacts c ON trim(k.lender_display_name) IN (c.name, "
                "CASE WHEN ifnull(c.first_name, '') <> '' AND c.name <> '' "
                "THEN c.first_name || ' ' || c.name ELSE c.name END) "
                "WHERE k.borrow_source = 'contact' AND b.isbn IS NOT NULL");
        while (lenders.executeStep())
            if (isbnKey(lenders.getColumn(1).getString()) == wanted)
                holders.insert(lenders.getColumn(0).getInt());
    });
    return holders;
}

} // namespace vellumora::core::store
