#include "core/devices/replay_guard.h"

#include "core/devices/sync_signature.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::devices {

bool ReplayGuard::firstUse(std::string_view context, std::string_view signer,
                           std::string_view nonce, std::int64_t now)
{
    if (nonce.empty() || nonce.size() > kMaxNonceBytes || signer.empty())
        return false;
    // Accepted timestamps lie within the skew on either side of now: the nonce is kept until no
    // timestamp it could carry is acceptable any more.
    const auto keepUntil = now + 2 * SyncSignature::kMaxClockSkewSeconds;
    return db_.write([&](SQLite::Database& db) {
        SQLite::Statement prune(db, "DELETE FROM signed_request_nonces WHERE expires_at < ?");
        prune.bind(1, now);
        prune.exec();
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO signed_request_nonces (context, "
                                     "signer, nonce, expires_at) VALUES (?, ?, ?, ?)");
        insert.bind(1, std::string(context));
        insert.bind(2, std::string(signer));
        insert.bind(3, std::string(nonce));
        insert.bind(4, keepUntil);
        return insert.exec() == 1;
    });
}

} // namespace vellumora::core::devices
