// The contact family: the local address book.

#include "core/abi/call_registry.h"
#include "core/base/core_error.h"
#include "core/core_context.h"
#include "core/store/circulation/contact_repository.h"
#include "protocol/calls/contact_calls.h"

using namespace vellumora;
using core::CoreContext;
using core::store::ContactRepository;

// Connects the address book calls to ContactRepository, with a repository built for each call on
// the database held in `db`. Contacts pass through as whole protocol objects, and only the update
// looks inside one before it reaches the repository.
VL_CORE_CALLS(contacts)
{
    // Both filters are optional and reach the repository as they came, so an absent one stays
    // distinct from an empty type or a library id of 0.
    registry.on<protocol::GetAllContacts>(
        [](std::optional<std::int32_t> libraryId, const std::optional<std::string>& type) {
            auto db = CoreContext::instance().database();
            return ContactRepository(*db).list(libraryId, type);
        });

    registry.on<protocol::GetContactById>([](std::int32_t id) {
        auto db = CoreContext::instance().database();
        return ContactRepository(*db).get(id);
    });

    registry.on<protocol::CreateContact>([](const protocol::CoreContact& contact) {
        auto db = CoreContext::instance().database();
        return ContactRepository(*db).create(contact);
    });

    registry.on<protocol::UpdateContact>([](const protocol::CoreContact& contact) {
        // The test is for presence, not value, and must come before `*contact.id` is read below.
        if (!contact.id)
            throw core::CoreError("A contact to update needs its id");
        auto db = CoreContext::instance().database();
        return ContactRepository(*db).replace(*contact.id, contact);
    });

    registry.on<protocol::DeleteContact>([](std::int32_t id) {
        auto db = CoreContext::instance().database();
        ContactRepository(*db).remove(id);
    });
}
