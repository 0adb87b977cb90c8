// The note family: the notes of a book.

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/books/note_repository.h"
#include "protocol/calls/note_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::CoreError;
using core::store::NoteRepository;

namespace {
CoreError noteNotFound(std::int32_t id)
{
    return CoreError("Note " + std::to_string(id) + " not found");
}
} // namespace

VL_CORE_CALLS(notes)
{
    registry.on<protocol::GetBookNotes>([](std::int32_t bookId) {
        auto db = CoreContext::instance().database();
        return NoteRepository(*db).listForBook(bookId);
    });

    registry.on<protocol::CreateBookNote>(
        [](std::int32_t bookId, const std::string& content, std::optional<std::int32_t> page) {
            auto db = CoreContext::instance().database();
            if (auto note = NoteRepository(*db).create(bookId, content, page))
                return *note;
            throw CoreError("Book " + std::to_string(bookId) + " not found");
        });

    registry.on<protocol::UpdateBookNote>(
        [](std::int32_t noteId, const std::string& content, std::optional<std::int32_t> page) {
            auto db = CoreContext::instance().database();
            if (auto note = NoteRepository(*db).update(noteId, content, page))
                return *note;
            throw noteNotFound(noteId);
        });

    registry.on<protocol::DeleteBookNote>([](std::int32_t noteId) {
        auto db = CoreContext::instance().database();
        if (!NoteRepository(*db).remove(noteId))
            throw noteNotFound(noteId);
    });
}
