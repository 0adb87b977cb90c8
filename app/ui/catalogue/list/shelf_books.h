#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>

namespace vellumora {

// What a shelf of spines reads of the books a list model shows: their number, each one's colour
// seed, whether it is new, and the texts on its spine. The shelf rows follow the model's signals.
class ShelfBooks
{
public:
    struct Spine
    {
        QString title;
        QString subtitle;
        bool owned = true;
    };

    virtual ~ShelfBooks() = default;

    virtual QAbstractItemModel& shelfModel() = 0;
    virtual int shelfCount() const = 0;
    virtual std::int64_t shelfSeedAt(int row) const = 0;
    virtual bool shelfIsNewAt(int row) const = 0;
    virtual Spine shelfSpineAt(int row) const = 0;
};

} // namespace vellumora
