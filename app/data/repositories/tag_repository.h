#pragma once

#include "models/books/tag.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// The shelves, a tree through each shelf's parent.
class TagRepository
{
public:
    virtual ~TagRepository() = default;

    virtual QCoro::Task<QList<Tag>> getTags() = 0;
    virtual QCoro::Task<Tag> createTag(QString name,
                                       std::optional<std::int64_t> parentId = std::nullopt) = 0;
    // An absent parent moves the shelf to the top level.
    virtual QCoro::Task<Tag> updateTag(std::int64_t tagId, QString name,
                                       std::optional<std::int64_t> parentId) = 0;
    virtual QCoro::Task<void> deleteTag(std::int64_t tagId) = 0;
};

} // namespace vellumora
