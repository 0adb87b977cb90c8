#pragma once

#include "core/store/database.h"
#include "protocol/records/note_records.h"

#include <optional>
#include <vector>

namespace vellumora::core::store {

// The notes of the books. A book's notes are listed newest first, the way the notes screen shows
// them.
class NoteRepository
{
public:
    explicit NoteRepository(Database& db) : db_(db) {}

    std::vector<protocol::CoreBookNote> listForBook(std::int32_t bookId) const;
    // nullopt when the book does not exist.
    std::optional<protocol::CoreBookNote> create(std::int32_t bookId, const std::string& content,
                                                 std::optional<std::int32_t> page);
    // nullopt when the note does not exist. The creation time stays.
    std::optional<protocol::CoreBookNote> update(std::int32_t noteId, const std::string& content,
                                                 std::optional<std::int32_t> page);
    bool remove(std::int32_t noteId);

private:
    Database& db_;
};

} // namespace vellumora::core::store
