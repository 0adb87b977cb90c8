// Book list and catalogue imports through the bridge: the same imports as the local API's, each
// in one transaction.

#include "core/abi/call_registry.h"
#include "core/core_context.h"
#include "core/transfer/book_list_import.h"
#include "core/transfer/catalogue_import.h"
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
    // The file is read here rather than handed over: a whole catalogue is tens of megabytes.
    registry.on<protocol::ImportCatalogueFile>([](const std::string& path) {
        auto db = core::CoreContext::instance().database();
        using core::transfer::CatalogueImport;
        nlohmann::ordered_json body;
        int status = 200;
        try {
            body = CatalogueImport::replacedBody(
                CatalogueImport::replace(*db, CatalogueImport::readFile(path)));
        } catch (const core::transfer::ImportTooLarge& e) {
            status = 413;
            body = {{"error", e.what()}};
        } catch (const core::transfer::ImportRejected& e) {
            status = 400;
            body = {{"error", e.what()}};
        }
        return protocol::CoreImportReply{
            status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    });
}
