// Book list imports through the bridge: the same import as the local API's, one transaction.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/transfer/book_list_import.h"
#include "protocol/calls/book_calls.h"

using namespace vellumora;

VL_CORE_CALLS(import)
{
    registry.on<protocol::ImportBookList>(
        [](const std::string& fileName, const std::vector<std::uint8_t>& content) {
            auto db = core::CoreContext::instance().database();
            const auto reply = core::transfer::BookListImport::run(
                *db, fileName,
                std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
            return protocol::CoreImportReply{
                reply.status,
                reply.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
        });
}
