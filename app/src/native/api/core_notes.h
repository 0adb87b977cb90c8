#pragma once

// The note and shelf (tag) calls of the core. Arguments are in wire order; every call fails at
// once with NativeStateError before NativeLib::init(), and an error reply fails it with the core's
// text.

#include "protocol/calls/note_calls.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::native {

QCoro::Task<protocol::CoreBookNote> createBookNote(std::int32_t bookId, const std::string& content,
                                                   std::optional<std::int32_t> page);
QCoro::Task<void> deleteBookNote(std::int32_t noteId);
QCoro::Task<std::vector<protocol::CoreBookNote>> getBookNotes(std::int32_t bookId);
QCoro::Task<protocol::CoreBookNote> updateBookNote(std::int32_t noteId, const std::string& content,
                                                   std::optional<std::int32_t> page);

// An absent parent puts the shelf at the top level.
QCoro::Task<protocol::CoreTag> createTag(const std::string& name,
                                         std::optional<std::int32_t> parentId);
QCoro::Task<void> deleteTag(std::int32_t tagId);
QCoro::Task<std::vector<protocol::CoreTag>> getAllTags();
QCoro::Task<protocol::CoreTag> updateTag(std::int32_t tagId, const std::string& name,
                                         std::optional<std::int32_t> parentId);

} // namespace vellumora::native
