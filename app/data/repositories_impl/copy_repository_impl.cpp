/*
 * Turns ApiService replies into copies and tolerates two shapes of answer, wrapped under a key or
 * bare. Reading a book's copies answers an empty list when the reply is unusable, whereas
 * creating, updating and deleting fail. Creating and updating share copyIn, which relies on their
 * having checked the status and the body first.
 */
#include "data/repositories_impl/copy_repository_impl.h"

#include "data/repositories_impl/repository_replies.h"
#include "services/api/api_service.h"

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// The answer's "copy" object, or the answer itself.
Copy copyIn(const ApiResponse& reply)
{
    const ordered_json* copy = repository_replies::objectUnder(reply, "copy");
    return Copy::fromJson(copy ? *copy : reply.data);
}

} // namespace

QCoro::Task<QList<Copy>> CopyRepositoryImpl::getBookCopies(std::int64_t bookId)
{
    const ApiResponse reply = co_await api_.getBookCopies(bookId);
    QList<Copy> copies;
    // Callers cannot tell a refused request from a book without copies.
    if (!reply.hasStatus(200))
        co_return copies;
    const ordered_json* list = repository_replies::listUnder(reply, "copies");
    // The wrapped form wins; a body like [{...}, {...}] is taken as the list itself and gives two
    // copies.
    if (!list && reply.data.is_array())
        list = &reply.data;
    if (!list)
        co_return copies;
    copies.reserve(static_cast<qsizetype>(list->size()));
    for (const auto& copy : *list)
        copies.append(Copy::fromJson(copy));
    co_return copies;
}

QCoro::Task<Copy> CopyRepositoryImpl::createCopy(ordered_json copy)
{
    const ApiResponse reply = co_await api_.createCopy(std::move(copy));
    // The object check belongs here because copyIn falls back to the whole body, which must then
    // be a copy's own object.
    if (!repository_replies::statusIn(reply, 201, 200) || !reply.data.is_object())
        repository_replies::fail("create copy", reply);
    co_return copyIn(reply);
}

QCoro::Task<Copy> CopyRepositoryImpl::updateCopy(std::int64_t copyId, ordered_json copy)
{
    const ApiResponse reply = co_await api_.updateCopy(copyId, std::move(copy));
    if (!reply.hasStatus(200) || !reply.data.is_object())
        repository_replies::fail("update copy", reply);
    co_return copyIn(reply);
}

QCoro::Task<void> CopyRepositoryImpl::deleteCopy(std::int64_t copyId)
{
    const ApiResponse reply = co_await api_.deleteCopy(copyId);
    if (!reply.hasStatus(200))
        repository_replies::fail("delete copy", reply);
}

} // namespace vellumora
