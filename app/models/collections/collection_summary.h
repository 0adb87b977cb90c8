#pragma once

#include "models/collections/collection.h"

#include <QStringList>

namespace vellumora {

// A collection with its counts and the stored covers of its first books that have one (absent
// and empty covers skipped), in member order, at most four: what a collection's card shows.
struct CollectionSummary
{
    Collection collection;
    QStringList covers;
};

} // namespace vellumora
