/*
 * Forwards each shelf operation to ApiService and awaits its reply, with no caching, retry or
 * error handling of its own: an exception thrown there reaches whoever awaits the task. Names are
 * moved on, not copied.
 */
#include "data/repositories_impl/tag_repository_impl.h"

#include "services/api/api_service.h"

namespace vellumora {

QCoro::Task<QList<Tag>> TagRepositoryImpl::getTags()
{
    co_return co_await api_.getTags();
}

QCoro::Task<Tag> TagRepositoryImpl::createTag(QString name, std::optional<std::int64_t> parentId)
{
    co_return co_await api_.createTag(std::move(name), parentId);
}

QCoro::Task<Tag> TagRepositoryImpl::updateTag(std::int64_t tagId, QString name,
                                              std::optional<std::int64_t> parentId)
{
    co_return co_await api_.updateTag(tagId, std::move(name), parentId);
}

QCoro::Task<void> TagRepositoryImpl::deleteTag(std::int64_t tagId)
{
    co_await api_.deleteTag(tagId);
}

} // namespace vellumora
