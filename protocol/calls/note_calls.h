#pragma once

#include "protocol/call.h"
#include "protocol/records/note_records.h"

namespace vellumora::protocol {

struct CreateBookNote : Call<CallId::createBookNote, CoreBookNote, std::int32_t /*bookId*/,
                             std::string /*content*/, std::optional<std::int32_t> /*page*/>
{
};
struct DeleteBookNote : Call<CallId::deleteBookNote, Unit, std::int32_t /*noteId*/>
{
};
struct GetBookNotes : Call<CallId::getBookNotes, std::vector<CoreBookNote>, std::int32_t>
{
};
struct UpdateBookNote : Call<CallId::updateBookNote, CoreBookNote, std::int32_t /*noteId*/,
                             std::string /*content*/, std::optional<std::int32_t> /*page*/>
{
};

struct CreateTag : Call<CallId::createTag, CoreTag, std::string /*name*/,
                        std::optional<std::int32_t> /*parentId*/>
{
};
struct DeleteTag : Call<CallId::deleteTag, Unit, std::int32_t /*tagId*/>
{
};
struct GetAllTags : Call<CallId::getAllTags, std::vector<CoreTag>>
{
};
struct UpdateTag : Call<CallId::updateTag, CoreTag, std::int32_t /*tagId*/, std::string /*name*/,
                        std::optional<std::int32_t> /*parentId*/>
{
};

} // namespace vellumora::protocol
