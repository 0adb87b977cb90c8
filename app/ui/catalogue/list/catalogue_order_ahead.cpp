#include "ui/catalogue/list/catalogue_order_ahead.h"

#include "models/book_list/book_list_model.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace vellumora {

namespace {

struct OrderMadeAhead
{
    // Held so that its data cannot be freed and another list take its place at that address:
    // the same data then means the same books.
    QList<Book> books;
    SortBy by = SortBy::author;
    SortDir dir = SortDir::asc;
    QFuture<BookListIndex> order;
    int generation = 0;
};

std::mutex& orderAheadMutex()
{
    static std::mutex mutex;
    return mutex;
}

int& orderAheadGeneration()
{
    static int generation = 0;
    return generation;
}

std::optional<OrderMadeAhead>& orderAheadSlot()
{
    static std::optional<OrderMadeAhead> slot;
    return slot;
}

} // namespace

void CatalogueOrderAhead::make(const QList<Book>& books, SortBy by, SortDir dir)
{
    OrderMadeAhead made{books, by, dir, QtConcurrent::run([books, by, dir] {
                            return BookListModel::prepare(books, by, dir);
                        })};
    int generation = 0;
    {
        const std::lock_guard lock(orderAheadMutex());
        made.generation = ++orderAheadGeneration();
        generation = made.generation;
        orderAheadSlot() = std::move(made);
    }
    // When another page comes first, the order (tens of MiB at 100k books) is not kept waiting
    // for the library page.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [generation] {
                QTimer::singleShot(CatalogueOrderAhead::kKeptMs, [generation] {
                    std::optional<OrderMadeAhead> stale; // freed outside the lock
                    const std::lock_guard lock(orderAheadMutex());
                    if (orderAheadSlot() && orderAheadSlot()->generation == generation)
                        stale.swap(orderAheadSlot());
                });
            },
            Qt::QueuedConnection);
    }
}

std::optional<QFuture<BookListIndex>> CatalogueOrderAhead::take(const QList<Book>& books, SortBy by,
                                                                SortDir dir)
{
    std::optional<OrderMadeAhead> made;
    {
        const std::lock_guard lock(orderAheadMutex());
        made.swap(orderAheadSlot());
    }
    if (!made || made->by != by || made->dir != dir || made->books.size() != books.size() ||
        made->books.constData() != books.constData())
        return std::nullopt;
    return made->order;
}

} // namespace vellumora
