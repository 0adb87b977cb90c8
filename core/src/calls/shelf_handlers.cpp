// The tag family: shelves, whose book counts and memberships come from the books' subjects
// (store::ShelfRepository).

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/collections/shelf_repository.h"
#include "protocol/calls/note_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::CoreError;
using core::store::ShelfRepository;

namespace {
CoreError shelfNotFound(std::int32_t id)
{
    return CoreError("Shelf " + std::to_string(id) + " not found");
}
} // namespace

VL_CORE_CALLS(shelves)
{
    registry.on<protocol::GetAllTags>([] {
        auto db = CoreContext::instance().database();
        return ShelfRepository(*db).list();
    });

    registry.on<protocol::CreateTag>(
        [](const std::string& name, std::optional<std::int32_t> parentId) {
            auto db = CoreContext::instance().database();
            return ShelfRepository(*db).create(name, parentId);
        });

    registry.on<protocol::UpdateTag>(
        [](std::int32_t id, const std::string& name, std::optional<std::int32_t> parentId) {
            auto db = CoreContext::instance().database();
            if (auto tag = ShelfRepository(*db).update(id, name, parentId))
                return *tag;
            throw shelfNotFound(id);
        });

    registry.on<protocol::DeleteTag>([](std::int32_t id) {
        auto db = CoreContext::instance().database();
        if (!ShelfRepository(*db).remove(id))
            throw shelfNotFound(id);
    });
}
