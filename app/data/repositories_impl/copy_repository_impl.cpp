#include "data/repositories_impl/copy_repository_impl.h"

#include "data/repositories_impl/api_reply_reading.h"
#include "services/api_service.h"

namespace vellumora {

using nlohmann::ordered_json;

QCoro::Task<QList<Copy>> CopyRepositoryImpl::getBookCopies(std::int64_t bookId)
{
    const ApiResponse reply = co_await api_.getBookCopies(bookId);
    QList<Copy> copies;
    if (!reply.hasStatus(200))
        co_return copies;
    const ordered_json* list = api_reply::listUnder(reply.data, "copies");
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
    if (!api_reply::hasStatusIn(reply, {201, 200}) || !reply.data.is_object())
        api_reply::raiseStatus("Failed to create copy", reply);
    co_return Copy::fromJson(api_reply::objectUnderOrSelf(reply.data, "copy"));
}

QCoro::Task<Copy> CopyRepositoryImpl::updateCopy(std::int64_t copyId, ordered_json copy)
{
    const ApiResponse reply = co_await api_.updateCopy(copyId, std::move(copy));
    if (!reply.hasStatus(200) || !reply.data.is_object())
        api_reply::raiseStatus("Failed to update copy", reply);
    co_return Copy::fromJson(api_reply::objectUnderOrSelf(reply.data, "copy"));
}

QCoro::Task<void> CopyRepositoryImpl::deleteCopy(std::int64_t copyId)
{
    const ApiResponse reply = co_await api_.deleteCopy(copyId);
    if (!reply.hasStatus(200))
        api_reply::raiseStatus("Failed to delete copy", reply);
}

} // namespace vellumora
