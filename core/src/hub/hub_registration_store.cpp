#include "core/hub/hub_registration_store.h"

#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::hub {

namespace {

std::vector<std::uint8_t> blobOf(const SQLite::Column& column)
{
    const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
    return std::vector<std::uint8_t>(bytes, bytes + column.getBytes());
}

struct StoredRow
{
    std::string hubUrl;
    protocol::CoreDirectoryConfig config;
    std::vector<std::uint8_t> sealedToken;
    std::optional<std::vector<std::uint8_t>> sealedCode;
};

} // namespace

std::string HubRegistrationStore::context(const std::string& hubUrl, const std::string& nodeId,
                                          const char* kind)
{
    return hubUrl + '\0' + nodeId + '\0' + kind;
}

std::optional<HubRegistration> HubRegistrationStore::load(const std::string& hubUrl) const
{
    const auto row = db_.read([](SQLite::Database& c) -> std::optional<StoredRow> {
        SQLite::Statement s(c, "SELECT hub_url, node_id, is_listed, requires_approval, "
                               "accept_from, allow_borrowing, sealed_write_token, "
                               "sealed_recovery_code FROM hub_registration WHERE id = 1");
        if (!s.executeStep())
            return std::nullopt;
        StoredRow r;
        r.hubUrl = s.getColumn(0).getString();
        r.config.nodeId = s.getColumn(1).getString();
        r.config.isListed = s.getColumn(2).getInt() != 0;
        r.config.requiresApproval = s.getColumn(3).getInt() != 0;
        r.config.acceptFrom = s.getColumn(4).getString();
        r.config.allowBorrowing = s.getColumn(5).getInt() != 0;
        r.sealedToken = blobOf(s.getColumn(6));
        if (!s.getColumn(7).isNull())
            r.sealedCode = blobOf(s.getColumn(7));
        return r;
    });
    if (!row || row->hubUrl != hubUrl)
        return std::nullopt;
    auto token = vault_.open(row->sealedToken, context(hubUrl, row->config.nodeId, "write_token"));
    if (!token)
        return std::nullopt;
    HubRegistration registration{row->hubUrl, row->config, std::move(*token), std::nullopt};
    if (row->sealedCode)
        registration.recoveryCode =
            vault_.open(*row->sealedCode, context(hubUrl, row->config.nodeId, "recovery_code"));
    return registration;
}

void HubRegistrationStore::save(const HubRegistration& r)
{
    const auto& nodeId = r.config.nodeId;
    const auto token = vault_.seal(r.writeToken, context(r.hubUrl, nodeId, "write_token"));
    std::optional<std::vector<std::uint8_t>> code;
    if (r.recoveryCode)
        code = vault_.seal(*r.recoveryCode, context(r.hubUrl, nodeId, "recovery_code"));
    db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "INSERT OR REPLACE INTO hub_registration (id, hub_url, node_id, "
                               "is_listed, requires_approval, accept_from, allow_borrowing, "
                               "sealed_write_token, sealed_recovery_code, updated_at) "
                               "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, r.hubUrl);
        s.bind(2, nodeId);
        store::bindBool(s, 3, r.config.isListed);
        store::bindBool(s, 4, r.config.requiresApproval);
        s.bind(5, r.config.acceptFrom);
        store::bindBool(s, 6, r.config.allowBorrowing);
        s.bind(7, token.data(), static_cast<int>(token.size()));
        if (code)
            s.bind(8, code->data(), static_cast<int>(code->size()));
        else
            s.bind(8);
        s.bind(9, store::utcNowText());
        s.exec();
    });
}

void HubRegistrationStore::clear()
{
    db_.write([](SQLite::Database& c) { c.exec("DELETE FROM hub_registration"); });
}

} // namespace vellumora::core::hub
