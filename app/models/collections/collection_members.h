#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace vellumora {

// The member books of one collection, in the order they joined it.
struct CollectionMembers
{
    QString collectionId;
    QList<std::int64_t> bookIds;

    bool operator==(const CollectionMembers&) const = default;
};

} // namespace vellumora
