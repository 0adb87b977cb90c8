// The collection family: collections and the books they hold.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/store/collections/collection_repository.h"
#include "protocol/calls/collection_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::store::CollectionRepository;

// Connects the collection calls to CollectionRepository. Each handler takes the database from
// CoreContext, builds a repository on it for that one call and forwards the arguments as they
// came. The handle stays in the local `db` because the repository is given only the dereferenced
// database, which has to stay open until the method returns. Nothing is kept between calls, so
// what one handler changes reaches the next through the database alone.
VL_CORE_CALLS(collections)
{
    registry.on<protocol::GetAllCollections>([] {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).list();
    });

    registry.on<protocol::GetBookCollections>([](std::int32_t bookId) {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).listForBook(bookId);
    });

    registry.on<protocol::GetCollectionBooks>([](const std::string& collectionId) {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).books(collectionId);
    });

    // The core's own: what the collection screens would otherwise read one collection at a time.
    registry.on<protocol::GetCollectionMemberships>([] {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).memberships();
    });

    registry.on<protocol::GetCollectionSummaries>([] {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).summaries();
    });

    registry.on<protocol::CreateCollection>(
        [](const std::string& name, const std::optional<std::string>& description) {
            auto db = CoreContext::instance().database();
            return CollectionRepository(*db).create(name, description);
        });

    // The caller gets no result from this call; DeleteCollectionWithBooks, in contrast, returns
    // what its removal reports.
    registry.on<protocol::DeleteCollection>([](const std::string& collectionId) {
        auto db = CoreContext::instance().database();
        CollectionRepository(*db).remove(collectionId);
    });

    // Nothing ties a preview to a later deletion: each call takes the database for itself, so the
    // collection can change in between.
    registry.on<protocol::GetCollectionDeletionPreview>([](const std::string& collectionId) {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).deletionPreview(collectionId);
    });

    registry.on<protocol::DeleteCollectionWithBooks>([](const std::string& collectionId) {
        auto db = CoreContext::instance().database();
        return CollectionRepository(*db).removeWithBooks(collectionId);
    });

    registry.on<protocol::RemoveBookFromCollection>(
        [](const std::string& collectionId, std::int32_t bookId) {
            auto db = CoreContext::instance().database();
            CollectionRepository(*db).removeBook(collectionId, bookId);
        });

    // The book comes first here and the collection first in RemoveBookFromCollection. The ids are
    // an integer and strings, so swapped arguments do not compile. An empty list is passed on like
    // any other.
    registry.on<protocol::UpdateBookCollections>(
        [](std::int32_t bookId, const std::vector<std::string>& collectionIds) {
            auto db = CoreContext::instance().database();
            CollectionRepository(*db).setBookCollections(bookId, collectionIds);
        });
}
