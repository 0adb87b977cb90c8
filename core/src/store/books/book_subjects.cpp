// The subjects of books: their case-folded keys, the key rows kept beside every book and the
// renames and removals of a shelf across the books that carry it.

#include "core/store/books/book_repository.h"

#include "core/store/sql/sql_values.h"
#include "core/store/sql/text_fold.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

namespace vellumora::core::store {

namespace {

// A text element is used as it stands, any other by its compact JSON form, so the number 12
// becomes the text "12". The replace handler makes invalid UTF-8 come out as replacement
// characters where dump() would otherwise throw.
std::string subjectText(const nlohmann::json& element)
{
    return element.is_string()
               ? element.get<std::string>()
               : element.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The old rows go before the new text is looked at, so a book whose subjects are absent, malformed
// or empty ends up with no key rows. It opens no transaction of its own: the delete and the
// inserts belong together in the caller's.
void BookRepository::replaceSubjectKeys(SQLite::Database& db, std::int64_t bookId,
                                        const std::optional<std::string>& subjects)
{
    SQLite::Statement clear(db, "DELETE FROM book_subjects WHERE book_id = ?");
    clear.bind(1, bookId);
    clear.exec();
    const auto keys = BookRepository::subjectKeys(subjects);
    if (keys.empty())
        return;
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO book_subjects (book_id, subject_key) VALUES (?, ?)");
    for (const auto& key : keys) {
        insert.bind(1, bookId);
        insert.bind(2, key);
        insert.exec();
        // A statement that has run must be reset before it can be bound and run again for the next
        // key.
        insert.reset();
    }
}

std::string BookRepository::keysAsJson(const std::vector<std::string>& keys)
{
    return nlohmann::json(keys).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parsing runs with exceptions off: malformed text gives a discarded value, which is not an array
// and so yields no keys. Keys keep the order of their first appearance, and "Art" and "art" in one
// list give a single key.
std::vector<std::string> BookRepository::subjectKeys(const std::optional<std::string>& subjectsJson)
{
    std::vector<std::string> keys;
    if (!subjectsJson)
        return keys;
    const auto parsed = nlohmann::json::parse(*subjectsJson, nullptr, false);
    if (!parsed.is_array())
        return keys;
    for (const auto& element : parsed) {
        auto key = foldCase(subjectText(element));
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(std::move(key));
    }
    return keys;
}

void BookRepository::rewriteSubjects(SQLite::Database& db, const std::vector<std::string>& keys,
                                     const SubjectChange& change)
{
    if (keys.empty())
        return;
    // The matches are collected before anything is written, because the loop below changes both
    // tables this query reads. A book holding several of the keys still appears once, since the
    // keys are matched in a subquery.
    std::vector<std::pair<std::int64_t, std::string>> affected;
    {
        SQLite::Statement query(
            db, "SELECT id, subjects FROM books WHERE id IN (SELECT book_id FROM book_subjects "
                "WHERE subject_key IN (SELECT value FROM json_each(?)))");
        query.bind(1, keysAsJson(keys));
        while (query.executeStep())
            affected.emplace_back(query.getColumn(0).getInt64(), query.getColumn(1).getString());
    }
    const std::unordered_set<std::string> wanted(keys.begin(), keys.end());
    const std::string now = utcNowText();
    SQLite::Statement store(db, "UPDATE books SET subjects = ?, updated_at = ? WHERE id = ?");
    for (const auto& [id, subjects] : affected) {
        // A book whose text does not parse to an array is passed over, with its row and key rows
        // left untouched.
        const auto parsed = nlohmann::json::parse(subjects, nullptr, false);
        if (!parsed.is_array())
            continue;
        nlohmann::json result = nlohmann::json::array();
        std::unordered_set<std::string> seen;
        for (const auto& element : parsed) {
            std::optional<std::string> kept = subjectText(element);
            auto key = foldCase(*kept);
            // Only subjects with a wanted key reach `change`. The key is then taken again from the
            // replacement, so duplicates are judged by the new name: renaming "Art" to "Painting"
            // in ["Art", "Painting"] leaves one "Painting".
            if (wanted.count(key)) {
                kept = change(*kept, key);
                if (kept)
                    key = foldCase(*kept);
            }
            // A rename can make two subjects the same shelf; keep the first.
            if (!kept || !seen.insert(key).second)
                continue;
            // An unchanged element that is not text keeps its JSON type, so the number 12 stays a
            // number; once replaced it is stored as text.
            result.push_back(element.is_string() || *kept != subjectText(element)
                                 ? nlohmann::json(*kept)
                                 : element);
        }
        // When every subject was dropped, the column becomes NULL, not an empty array.
        std::optional<std::string> text;
        if (!result.empty())
            text = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Binds NULL first: reset() keeps earlier bindings, so without this a book left with no
        // subjects would be given the previous book's text.
        store.bind(1);
        if (text)
            store.bind(1, *text);
        store.bind(2, now);
        store.bind(3, id);
        store.exec();
        store.reset();
        // The key rows are rebuilt from the text just stored, so later lookups by key find the
        // book under its new subjects.
        replaceSubjectKeys(db, id, text);
    }
}

} // namespace vellumora::core::store
