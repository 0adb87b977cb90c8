// The collection methods of FfiService. All of them rethrow: the collection screens decide what
// to show.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/bridge/ffi_wire_values.h"
#include "src/native/api/core_collections.h"

namespace vellumora {

using namespace ffi_policy;
using namespace ffi_wire;

// The arguments are captured by value because this method is not a coroutine itself: it hands back
// the task and its parameters may be gone while the core call is still waiting. The lambda moves
// into the coroutine frame of the helper, so the copies live as long as the call.
QCoro::Task<Collection> FfiService::createCollection(QString name,
                                                     std::optional<QString> description)
{
    return rethrowing(
        "createCollection", [=] { return native::createCollection(text(name), text(description)); },
        &coreCollectionToCollection);
}

QCoro::Task<void> FfiService::deleteCollection(QString collectionId)
{
    // The core call yields no value, so no converter is passed and success shows only in the task
    // finishing without an exception.
    return rethrowing("deleteCollection",
                      [=] { return native::deleteCollection(text(collectionId)); });
}

QCoro::Task<QList<std::int64_t>> FfiService::deleteCollectionWithBooks(QString collectionId)
{
    // The core answers with 32-bit ids while the app works with 64-bit ones, so each id is
    // widened, which cannot lose a value. The order is kept, and an empty answer gives an empty
    // list, not an error.
    return rethrowing(
        "deleteCollectionWithBooks",
        [=] { return native::deleteCollectionWithBooks(text(collectionId)); },
        [](const std::vector<std::int32_t>& ids) {
            QList<std::int64_t> out;
            out.reserve(static_cast<qsizetype>(ids.size()));
            for (const auto id : ids)
                out.append(id);
            return out;
        });
}

QCoro::Task<QList<Collection>> FfiService::getCollections()
{
    // One record whose conversion throws fails the whole list, since eachWith runs inside the
    // guard and returns nothing partial.
    return rethrowing(
        "getCollections", [] { return native::getAllCollections(); },
        eachWith(&coreCollectionToCollection));
}

QCoro::Task<QList<Collection>> FfiService::getBookCollections(std::int64_t bookId)
{
    // wire32 runs inside the lambda, so if narrowing the id throws, the error is logged and raised
    // through the task like one from the core.
    return rethrowing(
        "getBookCollections", [=] { return native::getBookCollections(wire32(bookId)); },
        eachWith(&coreCollectionToCollection));
}

QCoro::Task<QList<CollectionBook>> FfiService::getCollectionBooks(QString collectionId)
{
    return rethrowing(
        "getCollectionBooks", [=] { return native::getCollectionBooks(text(collectionId)); },
        eachWith(&coreCollectionBookToCollectionBook));
}

QCoro::Task<CollectionDeletionPreview>
FfiService::getCollectionDeletionPreview(QString collectionId)
{
    return rethrowing(
        "getCollectionDeletionPreview",
        [=] { return native::getCollectionDeletionPreview(text(collectionId)); },
        [](const protocol::CoreCollectionDeletionPreview& p) {
            // The three counts are passed by position, so their order must match the constructor:
            // total, to delete, to keep.
            return CollectionDeletionPreview(p.total, p.toDelete, p.toKeep);
        });
}

QCoro::Task<QList<CollectionMembers>> FfiService::getCollectionMemberships()
{
    return rethrowing(
        "getCollectionMemberships", [] { return native::getCollectionMemberships(); },
        eachWith([](const protocol::CoreCollectionMembers& r) {
            // The id list starts empty and is filled below, widening each id: bookIds {3, 7}
            // become the same two numbers in 64 bits.
            CollectionMembers members{qtext(r.collectionId), QList<std::int64_t>()};
            members.bookIds.reserve(qsizetype(r.bookIds.size()));
            for (const std::int32_t id : r.bookIds)
                members.bookIds.append(id);
            return members;
        }));
}

QCoro::Task<QList<CollectionSummary>> FfiService::getCollectionSummaries()
{
    return rethrowing(
        "getCollectionSummaries", [] { return native::getCollectionSummaries(); },
        eachWith([](const protocol::CoreCollectionSummary& r) {
            CollectionSummary summary{coreCollectionToCollection(r.collection), {}};
            summary.covers.reserve(qsizetype(r.covers.size()));
            for (const std::string& cover : r.covers)
                summary.covers.append(QString::fromStdString(cover));
            return summary;
        }));
}

QCoro::Task<void> FfiService::removeBookFromCollection(QString collectionId, std::int64_t bookId)
{
    return rethrowing("removeBookFromCollection", [=] {
        return native::removeBookFromCollection(text(collectionId), wire32(bookId));
    });
}

QCoro::Task<void> FfiService::updateBookCollections(std::int64_t bookId, QStringList collectionIds)
{
    // The core takes the book id first here, but the collection id first in
    // removeBookFromCollection. An empty list is not short-circuited: the core call is still made.
    return rethrowing("updateBookCollections", [=] {
        return native::updateBookCollections(wire32(bookId), texts(collectionIds));
    });
}

} // namespace vellumora
