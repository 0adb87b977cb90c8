#include "src/native/api/core_notes.h"

#include "src/native/call_frame.h"

namespace vellumora::native {

using namespace protocol;

QCoro::Task<CoreBookNote> createBookNote(std::int32_t bookId, const std::string& content,
                                         std::optional<std::int32_t> page)
{
    return callCore<CreateBookNote>(bookId, content, page);
}

QCoro::Task<void> deleteBookNote(std::int32_t noteId)
{
    co_await callCore<DeleteBookNote>(noteId);
}

QCoro::Task<std::vector<CoreBookNote>> getBookNotes(std::int32_t bookId)
{
    return callCore<GetBookNotes>(bookId);
}

QCoro::Task<CoreBookNote> updateBookNote(std::int32_t noteId, const std::string& content,
                                         std::optional<std::int32_t> page)
{
    return callCore<UpdateBookNote>(noteId, content, page);
}

QCoro::Task<CoreTag> createTag(const std::string& name, std::optional<std::int32_t> parentId)
{
    return callCore<CreateTag>(name, parentId);
}

QCoro::Task<void> deleteTag(std::int32_t tagId)
{
    co_await callCore<DeleteTag>(tagId);
}

QCoro::Task<std::vector<CoreTag>> getAllTags()
{
    return callCore<GetAllTags>();
}

QCoro::Task<CoreTag> updateTag(std::int32_t tagId, const std::string& name,
                               std::optional<std::int32_t> parentId)
{
    return callCore<UpdateTag>(tagId, name, parentId);
}

} // namespace vellumora::native
