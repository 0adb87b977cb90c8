#pragma once

#include "data/repositories/tag_repository.h"

namespace vellumora {

class ApiService;

// The shelves over the application's ApiService, answered as it answers them.
class TagRepositoryImpl : public TagRepository
{
public:
    // `api` must outlive the repository.
    explicit TagRepositoryImpl(ApiService& api) : api_(api) {}

    QCoro::Task<QList<Tag>> getTags() override;
    QCoro::Task<Tag> createTag(QString name,
                               std::optional<std::int64_t> parentId = std::nullopt) override;
    QCoro::Task<Tag> updateTag(std::int64_t tagId, QString name,
                               std::optional<std::int64_t> parentId) override;
    QCoro::Task<void> deleteTag(std::int64_t tagId) override;

private:
    ApiService& api_;
};

} // namespace vellumora
